#pragma once
// Hashing of the host's handles: each handle is one pointer and hashes as
// that pointer, so handles serve as keys of unordered containers.

#include <cstddef>
#include <functional>

namespace host {

template <typename Handle>
struct HandleHash {
    std::size_t operator()(Handle handle) const noexcept { return std::hash<void*>()(handle.impl); }
};

} // namespace host
