#include "toolkit/RefCounted.h"

namespace vantorel::toolkit {

RefCounted::~RefCounted() = default;

bool RefCounted::release() const {
    uint32_t previous = 0;
    count_.decrement(previous);
    if (previous != 1)
        return false;
    const_cast<RefCounted*>(this)->destroy();
    return true;
}

} // namespace vantorel::toolkit
