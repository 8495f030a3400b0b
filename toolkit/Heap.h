#pragma once
// A max-heap of pointers with a fixed capacity: the top is the element that
// compares greatest. It also serves as the sort of typed vectors.

#include "toolkit/Growable.h"

namespace vantorel::toolkit {

class Heap : public Growable {
public:
    // Negative, 0 or positive as a sorts before, with or after b.
    using Comparison = int (*)(const void* a, const void* b);

    Heap(Comparison comparison, uint32_t capacity);
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    ~Heap() override;

    // False when the heap is full.
    bool push(void* p);
    // The greatest element; false when empty.
    bool pop(void*& out);

    uint32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

private:
    bool less(uint32_t a, uint32_t b) const { return comparison_(items_[a], items_[b]) < 0; }
    void siftUp(uint32_t index);
    void siftDown(uint32_t index);

    Comparison comparison_;
    uint32_t count_ = 0;
    void** items_ = nullptr; // used from index 1
};

} // namespace vantorel::toolkit
