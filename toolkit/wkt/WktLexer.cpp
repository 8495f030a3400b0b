/*
 * Cuts WKT text into tokens on demand, one for each call of next(), working on its own copy of the
 * text. Scanning and value reading share one position, here_: after a String or Number token the
 * caller must take the value with readText or readNumber before it calls next(), or the same token
 * comes back. Bytes are passed only through advance(), which keeps byte offset, character index,
 * line and column in step; moveToTokenStart instead restores a saved Place as a whole. The keyword
 * table serves both directions, from text to token and from token to name.
 */
#include "toolkit/wkt/WktLexer.h"

#include "toolkit/NumberText.h"
#include "toolkit/Translate.h"

#include <cstring>

namespace vantorel::toolkit {

namespace {

// Rows may share a token: the seven direction words all give Direction. tokenName returns the
// first row that matches, so moving UP would change the name shown for that token.
struct Keyword {
    const char* text;
    WktToken token;
};

// Searched in this order; the first entry whose letters stand at the current
// position wins, so the order decides between keywords that begin alike.
// EXTENSION, which the geodetic engine writes into PROJCS and DATUM nodes,
// comes last.
constexpr Keyword kKeywords[] = {
    {"UP", WktToken::Direction},
    {"AXIS", WktToken::Axis},
    {"UNIT", WktToken::Unit},
    {"EAST", WktToken::Direction},
    {"WEST", WktToken::Direction},
    {"DOWN", WktToken::Direction},
    {"DATUM", WktToken::Datum},
    {"NORTH", WktToken::Direction},
    {"SOUTH", WktToken::Direction},
    {"OTHER", WktToken::Direction},
    {"GEOGCS", WktToken::Geogcs},
    {"GEOCCS", WktToken::Geoccs},
    {"PRIMEM", WktToken::Primem},
    {"PROJCS", WktToken::Projcs},
    {"TOWGS84", WktToken::Towgs84},
    {"VERT_CS", WktToken::VertCs},
    {"COMPD_CS", WktToken::CompdCs},
    {"SPHEROID", WktToken::Spheroid},
    {"PARAM_MT", WktToken::ParamMt},
    {"LOCAL_CS", WktToken::LocalCs},
    {"AUTHORITY", WktToken::Authority},
    {"PARAMETER", WktToken::Parameter},
    {"CONCAT_MT", WktToken::ConcatMt},
    {"FITTED_CS", WktToken::FittedCs},
    {"INVERSE_MT", WktToken::InverseMt},
    {"VERT_DATUM", WktToken::VertDatum},
    {"PROJECTION", WktToken::Projection},
    {"LOCAL_DATUM", WktToken::LocalDatum},
    {"PASSTHROUGH_MT", WktToken::PassthroughMt},
    {"EXTENSION", WktToken::Extension},
};

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool startsNumber(char c) {
    return isDigit(c) || c == '+' || c == '-' || c == '.';
}

// A byte that continues a UTF-8 sequence: it belongs to the character before.
bool isContinuationByte(char c) {
    // The top two bits decide: for the two bytes C3 A9 of one letter, C3 & C0 is C0, a lead byte,
    // and A9 & C0 is 80, a continuation.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// The last byte that byteLength counts is left out, so it never reaches the scan as a character.
WktLexer::WktLexer(const String& text) : text_(text.c_str(), text.byteLength() - 1) {}

WktToken WktLexer::next() {
    // Saved before scan() skips white space, because unexpectedToken in the parser reports this
    // place.
    tokenStart_ = here_;
    previous_ = token_;
    token_ = scan();
    return token_;
}

WktToken WktLexer::scan() {
    while (!atEnd() && isWhiteSpace(current()))
        advance(1);
    if (atEnd())
        return WktToken::End;
    const char c = current();
    if (startsNumber(c))
        return WktToken::Number;
    // The quote stays unread, since readText looks at it to tell quoted from unquoted text.
    if (c == '"')
        return WktToken::String;
    if (c == '(' || c == '[') {
        advance(1);
        return WktToken::Open;
    }
    if (c == ')' || c == ']') {
        advance(1);
        return WktToken::Close;
    }
    if (c == ',') {
        advance(1);
        return WktToken::Comma;
    }
    if (isAsciiLetter(c))
        return scanKeyword();
    // Past the whole character, so that the scan always moves on.
    size_t length = 1;
    while (here_.byte + length < text_.size() && isContinuationByte(text_[here_.byte + length]))
        ++length;
    advance(length);
    return WktToken::Unknown;
}

WktToken WktLexer::scanKeyword() {
    // Letters are compared with their case, and only as many as the keyword has. A new keyword
    // that begins with the whole of an existing one must stand before it, or the shorter one would
    // match first.
    for (const Keyword& keyword : kKeywords) {
        const size_t length = std::strlen(keyword.text);
        // A keyword needs at least one more character after it.
        if (here_.byte + length < text_.size() && text_.compare(here_.byte, length, keyword.text) == 0) {
            advance(length);
            // The token alone can't tell EAST from WEST, so the word is kept for parseAxis to
            // fetch.
            if (keyword.token == WktToken::Direction)
                lastDirection_ = keyword.text;
            return keyword.token;
        }
    }
    // A word that is no keyword is unquoted text.
    return WktToken::String;
}

void WktLexer::advance(size_t n) {
    for (; n > 0 && !atEnd(); --n) {
        const char c = text_[here_.byte++];
        if (c == '\n') {
            ++here_.line;
            here_.column = 0;
            ++here_.charIndex;
        } else if (!isContinuationByte(c)) {
            ++here_.column;
            ++here_.charIndex;
        }
    }
}

bool WktLexer::readText(String& text) {
    const bool quoted = current() == '"';
    if (quoted)
        advance(1);
    std::string bytes;
    while (!atEnd()) {
        char c = current();
        if (quoted && c == '"') {
            advance(1);
            break;
        }
        if (!quoted && (c == '(' || c == '['))
            break;
        if (!quoted && c == '"') {
            lastMessage_ = toolkit::translate("unexpected double quote");
            text = String();
            return false;
        }
        if (c == '\\') {
            advance(1);
            // A backslash as the last byte has nothing to protect and is dropped. Otherwise the
            // byte after it skips the tests above, so a\"b inside quotes gives a"b.
            if (atEnd())
                break;
            c = current();
        }
        bytes += c;
        advance(1);
    }
    text = String(bytes.data(), static_cast<unsigned>(bytes.size()));
    return true;
}

double WktLexer::readNumber() {
    std::string digits;
    while (!atEnd()) {
        const char c = current();
        // Signs are accepted anywhere in the run, which lets 1e-5 through as one number; a comma
        // or bracket ends it and stays for next().
        if (!startsNumber(c) && c != 'e')
            break;
        digits += c;
        advance(1);
    }
    size_t length = 0;
    return parseDouble(digits.c_str(), length);
}

void WktLexer::moveToTokenStart() {
    // Only the position goes back; token_ and previous_ stay, so a following next() would scan the
    // same token again.
    here_ = tokenStart_;
}

const char* WktLexer::tokenName(WktToken token) {
    switch (token) {
    case WktToken::String:
        return "STRING";
    case WktToken::Number:
        return "NUMBER";
    case WktToken::Open:
        return "[";
    case WktToken::Close:
        return "]";
    case WktToken::Comma:
        return ",";
    case WktToken::End:
    case WktToken::Unknown:
        return "---UNKNOWN---";
    default:
        break;
    }
    for (const Keyword& keyword : kKeywords) {
        if (keyword.token == token)
            return keyword.text;
    }
    return "---UNKNOWN---";
}

} // namespace vantorel::toolkit
