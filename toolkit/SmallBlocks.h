#pragma once
// The small-block allocator's entry points, for headers that allocate
// through it without taking in the allocator itself (its contract is in
// toolkit/SmallBlockAllocator.h): blocks of 1 to 128 bytes from the shared
// arenas, larger ones from the heap; the caller gives the allocated size back
// when freeing. Thread-safe.

#include <cstddef>
#include <cstdint>

namespace vantorel::toolkit {

// Null when memory is exhausted.
void* allocSmallBlock(size_t size);
void freeSmallBlock(size_t size, void* block);
// As allocSmallBlock, but throws std::bad_alloc when memory is exhausted: the
// body of a class's own operator new.
void* newSmallBlock(size_t size);

// An array of n pointers (uninitialised) from the small blocks, null when
// memory is exhausted; freed with the same n.
template <class T>
T** newPointerBlock(uint32_t n) {
    return static_cast<T**>(allocSmallBlock(size_t(n) * sizeof(T*)));
}
template <class T>
void freePointerBlock(T** block, uint32_t n) {
    freeSmallBlock(size_t(n) * sizeof(T*), block);
}

} // namespace vantorel::toolkit
