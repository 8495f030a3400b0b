#pragma once
// Atoms: process-wide interned names. Equal texts always give the same atom,
// so names compare as integers.

#include <cstdint>
#include <functional>
#include <string>

namespace host {

struct Atom {
    std::uint32_t id = 0;  // 0 is the null atom

    explicit operator bool() const { return id != 0; }
    friend bool operator==(Atom a, Atom b) { return a.id == b.id; }
    friend bool operator!=(Atom a, Atom b) { return a.id != b.id; }
    friend bool operator<(Atom a, Atom b) { return a.id < b.id; }
};

// The atom of a text, interned on first use. The empty text is an atom too.
Atom atomFromString(const std::string& text);
// The atom of a text that was interned before; the null atom otherwise.
Atom atomExisting(const std::string& text);
// The text of an atom; the empty text for the null atom or an unknown id.
// The reference stays valid for the life of the process.
const std::string& atomToString(Atom atom);

} // namespace host

template <>
struct std::hash<host::Atom> {
    std::size_t operator()(host::Atom a) const noexcept { return a.id; }
};
