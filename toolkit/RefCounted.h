#pragma once
// Interlocked 32-bit values, intrusive reference counts and a non-copyable base.

#include <atomic>
#include <cstdint>

namespace vantorel::toolkit {

// An unsigned 32-bit value whose every change is one sequentially consistent
// atomic operation. Out-parameters named previous receive the value before
// the operation.
class Atomic32 {
public:
    Atomic32() : value_(0) {}
    explicit Atomic32(uint32_t value) : value_(value) {}
    Atomic32(const Atomic32& other) : value_(other.value_.load()) {}
    Atomic32& operator=(const Atomic32& other) {
        value_.store(other.value_.load());
        return *this;
    }
    Atomic32& operator=(uint32_t value) {
        set(value);
        return *this;
    }

    uint32_t operator++() { return ++value_; }
    uint32_t operator--() { return --value_; }
    uint32_t operator++(int) { return value_++; }
    uint32_t operator--(int) { return value_--; }
    Atomic32& operator+=(uint32_t n) { incrementBy(n); return *this; }
    Atomic32& operator-=(uint32_t n) { decrementBy(n); return *this; }

    void increment() { ++value_; }
    void increment(uint32_t& previous) { previous = value_++; }
    void decrement() { --value_; }
    void decrement(uint32_t& previous) { previous = value_--; }
    void incrementBy(uint32_t n) { value_ += n; }
    void incrementBy(uint32_t n, uint32_t& previous) { previous = value_.fetch_add(n); }
    void decrementBy(uint32_t n) { value_ -= n; }
    void decrementBy(uint32_t n, uint32_t& previous) { previous = value_.fetch_sub(n); }
    void set(uint32_t v) { value_.exchange(v); }
    void set(uint32_t v, uint32_t& previous) { previous = value_.exchange(v); }
    // Stores value only when the current value equals comparand.
    void setIfEqual(uint32_t value, uint32_t comparand) { value_.compare_exchange_strong(comparand, value); }
    // previous equals comparand exactly when the store happened.
    void setIfEqual(uint32_t value, uint32_t comparand, uint32_t& previous) {
        value_.compare_exchange_strong(comparand, value);
        previous = comparand;
    }

    uint32_t asU32() const { return value_.load(); }
    operator uint32_t() const { return value_.load(); }

private:
    std::atomic<uint32_t> value_;
};

// Forbids copying of derived classes.
class NonCopyable {
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// Intrusive reference count. The count starts at 0; classes that hand out
// their first reference at construction raise it themselves. The release that
// takes the count from 1 to 0 calls destroy() on the releasing thread.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) : count_(0) {}
    RefCounted& operator=(const RefCounted&) { return *this; }
    virtual ~RefCounted();

    void addRef() const { count_.increment(); }
    // Adds a reference only while the count is not 0, so that a cache that
    // finds an object whose last release is under way never revives it.
    // True when the reference was added.
    bool addRefUnlessZero() const;
    // True when this call destroyed the object.
    bool release() const;
    // Drops a reference only while another remains (a count above 1), so
    // that it never destroys; false, with the count unchanged, for the last.
    bool releaseUnlessLast() const;
    void incrementRefBy(uint32_t n) const { count_.incrementBy(n); }
    // Never destroys.
    void decrementRefBy(uint32_t n) const { count_.decrementBy(n); }
    uint32_t refCount() const { return count_.asU32(); }

protected:
    // Starts with the given count: a class that hands out its first
    // reference at construction sets it without an atomic step, as nothing
    // else can see the object yet.
    explicit RefCounted(uint32_t initialCount) : count_(initialCount) {}
    virtual void destroy() = 0;

private:
    mutable Atomic32 count_;
};

} // namespace vantorel::toolkit
