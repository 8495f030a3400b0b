#pragma once
// A 3-D affine transform of twelve coefficients,
//   x' = a x + c y + i z + e
//   y' = b x + d y + j z + f
//   z' = g x + h y + k z + l
// stored in the order a, b, c, d, e, f, g, h, i, j, k, l: the first six are
// the six numbers of a 2-D page matrix. A new transform is the identity.

#include "toolkit/yanal/Point.h"

namespace yanal {

class Polygon;

class Transform {
public:
    Transform() = default;

    // a = d = k = 1, every other coefficient 0.
    void initIdentityAffine();

    // The formula above; a point without a finite height leaves the z terms
    // out and keeps z' = HUGE_VAL.
    Point apply(const Point& point) const;
    void applyInPlace(Point& point) const;

    // destination becomes "first, then second"; destination may be either
    // operand.
    static void multiply(Transform& destination, const Transform& first, const Transform& second);
    // Compose a scaling or a translation before this transform: afterwards it
    // maps p to T(S(p)).
    void scale(double sx, double sy, double sz);
    void translate(double tx, double ty, double tz);

    // The inverse by cofactors over the determinant of the 3x3 part. The
    // determinant is not tested: a singular transform gives non-finite
    // coefficients.
    void inverse(Transform& destination) const;

    // Every coefficient differs by less than 1e-6.
    bool nearlyEquals(const Transform& other) const;

    // The lengths of the three rows of the 3x3 part.
    void scaleFactors(double& sx, double& sy, double& sz) const;

    // The determinant of the 3x3 part.
    double determinant() const;

    // The 3-D distance between target and the transformed source; a height
    // that is not finite counts as 0 on both sides.
    static double residual(const Point& target, const Transform& transform, const Point& source);

    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;
    double g = 0.0, h = 0.0, i = 0.0, j = 0.0, k = 1.0, l = 0.0;
};

// The transform that maps the source points onto the target points in the
// least-squares sense: the exact similarity for two points, the 12-coefficient
// affine fit for three or more, with flat (height-less) data kept flat.
// result changes only when the fit succeeds; failures throw yanal::Exn.
void fitTransform(const Polygon& source, const Polygon& target, Transform& result);

} // namespace yanal
