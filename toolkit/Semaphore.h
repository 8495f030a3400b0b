#pragma once
// Counting semaphore with scope guards, and the critical-section guard.

#include "toolkit/RefCounted.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vantorel::toolkit {

class Semaphore;

// Holds units of a Semaphore and gives them back when it goes. An empty lock
// holds nothing.
class SemaphoreLock {
public:
    SemaphoreLock() = default;
    SemaphoreLock(Semaphore* semaphore, uint32_t units) : semaphore_(semaphore), units_(units) {}
    SemaphoreLock(SemaphoreLock&& other) noexcept;
    SemaphoreLock& operator=(SemaphoreLock&& other) noexcept;
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;
    ~SemaphoreLock();

    bool isEmpty() const { return units_ == 0; }
    uint32_t units() const { return units_; }
    // Gives the units back early.
    void unlock();
    // Gives back all but n of the units held (nothing when it holds n or
    // fewer).
    void keepOnly(uint32_t n);

private:
    Semaphore* semaphore_ = nullptr;
    uint32_t units_ = 0;
};

// A counting semaphore with at most kMaximum units.
class Semaphore : NonCopyable {
public:
    static constexpr uint32_t kMaximum = 32767;

    // The initial count is clipped to kMaximum.
    explicit Semaphore(uint32_t initialCount);
    ~Semaphore();

    // Waits until n units are free and takes them all at once, so that two
    // callers asking for many units never each hold a part. n of 0 or above
    // kMaximum gives an empty lock.
    SemaphoreLock acquire(uint32_t n = 1);
    // Gives n units back (never beyond kMaximum).
    void release(uint32_t n);
    uint32_t available() const;
    // Callers blocked in acquire() now, waiting for units to be freed; lets
    // an owner (and its tests) see that a request is queued.
    uint32_t waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    uint32_t count_;
    uint32_t waiting_ = 0;
};

// A recursive lock, as the platform's critical sections are.
class CriticalSection : NonCopyable {
public:
    void enter() { mutex_.lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters a critical section and leaves it when it goes.
class CriticalSectionLock : NonCopyable {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section_(section) { section_.enter(); }
    ~CriticalSectionLock() { section_.leave(); }

private:
    CriticalSection& section_;
};

} // namespace vantorel::toolkit
