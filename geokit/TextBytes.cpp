#include "geokit/TextBytes.h"

#include "toolkit/UtfSeq.h"

#include <cstring>

namespace vantorel::geokit::textbytes {

std::string utf8OrLatin1(const char* text) {
    if (!text)
        return std::string();
    const size_t length = std::strlen(text);
    if (toolkit::utf8::isValid(text, length))
        return std::string(text);
    const auto* begin = reinterpret_cast<const unsigned char*>(text);
    const auto* end = begin + length;
    std::string out;
    for (const unsigned char* p = begin; p < end; ++p)
        appendUtf8(out, *p);
    return out;
}

std::u32string codePoints(const std::string& utf8) {
    std::u32string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        int length = 1;
        out += char32_t(toolkit::utf8::decode(p, end, length));
        p += length;
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    unsigned char bytes[4];
    const int n = toolkit::utf8::encode(cp, bytes);
    out.append(reinterpret_cast<const char*>(bytes), size_t(n));
}

std::string withoutSpaces(const char* text) {
    std::string out;
    for (const char* c = text; *c; ++c)
        if (*c != ' ')
            out += *c;
    return out;
}

} // namespace vantorel::geokit::textbytes
