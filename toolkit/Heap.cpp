#include "toolkit/Heap.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vantorel::toolkit {

Heap::Heap(Comparison comparison, uint32_t capacity) : Growable(0, capacity), comparison_(comparison) {
    if (capacity == UINT32_MAX || !(items_ = new (std::nothrow) void*[size_t(capacity) + 1]))
        setCapacity(0);
}

Heap::~Heap() { delete[] items_; }

bool Heap::push(void* p) {
    if (count_ >= capacity())
        return false;
    items_[++count_] = p;
    siftUp(count_);
    return true;
}

bool Heap::pop(void*& out) {
    if (count_ == 0)
        return false;
    out = items_[1];
    items_[1] = items_[count_--];
    siftDown(1);
    return true;
}

// Moves the element up while its parent compares less than it.
void Heap::siftUp(uint32_t index) {
    while (index > 1 && less(index / 2, index)) {
        std::swap(items_[index / 2], items_[index]);
        index /= 2;
    }
}

// Moves the element down to the greater child (the right one when the left
// compares less than it) until it compares greater or equal to that child.
void Heap::siftDown(uint32_t index) {
    for (;;) {
        uint64_t left = uint64_t(index) * 2;
        if (left > count_)
            return;
        uint32_t child = uint32_t(left);
        if (child + 1 <= count_ && less(child, child + 1))
            ++child;
        if (!less(index, child))
            return;
        std::swap(items_[index], items_[child]);
        index = child;
    }
}

} // namespace vantorel::toolkit
