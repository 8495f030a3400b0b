#pragma once
// Small reading cursors over bytes that feed the XML parser: StringReader
// over a shared String, ByteBuffer over a String or a byte block.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

namespace vantorel::toolkit {

// Reads the bytes of a String (its terminator excluded) front to back. The
// reader shares the String, so the bytes stay valid while it lives.
class StringReader {
public:
    explicit StringReader(const String& text);

    // The next byte (0-255), or -1 at the end.
    int get();
    // The next byte without moving, or -1 at the end.
    int peek() const;
    // Copies up to n bytes into buffer; returns the number copied.
    unsigned read(void* buffer, unsigned n);

    unsigned position() const { return position_; }
    unsigned length() const { return length_; }
    bool atEnd() const { return position_ >= length_; }
    // The unread bytes.
    const char* current() const { return bytes_ + position_; }
    const String& text() const { return text_; }

private:
    String text_;
    unsigned position_ = 0;
    const char* bytes_;
    unsigned length_;
};

// A byte block: the bytes of a String it keeps alive, or a block it borrows
// or owns (owned blocks are freed with array delete).
class ByteBuffer : NonCopyable {
public:
    explicit ByteBuffer(const String& text);
    ByteBuffer(const unsigned char* data, unsigned length, bool owns);
    ~ByteBuffer();

    const unsigned char* data() const { return data_; }
    unsigned length() const { return length_; }

private:
    String text_;
    bool owns_ = false;
    const unsigned char* data_;
    unsigned length_;
};

} // namespace vantorel::toolkit
