#include "geokit/SphericalMercatorInverse.h"

#include <cmath>
#include <cstring>

namespace vantorel::geokit {

namespace {

const char* const kOperationStart =
    "+proj=pipeline +step +inv +proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +R=";
const char* const kOperationEnd = " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
// Whole metres of up to this many digits read exactly whatever reads them.
constexpr size_t kMaxRadiusDigits = 15;

constexpr double kMercatorPi = 3.14159265358979323846;
// PROJ's conversion of radians into degrees: one over its degree's radians.
const double kDegreesPerRadianAsProj = 1.0 / (kMercatorPi / 180);
// PROJ leaves a longitude within this much of the half-turn as it is and
// wraps those beyond.
const double kHalfTurnSlack = 1e-12;

} // namespace

std::optional<SphericalMercatorInverse> SphericalMercatorInverse::fromOperationText(const char* text) {
    if (!text)
        return std::nullopt;
    const size_t startLength = std::strlen(kOperationStart), endLength = std::strlen(kOperationEnd);
    const size_t length = std::strlen(text);
    if (length <= startLength + endLength || std::strncmp(text, kOperationStart, startLength) != 0 ||
        std::strcmp(text + length - endLength, kOperationEnd) != 0)
        return std::nullopt;
    const size_t digits = length - startLength - endLength;
    if (digits > kMaxRadiusDigits || text[startLength] == '0')
        return std::nullopt;
    double radius = 0;
    for (size_t i = startLength; i < startLength + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        radius = radius * 10 + (text[i] - '0');
    }
    return SphericalMercatorInverse(radius);
}

SphericalMercatorInverse::SphericalMercatorInverse(double radius) : radius_(radius), inverseRadius_(1. / radius) {}

bool SphericalMercatorInverse::inverse(double x, double y, double& longitude, double& latitude) const {
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    // The steps PROJ takes: scaled to the unit sphere, the central meridian
    // and prime meridian (both 0) added, which turns -0 into 0.
    const double lambda = x * inverseRadius_ + 0.0 + 0.0;
    if (!(std::fabs(lambda) < kMercatorPi + kHalfTurnSlack))
        return false;
    const double phi = std::atan(std::sinh(y * inverseRadius_));
    longitude = lambda * kDegreesPerRadianAsProj;
    latitude = phi * kDegreesPerRadianAsProj;
    return true;
}

} // namespace vantorel::geokit
