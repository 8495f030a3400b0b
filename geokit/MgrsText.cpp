#include "geokit/MgrsText.h"

#include "geokit/TextBytes.h"
#include "geokit/WholeUnits.h"

#include <GeographicLib/MGRS.hpp>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace vantorel::geokit {

using textbytes::withoutSpaces;

namespace {

// Digits to the metre.
const int kMgrsPrecision = 5;
// Metres of the last digit.
constexpr double kMgrsUnit = 1;
// The false northing of southern UTM zones: the equator.
const double kUtmSouthEquator = 10000000;

// Metres of a 100 km square's side.
constexpr double kMgrsSquare = 100000;
// Latitudes closer to the equator than this are GeographicLib's to band by
// hemisphere; far larger than its own margin.
const double kEquatorBandMargin = 1e-9;

// Room for kept letters: two zone digits, a band and two square letters,
// spaced with two blanks and the blank before the digits, fit with room to
// spare.
constexpr size_t kMaxKeptLetters = 16;

// Letters kept in room of their own, copied whole (a fixed size the
// compiler copies inline) into the text of every move.
struct KeptLetters {
    char chars[kMaxKeptLetters] = {};
    size_t size = 0;

    void assign(const std::string& text, size_t count) {
        std::memcpy(chars, text.data(), count);
        size = count;
    }
};

// The letters of the last UTM text a thread wrote (zone, band and square:
// "33TWN") and what they follow from: the zone, hemisphere, square column
// and row and the latitude's whole degree (which fixes the band). The
// readouts write a reference on every cursor move, and the cursor mostly
// stays in one square: the rest of the text is the metres within it.
struct SquareLetters {
    bool known = false;
    int zone = 0;
    bool north = true;
    double column = 0;
    double row = 0;
    double degree = 0;
    KeptLetters letters;
    // The same letters spaced as appendSpacedMgrs spaces them, with the
    // blank before the digits ("33T WN ").
    KeptLetters spacedLetters;

    bool matches(int z, bool n, double c, double r, double d) const {
        return known && zone == z && north == n && column == c && row == r && degree == d;
    }
};

// Eastings and northings from 0 up to this many metres take their square
// from their whole metres as an unsigned integer.
constexpr double kIntegerSquaresEnd = 4294967296.0;

// The number of the square a coordinate lies in, floor(value / kMgrsSquare),
// of a value snapped to whole metres (snappedToWholeMetre). Within
// kIntegerSquaresEnd it is worked out from the whole metres, without the
// division: a value that is no whole metre lies more than
// kWholeUnitTolerance inside one, more than a double's rounding of the
// quotient, which so stays within the same square.
double squareNumber(double value) {
    if (value >= 0 && value < kIntegerSquaresEnd)
        return double(uint32_t(value) / uint32_t(kMgrsSquare));
    return std::floor(value / kMgrsSquare);
}

// Whether the text of a UTM point may come from, or go into, the letters
// kept: away from the equator's special banding and off the edges of the
// squares, where GeographicLib moves a point on an excluded upper edge
// into the square below. column and row are the squares' numbers,
// floor(easting / kMgrsSquare) and floor(northing / kMgrsSquare).
bool lettersCanBeKept(int zone, double easting, double northing, double latitude, double column, double row) {
    return zone > 0 && std::fabs(latitude) >= kEquatorBandMargin && column * kMgrsSquare != easting &&
           row * kMgrsSquare != northing;
}

// The five digits of the whole metres within the square, written at to;
// square is floor(value / kMgrsSquare).
void writeSquareMetres(char* to, double value, double square) {
    const unsigned metres = unsigned(value - square * kMgrsSquare);
    const unsigned belowTenThousand = metres % 10000;
    to[0] = char('0' + metres / 10000 % 10);
    // The last four digits, two at a time.
    textbytes::putTwoDigits(textbytes::putTwoDigits(to + 1, belowTenThousand / 100), belowTenThousand % 100);
}

// snappedToWholeUnit(value, kMgrsUnit) for the finite values written here,
// worked out in place: the unit is one metre, so the quotient and the
// product by it are the values themselves.
static_assert(kMgrsUnit == 1, "the snapping below is to whole metres");
// A value whose fraction of a metre lies beyond this on either side is well
// clear of the tolerance (and of the rounding of the fraction's complement):
// it stays as it is, found from its whole metres without rounding.
constexpr double kClearOfWholeMetre = 2 * kWholeUnitTolerance;
double snappedToWholeMetre(double value) {
    if (value >= 0 && value < kIntegerSquaresEnd) {
        const double fraction = value - double(uint32_t(value)); // exact
        if (fraction > kClearOfWholeMetre && fraction < 1 - kClearOfWholeMetre)
            return value;
    }
    const double whole = roundedToWhole(value);
    return std::fabs(whole - value) <= kWholeUnitTolerance ? whole : value;
}

// The kept letters and the metres of both
// coordinates within the square, spaced or not, as the text: made in room
// of its own and written at once, as the readouts write a reference on
// every cursor move.
void assignKeptText(std::string& text, const KeptLetters& letters, double easting, double northing, double column,
                    double row, bool spaced) {
    char chars[kMaxKeptLetters + 11];
    const size_t count = letters.size;
    std::memcpy(chars, letters.chars, kMaxKeptLetters);
    size_t at = count;
    writeSquareMetres(chars + at, easting, column);
    at += 5;
    if (spaced)
        chars[at++] = ' ';
    writeSquareMetres(chars + at, northing, row);
    textbytes::assignOutside(text, chars, at + 5);
}

// The text of utmUpsToMgrs, spaced as appendSpacedMgrs spaces it when asked.
bool writeMgrs(int zone, bool north, double easting, double northing, double latitude, bool spaced,
               std::string& text);

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

bool utmUpsToMgrs(int zone, bool north, double easting, double northing, double latitude,
                  toolkit::String& text) {
    std::string mgrs;
    if (!utmUpsToMgrs(zone, north, easting, northing, latitude, mgrs))
        return false;
    text = toolkit::String(mgrs);
    return true;
}

bool utmUpsToMgrs(int zone, bool north, double easting, double northing, double latitude, std::string& text) {
    return writeMgrs(zone, north, easting, northing, latitude, false, text);
}

bool utmUpsToSpacedMgrs(int zone, bool north, double easting, double northing, double latitude,
                        std::string& text) {
    return writeMgrs(zone, north, easting, northing, latitude, true, text);
}

namespace {

bool writeMgrs(int zone, bool north, double easting, double northing, double latitude, bool spaced,
               std::string& text) {
    if (zone < 0 || zone > 60 || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    if (zone > 0 && !(latitude >= -90 && latitude <= 90))
        return false;
    easting = snappedToWholeMetre(easting);
    northing = snappedToWholeMetre(northing);
    // A point a hair south of the equator that counts as on it is northern,
    // as the equator is.
    if (zone > 0 && !north && northing == kUtmSouthEquator) {
        north = true;
        northing = 0;
        latitude = 0;
    }
    const double column = squareNumber(easting), row = squareNumber(northing);
    const bool keep = lettersCanBeKept(zone, easting, northing, latitude, column, row);
    const double degree = std::floor(latitude);
    thread_local SquareLetters last;
    // Said to be the likely case, as it is (the cursor mostly stays in one
    // square): the compiler takes comparisons of floating-point values for
    // equality to fail, and wrote this path for size until told.
    if (__builtin_expect(keep && last.matches(zone, north, column, row, degree), 1)) {
        assignKeptText(text, spaced ? last.spacedLetters : last.letters, easting, northing, column, row, spaced);
        return true;
    }
    try {
        std::string mgrs;
        GeographicLib::MGRS::Forward(zone, north, easting, northing, latitude, kMgrsPrecision, mgrs);
        std::string spacedText;
        appendSpacedMgrs(mgrs, spacedText);
        // Letters and ten digits, spaced in three places: the letters are
        // kept only where the spacing takes the text so.
        const size_t lettersSize = mgrs.size() - 10;
        if (keep && mgrs.size() > 10 && spacedText.size() == mgrs.size() + 3 && lettersSize + 2 <= kMaxKeptLetters) {
            last.known = true;
            last.zone = zone;
            last.north = north;
            last.column = column;
            last.row = row;
            last.degree = degree;
            last.letters.assign(mgrs, lettersSize);
            last.spacedLetters.assign(spacedText, lettersSize + 2);
        }
        text.swap(spaced ? spacedText : mgrs);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool mgrsToUtmUps(const char* text, int& zone, bool& north, double& easting, double& northing) {
    if (!text)
        return false;
    const std::string mgrs = withoutSpaces(text);
    try {
        int gridZone, precision;
        bool gridNorth;
        double x, y;
        GeographicLib::MGRS::Reverse(mgrs, gridZone, gridNorth, x, y, precision, false);
        // A bare grid zone ("18T") names no square; "INVALID" no point.
        if (precision < 0 || !std::isfinite(x) || !std::isfinite(y))
            return false;
        zone = gridZone;
        north = gridNorth;
        easting = x;
        northing = y;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

toolkit::String spacedMgrs(const toolkit::String& text) {
    const std::string mgrs = text.toStdString();
    const std::string spaced = spacedMgrs(mgrs);
    // Spacing always lengthens the text.
    return spaced.size() == mgrs.size() ? text : toolkit::String(spaced);
}

std::string spacedMgrs(const std::string& mgrs) {
    std::string out;
    appendSpacedMgrs(mgrs, out);
    return out;
}

void appendSpacedMgrs(const std::string& mgrs, std::string& out) {
    const size_t size = mgrs.size();
    const char* text = mgrs.data();
    size_t i = 0;
    while (i < size && isDigit(text[i]))
        ++i;
    // Zone digits (none for UPS) and the band letter, then two square letters.
    const size_t zoneEnd = i + 1;
    const size_t lettersEnd = zoneEnd + 2;
    bool spaced = i <= 2 && lettersEnd <= size;
    for (size_t k = i; spaced && k < lettersEnd; ++k)
        spaced = isLetter(text[k]);
    const size_t digits = spaced ? size - lettersEnd : 0;
    spaced = spaced && digits % 2 == 0;
    for (size_t k = lettersEnd; spaced && k < size; ++k)
        spaced = isDigit(text[k]);
    if (!spaced) {
        out += mgrs;
        return;
    }
    // Written whole, then appended at once: the readouts space a reference
    // on every cursor move.
    const size_t start = out.size();
    out.resize(start + size + (digits > 0 ? 3 : 1));
    char* to = &out[start];
    auto copy = [&to, text](size_t from, size_t count) {
        for (size_t k = 0; k < count; ++k)
            *to++ = text[from + k];
    };
    copy(0, zoneEnd);
    *to++ = ' ';
    copy(zoneEnd, 2);
    if (digits > 0) {
        *to++ = ' ';
        copy(lettersEnd, digits / 2);
        *to++ = ' ';
        copy(lettersEnd + digits / 2, digits / 2);
    }
}

} // namespace vantorel::geokit
