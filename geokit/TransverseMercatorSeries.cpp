#include "geokit/TransverseMercatorSeries.h"

#include <cmath>

namespace vantorel::geokit {

namespace {

// Named apart from other files' constants: the library compiles in unity batches.
constexpr double kSeriesRadiansPerDegree = 3.14159265358979323846 / 180;
// The flattening below which the polynomials of the conformal latitude
// converge to a double's precision with the terms kept.
constexpr double kSeriesMaxFlattening = 1.0 / 150;

// atanh(z) for |z| <= 0.12: z (1 + z^2/3 + ... + z^18/19); the next term is
// below 1e-17 of the sum. Summed in pairs of terms over powers of z^2
// (Estrin's scheme) rather than term by term: the sum lies on the path of
// every projected point, and pairs summed side by side wait on fewer
// multiplications in turn.
double smallAtanh(double z) {
    const double w = z * z, w2 = w * w, w4 = w2 * w2, w8 = w4 * w4;
    const double p0 = 1 + w * (1.0 / 3), p1 = 1.0 / 5 + w * (1.0 / 7), p2 = 1.0 / 9 + w * (1.0 / 11),
                 p3 = 1.0 / 13 + w * (1.0 / 15), p4 = 1.0 / 17 + w * (1.0 / 19);
    const double q0 = p0 + w2 * p1, q1 = p2 + w2 * p3;
    return z * ((q0 + w4 * q1) + w8 * p4);
}

// sinh(x) for |x| <= 0.014: x (1 + x^2/3! + ... + x^8/9!), summed as
// smallAtanh sums.
double smallSinh(double x) {
    const double w = x * x, w2 = w * w;
    const double p0 = 1 + w * (1.0 / 6), p1 = 1.0 / 120 + w * (1.0 / 5040);
    return x * ((p0 + w2 * p1) + (w2 * w2) * (1.0 / 362880));
}

// Sines and cosines of the whole degrees from -90 to 90, index 90 for 0:
// the bases sinCosDegrees starts from.
struct WholeDegreeSinCos {
    double sine[181];
    double cosine[181];
};

const WholeDegreeSinCos kWholeDegreeSinCos = [] {
    WholeDegreeSinCos table{};
    for (int degree = -90; degree <= 90; ++degree) {
        const double angle = degree * kSeriesRadiansPerDegree;
        table.sine[degree + 90] = std::sin(angle);
        table.cosine[degree + 90] = std::cos(angle);
    }
    // The values the angles stand for, not those of their rounded radians.
    table.sine[90] = 0;
    table.cosine[0] = table.cosine[180] = 0;
    table.sine[0] = -1;
    table.sine[180] = table.cosine[90] = 1;
    return table;
}();

// The sine and cosine of an angle of at most 90 degrees either way, from
// the nearest whole degree's and the short series of the rest (at most
// half a degree, 0.0087 radians: the first term left out is below 1e-21 of
// the sum). Within a few units in the last place of the C library's, which
// leaves the projected point nanometres from it, at a fraction of its cost:
// the series takes two such pairs on every cursor move.
void sinCosDegrees(double degrees, double& sine, double& cosine) {
    // Truncation of a positive value is its floor.
    const int index = int(degrees + 90.5);
    // Exact: the angle lies within half a degree of the whole one.
    const double rest = (degrees - (index - 90)) * kSeriesRadiansPerDegree;
    const double r2 = rest * rest;
    const double restSine = rest + rest * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040)));
    const double restCosine = 1 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720)));
    const double baseSine = kWholeDegreeSinCos.sine[index], baseCosine = kWholeDegreeSinCos.cosine[index];
    sine = baseSine * restCosine + baseCosine * restSine;
    cosine = baseCosine * restCosine - baseSine * restSine;
}

} // namespace

TransverseMercatorSeries::TransverseMercatorSeries(double semiMajor, double flattening, double scale) {
    if (!(semiMajor > 0 && std::isfinite(semiMajor) && flattening >= 0 && flattening <= kSeriesMaxFlattening &&
          scale > 0 && std::isfinite(scale)))
        return;
    const double n = flattening / (2 - flattening);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    eccentricity_ = std::sqrt(flattening * (2 - flattening));
    radiusScale_ = semiMajor / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256) * scale;
    alpha_[1] = n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800;
    alpha_[2] = 13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360;
    alpha_[3] = 61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440;
    alpha_[4] = 49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600;
    alpha_[5] = 34729 * n5 / 80640 - 3418889 * n6 / 1995840;
    alpha_[6] = 212378941 * n6 / 319334400;
    valid_ = true;
}

bool TransverseMercatorSeries::forward(double centralMeridian, double latitude, double longitude, double& x,
                                       double& y) const {
    const double offset = longitude - centralMeridian;
    if (!valid_ || !(std::fabs(latitude) <= kMaxLatitude) || !(std::fabs(offset) <= kMaxLongitudeOffset))
        return false;
    double sinPhi, cosPhi, sinLambda, cosLambda;
    sinCosDegrees(latitude, sinPhi, cosPhi);
    sinCosDegrees(offset, sinLambda, cosLambda);
    // The tangent of the conformal latitude times cos(phi), and cos(lambda)
    // times cos(phi): the quotients of the Gauss-Schreiber point below are
    // quotients of these, which spares dividing by cos(phi) first, a
    // division on the path every later value waits on.
    const double sigma = smallSinh(eccentricity_ * smallAtanh(eccentricity_ * sinPhi));
    const double tauPrimeCos = std::sqrt(1 + sigma * sigma) * sinPhi - sigma;
    const double lambdaCos = cosLambda * cosPhi;
    // The point on the sphere: xi' and eta', and the sines and cosines of
    // their doubles, from the same values. r2 is tau'^2 + cos^2(lambda)
    // times cos^2(phi).
    const double r2 = tauPrimeCos * tauPrimeCos + lambdaCos * lambdaCos;
    const double inverseR2 = 1 / r2;
    const double q = sinLambda * cosPhi * std::sqrt(inverseR2);
    const double coshEtaPrime = std::sqrt(1 + q * q);
    // cos(lambda) and cos(phi) are positive over the domain (the offset is
    // at most 12 degrees, the latitude 85): the arctangent of the quotient
    // is atan2's angle, without atan2's slower handling of every quadrant.
    const double xiPrime = std::atan(tauPrimeCos / lambdaCos);
    // asinh(q) as the C library works it out for such q (|q| < 0.21), from
    // the square root needed below anyway.
    const double etaPrime = std::copysign(std::log1p(std::fabs(q) + q * q / (1 + coshEtaPrime)), q);
    const double cos2Xi = (lambdaCos * lambdaCos - tauPrimeCos * tauPrimeCos) * inverseR2;
    const double sin2Xi = 2 * tauPrimeCos * lambdaCos * inverseR2;
    const double cosh2Eta = 1 + 2 * q * q;
    const double sinh2Eta = 2 * q * coshEtaPrime;
    // Clenshaw's sum of alpha_k sin(2k zeta') over complex zeta' = xi' + i eta'.
    const double ar = 2 * cos2Xi * cosh2Eta, ai = -2 * sin2Xi * sinh2Eta;
    double b0r = 0, b0i = 0, b1r = 0, b1i = 0;
    for (int k = 6; k >= 2; k -= 2) {
        const double c1r = ar * b0r - ai * b0i - b1r + alpha_[k];
        const double c1i = ar * b0i + ai * b0r - b1i;
        b0r = ar * c1r - ai * c1i - b0r + alpha_[k - 1];
        b0i = ar * c1i + ai * c1r - b0i;
        b1r = c1r;
        b1i = c1i;
    }
    const double sr = sin2Xi * cosh2Eta, si = cos2Xi * sinh2Eta;
    const double xi = xiPrime + sr * b0r - si * b0i;
    const double eta = etaPrime + sr * b0i + si * b0r;
    x = radiusScale_ * eta;
    y = radiusScale_ * xi;
    return std::isfinite(x) && std::isfinite(y);
}

} // namespace vantorel::geokit
