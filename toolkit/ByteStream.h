#pragma once
// Byte sources and sinks for the character-set conversion: a reader over a
// fixed memory range and a writer into a growing buffer.

#include <cstddef>
#include <cstdint>

namespace vantorel::toolkit {

class BufferedIO {
public:
    virtual ~BufferedIO() = default;
    // Consumes (source) or commits (sink) n bytes.
    virtual void advance(size_t n) = 0;
    virtual void finish() = 0;
};

class BufferedByteServer : public BufferedIO {
public:
    // The unread bytes and their number.
    virtual size_t peek(const uint8_t*& bytes) = 0;
};

class BufferedByteStore : public BufferedIO {
public:
    // The free space and its size.
    virtual size_t room(uint8_t*& space) = 0;
};

// Reads a memory range it does not own.
class MemByteServer : public BufferedByteServer {
public:
    // A null or empty range reads nothing.
    MemByteServer(const void* data, size_t size);

    // Moves the position, never beyond the end.
    void advance(size_t n) override;
    void finish() override {}
    size_t peek(const uint8_t*& bytes) override;

private:
    const uint8_t* start_ = nullptr;
    const uint8_t* position_ = nullptr;
    const uint8_t* end_ = nullptr;
};

// Writes into a buffer of its own that starts at 256 bytes and grows by half
// whenever fewer than 8 bytes are free.
class MemByteStore : public BufferedByteStore {
public:
    static constexpr size_t kInitialSize = 256;
    static constexpr size_t kMinimumRoom = 8;

    MemByteStore();
    MemByteStore(const MemByteStore&) = delete;
    MemByteStore& operator=(const MemByteStore&) = delete;
    ~MemByteStore() override;

    // Commits bytes written into the room, never beyond the buffer.
    void advance(size_t n) override;
    void finish() override {}
    // No room when the buffer cannot be allocated or grown.
    size_t room(uint8_t*& space) override;

    // The committed bytes.
    const uint8_t* data() const { return buffer_; }
    size_t size() const { return size_t(position_ - buffer_); }
    size_t bufferSize() const { return size_t(end_ - buffer_); }

private:
    uint8_t* buffer_ = nullptr;
    uint8_t* position_ = nullptr;
    uint8_t* end_ = nullptr;
};

} // namespace vantorel::toolkit
