#include "toolkit/yanal/Polygon.h"

#include <cfloat>

namespace yanal {

Polygon::Polygon() { resetBounds(); }

void Polygon::resetBounds() {
    left_ = DBL_MAX;
    top_ = -DBL_MAX;
    right_ = -DBL_MAX;
    bottom_ = DBL_MAX;
}

void Polygon::extendBounds(const Point& point) {
    if (point.x < left_)
        left_ = point.x;
    if (point.x > right_)
        right_ = point.x;
    if (point.y > top_)
        top_ = point.y;
    if (point.y < bottom_)
        bottom_ = point.y;
}

void Polygon::add(const Point& point) {
    if (closed_)
        points_.insert(points_.end() - 1, point);
    else
        points_.push_back(point);
    extendBounds(point);
}

void Polygon::close() {
    if (points_.empty())
        throw 1;
    if (closed_)
        return;
    const Point first = points_.front();
    points_.push_back(first);
    closed_ = true;
}

void Polygon::clear() {
    points_.clear();
    closed_ = false;
    resetBounds();
}

bool Polygon::contains(double x, double y) const {
    if (points_.size() < 3)
        return false;
    if (!(left_ <= x && x < right_ && bottom_ <= y && y < top_))
        return false;
    return windingNumber(x, y) != 0;
}

// Counts upward sides that pass right of the point and downward sides that
// pass left of it, the side from the last point back to the first included.
int Polygon::windingNumber(double x, double y) const {
    int winding = 0;
    const size_t n = points_.size();
    // The next point's index follows the point's, without a division: the
    // cursor helpers test a map frame's outline on every cursor move.
    for (size_t index = 0; index < n; ++index) {
        const Point& p = points_[index];
        const Point& q = points_[index + 1 == n ? 0 : index + 1];
        const double side = (y - p.y) * (q.x - p.x) - (x - p.x) * (q.y - p.y);
        if (p.y <= y && y < q.y && side > 0)
            ++winding;
        else if (q.y <= y && y < p.y && side < 0)
            --winding;
    }
    return winding;
}

} // namespace yanal
