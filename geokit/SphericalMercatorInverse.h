#pragma once
// The inverse of a Mercator projection on a sphere, computed as PROJ
// computes it, for the one operation Web Mercator map frames convert every
// cursor position through: PROJ's
//   +proj=pipeline +step +inv +proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0
//   +R=<radius> +step +proj=unitconvert +xy_in=rad +xy_out=deg
// which takes metres to degrees as longitude = x / R, latitude =
// atan(sinh(y / R)). Recognised from PROJ's own text of an operation, and
// worked out here with the same arithmetic in the same order (the scale
// 1 / R, the radians' conversion factor, the same libm functions), so that
// every result is bit for bit PROJ's: a conversion spares PROJ's pipeline
// and nothing the system shows changes. Immutable, safe from any thread.

#include <optional>

namespace vantorel::geokit {

class SphericalMercatorInverse {
public:
    // The inverse that PROJ's operation text (as proj_as_proj_string gives
    // it) describes: nothing unless the text is exactly the operation above
    // with a radius of whole metres.
    static std::optional<SphericalMercatorInverse> fromOperationText(const char* text);

    double radius() const { return radius_; }

    // Longitude and latitude (degrees) of x and y (metres). False, outputs
    // unchanged, for points PROJ treats another way: coordinates that are
    // not finite, and longitudes beyond the half-turn, which PROJ wraps.
    bool inverse(double x, double y, double& longitude, double& latitude) const;

private:
    explicit SphericalMercatorInverse(double radius);

    double radius_;
    // PROJ scales by the inverse of the radius rather than dividing by it.
    double inverseRadius_;
};

} // namespace vantorel::geokit
