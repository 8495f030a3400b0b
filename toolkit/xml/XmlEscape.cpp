#include "toolkit/xml/XmlDoc.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/xml/XmlEscape.h"

#include <cstring>
#include <string>

namespace vantorel::toolkit {
namespace {

void appendUtf8(std::string& out, uint32_t c) {
    unsigned char bytes[4];
    out.append(reinterpret_cast<const char*>(bytes), size_t(utf8::encode(c, bytes)));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char* const kEntityNames[] = {"amp", "apos", "gt", "lt", "quot"};
const char kEntityChars[] = {'&', '\'', '>', '<', '"'};

// Whether name (without '&' and ';') begins one of the five entity names.
bool beginsEntityName(const std::string& name) {
    for (const char* entity : kEntityNames)
        if (std::strncmp(entity, name.c_str(), name.size()) == 0 && std::strlen(entity) >= name.size())
            return true;
    return false;
}

// The replacement of a complete reference "&...;" given without '&' and
// ';', or false when it is not one that is replaced.
bool referenceValue(const std::string& body, std::string& out) {
    for (size_t i = 0; i < 5; ++i) {
        if (body == kEntityNames[i]) {
            out += kEntityChars[i];
            return true;
        }
    }
    if (body.size() < 2 || body[0] != '#')
        return false;
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const std::string digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return false;
    const uint64_t code = std::stoull(digits, nullptr, hex ? 16 : 10);
    // U+0000 cannot live in a NUL-terminated text: its reference stays.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    appendUtf8(out, uint32_t(code));
    return true;
}

// Whether body followed by c can still grow into a reference.
bool continuesReference(const std::string& body, char c) {
    if (body.empty())
        return c == '#' || beginsEntityName(std::string(1, c));
    if (body[0] != '#')
        return beginsEntityName(body + c);
    if (body.size() == 1)
        return isDigit(c) || c == 'x' || c == 'X';
    const bool hex = body[1] == 'x' || body[1] == 'X';
    const size_t digits = body.size() - (hex ? 2 : 1);
    return hex ? isHexDigit(c) && digits < 8 : isDigit(c) && digits < 7;
}

} // namespace

String escapeXml(const String& text) {
    if (text.isEmpty())
        return text;
    const char* p = text.c_str();
    const char* end = p + text.byteLength();
    std::string out;
    out.reserve(size_t(end - p) + 16);
    for (; p < end; ++p) {
        const unsigned char c = (unsigned char)*p;
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (c >= 1 && c <= 0x1F)
                out += "&#" + std::to_string(c) + ";";
            else
                out += char(c);  // bytes of longer characters are copied as they are
        }
    }
    return String(out);
}

namespace xmlescape {

void appendUnescaped(const char* begin, const char* end, std::string& out) {
    bool inReference = false;
    std::string body;  // the reference after '&' so far
    for (const char* p = begin; p < end; ++p) {
        const char c = *p;
        if (!inReference) {
            if (c == '&') {
                inReference = true;
                body.clear();
            } else {
                out += c;
            }
            continue;
        }
        if (c == ';') {
            if (!referenceValue(body, out))
                out += "&" + body + ";";
            inReference = false;
        } else if (continuesReference(body, c)) {
            body += c;
        } else {
            // The breaking character is plain text, even an '&'.
            out += "&" + body + c;
            inReference = false;
        }
    }
    if (inReference)
        out += "&" + body;
}

} // namespace xmlescape

String unescapeXml(const String& text) {
    if (text.isEmpty())
        return text;
    const char* p = text.c_str();
    const char* end = p + text.byteLength();
    std::string out;
    out.reserve(size_t(end - p));
    xmlescape::appendUnescaped(p, end, out);
    return String(out);
}

} // namespace vantorel::toolkit
