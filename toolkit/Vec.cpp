#include "toolkit/Vec.h"

#include <algorithm>
#include <cstring>

namespace vantorel::toolkit {

Vec::Vec(int32_t growBy, uint32_t capacity) : PointerArray(growBy, capacity) {}

Vec::Vec(const Vec& other) = default;

Vec& Vec::operator=(const Vec& other) {
    if (this == &other)
        return *this;
    Growable::operator=(other);
    count_ = 0;
    if (reserve(std::max(capacity(), other.count_)) || capacity() >= other.count_) {
        count_ = other.count_;
        std::copy(other.items_, other.items_ + count_, items_);
    }
    return *this;
}

bool Vec::add(void* p) {
    if (!hasRoomForOne())
        return false;
    items_[count_++] = p;
    return true;
}

bool Vec::pop(void*& out) {
    if (count_ == 0)
        return false;
    out = items_[--count_];
    return true;
}

bool Vec::insertAt(uint32_t index, void* p) {
    if (index >= count_)
        return add(p);
    if (!hasRoomForOne())
        return false;
    std::memmove(items_ + index + 1, items_ + index, (count_ - index) * sizeof(void*));
    items_[index] = p;
    ++count_;
    return true;
}

bool Vec::removeAt(uint32_t index, void*& out, bool keepOrder) {
    if (index >= count_)
        return false;
    out = items_[index];
    --count_;
    if (keepOrder)
        std::memmove(items_ + index, items_ + index + 1, (count_ - index) * sizeof(void*));
    else
        items_[index] = items_[count_];
    return true;
}

uint32_t Vec::roomFor(uint32_t n) {
    uint64_t wanted = uint64_t(count_) + n;
    if (wanted > capacity()) {
        if (growBy() == 0 || wanted > UINT32_MAX || !reserve(uint32_t(wanted)))
            return capacity() - count_;
    }
    return n;
}

uint32_t Vec::addAll(uint32_t n, void* const* array) {
    uint32_t added = roomFor(n);
    std::copy(array, array + added, items_ + count_);
    count_ += added;
    return added;
}

uint32_t Vec::appendNulls(uint32_t n) {
    uint32_t added = roomFor(n);
    std::fill(items_ + count_, items_ + count_ + added, nullptr);
    count_ += added;
    return added;
}

bool Vec::findIndex(const void* key, Matcher matcher, uint32_t& out) const {
    for (uint32_t i = 0; i < count_; ++i) {
        if (matcher(key, items_[i]) == 0) {
            out = i;
            return true;
        }
    }
    return false;
}

} // namespace vantorel::toolkit
