#pragma once
// A tokenizer over bytes with one delimiter byte. Each piece runs up to and
// including the next delimiter; the last piece ends with the bytes, so two
// delimiters in a row give a piece made of the delimiter alone.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

namespace vantorel::toolkit {

class Splitter : NonCopyable {
public:
    // Visits one piece, delimiter included; false stops.
    using PieceVisitor = bool (*)(void* userData, const char* start, unsigned length);

    // Splits the bytes of text (without its terminator); with copy the
    // splitter works on a private copy, else text must outlive it.
    Splitter(char delimiter, bool copy, const String& text);
    ~Splitter();

    // Replaces the bytes and starts again from the first piece.
    void setText(bool copy, const char* bytes, unsigned n);

    // The next piece; false at the end.
    bool next(const char*& start, unsigned& length);
    // The next piece through the validating assignment; at the end the
    // string is cleared and the result is false.
    bool next(String& piece);
    // Removes one trailing delimiter, and for '\n' a '\r' before it.
    void stripTrailingDelimiter(String& piece) const;

    // Every piece from the first, whatever the current position; false when
    // the visitor stopped.
    bool forEach(PieceVisitor visitor, void* userData) const;
    // Replaces vec's contents by every piece without its delimiter (nor a
    // '\r' before a '\n' delimiter).
    void toVec(StringVec& vec) const;
    // The number of pieces: the delimiters, plus one when the bytes do not
    // end with the delimiter.
    unsigned countDelimiters() const;

    char delimiter() const { return delimiter_; }

private:
    // Bytes of the piece [start, end) without its delimiter and a '\r' before
    // a '\n' delimiter.
    unsigned lengthWithoutDelimiter(const char* start, unsigned length) const;
    void release();

    bool owns_ = false;
    char delimiter_;
    const char* pieceStart_ = nullptr;
    const char* pieceEnd_ = nullptr;
    const char* end_ = nullptr;
    const char* start_ = nullptr;
};

} // namespace vantorel::toolkit
