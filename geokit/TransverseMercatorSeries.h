#pragma once
// The Transverse Mercator projection by Krüger's series to the sixth order
// in the third flattening: the series GeographicLib's TransverseMercator
// sums, summed here for the grid references written on every cursor move.
// It gives the easting and northing only (GeographicLib works out the
// meridian convergence and scale along with them), with angles in plain
// floating point (GeographicLib reduces them exactly), their sines and
// cosines from those of the nearest whole degree and short series, and the
// conformal latitude from polynomials instead of hyperbolic functions.
// Within its domain the two agree to within kSeriesAgreement metres:
// they sum the same terms and differ only by rounding. Immutable, safe
// from any thread.

namespace vantorel::geokit {

// Metres. The two stay within a few nanometres of each other over the
// domain (a double's step at 10,000 km is 2 nm): this bounds that with room
// to spare; the tests hold the series to it.
inline constexpr double kSeriesAgreement = 2e-8;

class TransverseMercatorSeries {
public:
    // The largest latitude (degrees, either hemisphere) and longitude from
    // the central meridian the series answers for: UTM's zones with the
    // Norway and Svalbard exceptions and some room beyond.
    static constexpr double kMaxLatitude = 85;
    static constexpr double kMaxLongitudeOffset = 12;

    // An ellipsoid of semi-major axis (metres) and flattening from 0 to
    // 1/150 (every Earth ellipsoid), and the scale on the central meridian.
    // Anything else makes a projection that refuses every point.
    TransverseMercatorSeries(double semiMajor, double flattening, double scale);

    bool valid() const { return valid_; }
    // x and y (metres, without false origin) of the point in degrees: false,
    // x and y unchanged, outside the domain or for an invalid projection.
    bool forward(double centralMeridian, double latitude, double longitude, double& x, double& y) const;

private:
    bool valid_ = false;
    double eccentricity_ = 0;
    // The rectifying radius times the scale.
    double radiusScale_ = 0;
    // Krüger's alpha coefficients 1 to 6 (index 0 unused).
    double alpha_[7] = {};
};

} // namespace vantorel::geokit
