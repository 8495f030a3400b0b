#pragma once
// Typed pointer vectors. A TypedVec deletes its elements only when it owns
// them; a ManagedTypedVec owns them from its default construction.
//
// The elements of an owning TypedVec<String> must be string cells
// (newStringCell): they are released and freed as StringVec does.

#include "toolkit/Heap.h"
#include "toolkit/PointerArray.h"
#include "toolkit/StringVec.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace vantorel::toolkit {

template <class T>
class TypedVec : public PointerArray<T> {
public:
    // Compares a search key with an element; 0 means "matches".
    using Matcher = int (*)(const T* key, const T* element);

    static int pointerInequality(const T* key, const T* element) { return key != element; }

    explicit TypedVec(int32_t growBy = -1, uint32_t capacity = 64, bool owns = false,
                      Matcher matcher = &pointerInequality)
        : PointerArray<T>(growBy, capacity), owns_(owns), matcher_(matcher ? matcher : &pointerInequality) {}

    // A copy holds the same element pointers and never owns them: it is
    // valid only while the source keeps the elements.
    TypedVec(const TypedVec& other) : PointerArray<T>(other), owns_(false), matcher_(other.matcher_) {}
    TypedVec& operator=(const TypedVec&) = delete;

    ~TypedVec() override { clear(); }

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    bool owns() const { return owns_; }
    void setOwns(bool owns) { owns_ = owns; }
    T* at(uint32_t index) const { return index < count_ ? items_[index] : nullptr; }
    T* operator[](uint32_t index) const { return at(index); }
    T* const* begin() const { return items_; }
    T* const* end() const { return items_ + count_; }

    // False when the vector cannot grow.
    bool append(T* p) { return insertAt(count_, p); }
    // An index at or beyond the count appends.
    bool insertAt(uint32_t index, T* p) {
        if (!this->hasRoomForOne())
            return false;
        index = std::min(index, count_);
        std::memmove(items_ + index + 1, items_ + index, (count_ - index) * sizeof(T*));
        items_[index] = p;
        ++count_;
        return true;
    }
    // Takes the element out, keeping the order, without deleting it.
    bool removeAt(uint32_t index, T** out = nullptr) {
        if (index >= count_)
            return false;
        if (out)
            *out = items_[index];
        --count_;
        std::memmove(items_ + index, items_ + index + 1, (count_ - index) * sizeof(T*));
        return true;
    }
    // Removes the first element the matcher matches with p and hands it out
    // without deleting it.
    bool removeItem(const T* p, T** out = nullptr) {
        uint32_t index = 0;
        return findIndex(p, index) && removeAt(index, out);
    }
    bool findIndex(const T* p, uint32_t& out) const {
        for (uint32_t i = 0; i < count_; ++i) {
            if (matcher_(p, items_[i]) == 0) {
                out = i;
                return true;
            }
        }
        return false;
    }
    // Pops every element from the end, deleting it when owning.
    void clear() {
        while (count_ > 0) {
            T* p = items_[--count_];
            if (owns_)
                deleteElement(p);
        }
    }

    // Ascending byte-wise order of the strings, by heap sort.
    void sort() {
        static_assert(std::is_same_v<T, String>, "sort orders vectors of strings");
        Heap heap([](const void* a, const void* b) {
            return compareStrings(static_cast<const String*>(a), static_cast<const String*>(b));
        }, count_);
        for (uint32_t i = 0; i < count_; ++i)
            heap.push(items_[i]);
        void* p = nullptr;
        for (uint32_t i = 0; heap.pop(p); ++i)
            items_[i] = static_cast<T*>(p);
    }

private:
    using PointerArray<T>::items_;
    using PointerArray<T>::count_;

    static void deleteElement(T* p) {
        if constexpr (std::is_same_v<T, String>)
            deleteStringCell(p);
        else
            delete p;
    }

    bool owns_;
    Matcher matcher_;
};

template <class T>
class ManagedTypedVec : public TypedVec<T> {
public:
    // An owning vector: its destructor deletes the elements.
    ManagedTypedVec() : TypedVec<T>(-1, 64, true) {}
    // Holds the same element pointers without owning them; valid only while
    // the source lives.
    ManagedTypedVec(const ManagedTypedVec& other) : TypedVec<T>(other) {}
    ManagedTypedVec& operator=(const ManagedTypedVec&) = delete;
};

} // namespace vantorel::toolkit
