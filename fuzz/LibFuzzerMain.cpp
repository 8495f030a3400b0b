// The libFuzzer entry of one target's fuzzing program; the build names the
// target with VANTOREL_FUZZ_TARGET_NAME.

#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

// libFuzzer looks for leaks after an input while the process lives on; the
// small-block allocator makes its shared mapping a root of the leak checker
// itself (toolkit/SmallBlockAllocator.cpp), so nothing is needed here.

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
