#include "geokit/GeorefText.h"

#include "geokit/WholeUnits.h"

#include <GeographicLib/Georef.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vantorel::geokit {

namespace {

// Digits to a thousandth of a minute.
const int kGeorefPrecision = 5;
// Degrees of the last digit.
const double kGeorefUnit = 1.0 / 60000;

// The degrees to hand the grid library, which truncates them: a value near
// a whole thousandth of a minute counts as it (see WholeUnits.h). No
// double holds such a thousandth exactly, and the library multiplies
// degrees up to 1e-9 minute before truncating, so even the nearest double
// of one may come out a digit low; half the tolerance above the whole
// unit lies inside its square, far from both edges and from the shown
// digits.
double truncatedDegrees(double degrees) {
    double whole;
    if (!nearWholeUnit(degrees, kGeorefUnit, whole))
        return degrees;
    return whole + kWholeUnitTolerance / 2 * kGeorefUnit;
}

// Longitude in [-180, 180). The meridian 180 is the western edge of the
// first GEOREF zone; handed over as +180 the grid library would index one
// zone past its last letter.
double westernLongitude(double longitude) {
    double lon = std::remainder(longitude, 360.0);
    if (lon >= 180)
        lon -= 360;
    return lon;
}

bool isWellFormed(const std::string& georef) {
    if (georef.size() != 4 + 2 * size_t(kGeorefPrecision))
        return false;
    for (size_t i = 0; i < georef.size(); ++i)
        if (i < 4 ? !(georef[i] >= 'A' && georef[i] <= 'Z') : !(georef[i] >= '0' && georef[i] <= '9'))
            return false;
    return true;
}

} // namespace

bool geographicToGeoref(double longitude, double latitude, toolkit::String& text) {
    if (!std::isfinite(longitude) || !(latitude >= -90 && latitude <= 90))
        return false;
    try {
        std::string georef;
        // The north pole stays at 90, which the library keeps in the top row.
        const double lat = std::min(truncatedDegrees(latitude), 90.0);
        GeographicLib::Georef::Forward(lat, truncatedDegrees(westernLongitude(longitude)), kGeorefPrecision, georef);
        if (!isWellFormed(georef))
            return false;
        text = toolkit::String(georef);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool georefToGeographic(const char* text, double& longitude, double& latitude) {
    // Letters come in pairs and digits in equal halves; the grid library
    // lets a lone fifth character pass.
    if (!text || std::strlen(text) % 2 != 0)
        return false;
    try {
        double lat, lon;
        int precision;
        GeographicLib::Georef::Reverse(text, lat, lon, precision, false);
        // "INVALID" is the text of a point that was not a number.
        if (std::isnan(lat) || std::isnan(lon))
            return false;
        longitude = lon;
        latitude = lat;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace vantorel::geokit
