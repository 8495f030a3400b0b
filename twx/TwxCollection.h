#pragma once
// The markup layer's ordered lists: TwxCollection<T> holds T pointers in
// order, owns them when made owning (deleting them when they leave by
// remove or clear, or when the collection dies), and can be sealed against
// changes.
//
// Items are matched by identity: remove finds the same object, never an
// equal one. indexOf uses the collection's compare function when it has
// one. Owned String items are string cells (toolkit::newStringCell).
//
// Failures: a sealed collection throws TwxException "CollectionIsSealed"
// from insert and addRange, and answers false from remove; an index beyond
// the items throws "OutOfRange". An item that cannot be stored because the
// array cannot grow is refused (insert returns false) and stays the
// caller's.
//
// Threads: none; a collection is used from one thread at a time.

#include "toolkit/TypedVec.h"
#include "twx/TwxException.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace vantorel::twx {

namespace collection_texts {
inline const char* const kSealed = "CollectionIsSealed";
inline const char* const kOutOfRange = "OutOfRange";
inline const char* const kInvalidPosition = "InvalidPositionInEnumerator";
} // namespace collection_texts

template <class T>
class TwxCollection {
public:
    // 0 when the two items are equal.
    using Compare = int (*)(const T* a, const T* b);

    // An index that means "after the last item" to insert and "the source's
    // last item" to addRange.
    static constexpr int32_t kEnd = -1;

    explicit TwxCollection(bool owning = false, Compare compare = nullptr)
        : items_(-1, kInitialRoom, owning), compare_(compare) {}
    TwxCollection(const TwxCollection&) = delete;
    TwxCollection& operator=(const TwxCollection&) = delete;
    virtual ~TwxCollection() { items_.clear(); }

    // kEnd, or an index at or beyond the count, appends; another index
    // inserts there and moves later items up. False when the array cannot
    // grow (the item stays the caller's).
    virtual bool insert(T* item, int32_t index = kEnd) {
        throwWhenSealed();
        const uint32_t at = index < 0 ? items_.count() : uint32_t(index);
        return items_.insertAt(at, item);
    }
    bool append(T* item) { return insert(item, kEnd); }

    // Appends source items first to last inclusive (last kEnd: the source's
    // last item), without taking them over: an owning target should only
    // receive items of a non-owning source. An empty source appends
    // nothing and returns 0, even to a sealed collection. A sealed target
    // throws "CollectionIsSealed"; a range outside the source throws
    // "OutOfRange" and appends nothing. Returns how many were appended.
    virtual uint32_t addRange(const TwxCollection& source, int32_t first = 0, int32_t last = kEnd) {
        const uint32_t n = source.count();
        if (n == 0)
            return 0;
        throwWhenSealed();
        if (last == kEnd)
            last = int32_t(n) - 1;
        if (first < 0 || first > last || uint32_t(last) >= n)
            throw TwxException(collection_texts::kOutOfRange);
        uint32_t appended = 0;
        for (int32_t i = first; i <= last; ++i)
            appended += insert(source.items_.at(uint32_t(i)), kEnd) ? 1 : 0;
        return appended;
    }

    // Removes the first item that is this very object, keeping the order of
    // the others, and deletes it when owning. False when sealed or absent.
    virtual bool remove(const T* item) {
        if (sealed_)
            return false;
        T* removed = nullptr;
        if (!items_.removeItem(item, &removed))
            return false;
        if (items_.owns())
            deleteItem(removed);
        return true;
    }
    // Takes the item out without deleting it, even from an owning
    // collection: the caller owns it afterwards. False when sealed or absent.
    virtual bool detach(const T* item) {
        return !sealed_ && items_.removeItem(item);
    }

    // Removes every item from the last to the first, deleting each when
    // owning; sealed collections are cleared too.
    virtual void clear() { items_.clear(); }

    uint32_t count() const { return items_.count(); }
    bool isEmpty() const { return items_.isEmpty(); }
    // Throws "OutOfRange" for an index at or beyond the count.
    T* itemAt(uint32_t index) const {
        if (index >= items_.count())
            throw TwxException(collection_texts::kOutOfRange);
        return items_.at(index);
    }
    T* const* begin() const { return items_.begin(); }
    T* const* end() const { return items_.end(); }

    // The index of the first item that compare finds equal to key (without
    // compare: the first that is key itself); -1 when none is.
    int32_t indexOf(const T* key) const {
        for (uint32_t i = 0; i < items_.count(); ++i) {
            const T* item = items_.at(i);
            if (compare_ ? compare_(key, item) == 0 : key == item)
                return int32_t(i);
        }
        return -1;
    }
    Compare compare() const { return compare_; }

    bool owns() const { return items_.owns(); }
    void setOwns(bool owning) { items_.setOwns(owning); }
    bool isSealed() const { return sealed_; }
    void seal(bool sealed = true) { sealed_ = sealed; }

    // A walk over the items: it starts before the first item; current()
    // before the first moveNext() or after the walk ended throws
    // "InvalidPositionInEnumerator".
    class Enumerator {
    public:
        explicit Enumerator(const TwxCollection& collection) : collection_(collection) {}
        // False once the walk has passed the last item.
        bool moveNext() {
            if (position_ < int64_t(collection_.count()))
                ++position_;
            return position_ < int64_t(collection_.count());
        }
        T* current() const {
            if (position_ < 0 || position_ >= int64_t(collection_.count()))
                throw TwxException(collection_texts::kInvalidPosition);
            return collection_.items_.at(uint32_t(position_));
        }
        void reset() { position_ = -1; }

    private:
        const TwxCollection& collection_;
        int64_t position_ = -1;
    };

protected:
    void throwWhenSealed() const {
        if (sealed_)
            throw TwxException(collection_texts::kSealed);
    }

private:
    // Room at start; the array doubles when full. Most lists of a markup
    // (tags, links, attachments, coordinates of a point) stay short, and a
    // store holds tens of thousands of markups.
    static constexpr uint32_t kInitialRoom = 4;

    static void deleteItem(T* item) {
        if constexpr (std::is_same_v<T, toolkit::String>)
            toolkit::deleteStringCell(item);
        else
            delete item;
    }

    toolkit::TypedVec<T> items_;
    bool sealed_ = false;
    Compare compare_;
};

// The compare function of key lists: equal texts.
inline int compareStringItems(const toolkit::String* a, const toolkit::String* b) {
    return a->compare(*b);
}

// Same count, and equal(item of a, item of b) at every position.
template <class T, class Equal>
bool sameItems(const TwxCollection<T>& a, const TwxCollection<T>& b, Equal equal) {
    if (a.count() != b.count())
        return false;
    for (uint32_t i = 0; i < a.count(); ++i) {
        if (!equal(*a.itemAt(i), *b.itemAt(i)))
            return false;
    }
    return true;
}

// Adds an owned copy of text to an owning String collection (its items are
// string cells). False when it could not be stored; throws as insert does.
inline bool appendText(TwxCollection<toolkit::String>& texts, const toolkit::String& text) {
    std::unique_ptr<toolkit::String, void (*)(toolkit::String*)> cell(toolkit::newStringCell(text),
                                                                    &toolkit::deleteStringCell);
    if (!cell || !texts.append(cell.get()))
        return false;
    cell.release();
    return true;
}

} // namespace vantorel::twx
