#pragma once
// A vector of strings. Each element is a separately allocated one-pointer
// cell (from the small-block allocator) holding a String handle; the vector
// owns the cells and their references.

#include "toolkit/String.h"
#include "toolkit/Vec.h"

namespace vantorel::toolkit {

// A new string cell sharing s's representation; null when no block is left.
String* newStringCell(const String& s);
// Releases the cell's reference and frees the cell (null is ignored).
void deleteStringCell(String* cell);

class Splitter;

class StringVec : public Vec {
public:
    explicit StringVec(int32_t growBy = -1, uint32_t capacity = 0);
    // Every piece of the splitter's text from its start, whatever its current
    // position, without delimiters (and without a CR before an LF delimiter);
    // stops at the first piece it cannot add.
    explicit StringVec(const Splitter& splitter);
    // Deep: each element becomes a new cell sharing the other's string.
    StringVec(const StringVec& other);
    StringVec& operator=(const StringVec& other);
    ~StringVec() override;

    // All false when the vector cannot grow; nothing is added then.
    bool add(const String& s);
    bool prepend(const String& s);
    // Appends unless an equal string is present.
    bool addUnique(const String& s);
    // Index of the first equal string, or -1.
    int find(const String& s) const;
    // Removes the first equal string, keeping the order.
    bool remove(const String& s);
    void clear();
    // Keeps the first n strings.
    void truncate(uint32_t n);

    // Null beyond the count.
    const String* at(uint32_t index) const { return static_cast<const String*>(Vec::at(index)); }
    String* at(uint32_t index) { return static_cast<String*>(Vec::at(index)); }
    const String& operator[](uint32_t index) const { return *at(index); }

private:
    // The raw pointer operations would leak or mistype cells.
    using Vec::add;
    using Vec::addAll;
    using Vec::appendNulls;
    using Vec::insertAt;
    using Vec::pop;
    using Vec::removeAt;

    bool insertCell(uint32_t index, const String& s);
};

// Two strings; copying shares both.
struct StringPair {
    StringPair() = default;
    StringPair(const String& a, const String& b) : first(a), second(b) {}

    String first;
    String second;
};

// Releases both strings of a heap-allocated pair and frees it; the clean-up
// callback for trees of string pairs.
void deleteStringPair(void* pair);

} // namespace vantorel::toolkit
