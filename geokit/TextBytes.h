#pragma once
// Byte-level helpers of the coordinate texts: user formats and typed texts
// may come as UTF-8 or as Latin-1 bytes, and their marks are matched as
// characters.

#include <cstring>
#include <string>

namespace vantorel::geokit::textbytes {

// The text as UTF-8: unchanged when it is valid UTF-8, otherwise read as
// Latin-1 (each byte from 0x80 up becomes its two-byte form). Null gives "".
std::string utf8OrLatin1(const char* text);

// The code points of valid UTF-8 text.
std::u32string codePoints(const std::string& utf8);

// cp appended to out as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

// The text without its spaces (grid references may be typed spaced).
std::string withoutSpaces(const char* text);

// text replaced by the count bytes at chars, which must lie outside it.
// A text of the same length, as the readouts write one move after another,
// is overwritten in place, without std::string's general replacement.
inline void assignOutside(std::string& text, const char* chars, size_t count) {
    if (text.size() != count)
        text.resize(count);
    if (count > 0)
        std::memcpy(&text[0], chars, count);
}

// value (below 100) written as two digits at to; the end of what it wrote.
// From a table of every pair, so that fields of coordinate texts are
// written two digits at a time.
inline char* putTwoDigits(char* to, unsigned value) {
    static constexpr char kDigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(to, kDigitPairs + 2 * value, 2);
    return to + 2;
}

} // namespace vantorel::geokit::textbytes
