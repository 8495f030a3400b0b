#pragma once
// Client identifiers handed out to other plug-ins through the plug-in's
// exported table: numbers 1 … 32767 (the low 15 bits of the C library's
// rand), each issued at most once per process.
//
// Failure: once every number is issued, the answer is 0 (no identifier),
// at once.
// Thread: the user-interface thread only; nothing is locked.

#include <cstdint>
#include <functional>
#include <set>

namespace vantorel::libacro {

class IdRegistry {
public:
    static constexpr std::int32_t kMaxId = 0x7FFF;

    // Draws from `draw` (the C library's rand when empty); the registry
    // keeps the low 15 bits of each draw.
    explicit IdRegistry(std::function<int()> draw = {});

    // An identifier not issued before, recorded as issued; 0 when all
    // kMaxId are taken.
    std::int32_t issue();
    bool contains(std::int32_t id) const { return issued_.count(id) != 0; }
    std::size_t size() const { return issued_.size(); }

    // The process's registry, emptied at exit.
    static IdRegistry& instance();

private:
    std::function<int()> draw_;
    std::set<std::int32_t> issued_;
};

// An identifier from the process's registry.
std::int32_t newClientId();

// Selector 1 of the exported table: the two texts are not used.
std::int32_t PlotwiseNewClientId(const char* first, const char* second);

} // namespace vantorel::libacro
