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

} // namespace vantorel::geokit::textbytes
