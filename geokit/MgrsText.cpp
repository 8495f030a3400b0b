#include "geokit/MgrsText.h"

#include "geokit/TextBytes.h"
#include "geokit/WholeUnits.h"

#include <GeographicLib/MGRS.hpp>

#include <cctype>
#include <cmath>
#include <string>

namespace vantorel::geokit {

using textbytes::withoutSpaces;

namespace {

// Digits to the metre.
const int kMgrsPrecision = 5;
// Metres of the last digit.
const double kMgrsUnit = 1;
// The false northing of southern UTM zones: the equator.
const double kUtmSouthEquator = 10000000;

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
    if (zone < 0 || zone > 60 || !std::isfinite(easting) || !std::isfinite(northing))
        return false;
    if (zone > 0 && !(latitude >= -90 && latitude <= 90))
        return false;
    easting = snappedToWholeUnit(easting, kMgrsUnit);
    northing = snappedToWholeUnit(northing, kMgrsUnit);
    // A point a hair south of the equator that counts as on it is northern,
    // as the equator is.
    if (zone > 0 && !north && northing == kUtmSouthEquator) {
        north = true;
        northing = 0;
        latitude = 0;
    }
    try {
        std::string mgrs;
        GeographicLib::MGRS::Forward(zone, north, easting, northing, latitude, kMgrsPrecision, mgrs);
        text.swap(mgrs);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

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
    size_t i = 0;
    while (i < mgrs.size() && isDigit(mgrs[i]))
        ++i;
    // Zone digits (none for UPS) and the band letter, then two square letters.
    const size_t zoneEnd = i + 1;
    const size_t lettersEnd = zoneEnd + 2;
    bool spaced = i <= 2 && lettersEnd <= mgrs.size();
    for (size_t k = i; spaced && k < lettersEnd; ++k)
        spaced = isLetter(mgrs[k]);
    const size_t digits = spaced ? mgrs.size() - lettersEnd : 0;
    spaced = spaced && digits % 2 == 0;
    for (size_t k = lettersEnd; spaced && k < mgrs.size(); ++k)
        spaced = isDigit(mgrs[k]);
    if (!spaced) {
        out += mgrs;
        return;
    }
    out.append(mgrs, 0, zoneEnd).append(1, ' ').append(mgrs, zoneEnd, 2);
    if (digits > 0)
        out.append(1, ' ').append(mgrs, lettersEnd, digits / 2).append(1, ' ').append(mgrs, lettersEnd + digits / 2);
}

} // namespace vantorel::geokit
