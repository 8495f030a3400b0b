#pragma once
// Reads the comma-separated fields of a text, as in the contacts file and in
// lists of allowed values. A '"' or '\'' opens a quoted part that the same
// character closes unless a backslash precedes it; commas inside quoted
// parts do not separate fields. A raw field keeps the comma that ends it;
// there is no field after a final comma.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

namespace vantorel::toolkit {

class Tokenizer : NonCopyable {
public:
    explicit Tokenizer(const String& text);

    // The next raw field, with its terminating comma if it has one; false
    // at the end, with field emptied.
    bool next(String& field);
    // The number of fields of the whole text: the separating commas plus
    // one; 0 for an empty text, and no empty last field after a final comma.
    unsigned count() const;

    // Removes one trailing comma.
    void stripTrailingDelimiter(String& field) const;
    // A field of at least two characters that starts and ends with the same
    // quote loses those quotes; inside, a doubled quote stands for one quote
    // and backslash escapes are resolved.
    static void unquoteField(String& field);

    // The next field; with clean, without its comma, trimmed of white space
    // and unquoted, in that order. False at the end, with token emptied.
    bool nextToken(String& token, bool clean);

private:
    // Where the field starting at p ends: just after its comma, or at the
    // end of the text.
    const char* fieldEnd(const char* p) const;
    bool isEscaped(const char* p) const { return p > start_ && p[-1] == '\\'; }

    const String text_;
    const char delimiter_ = ',';
    // Every character is one byte: fields need no UTF-8 validation.
    const bool ascii_;
    const char* const start_;
    const char* const end_;
    const char* fieldStart_ = nullptr;
    const char* fieldEnd_ = nullptr;
};

} // namespace vantorel::toolkit
