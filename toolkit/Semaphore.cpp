/*
 * A counting semaphore on one mutex and condition variable, whose acquire() returns a movable
 * guard that hands its units back through release().
 */
#include "toolkit/Semaphore.h"

#include <algorithm>
#include <utility>

namespace vantorel::toolkit {

SemaphoreLock::SemaphoreLock(SemaphoreLock&& other) noexcept
    : semaphore_(std::exchange(other.semaphore_, nullptr)), units_(std::exchange(other.units_, 0)) {}

SemaphoreLock& SemaphoreLock::operator=(SemaphoreLock&& other) noexcept {
    if (this != &other) {
        // Units already held go back first; overwriting the members would lose them to the
        // semaphore.
        unlock();
        semaphore_ = std::exchange(other.semaphore_, nullptr);
        units_ = std::exchange(other.units_, 0);
    }
    return *this;
}

SemaphoreLock::~SemaphoreLock() { unlock(); }

void SemaphoreLock::unlock() {
    if (semaphore_ && units_)
        semaphore_->release(units_);
    semaphore_ = nullptr;
    units_ = 0;
}

void SemaphoreLock::keepOnly(uint32_t n) {
    if (!semaphore_ || units_ <= n)
        return;
    semaphore_->release(units_ - n);
    units_ = n;
}

Semaphore::Semaphore(uint32_t initialCount) : count_(std::min(initialCount, kMaximum)) {}

Semaphore::~Semaphore() = default;

SemaphoreLock Semaphore::acquire(uint32_t n) {
    if (n == 0 || n > kMaximum)
        return {};
    std::unique_lock<std::mutex> lock(mutex_);
    if (count_ < n) {
        ++waiting_;
        freed_.wait(lock, [&] { return count_ >= n; });
        --waiting_;
    }
    count_ -= n;
    return SemaphoreLock(this, n);
}

void Semaphore::release(uint32_t n) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clipping n before adding keeps the sum at 65534 or less, so a huge n cannot wrap the
        // 32-bit count.
        count_ = std::min(count_ + std::min(n, kMaximum), kMaximum);
    }
    // Waiters may want different amounts: waking just one could pick a caller whose n is still not
    // met while another that could proceed sleeps on.
    freed_.notify_all();
}

uint32_t Semaphore::available() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

uint32_t Semaphore::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

} // namespace vantorel::toolkit
