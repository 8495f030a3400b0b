#pragma once
// Coordinate systems by content, so that finding an equal system, or all
// equal pairs of a table, does not compare every pair and does not read a
// definition's well-known text on every comparison.
//
// TwxCoordSysContent reads a system once and gives it a content key that
// every system equal to it (TwxCoordSys::equals) shares: for a definition
// that reads as well-known text, the kind, the authority codes, the prime
// meridian's name and the projection's name and parameter name (the parts
// that the comparison of the read systems takes exactly); otherwise the
// type and the code text. Numbers, which compare within a tolerance, and
// names the comparison ignores stay out of the key, so systems of one key
// may still differ: equals decides.
//
// TwxCoordSysIndex keeps the entries of one store's table by content key.
// It holds pointers into the table and the table's keys; the owner tells it
// of every entry added or removed, and entries are not changed in place.
//
// Threads: none; used from the thread that uses the store.

#include "toolkit/String.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxMap.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vantorel::twx {

class TwxCoordSysContent {
public:
    explicit TwxCoordSysContent(const TwxCoordSys& coordSys);
    TwxCoordSysContent(const TwxCoordSysContent&) = delete;
    TwxCoordSysContent& operator=(const TwxCoordSysContent&) = delete;
    TwxCoordSysContent(TwxCoordSysContent&&) noexcept;
    ~TwxCoordSysContent();

    const std::string& key() const { return key_; }
    // The answer of TwxCoordSys::equals for the two systems read, without
    // reading them again.
    bool equals(const TwxCoordSysContent& other) const;

private:
    int32_t type_;
    toolkit::String code_;
    // The read definition; null unless a definition reads as well-known text.
    std::unique_ptr<toolkit::WktCoordSys> wkt_;
    std::string key_;
};

class TwxCoordSysIndex {
public:
    // Reads every entry of the table once.
    explicit TwxCoordSysIndex(const TwxMap<TwxCoordSys>& table);
    TwxCoordSysIndex(const TwxCoordSysIndex&) = delete;
    TwxCoordSysIndex& operator=(const TwxCoordSysIndex&) = delete;
    ~TwxCoordSysIndex();

    // The entry just put under tableKey.
    void add(const toolkit::String& tableKey, const TwxCoordSys* coordSys);
    // Before the table removes the entry.
    void remove(const TwxCoordSys* coordSys);
    // The first entry, in the table's visiting order, for which
    // entry.equals(coordSys) holds; null when none does.
    const TwxCoordSys* findEqual(const TwxCoordSys& coordSys) const;

private:
    struct Entry;

    const TwxCoordSys* findEqualByContent(const TwxCoordSys& coordSys) const;


    const TwxMap<TwxCoordSys>& table_;
    std::unordered_map<const TwxCoordSys*, std::unique_ptr<Entry>> entries_;
    std::unordered_map<std::string, std::unordered_set<const Entry*>> byContent_;
    // findEqual's answers by type and code, until the table changes.
    mutable std::unordered_map<std::string, const TwxCoordSys*> answers_;
};

} // namespace vantorel::twx
