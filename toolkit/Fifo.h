#pragma once
// Queues of pointers in a growable ring buffer: Fifo hands out the oldest
// item, Lifo the newest.

#include "toolkit/PointerArray.h"

namespace vantorel::toolkit {

class Fifo : public PointerArray<void> {
public:
    Fifo(int32_t growBy, uint32_t capacity);
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    // Refuses a capacity below the count; keeps the items in order, the
    // oldest at index 0.
    bool reserve(uint32_t n) override;

    // Appends at the tail, growing when full; false only when growing fails.
    bool push(void* item);
    // Removes the oldest item; false when empty.
    bool pop(void*& item);

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

protected:
    uint32_t head_ = 0; // the oldest item
    uint32_t tail_ = 0; // the next free place
};

// A stack on the same storage.
class Lifo : public Fifo {
public:
    using Fifo::Fifo;

    // Removes the newest item; false when empty.
    bool pop(void*& item) {
        if (count_ == 0)
            return false;
        tail_ = (tail_ == 0 ? capacity() : tail_) - 1;
        item = items_[tail_];
        --count_;
        return true;
    }
};

} // namespace vantorel::toolkit
