/*
 * Moves pointers through a ring of capacity() slots: push writes at tail_, pop reads at head_, and
 * count_ tells a full ring from an empty one, as the two indexes are equal in both.
 */
#include "toolkit/Fifo.h"

namespace vantorel::toolkit {

Fifo::Fifo(int32_t growBy, uint32_t capacity) : PointerArray(growBy, capacity) {}

bool Fifo::reserve(uint32_t n) {
    switch (resize(n, head_)) {
    case Resized::Refused:
        return false;
    case Resized::Unchanged:
        return true;
    case Resized::Moved:
        break;
    }
    head_ = 0;
    // Four items in four slots give 4 % 4 = 0, the head.
    tail_ = capacity() ? count_ % capacity() : 0;
    return true;
}

bool Fifo::push(void* item) {
    if (!hasRoomForOne())
        return false;
    items_[tail_] = item;
    tail_ = (tail_ + 1) % capacity();
    ++count_;
    return true;
}

bool Fifo::pop(void*& item) {
    if (count_ == 0)
        return false;
    item = items_[head_];
    head_ = (head_ + 1) % capacity();
    --count_;
    return true;
}

} // namespace vantorel::toolkit
