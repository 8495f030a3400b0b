#pragma once
// A plain growable vector of pointers; owns its array, never the elements.

#include "toolkit/PointerArray.h"

namespace vantorel::toolkit {

class Vec : public PointerArray<void> {
public:
    // Compares a search key with an element; 0 means "matches".
    using Matcher = int (*)(const void* key, const void* element);

    explicit Vec(int32_t growBy = -1, uint32_t capacity = 0);
    Vec(const Vec& other);
    Vec& operator=(const Vec& other);

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    void* at(uint32_t index) const { return index < count_ ? items_[index] : nullptr; }
    void** data() { return items_; }
    void* const* data() const { return items_; }

    bool add(void* p);
    bool pop(void*& out);
    // An index at or beyond the count appends.
    bool insertAt(uint32_t index, void* p);
    // keepOrder shifts the later elements down; otherwise the last element
    // moves into the hole.
    bool removeAt(uint32_t index, void*& out, bool keepOrder);
    // Both return the number of elements added: a growing vector reserves
    // exactly count + n, a fixed one takes only what fits.
    uint32_t addAll(uint32_t n, void* const* array);
    uint32_t appendNulls(uint32_t n);
    bool findIndex(const void* key, Matcher matcher, uint32_t& out) const;
    void clear() { count_ = 0; }

private:
    uint32_t roomFor(uint32_t n);
};

} // namespace vantorel::toolkit
