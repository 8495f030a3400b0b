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

// Arena blocks taken and given back under the lock by this module's own copy
// of the lock code, whatever the build routes the entry points above to.
extern "C" __attribute__((visibility("default"))) void* moduleLockedAlloc(size_t size) {
    Foundation& foundation = Foundation::instance();
    SemaphoreGuard guard(foundation.header());
    return foundation.table()[size]->alloc();
}

extern "C" __attribute__((visibility("default"))) void moduleLockedFree(size_t size, void* block) {
    Foundation& foundation = Foundation::instance();
    SemaphoreGuard guard(foundation.header());
    foundation.table()[size]->free(block);
}
