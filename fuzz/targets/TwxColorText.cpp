// Colour texts of the markup layer: KML's alpha-blue-green-red texts from
// styles in documents and peers, and the red-green-blue-alpha texts of the
// store.
//
// Input: the text. Besides not crashing or reading beyond the text, a colour
// read from any text must write and read back unchanged in both forms, and
// a well-formed eight-digit KML text must read as its own bytes.
#include "fuzz/FuzzTarget.h"
#include "twx/TwxStyle.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantorel::toolkit::String;
using vantorel::twx::TwxColor;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "TwxColorText: %s: %s\n", what, detail.c_str());
    std::abort();
}

void checkRoundTrips(const TwxColor& color, const std::string& input) {
    const String kml = vantorel::twx::formatKmlColor(color);
    if (!(vantorel::twx::parseKmlColor(kml) == color) ||
        !(vantorel::twx::formatKmlColor(vantorel::twx::parseKmlColor(kml)) == kml))
        fail("a KML colour text does not read back as its colour", input + " -> " + kml.toStdString());
    const String plain = vantorel::twx::formatColorText(color);
    if (!(vantorel::twx::parseColorText(plain) == color))
        fail("a colour text does not read back as its colour", input + " -> " + plain.toStdString());
}

bool isHexText(const std::string& text) {
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxColorText) {
    const std::string input = vantorel::fuzz::asText(data, size);
    // The exact bytes: invalid UTF-8 and non-ASCII characters included.
    const String text(input.c_str(), unsigned(input.size()));
    const TwxColor kml = vantorel::twx::parseKmlColor(text);
    const TwxColor plain = vantorel::twx::parseColorText(text);
    checkRoundTrips(kml, input);
    checkRoundTrips(plain, input);

    if (text.length() < 6 && !(kml == TwxColor(255, 0, 0, 0) && plain == TwxColor(255, 0, 0, 0)))
        fail("a short text does not give opaque black", input);
    if (input.size() == 8 && isHexText(input) &&
        vantorel::twx::formatKmlColor(kml).toStdString() != lowerCase(input))
        fail("an eight-digit KML text reads as another colour", input);
    if (input.size() == 6 && isHexText(input) && kml.alpha != 255)
        fail("a six-digit KML text is not opaque", input);

    // Any four bytes as a colour.
    if (size >= 4)
        checkRoundTrips(TwxColor(data[0], data[1], data[2], data[3]), input);
    return 0;
}
