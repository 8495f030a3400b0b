#pragma once
// The markup layer's by-id tables: TwxMap<T> maps String keys (compared
// byte for byte) to T pointers in a chained hash table. An owning map
// (the default) deletes a value when its entry is removed or cleared;
// owned String values are string cells (toolkit::newStringCell).
//
// put never looks for an existing key: a second entry under an equal key
// shadows the first until it is removed. Callers that need one entry per
// key call contains or remove first (or use replace).
//
// Failures: put answers false when the table cannot grow (the value stays
// the caller's); find of a missing key answers null.
//
// Threads: none; a map is used from one thread at a time.

#include "toolkit/TypedMap.h"
#include "twx/TwxCollection.h"

#include <cstdint>
#include <new>
#include <utility>

namespace vantorel::twx {

template <class T>
class TwxMap {
public:
    explicit TwxMap(bool owning = true) : entries_(kLoadFactor, owning, kInitialBuckets) {}
    TwxMap(const TwxMap&) = delete;
    TwxMap& operator=(const TwxMap&) = delete;

    bool put(const toolkit::String& key, T* value) { return entries_.put(key, value); }
    // Removes every entry of key, then puts value: one entry per key.
    bool replace(const toolkit::String& key, T* value) {
        while (remove(key)) {
        }
        return put(key, value);
    }
    bool contains(const toolkit::String& key) const { return entries_.contains(key); }
    // The value of the newest entry under key, or null.
    T* find(const toolkit::String& key) const { return entries_.find(key); }
    // Removes the newest entry under key, deleting its value when owning.
    bool remove(const toolkit::String& key) {
        T* value = nullptr;
        if (!entries_.remove(key, &value))
            return false;
        if (entries_.owns())
            deleteValue(value);
        return true;
    }
    // Takes the newest entry under key out without deleting its value,
    // which the caller owns afterwards; null when there is none.
    T* take(const toolkit::String& key) {
        T* value = nullptr;
        return entries_.remove(key, &value) ? value : nullptr;
    }
    // A new owning list of copies of the keys, bucket by bucket, that
    // compares its items as texts.
    TwxCollection<toolkit::String>* keys() const {
        auto* result = new TwxCollection<toolkit::String>(true, &compareStringItems);
        entries_.forEachPair([result](const toolkit::String& key, T*) { appendText(*result, key); });
        return result;
    }
    // Calls callback(key, value) for every entry, bucket by bucket.
    template <class Callback>
    void forEach(Callback callback) const {
        entries_.forEachPair(callback);
    }
    // Whether forEach visits a's entry before b's (see find); false when
    // either is missing or they are the same.
    bool precedes(const toolkit::String& a, const toolkit::String& b) const { return entries_.precedes(a, b); }
    uint32_t count() const { return entries_.count(); }
    bool owns() const { return entries_.owns(); }
    void setOwns(bool owning) { entries_.setOwns(owning); }
    void clear() { entries_.clear(); }

private:
    static constexpr double kLoadFactor = 2.5;
    // Most maps of the markup layer (a markup's values, a record's fields)
    // hold a handful of entries, and a store holds tens of thousands of
    // them: they start small and grow with their load.
    static constexpr uint32_t kInitialBuckets = 7;

    static void deleteValue(T* value) {
        if constexpr (std::is_same_v<T, toolkit::String>)
            toolkit::deleteStringCell(value);
        else
            delete value;
    }

    toolkit::TypedMap<toolkit::String, T> entries_;
};

// The same table for small values held in the entries themselves: one
// block per entry rather than an entry and a value. String keys (compared
// byte for byte) to T values, copied in. Its chains, their growth and the
// place of a new entry in its chain are a TwxMap's, so that forEach visits
// the entries of either map, given the same keys in the same order, in the
// same order (writers walk them: files do not depend on which map held the
// values).
//
// Failures: put and replace answer false when the table cannot grow (the
// map stays as it was, but for the entries replace removed); find of a
// missing key answers null.
//
// Threads: none; a map is used from one thread at a time.
template <class T>
class TwxValueMap : private toolkit::HashChains {
public:
    TwxValueMap() : HashChains(kLoadFactor, kInitialBuckets, true, kListedEntries) {}
    TwxValueMap(const TwxValueMap&) = delete;
    TwxValueMap& operator=(const TwxValueMap&) = delete;
    ~TwxValueMap() override { clear(); }

    // Adds a copy of value under key without looking for an equal key (it
    // shadows an earlier one until removed).
    bool put(const toolkit::String& key, const T& value) {
        Entry* entry = new (std::nothrow) Entry(key, value);
        if (entry && linkNode(entry))
            return true;
        delete entry;
        return false;
    }
    // The same taking value over: a value made for the map is not copied
    // (a copied text counts one more reference, and then one less).
    bool put(const toolkit::String& key, T&& value) {
        Entry* entry = new (std::nothrow) Entry(key, std::move(value));
        if (entry && linkNode(entry))
            return true;
        delete entry;
        return false;
    }
    // Removes every entry of key, then puts value: one entry per key.
    bool replace(const toolkit::String& key, const T& value) {
        while (remove(key)) {
        }
        return put(key, value);
    }
    bool replace(const toolkit::String& key, T&& value) {
        while (remove(key)) {
        }
        return put(key, std::move(value));
    }
    bool contains(const toolkit::String& key) const { return findLink(asEntry(Keyed(key))) != nullptr; }
    // The value of the newest entry under key, or null.
    const T* find(const toolkit::String& key) const {
        Node** link = findLink(asEntry(Keyed(key)));
        return link ? &static_cast<Entry*>(*link)->value : nullptr;
    }
    // Removes the newest entry under key.
    bool remove(const toolkit::String& key) {
        uint32_t bucket = 0;
        Node** link = findLink(asEntry(Keyed(key)), &bucket);
        if (!link)
            return false;
        delete static_cast<Entry*>(unlinkNode(link, bucket));
        return true;
    }
    // Calls callback(key, value) for every entry, bucket by bucket.
    template <class Callback>
    void forEach(Callback callback) const {
        HashChains::forEach(
            [](void* entry, void* f) {
                const Entry& held = *entryAt(entry);
                (*static_cast<Callback*>(f))(held.key, &held.value);
                return true;
            },
            &callback);
    }
    using HashChains::count;
    void clear() {
        HashChains::forEach(
            [](void* entry, void*) {
                delete entryAt(entry);
                return true;
            },
            nullptr);
        clearNodes();
    }

private:
    // A TwxMap's (see there).
    static constexpr double kLoadFactor = 2.5;
    static constexpr uint32_t kInitialBuckets = 7;
    // Most records hold a handful of values: they are kept in one list, in
    // the order of the chains, with no bucket array of their own.
    static constexpr uint8_t kListedEntries = 8;

    // What look-ups compare and hash: the key, at the head of every entry.
    struct Keyed : Node {
        explicit Keyed(const toolkit::String& entryKey) : Node{nullptr}, key(entryKey) {}
        toolkit::String key;
    };
    struct Entry : Keyed {
        Entry(const toolkit::String& entryKey, const T& entryValue) : Keyed(entryKey), value(entryValue) {}
        Entry(const toolkit::String& entryKey, T&& entryValue) : Keyed(entryKey), value(std::move(entryValue)) {}
        T value;

        static void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocNode(size); }
        static void operator delete(void* entry, size_t size) { freeNode(size, entry); }
        static void operator delete(void* entry, const std::nothrow_t&) noexcept { freeNode(sizeof(Entry), entry); }
    };

    static const void* asEntry(const Keyed& keyed) { return static_cast<const Node*>(&keyed); }
    static const Keyed* keyedAt(const void* entry) {
        return static_cast<const Keyed*>(static_cast<const Node*>(entry));
    }
    static Entry* entryAt(void* entry) { return static_cast<Entry*>(static_cast<Node*>(entry)); }

    int equalEntries(const void* a, const void* b) const final {
        return keyedAt(a)->key.compare(keyedAt(b)->key) == 0 ? 0 : 1;
    }
    uint32_t hashEntry(const void* entry, uint32_t buckets) const final { return keyedAt(entry)->key.hash() % buckets; }
};

} // namespace vantorel::twx
