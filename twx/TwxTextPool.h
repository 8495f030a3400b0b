#pragma once
// Equal texts shared among the records of one read. A column that repeats a
// few values over many records (a category, a code, a small count) then holds
// one text per value rather than one per record: a text costs a block of its
// own, several times the size of the characters of a short value.
//
// A pool takes up to its limit of different texts. A full pool that has
// shared fewer texts than it holds serves a column of mostly different values
// (names, measurements): from then on it passes texts through untouched, so
// that such a column pays no look-up per record.
//
// A shared text is an ordinary copy-on-write String: a holder that changes
// its copy changes no other.
//
// Threads: none; a pool serves one read on one thread.

#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace vantorel::twx {

class TwxTextPool {
public:
    // Enough for the values of a category or code column; far fewer than
    // the records of the files that gain from sharing.
    static constexpr uint32_t kDefaultLimit = 256;

    explicit TwxTextPool(uint32_t limit = kDefaultLimit) : limit_(limit) {}

    // The pool's text equal to text (taken into the pool when it is new and
    // the pool has room), or text itself.
    toolkit::String share(const toolkit::String& text);
    // The same for the text of length bytes (UTF-8, no NUL among them) that
    // stand as they are: a text the pool holds comes back without a text
    // being made of the bytes first.
    toolkit::String share(const char* bytes, size_t length);

    // How many different texts the pool holds.
    uint32_t count() const { return uint32_t(texts_.size()); }

private:
    // Full, and shared so little that looking texts up costs more than it
    // saves.
    bool passesThrough() const { return texts_.size() >= limit_ && shared_ < texts_.size(); }
    // Takes text into the pool when it has room.
    void hold(const toolkit::String& text);

    uint32_t limit_;
    uint64_t shared_ = 0;
    // Each text by its own bytes: the held copy shares them with every
    // copy handed out, and no holder writes to bytes it shares.
    std::unordered_map<std::string_view, toolkit::String> texts_;
};

} // namespace vantorel::twx
