// Markup coordinate texts and coordinate-system texts as markup files and
// packages hand them over.
//
// Input: the first line is a coordinate text; the rest holds one or two
// coordinate-system texts, parted by a line "%%". Besides not crashing:
// a coordinate's text must read back as that coordinate (to the six
// decimals written), and coordinate-system texts must give clean
// spatial-reference texts and an equality that is reflexive and symmetric,
// since the store merges duplicate systems by it.
#include "fuzz/FuzzTarget.h"
#include "testsupport/StrtodPieces.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxGeometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vantorel::toolkit::String;
using vantorel::twx::TwxCoord;
using vantorel::twx::TwxCoordSys;

[[noreturn]] void failCoordText(const char* what, const std::string& detail) {
    std::fprintf(stderr, "TwxCoordText: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Within the rounding of "%f" and of reading its text back.
bool readsBackAs(double read, double written) {
    if (std::isnan(written))
        return std::isnan(read);
    if (std::isinf(written))
        return read == written;
    return std::fabs(read - written) <= 5e-7 + std::fabs(written) * 1e-15;
}

void checkCoordText(const std::string& text) {
    const TwxCoord coord = vantorel::twx::parseCoordText(String(text));
    // The reader reads the text as String holds it, to its first NUL, and
    // must read what strtod reads in the "C" locale.
    const std::string terminated = String(text).c_str();
    using vantorel::testing::sameDouble;
    using vantorel::testing::strtodPiece;
    if (!sameDouble(coord.x, strtodPiece(terminated, 0)) || !sameDouble(coord.y, strtodPiece(terminated, 1)) ||
        !sameDouble(coord.z, strtodPiece(terminated, 2)))
        failCoordText("the coordinate reader and strtod read different numbers", text);
    const String written = vantorel::twx::formatCoordText(coord);
    const std::string out = written.toStdString();
    size_t commas = 0;
    for (char c : out)
        commas += c == ',' ? 1 : 0;
    if (commas != (coord.z != 0 ? 2u : 1u))
        failCoordText("formatCoordText wrote the wrong number of values", out);
    const TwxCoord back = vantorel::twx::parseCoordText(written);
    if (!readsBackAs(back.x, coord.x) || !readsBackAs(back.y, coord.y) || !readsBackAs(back.z, coord.z))
        failCoordText("formatCoordText's text reads back as another coordinate", text + " -> " + out);
}

bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

void checkSrsText(const TwxCoordSys& system, const std::string& text) {
    const std::string srs = system.toSrsText().toStdString();
    if (srs.find_first_of(std::string("\t\n\0", 3)) != std::string::npos)
        failCoordText("toSrsText kept a tab, line feed or NUL", text);
    if (!srs.empty() && (isBlank(srs.back()) || (system.type != TwxCoordSys::kEpsg && isBlank(srs.front()))))
        failCoordText("toSrsText is not trimmed", text);
    if (system.type == TwxCoordSys::kEpsg && srs.rfind("EPSG:", 0) != 0)
        failCoordText("the SRS text of an EPSG code does not start with EPSG:", text);
    if (!system.equals(*system.clone()))
        failCoordText("a coordinate system differs from its clone", text);
    (void)vantorel::twx::isValidSrsText(String(text));
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxCoordText) {
    const std::string input = vantorel::fuzz::asText(data, size);
    const size_t lineEnd = input.find('\n');
    checkCoordText(input.substr(0, lineEnd));
    if (lineEnd == std::string::npos)
        return 0;

    const std::string systems = input.substr(lineEnd + 1);
    const size_t parting = systems.find("\n%%\n");
    const std::string first = systems.substr(0, parting);
    const std::string second = parting == std::string::npos ? std::string() : systems.substr(parting + 4);

    const TwxCoordSys fromText{String(first)};
    checkSrsText(fromText, first);
    const TwxCoordSys a(TwxCoordSys::kDefinition, String(first));
    const TwxCoordSys b(TwxCoordSys::kDefinition, String(second));
    checkSrsText(a, first);
    if (a.equals(b) != b.equals(a))
        failCoordText("coordinate-system equality is not symmetric", first + "\n%%\n" + second);
    if (fromText.equals(TwxCoordSys(String(second))) != TwxCoordSys(String(second)).equals(fromText))
        failCoordText("coordinate-system equality is not symmetric", first + "\n%%\n" + second);
    return 0;
}
