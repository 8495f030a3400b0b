/*
 * Lends out spans of memory: a caller asks peek or room for a span, uses it, then reports the
 * bytes used through advance, which stops at the span's end.
 */
#include "toolkit/ByteStream.h"

#include <cstdlib>

namespace vantorel::toolkit {

MemByteServer::MemByteServer(const void* data, size_t size) {
    if (!data || size == 0)
        return;
    start_ = position_ = static_cast<const uint8_t*>(data);
    end_ = start_ + size;
}

void MemByteServer::advance(size_t n) { position_ += n < size_t(end_ - position_) ? n : size_t(end_ - position_); }

size_t MemByteServer::peek(const uint8_t*& bytes) {
    bytes = position_;
    return size_t(end_ - position_);
}

MemByteStore::MemByteStore() {
    buffer_ = static_cast<uint8_t*>(std::malloc(kInitialSize));
    position_ = buffer_;
    end_ = buffer_ ? buffer_ + kInitialSize : nullptr;
}

MemByteStore::~MemByteStore() { std::free(buffer_); }

void MemByteStore::advance(size_t n) { position_ += n < size_t(end_ - position_) ? n : size_t(end_ - position_); }

size_t MemByteStore::room(uint8_t*& space) {
    space = position_;
    if (!buffer_)
        return 0;
    // With 249 bytes committed only 7 are free, so 256 grows to 384 and 135 are free.
    if (size_t(end_ - position_) < kMinimumRoom) {
        size_t used = size();
        size_t grown = bufferSize() + bufferSize() / 2;
        auto* fresh = grown > bufferSize() ? static_cast<uint8_t*>(std::realloc(buffer_, grown)) : nullptr;
        // A failed realloc leaves the old block in place, so the committed bytes stay readable.
        if (!fresh)
            return 0;
        buffer_ = fresh;
        // The block may have moved, so pointers handed out earlier no longer hold.
        position_ = fresh + used;
        end_ = fresh + grown;
        space = position_;
    }
    return size_t(end_ - position_);
}

} // namespace vantorel::toolkit
