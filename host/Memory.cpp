#include "host/Memory.h"

#include "host/Error.h"

#include <cstdlib>

namespace host {

void* hostMalloc(std::size_t size) {
    void* block = std::malloc(size ? size : 1);
    if (!block)
        raiseError(errors::OutOfMemory);
    return block;
}

void* hostCalloc(std::size_t count, std::size_t size) {
    if (size && count > static_cast<std::size_t>(-1) / size)
        raiseError(errors::OutOfMemory);
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (!block)
        raiseError(errors::OutOfMemory);
    return block;
}

void* hostRealloc(void* block, std::size_t size) {
    void* grown = std::realloc(block, size ? size : 1);
    if (!grown)
        raiseError(errors::OutOfMemory);  // the old block stays the caller's
    return grown;
}

void hostFree(void* block) { std::free(block); }

} // namespace host
