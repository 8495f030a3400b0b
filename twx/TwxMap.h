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

} // namespace vantorel::twx
