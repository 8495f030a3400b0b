// The libFuzzer entry of one target's fuzzing program; the build names the
// target with VANTOREL_FUZZ_TARGET_NAME.

#include "fuzz/FuzzTarget.h"
#include "toolkit/SmallBlockAllocator.h"

#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>

// libFuzzer looks for leaks after an input while the process lives on. The
// small-block allocator keeps its arenas in a shared mapping, which the leak
// checker does not scan by itself: without it as a root, everything held
// only through those arenas (the allocator's own tables, registries kept in
// its containers) would be reported as leaked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_register_root_region(vantorel::toolkit::Foundation::instance().header(),
                                vantorel::toolkit::SharedBlock::kMappingSize);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vantorel::fuzz::TargetFunction target = [] {
        auto found = vantorel::fuzz::findTarget(VANTOREL_FUZZ_TARGET_NAME);
        if (!found) {
            std::fprintf(stderr, "no fuzz target named %s\n", VANTOREL_FUZZ_TARGET_NAME);
            std::abort();
        }
        return found;
    }();
    return target(data, size);
}
