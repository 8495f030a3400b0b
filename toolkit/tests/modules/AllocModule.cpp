// A loadable module with its own copy of the toolkit, for the test that
// proves every module of a process uses one shared small-block table.
#include "toolkit/SmallBlockAllocator.h"

using namespace vantorel::toolkit;

extern "C" __attribute__((visibility("default"))) void* moduleAlloc(size_t size) {
    return allocSmallBlock(size);
}

extern "C" __attribute__((visibility("default"))) void moduleFree(size_t size, void* block) {
    freeSmallBlock(size, block);
}

extern "C" __attribute__((visibility("default"))) void* moduleTable() {
    return Foundation::instance().table();
}

extern "C" __attribute__((visibility("default"))) void* moduleFoundation() {
    return &Foundation::instance();
}
