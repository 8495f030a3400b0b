#pragma once
// Intersection of two line segments in the plane.

#include "toolkit/yanal/Point.h"

namespace yanal {

enum SegmentRelation {
    kSegmentsApart = 0,
    kSegmentsParallel = 1,
    kSegmentsCollinear = 2,
    kSegmentsCross = 3,
};

// Segment 1 runs from a1 to b1, segment 2 from a2 to b2. Solves
// b1 + s (a1 - b1) = b2 + t (a2 - b2): the segments cross (3) when
// 0 <= t <= 1 and 0 <= s < 1 (a1 itself is not counted, so a chain of
// segments meets a crossing side once at a shared vertex), else they are
// apart (0). With no single solution they are collinear (2) when both
// numerators vanish (|n| < 1e-7), parallel (1) otherwise.
int intersectSegments(const Point& a1, const Point& b1, const Point& a2, const Point& b2);

} // namespace yanal
