#pragma once
// Test helpers for code whose blocks come through the small-block entry
// points: where a block goes depends on the build (the shared arenas, or the
// heap in a VANTOREL_PLAIN_MALLOC build).

#include "toolkit/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace vantorel::toolkit {

// Arena blocks that n requests through the entry points take: all n, or none
// when the build routes them to the heap.
inline uint32_t arenaBlocksFor(uint32_t n) { return kSmallBlocksFromArenas ? n : 0; }

// A block from the entry points of a plain-malloc build belongs to the heap:
// the heap knows its size (AddressSanitizer stops on a pointer it does not
// own). Arena builds are checked by the arena counts instead.
inline void expectHeapBlockInPlainBuild(const void* block, size_t size) {
    if (!kSmallBlocksFromArenas) {
        EXPECT_GE(malloc_usable_size(const_cast<void*>(block)), size);
    }
}

} // namespace vantorel::toolkit
