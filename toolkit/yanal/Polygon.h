#pragma once
// An ordered list of points with a bounding box kept up to date on every add,
// so that containment tests reject most points with four comparisons.

#include "toolkit/yanal/Point.h"

#include <vector>

namespace yanal {

class Polygon {
public:
    // Empty, not closed, bounds at their sentinels (the first point sets all
    // four).
    Polygon();

    const std::vector<Point>& points() const { return points_; }
    size_t count() const { return points_.size(); }
    bool isEmpty() const { return points_.empty(); }
    const Point& operator[](size_t index) const { return points_[index]; }

    // Bounds: least x, greatest y, greatest x, least y.
    double left() const { return left_; }
    double top() const { return top_; }
    double right() const { return right_; }
    double bottom() const { return bottom_; }
    bool closed() const { return closed_; }

    // Appends the point and extends the bounds; on a closed polygon the point
    // goes in before the closing point, so the ring stays closed.
    void add(const Point& point);
    // A 2-D point.
    void add(double x, double y) { add(Point(x, y)); }

    // Appends a copy of the first point once; an empty polygon throws the
    // integer 1.
    void close();

    // Removes every point, opens the polygon and resets the bounds to their
    // sentinels, so that an emptied polygon reports no stale extent.
    void clear();

    // Whether the point lies inside: within the half-open bounds
    // left <= x < right, bottom <= y < top, and with a winding number other
    // than 0. False for fewer than 3 points.
    bool contains(double x, double y) const;
    bool contains(const Point& point) const { return contains(point.x, point.y); }

private:
    void resetBounds();
    void extendBounds(const Point& point);
    int windingNumber(double x, double y) const;

    std::vector<Point> points_;
    double left_, top_, right_, bottom_;
    bool closed_ = false;
};

} // namespace yanal
