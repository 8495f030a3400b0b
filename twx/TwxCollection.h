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
// Storage: the item array is made on the first insertion, so that the
// many lists of a markup that stay empty (links, attachments, forms) cost
// only their header.
//
// Threads: none; a collection is used from one thread at a time.

#include "toolkit/SmallBlocks.h"
#include "toolkit/StringVec.h"
#include "twx/TwxException.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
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

    explicit TwxCollection(bool owning = false, Compare compare = nullptr) : owns_(owning), compare_(compare) {}
    TwxCollection(const TwxCollection&) = delete;
    TwxCollection& operator=(const TwxCollection&) = delete;
    virtual ~TwxCollection() {
        removeAll();
        toolkit::freePointerBlock(items_, room_);
    }

    // kEnd, or an index at or beyond the count, appends; another index
    // inserts there and moves later items up. False when the array cannot
    // grow (the item stays the caller's).
    virtual bool insert(T* item, int32_t index = kEnd) {
        throwWhenSealed();
        if (count_ == room_ && !growRoom())
            return false;
        const uint32_t at = index < 0 ? count_ : std::min(uint32_t(index), count_);
        std::memmove(items_ + at + 1, items_ + at, (count_ - at) * sizeof(T*));
        items_[at] = item;
        ++count_;
        return true;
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
            appended += insert(source.items_[i], kEnd) ? 1 : 0;
        return appended;
    }

    // Removes the first item that is this very object, keeping the order of
    // the others, and deletes it when owning. False when sealed or absent.
    virtual bool remove(const T* item) {
        if (sealed_)
            return false;
        T* removed = nullptr;
        if (!takeOut(item, removed))
            return false;
        if (owns_)
            deleteItem(removed);
        return true;
    }
    // Takes the item out without deleting it, even from an owning
    // collection: the caller owns it afterwards. False when sealed or absent.
    virtual bool detach(const T* item) {
        T* removed = nullptr;
        return !sealed_ && takeOut(item, removed);
    }

    // Removes every item from the last to the first, deleting each when
    // owning; sealed collections are cleared too.
    virtual void clear() { removeAll(); }

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    // Throws "OutOfRange" for an index at or beyond the count.
    T* itemAt(uint32_t index) const {
        if (index >= count_)
            throw TwxException(collection_texts::kOutOfRange);
        return items_[index];
    }
    T* const* begin() const { return items_; }
    T* const* end() const { return items_ + count_; }

    // The index of the first item that compare finds equal to key (without
    // compare: the first that is key itself); -1 when none is.
    int32_t indexOf(const T* key) const {
        for (uint32_t i = 0; i < count_; ++i) {
            const T* item = items_[i];
            if (compare_ ? compare_(key, item) == 0 : key == item)
                return int32_t(i);
        }
        return -1;
    }
    Compare compare() const { return compare_; }

    bool owns() const { return owns_; }
    void setOwns(bool owning) { owns_ = owning; }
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
            return collection_.items_[position_];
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
    // Room at the first insertion; the array doubles when full. Most lists
    // of a markup hold one or two items (its forms, its schema-data records,
    // tags, links, attachments), and a store holds tens of thousands of
    // markups: room for one, then two, leaves none of theirs unused.
    static constexpr uint32_t kInitialRoom = 1;

    static void deleteItem(T* item) {
        if constexpr (std::is_same_v<T, toolkit::String>)
            toolkit::deleteStringCell(item);
        else
            delete item;
    }

    // False when the array cannot grow (it stays as it was).
    bool growRoom() {
        const uint64_t wanted = room_ ? uint64_t(room_) * 2 : kInitialRoom;
        if (wanted > UINT32_MAX)
            return false;
        T** fresh = toolkit::newPointerBlock<T>(uint32_t(wanted));
        if (!fresh)
            return false;
        std::copy(items_, items_ + count_, fresh);
        toolkit::freePointerBlock(items_, room_);
        items_ = fresh;
        room_ = uint32_t(wanted);
        return true;
    }

    // Takes the first item that is this very object out into removed,
    // keeping the order of the others; false when absent.
    bool takeOut(const T* item, T*& removed) {
        T* const* found = std::find(begin(), end(), item);
        if (found == end())
            return false;
        removed = *found;
        const uint32_t at = uint32_t(found - items_);
        --count_;
        std::memmove(items_ + at, items_ + at + 1, (count_ - at) * sizeof(T*));
        return true;
    }

    // Pops every item from the last to the first, deleting each when owning.
    void removeAll() {
        while (count_ > 0) {
            T* item = items_[--count_];
            if (owns_)
                deleteItem(item);
        }
    }

    T** items_ = nullptr;
    uint32_t count_ = 0;
    uint32_t room_ = 0;
    bool owns_;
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

// A list or table of a markup that most markups leave empty, made on its
// first change so that an empty one costs a pointer; until then reads see
// one shared empty one made by make (only ever read). toChange throws
// std::bad_alloc when it cannot be made.
template <class List, std::unique_ptr<List> (*make)()>
class TwxOnDemand {
public:
    List& toChange() {
        if (!made_)
            made_ = make();
        return *made_;
    }
    const List& view() const {
        if (made_)
            return *made_;
        static const std::unique_ptr<List> empty = make();
        return *empty;
    }
    // Null while not made.
    List* ifMade() const { return made_.get(); }

private:
    std::unique_ptr<List> made_;
};

// An owning String collection (items are string cells), and one whose
// indexOf compares texts.
inline std::unique_ptr<TwxCollection<toolkit::String>> makeOwnedTexts() {
    return std::make_unique<TwxCollection<toolkit::String>>(true);
}
inline std::unique_ptr<TwxCollection<toolkit::String>> makeOwnedKeyTexts() {
    return std::make_unique<TwxCollection<toolkit::String>>(true, &compareStringItems);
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
