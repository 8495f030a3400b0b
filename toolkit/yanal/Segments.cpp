/*
 * Classifies two segments by finding where their lines meet as a fraction along each one, then
 * testing both fractions against the segments' ends.
 */
#include "toolkit/yanal/Segments.h"

namespace yanal {

int intersectSegments(const Point& a1, const Point& b1, const Point& a2, const Point& b2) {
    // s u - t v = w by Cramer's rule.
    const double ux = a1.x - b1.x, uy = a1.y - b1.y;
    const double vx = a2.x - b2.x, vy = a2.y - b2.y;
    const double wx = b2.x - b1.x, wy = b2.y - b1.y;
    const double determinant = vx * uy - ux * vy;
    const double sNumerator = vx * wy - wx * vy;
    const double tNumerator = ux * wy - wx * uy;
    // Handled before the divisions below, which need a determinant other than 0.
    if (determinant == 0.0) {
        const double kCollinearTolerance = 1e-7;
        return std::fabs(sNumerator) < kCollinearTolerance && std::fabs(tNumerator) < kCollinearTolerance
                   ? kSegmentsCollinear
                   : kSegmentsParallel;
    }
    // From (2, 0) to (0, 0) and from (1, 1) to (1, -1), the determinant is -4 and both numerators
    // are -2, so s = t = 0.5 and the segments cross.
    const double s = sNumerator / determinant;
    const double t = tNumerator / determinant;
    return 0.0 <= t && t <= 1.0 && 0.0 <= s && s < 1.0 ? kSegmentsCross : kSegmentsApart;
}

} // namespace yanal
