/*
 * Walks a byte range with memchr and hands out pieces as pointers into it, so a piece from the
 * pointer form of next lasts only until the next setText or destruction. setText must come before
 * iteration restarts; it sets the range and puts the cursor at its start. next moves that shared
 * cursor, while forEach, and toVec through it, keep their own and leave it alone.
 */
#include "toolkit/files/Splitter.h"

#include <cstring>

namespace vantorel::toolkit {

Splitter::Splitter(char delimiter, bool copy, const String& text) : delimiter_(delimiter) {
    // byteLength counts the terminator, hence the minus one.
    setText(copy, text.c_str(), text.byteLength() - 1);
}

Splitter::~Splitter() { release(); }

void Splitter::release() {
    if (owns_)
        delete[] start_;
    owns_ = false;
    start_ = end_ = pieceStart_ = pieceEnd_ = nullptr;
}

void Splitter::setText(bool copy, const char* bytes, unsigned n) {
    // Frees an earlier private copy first, so bytes must not point into it.
    release();
    if (copy) {
        char* own = new char[n + 1];
        if (n)
            std::memcpy(own, bytes, n);
        own[n] = '\0';
        bytes = own;
        owns_ = true;
    }
    start_ = bytes;
    end_ = bytes + n;
    pieceStart_ = pieceEnd_ = bytes;
}

bool Splitter::next(const char*& start, unsigned& length) {
    if (pieceEnd_ >= end_)
        return false;
    pieceStart_ = pieceEnd_;
    const void* delimiter = std::memchr(pieceStart_, delimiter_, size_t(end_ - pieceStart_));
    // The end of this piece is also the cursor for the next call: "a,,b" split at ',' gives "a,",
    // "," and "b".
    pieceEnd_ = delimiter ? static_cast<const char*>(delimiter) + 1 : end_;
    start = pieceStart_;
    length = unsigned(pieceEnd_ - pieceStart_);
    return true;
}

bool Splitter::next(String& piece) {
    const char* start;
    unsigned length;
    if (!next(start, length)) {
        piece.clear();
        return false;
    }
    piece.assign(start, length);
    return true;
}

void Splitter::stripTrailingDelimiter(String& piece) const {
    const char* bytes = piece.c_str();
    unsigned n = piece.byteLength() - 1;
    unsigned kept = lengthWithoutDelimiter(bytes, n);
    if (kept != n)
        piece = String(bytes, kept);
}

unsigned Splitter::lengthWithoutDelimiter(const char* start, unsigned length) const {
    if (length == 0 || start[length - 1] != delimiter_)
        return length;
    --length;
    // A '\r' goes only along with a '\n' just removed: "ab\r\n" drops from 4 to 2, while "ab\r"
    // stays at 3.
    if (delimiter_ == '\n' && length > 0 && start[length - 1] == '\r')
        --length;
    return length;
}

bool Splitter::forEach(PieceVisitor visitor, void* userData) const {
    for (const char* p = start_; p < end_;) {
        const void* delimiter = std::memchr(p, delimiter_, size_t(end_ - p));
        const char* pieceEnd = delimiter ? static_cast<const char*>(delimiter) + 1 : end_;
        if (!visitor(userData, p, unsigned(pieceEnd - p)))
            return false;
        p = pieceEnd;
    }
    return true;
}

void Splitter::toVec(StringVec& vec) const {
    vec.clear();
    struct Collector {
        const Splitter* splitter;
        StringVec* vec;
    } collector{this, &vec};
    // The visitor is a plain function pointer, so the lambda captures nothing and gets its state
    // through userData.
    forEach([](void* userData, const char* start, unsigned length) {
        auto* c = static_cast<Collector*>(userData);
        String piece;
        piece.assign(start, c->splitter->lengthWithoutDelimiter(start, length));
        return c->vec->add(piece);
    }, &collector);
}

unsigned Splitter::countDelimiters() const {
    unsigned count = 0;
    for (const char* p = start_; p < end_; ++p)
        count += *p == delimiter_;
    // Counts an unterminated last piece: "a,b" and "a,b," both give 2, empty bytes 0.
    if (end_ > start_ && end_[-1] != delimiter_)
        ++count;
    return count;
}

} // namespace vantorel::toolkit
