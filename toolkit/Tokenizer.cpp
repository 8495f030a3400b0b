#include "toolkit/Tokenizer.h"

#include <string>

namespace vantorel::toolkit {

namespace {

bool isQuote(char c) { return c == '"' || c == '\''; }

} // namespace

Tokenizer::Tokenizer(const String& text)
    : text_(text), ascii_(text.isAscii()), start_(text_.c_str()), end_(start_ + text_.byteLength() - 1) {}

const char* Tokenizer::fieldEnd(const char* p) const {
    char quote = 0;
    for (; p < end_; ++p) {
        if (quote) {
            if (*p == quote && !isEscaped(p))
                quote = 0;
        } else if (isQuote(*p)) {
            quote = *p;
        } else if (*p == delimiter_) {
            return p + 1;
        }
    }
    return end_;
}

bool Tokenizer::next(String& field) {
    fieldStart_ = fieldEnd_ ? fieldEnd_ : start_;
    if (fieldStart_ >= end_) {
        field.clear();
        return false;
    }
    fieldEnd_ = fieldEnd(fieldStart_);
    // The text is valid UTF-8 and fields end at ASCII bytes, so an ASCII
    // text's fields can be copied without validation.
    field.assign(fieldStart_, unsigned(fieldEnd_ - fieldStart_), ascii_);
    return true;
}

unsigned Tokenizer::count() const {
    unsigned fields = 0;
    for (const char* p = start_; p < end_; p = fieldEnd(p))
        ++fields;
    return fields;
}

void Tokenizer::stripTrailingDelimiter(String& field) const {
    const unsigned bytes = field.byteLength() - 1;
    if (bytes > 0 && field.c_str()[bytes - 1] == delimiter_)
        field.truncate(field.length() - 1);
}

void Tokenizer::unquoteField(String& field) {
    const char* p = field.c_str();
    const unsigned bytes = field.byteLength() - 1;
    if (bytes < 2 || !isQuote(p[0]) || p[bytes - 1] != p[0])
        return;
    const char quote = p[0];
    std::string escaped(1, quote);
    for (unsigned i = 1; i + 1 < bytes; ++i) {
        if (p[i] == quote && i + 2 < bytes && p[i + 1] == quote) {
            escaped += '\\';
            ++i;
        }
        escaped += p[i];
    }
    escaped += quote;
    field = String(escaped);
    field.unquote();
}

bool Tokenizer::nextToken(String& token, bool clean) {
    if (!next(token))
        return false;
    if (clean) {
        stripTrailingDelimiter(token);
        token.trim();
        unquoteField(token);
    }
    return true;
}

} // namespace vantorel::toolkit
