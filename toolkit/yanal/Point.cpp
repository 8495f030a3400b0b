/*
 * Measures and compares points whose height may be missing. distance() and samePoint() both fall
 * back to x and y as soon as one height is not finite, and operator!= follows samePoint().
 */
#include "toolkit/yanal/Point.h"

namespace yanal {

namespace {
constexpr double kSamePointTolerance = 1e-4;

bool withinSamePointTolerance(double a, double b) { return std::fabs(a - b) <= kSamePointTolerance; }
} // namespace

// A point without finite x and y therefore differs even from itself.
bool Point::operator!=(const Point& other) const { return !vantorel::geomath::samePoint(*this, other); }

double distance(const Point& p, const Point& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    if (std::isfinite(p.z) && std::isfinite(q.z)) {
        const double dz = p.z - q.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(dx * dx + dy * dy);
}

bool nearlyEqual(double a, double b, double tolerance) {
    const bool aFinite = std::isfinite(a);
    const bool bFinite = std::isfinite(b);
    if (aFinite && bFinite)
        return std::fabs(a - b) < tolerance;
    // Subtracting two infinities gives NaN, which would fail the comparison above, so two missing
    // values are matched here instead.
    return !aFinite && !bFinite;
}

} // namespace yanal

namespace vantorel::geomath {

bool samePoint(const yanal::Point& p, const yanal::Point& q) {
    using yanal::withinSamePointTolerance;
    if (p.hasFiniteXYZ() && q.hasFiniteXYZ())
        return withinSamePointTolerance(p.x, q.x) && withinSamePointTolerance(p.y, q.y) &&
               withinSamePointTolerance(p.z, q.z);
    // Reached when a height is missing on either side; the other height is then ignored, so (1, 2)
    // matches (1, 2, 50).
    if (p.hasFiniteXY() && q.hasFiniteXY())
        return withinSamePointTolerance(p.x, q.x) && withinSamePointTolerance(p.y, q.y);
    return false;
}

} // namespace vantorel::geomath
