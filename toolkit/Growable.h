#pragma once
// Growth policy shared by every container of the library, the small-block
// arenas and the string sequences.

#include <cstdint>

namespace vantorel::toolkit {

class Growable {
public:
    // growBy < 0: the capacity doubles; 0: fixed capacity; > 0: grows by that
    // many elements. A doubling container asked for capacity 0 gets 1.
    Growable(int32_t growBy, uint32_t capacity);
    Growable(const Growable& other);
    Growable& operator=(const Growable& other);
    virtual ~Growable();

    // Reallocates the storage to exactly n elements. The base holds no
    // storage and refuses.
    virtual bool reserve(uint32_t n);
    // Stores the step; a negative step is refused while the capacity is 0.
    virtual bool setGrowBy(int32_t step);
    // Reserves nextCapacity() when that is larger; false for fixed containers.
    virtual bool grow();

    int32_t growBy() const { return growBy_; }
    uint32_t capacity() const { return capacity_; }
    uint32_t initialCapacity() const { return initialCapacity_; }

    // Twice the capacity for a negative step, capacity + step otherwise;
    // 0 on 32-bit overflow.
    uint32_t nextCapacity() const;
    // The smallest capacity reachable by the growth policy that holds n
    // elements (the current one when it already does); 0 when none exists.
    uint32_t capacityFor(uint32_t n) const;

protected:
    void setCapacity(uint32_t capacity) { capacity_ = capacity; }
    void setGrowByUnchecked(int32_t step) { growBy_ = step; }

private:
    int32_t growBy_;
    uint32_t capacity_;
    uint32_t initialCapacity_;
};

} // namespace vantorel::toolkit
