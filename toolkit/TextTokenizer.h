#pragma once
// Splits a standard string into tokens separated by runs of delimiter
// characters (white space unless told otherwise), as HTTP header blocks are
// split into lines. Leading delimiters are skipped and adjacent delimiters
// never yield empty tokens; the text after the last delimiter is the last
// token.

#include <bitset>
#include <string>

namespace vantorel::toolkit {

class TextTokenizer {
public:
    // Space, tab, line feed, carriage return, vertical tab and form feed.
    static constexpr const char* kWhiteSpace = " \t\n\r\v\f";

    // A null or empty delimiter text means white space.
    explicit TextTokenizer(const std::string& text, const char* delimiters = kWhiteSpace);

    // Back to the first token.
    void reset() { position_ = 0; }
    // Takes effect from the current position on.
    void setDelimiters(const char* delimiters);

    // The next token; false at the end, with token emptied.
    bool nextToken(std::string& token);
    // Passes over the next token; false when there was none.
    bool skipToken();
    // Whether another token follows the current position.
    bool hasMoreTokens() const;

private:
    bool isDelimiter(char c) const { return delimiters_[static_cast<unsigned char>(c)]; }
    // The start of the next token, or the text's size.
    size_t nextTokenStart() const;
    size_t tokenEnd(size_t start) const;

    std::string text_;
    size_t position_ = 0;
    std::bitset<256> delimiters_;
};

} // namespace vantorel::toolkit
