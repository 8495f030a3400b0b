#include "host/Text.h"

#include "host/Error.h"

namespace host {

namespace {

struct TextImpl {
    std::u16string units;
};

TextImpl& impl(TextObj text) {
    if (!text)
        raiseError(errors::BadParameter, "(null text object)");
    return *static_cast<TextImpl*>(text.impl);
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string utf8ToUtf16(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p++;
        char32_t c;
        int extra;
        char32_t least;
        if (lead < 0x80) {
            c = lead, extra = 0, least = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            c = lead & 0x1F, extra = 1, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            c = lead & 0x0F, extra = 2, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            c = lead & 0x07, extra = 3, least = 0x10000;
        } else {
            raiseError(errors::BadEncoding);
        }
        if (end - p < extra)
            raiseError(errors::BadEncoding);
        for (int i = 0; i < extra; ++i) {
            if ((*p & 0xC0) != 0x80)
                raiseError(errors::BadEncoding);
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            raiseError(errors::BadEncoding);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

TextObj textNew() { return TextObj{new TextImpl}; }

TextObj textFromUtf16(const char16_t* units, std::size_t count) {
    if (!units && count)
        raiseError(errors::BadParameter);
    return TextObj{new TextImpl{std::u16string(units ? units : u"", count)}};
}

TextObj textFromUtf16(const std::u16string& units) { return TextObj{new TextImpl{units}}; }

TextObj textFromUtf8(const std::string& bytes) { return TextObj{new TextImpl{utf8ToUtf16(bytes)}}; }

void textDestroy(TextObj text) { delete static_cast<TextImpl*>(text.impl); }

void textSetUtf16(TextObj text, const std::u16string& units) { impl(text).units = units; }

void textSetUtf8(TextObj text, const std::string& bytes) { impl(text).units = utf8ToUtf16(bytes); }

void textCat(TextObj to, TextObj from) {
    const std::u16string tail = impl(from).units;  // a text may be appended to itself
    impl(to).units += tail;
}

TextObj textCopy(TextObj text) { return TextObj{new TextImpl{impl(text).units}}; }

const std::u16string& textUtf16(TextObj text) { return impl(text).units; }

std::string textUtf8(TextObj text) { return utf16ToUtf8(impl(text).units); }

bool textIsEmpty(TextObj text) { return impl(text).units.empty(); }

} // namespace host
