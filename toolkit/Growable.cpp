/*
 * Works out the capacities a container moves through and leaves the storage to subclasses. grow
 * takes one step through nextCapacity and the virtual reserve, which reallocates; capacityFor
 * finds in one call what several steps would reach.
 */
#include "toolkit/Growable.h"

#include <limits>

namespace vantorel::toolkit {

Growable::Growable(int32_t growBy, uint32_t capacity)
    : growBy_(growBy),
      capacity_(growBy < 0 && capacity == 0 ? 1 : capacity),
      initialCapacity_(capacity_) {}

// A copy starts from the source's current capacity.
Growable::Growable(const Growable& other)
    : growBy_(other.growBy_), capacity_(other.capacity_), initialCapacity_(other.capacity_) {}

Growable& Growable::operator=(const Growable& other) {
    growBy_ = other.growBy_;
    return *this;
}

Growable::~Growable() = default;

bool Growable::reserve(uint32_t) { return false; }

bool Growable::setGrowBy(int32_t step) {
    if (step < 0 && capacity_ == 0)
        return false;
    growBy_ = step;
    return true;
}

bool Growable::grow() {
    if (growBy_ == 0)
        return false;
    uint32_t next = nextCapacity();
    // An overflowing nextCapacity returns 0 and is refused here too.
    if (next <= capacity_)
        return false;
    return reserve(next);
}

uint32_t Growable::nextCapacity() const {
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    uint64_t next = growBy_ < 0 ? uint64_t(capacity_) * 2 : uint64_t(capacity_) + uint32_t(growBy_);
    return next > kMax ? 0 : uint32_t(next);
}

uint32_t Growable::capacityFor(uint32_t n) const {
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    if (capacity_ >= n)
        return capacity_;
    if (growBy_ == 0)
        return 0;
    if (growBy_ < 0) {
        // 64 bits let the doubling pass the 32-bit limit without wrapping, so the loop ends.
        uint64_t cap = capacity_ == 0 ? 1 : capacity_;
        while (cap < n)
            cap *= 2;
        return cap > kMax ? 0 : uint32_t(cap);
    }
    uint64_t step = uint32_t(growBy_);
    uint64_t missing = n - capacity_;
    // Rounds the shortfall up to whole steps: capacity 10, step 4 and n 17 miss 7, which becomes
    // 8, so 18.
    uint64_t cap = capacity_ + (missing + step - 1) / step * step;
    return cap > kMax ? 0 : uint32_t(cap);
}

} // namespace vantorel::toolkit
