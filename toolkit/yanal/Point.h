#pragma once
// A 3-D point whose height may be absent (z = HUGE_VAL), and the tolerant
// comparisons the geometry kit uses. Geographic points carry longitude in x
// and latitude in y.

#include <cmath>

namespace yanal {

struct Point {
    // The 2-D origin.
    Point() = default;
    // A 2-D point: no height.
    Point(double x, double y) : x(x), y(y) {}
    Point(double x, double y, double z) : x(x), y(y), z(z) {}

    bool hasFiniteXYZ() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    bool hasFiniteXY() const { return std::isfinite(x) && std::isfinite(y); }

    // The negation of vantorel::geomath::samePoint.
    bool operator!=(const Point& other) const;

    double x = 0.0;
    double y = 0.0;
    double z = HUGE_VAL;
};

// The Euclidean distance; 3-D when both heights are finite, else in the plane.
double distance(const Point& p, const Point& q);

// True when both are finite and differ by less than the tolerance, or when
// neither is finite.
bool nearlyEqual(double a, double b, double tolerance = 1e-7);

} // namespace yanal

namespace vantorel::geomath {

// Points are the same when x, y and z each differ by at most 1e-4 (both
// heights finite), or x and y do (a height missing on either side); a point
// without finite x and y is never the same as another.
bool samePoint(const yanal::Point& p, const yanal::Point& q);

} // namespace vantorel::geomath
