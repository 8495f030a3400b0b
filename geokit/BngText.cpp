/*
 * Converts British grid coordinates to letter-and-digit references and back through GeographicLib,
 * turning its exceptions into false and writing the caller's outputs only after success.
 */
#include "geokit/BngText.h"

#include "geokit/TextBytes.h"
#include "geokit/WholeUnits.h"

#include <GeographicLib/OSGB.hpp>

#include <cmath>
#include <string>

namespace vantorel::geokit {

using textbytes::withoutSpaces;

namespace {

// Digits to the metre.
const int kGridPrecision = 5;
// Metres of the last digit.
const double kGridUnit = 1;

} // namespace

bool nationalGridToText(double easting, double northing, toolkit::String& text) {
    // GridReference does not throw on NaN but writes "INVALID", which would otherwise be returned
    // as a success.
    if (!std::isfinite(easting) || !std::isfinite(northing))
        return false;
    try {
        std::string reference;
        // Snap before GridReference truncates: easting 530039.9999999 becomes 530040 and gives
        // 30040, not 30039.
        GeographicLib::OSGB::GridReference(snappedToWholeUnit(easting, kGridUnit),
                                           snappedToWholeUnit(northing, kGridUnit), kGridPrecision, reference);
        text = toolkit::String(reference);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool textToNationalGrid(const char* text, double& easting, double& northing) {
    if (!text)
        return false;
    try {
        double x, y;
        int precision;
        // The last argument, false, picks the south-west corner over the centre: "TQ30" gives
        // 530000, 100000, not 535000, 105000.
        GeographicLib::OSGB::GridReference(withoutSpaces(text), x, y, precision, false);
        // "INVALID" names no point.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        easting = x;
        northing = y;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vantorel::geokit
