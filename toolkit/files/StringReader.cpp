/*
 * Both classes point into their own String member, or a caller's block, rather than copying bytes
 * out.
 */
#include "toolkit/files/StringReader.h"

#include <algorithm>
#include <cstring>

namespace vantorel::toolkit {

StringReader::StringReader(const String& text)
    : text_(text), bytes_(text_.c_str()), length_(text_.byteLength() - 1) {}

int StringReader::get() {
    // The cast keeps byte 0xFF at 255, distinct from the -1 that marks the end.
    return atEnd() ? -1 : static_cast<unsigned char>(bytes_[position_++]);
}

int StringReader::peek() const {
    return atEnd() ? -1 : static_cast<unsigned char>(bytes_[position_]);
}

unsigned StringReader::read(void* buffer, unsigned n) {
    // position_ never passes length_, so the unsigned subtraction cannot wrap; at the end it gives
    // 0.
    unsigned count = std::min(n, length_ - position_);
    if (count)
        std::memcpy(buffer, bytes_ + position_, count);
    position_ += count;
    return count;
}

ByteBuffer::ByteBuffer(const String& text)
    : text_(text), data_(reinterpret_cast<const unsigned char*>(text_.c_str())),
      length_(text_.byteLength() - 1) {}

ByteBuffer::ByteBuffer(const unsigned char* data, unsigned length, bool owns)
    : owns_(owns), data_(data), length_(length) {}

ByteBuffer::~ByteBuffer() {
    if (owns_)
        delete[] data_;
}

} // namespace vantorel::toolkit
