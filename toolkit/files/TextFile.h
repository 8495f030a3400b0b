#pragma once
// A text file read whole, converted to UTF-8 from its character set and
// split into lines.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/TypedVec.h"

#include <cstdint>

namespace vantorel::toolkit {

class TextFile : NonCopyable {
public:
    // Reads the file (at most sizeLimit bytes; a larger file is invalid) in
    // the encoding when its bytes decode cleanly in it, else in the
    // fallback; when neither decodes cleanly the file is invalid and has no
    // lines. Encodings are ids of the codec table (4 is UTF-8).
    TextFile(const String& path, uint32_t sizeLimit, int32_t encoding, int32_t fallbackEncoding);

    bool isValid() const { return valid_; }
    // Lines without their "\n" or "\r\n"; added lines must be string cells
    // (newStringCell).
    const ManagedTypedVec<String>& lines() const { return lines_; }
    ManagedTypedVec<String>& lines() { return lines_; }

    // The converted text; when it is empty, the lines joined, each followed
    // by "\n" ("\r\n" with crlf).
    String text() const;
    bool crlf() const { return crlf_; }
    void setCrlf(bool crlf) { crlf_ = crlf; }

private:
    void splitLines();

    String text_;
    bool crlf_ = false;
    bool valid_ = false;
    ManagedTypedVec<String> lines_;
};

} // namespace vantorel::toolkit
