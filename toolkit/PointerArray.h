#pragma once
// The storage the pointer containers share (Vec, TypedVec, Fifo): an owned
// array of element pointers with their count, sized by the Growable policy.
// It never owns the elements themselves. Allocation failures are reported,
// never thrown: a container that cannot allocate keeps capacity 0. The
// array comes from the small blocks (most containers hold a few pointers).

#include "toolkit/Growable.h"
#include "toolkit/SmallBlocks.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace vantorel::toolkit {

template <class T>
class PointerArray : public Growable {
public:
    // Reallocates to exactly n places (1 for a doubling container asked for
    // 0), keeping the elements in order; false below the count or when the
    // allocation fails, which leaves everything as it was.
    bool reserve(uint32_t n) override { return resize(n, 0) != Resized::Refused; }

protected:
    enum class Resized { Refused, Unchanged, Moved };

    PointerArray(int32_t growBy, uint32_t capacity) : Growable(growBy, capacity) { allocate(); }
    // The same element pointers in an array of the source's capacity.
    PointerArray(const PointerArray& other) : Growable(other) {
        allocate();
        if (items_) {
            count_ = other.count_;
            std::copy(other.items_, other.items_ + count_, items_);
        }
    }
    // Containers that can be assigned copy the elements themselves.
    PointerArray& operator=(const PointerArray&) = delete;
    ~PointerArray() override { freePointerBlock(items_, capacity()); }

    // Room for one more element, growing by the policy when full.
    bool hasRoomForOne() { return count_ < capacity() || grow(); }

    // As reserve(n), reading the elements from index first on and wrapping
    // at the end of the array (a ring buffer passes its oldest element's
    // index, arrays 0); the elements then start at index 0.
    Resized resize(uint32_t n, uint32_t first) {
        if (n < count_)
            return Resized::Refused;
        if (n == capacity())
            return Resized::Unchanged;
        if (n == 0 && growBy() < 0)
            n = 1;
        T** fresh = nullptr;
        if (n) {
            fresh = newPointerBlock<T>(n);
            if (!fresh)
                return Resized::Refused;
            // count_ > 0 implies a capacity above 0, and first within it.
            const uint32_t beforeWrap = count_ ? std::min(count_, capacity() - first) : 0;
            std::copy(items_ + first, items_ + first + beforeWrap, fresh);
            std::copy(items_, items_ + (count_ - beforeWrap), fresh + beforeWrap);
        }
        freePointerBlock(items_, capacity());
        items_ = fresh;
        setCapacity(n);
        return Resized::Moved;
    }

    T** items_ = nullptr;
    uint32_t count_ = 0;

private:
    void allocate() {
        if (capacity())
            items_ = newPointerBlock<T>(capacity());
        if (!items_)
            setCapacity(0);
    }
};

} // namespace vantorel::toolkit
