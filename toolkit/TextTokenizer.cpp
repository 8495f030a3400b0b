#include "toolkit/TextTokenizer.h"

namespace vantorel::toolkit {

TextTokenizer::TextTokenizer(const std::string& text, const char* delimiters) : text_(text) {
    setDelimiters(delimiters);
}

void TextTokenizer::setDelimiters(const char* delimiters) {
    if (!delimiters || !*delimiters)
        delimiters = kWhiteSpace;
    delimiters_.reset();
    for (const char* p = delimiters; *p; ++p)
        delimiters_.set(static_cast<unsigned char>(*p));
}

size_t TextTokenizer::nextTokenStart() const {
    size_t p = position_;
    while (p < text_.size() && isDelimiter(text_[p]))
        ++p;
    return p;
}

size_t TextTokenizer::tokenEnd(size_t start) const {
    size_t p = start;
    while (p < text_.size() && !isDelimiter(text_[p]))
        ++p;
    return p;
}

bool TextTokenizer::nextToken(std::string& token) {
    const size_t start = nextTokenStart();
    position_ = tokenEnd(start);
    token.assign(text_, start, position_ - start);
    return position_ > start;
}

bool TextTokenizer::skipToken() {
    const size_t start = nextTokenStart();
    position_ = tokenEnd(start);
    return position_ > start;
}

bool TextTokenizer::hasMoreTokens() const { return nextTokenStart() < text_.size(); }

} // namespace vantorel::toolkit
