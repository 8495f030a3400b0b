#include "toolkit/Fifo.h"

#include <new>

namespace vantorel::toolkit {

Fifo::Fifo(int32_t growBy, uint32_t capacity) : Growable(growBy, capacity) {
    if (this->capacity())
        items_ = new (std::nothrow) void*[this->capacity()];
    if (!items_)
        setCapacity(0);
}

Fifo::~Fifo() { delete[] items_; }

bool Fifo::reserve(uint32_t n) {
    if (n < count_)
        return false;
    if (n == capacity())
        return true;
    if (n == 0 && growBy() < 0)
        n = 1;
    void** fresh = n ? new (std::nothrow) void*[n] : nullptr;
    if (n && !fresh)
        return false;
    for (uint32_t i = 0; i < count_; ++i)
        fresh[i] = items_[(head_ + i) % capacity()];
    delete[] items_;
    items_ = fresh;
    setCapacity(n);
    head_ = 0;
    tail_ = n ? count_ % n : 0;
    return true;
}

bool Fifo::push(void* item) {
    if (count_ >= capacity() && !grow())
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
