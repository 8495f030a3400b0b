/*
 * Count changes that depend on the value found: release() destroys on the last reference, while
 * the other two retry a compare-and-swap.
 */
#include "toolkit/RefCounted.h"

namespace vantorel::toolkit {

RefCounted::~RefCounted() = default;

bool RefCounted::release() const {
    uint32_t previous = 0;
    count_.decrement(previous);
    // Of several threads releasing at once, just one gets the old value 1 and goes on to
    // destroy().
    if (previous != 1)
        return false;
    const_cast<RefCounted*>(this)->destroy();
    return true;
}

bool RefCounted::addRefUnlessZero() const {
    uint32_t current = count_.asU32();
    while (current != 0) {
        uint32_t previous = 0;
        count_.setIfEqual(current + 1, current, previous);
        if (previous == current)
            return true;
        // The failed swap reported the newer count, which must pass the zero test again.
        current = previous;
    }
    return false;
}

bool RefCounted::releaseUnlessLast() const {
    uint32_t current = count_.asU32();
    while (current > 1) {
        uint32_t previous = 0;
        count_.setIfEqual(current - 1, current, previous);
        if (previous == current)
            return true;
        current = previous;
    }
    return false;
}

} // namespace vantorel::toolkit
