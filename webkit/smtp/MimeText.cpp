#include "webkit/smtp/MimeText.h"

#include "webkit/smtp/SmtpDigest.h"

namespace vantorel::webkit {

namespace {

// The longest quoted-printable output line, soft-break "=" included.
constexpr std::size_t kMimeQpLineLimit = 76;
// Bytes of UTF-8 per encoded word: "=?UTF-8?B?" + 56 base64 characters + "?="
// makes 68 characters, within the 75 an encoded word may hold and short
// enough for "Subject: " and the word on one line of 78.
constexpr std::size_t kMimeWordBytes = 42;

// The quoted-printable form of one byte, given whether it ends the line.
std::string mimeQpByte(unsigned char byte, bool lastOfLine)
{
    static const char digits[] = "0123456789ABCDEF";
    const bool blank = byte == ' ' || byte == '\t';
    const bool control = (byte < 0x20 && byte != '\t') || byte == 0x7F;
    if (byte == '=' || byte >= 0x80 || control || (blank && lastOfLine))
        return std::string{'=', digits[byte >> 4], digits[byte & 15]};
    return std::string(1, char(byte));
}

// The byte length of the UTF-8 sequence starting at `at`; a byte that does
// not start a complete sequence counts alone.
std::size_t mimeUtf8Length(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    if (at + length > text.size())
        return 1;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

} // namespace

bool isAsciiText(const std::string& text)
{
    for (const unsigned char byte : text)
        if (byte >= 0x80)
            return false;
    return true;
}

std::string quotedPrintableLine(const std::string& line)
{
    std::string out;
    std::size_t column = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool last = i + 1 == line.size();
        const std::string piece = mimeQpByte(static_cast<unsigned char>(line[i]), last);
        // Room is left for the soft-break "=" unless this piece ends the line.
        const std::size_t room = last ? kMimeQpLineLimit : kMimeQpLineLimit - 1;
        if (column + piece.size() > room) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    }
    return out;
}

std::vector<std::string> encodedWordList(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size()) {
            const std::size_t length = mimeUtf8Length(text, end);
            if (end + length - at > kMimeWordBytes)
                break;
            end += length;
        }
        words.push_back("=?UTF-8?B?" + base64Encode(text.substr(at, end - at)) + "?=");
        at = end;
    }
    return words;
}

std::string encodedWords(const std::string& text)
{
    if (isAsciiText(text))
        return text;
    std::string out;
    for (const std::string& word : encodedWordList(text)) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

} // namespace vantorel::webkit
