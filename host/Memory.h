#pragma once
// Host memory: blocks that callers hand back to the host, and that host
// services hand out (buffers the caller frees with hostFree).

#include <cstddef>

namespace host {

// Raise errors::OutOfMemory instead of returning null. A size of 0 gives a
// valid block of its own.
void* hostMalloc(std::size_t size);
void* hostCalloc(std::size_t count, std::size_t size);
void* hostRealloc(void* block, std::size_t size);
void hostFree(void* block);  // null is ignored

} // namespace host
