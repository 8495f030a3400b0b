/*
 * Turns the text of a coordinate system into a type and a code, writes it back as SRS text and
 * compares two systems. The text constructor sorts by the first characters alone; a definition is
 * parsed later, when equals or isValidSrsText calls readWktCoordSys.
 */
#include "twx/TwxCoordSys.h"

#include "toolkit/wkt/WktCoordSys.h"
#include "toolkit/wkt/WktLexer.h"
#include "toolkit/wkt/WktParser.h"

namespace vantorel::twx {

using toolkit::String;

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

TwxCoordSys::TwxCoordSys() = default;

TwxCoordSys::TwxCoordSys(int32_t typeValue, const String& codeValue) : code(codeValue), type(typeValue) {}

TwxCoordSys::TwxCoordSys(const String& text) : code(text), type(kDefinition) {
    // Definitions read from files (.prj files among them) may start with
    // white space; it says nothing about the kind of text.
    const char* start = text.c_str();
    // The terminating NUL matches none of these, so a blank text stops the loop at its end.
    while (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n')
        ++start;
    if (!isAsciiLetter(*start)) {
        type = kEpsg;
    } else if (String(start).startsWith("epsg", true)) {
        type = kEpsg;
        const int colon = text.find(':');
        // "EPSG:4326" has its colon at 4, so the code becomes "4326".
        if (colon >= 0)
            code = text.substring(unsigned(colon) + 1);
    }
}

TwxCoordSys::TwxCoordSys(const TwxCoordSys& other) : id(other.id), code(other.code), type(other.type) {}

TwxCoordSys::~TwxCoordSys() = default;

std::unique_ptr<TwxCoordSys> TwxCoordSys::clone() const {
    return std::make_unique<TwxCoordSys>(*this);
}

void TwxCoordSys::assign(const TwxCoordSys& other) {
    id = other.id;
    code = other.code;
    type = other.type;
}

String TwxCoordSys::toSrsText() const {
    String text = code.removeAll('\t').removeAll('\n').removeAll('\0');
    // Trimmed before the prefix goes on: "EPSG: 4326" is kept as " 4326" and comes out as
    // "EPSG:4326".
    text.trim();
    if (type != kEpsg)
        return text;
    String epsg("EPSG:");
    epsg += text;
    return epsg;
}

bool TwxCoordSys::equals(const TwxCoordSys& other) const {
    if (type == kDefinition && other.type == kDefinition) {
        const auto mine = readWktCoordSys(code);
        // The second definition is parsed only when the first one read.
        const auto theirs = mine ? readWktCoordSys(other.code) : nullptr;
        if (mine && theirs && mine->equals(*theirs))
            return true;
    }
    return type == other.type && code == other.code;
}

std::unique_ptr<toolkit::WktCoordSys> readWktCoordSys(const String& text) {
    toolkit::WktLexer lexer(text);
    toolkit::WktParser parser(lexer);
    if (!parser.parse() || !parser.object())
        return nullptr;
    // A clone, because the parsed object is reached through a parser that ends with this call.
    return parser.object()->clone();
}

bool isValidSrsText(const String& text) {
    return !text.isEmpty() && readWktCoordSys(text) != nullptr;
}

} // namespace vantorel::twx
