/*
 * Applies, combines, inverts and fits affine transforms of twelve coefficients. The rows (a, c,
 * i), (b, d, j) and (g, h, k) produce x, y and z, and e, f and l are their offsets. scale() and
 * translate() build a simple transform and combine it through multiply(). fitTransform() solves
 * two point pairs directly, and hands three or more to a least-squares fit that runs luDecompose
 * once and luSolve for each target coordinate.
 */
#include "toolkit/yanal/Transform.h"

#include "toolkit/yanal/Exn.h"
#include "toolkit/yanal/LinearSystem.h"
#include "toolkit/yanal/Polygon.h"

#include "toolkit/Exception.h"

#include <array>

namespace yanal {

void Transform::initIdentityAffine() { *this = Transform(); }

Point Transform::apply(const Point& p) const {
    // An infinite height would spoil x and y through i and j, so those terms are left out and the
    // result has no height either.
    if (!std::isfinite(p.z))
        return Point(a * p.x + c * p.y + e, b * p.x + d * p.y + f, HUGE_VAL);
    return Point(a * p.x + c * p.y + i * p.z + e, b * p.x + d * p.y + j * p.z + f,
                 g * p.x + h * p.y + k * p.z + l);
}

void Transform::applyInPlace(Point& point) const { point = apply(point); }

// With M the 3x3 part and t the offsets: second(first(p)) has the part
// M2 M1 and the offsets M2 t1 + t2.
void Transform::multiply(Transform& destination, const Transform& first, const Transform& second) {
    const Transform& p = first;
    const Transform& q = second;
    // Collected in a local so that destination may be the same object as first or second, which
    // scale() and translate() rely on.
    Transform r;
    r.a = q.a * p.a + q.c * p.b + q.i * p.g;
    r.c = q.a * p.c + q.c * p.d + q.i * p.h;
    r.i = q.a * p.i + q.c * p.j + q.i * p.k;
    r.e = q.a * p.e + q.c * p.f + q.i * p.l + q.e;

    r.b = q.b * p.a + q.d * p.b + q.j * p.g;
    r.d = q.b * p.c + q.d * p.d + q.j * p.h;
    r.j = q.b * p.i + q.d * p.j + q.j * p.k;
    r.f = q.b * p.e + q.d * p.f + q.j * p.l + q.f;

    r.g = q.g * p.a + q.h * p.b + q.k * p.g;
    r.h = q.g * p.c + q.h * p.d + q.k * p.h;
    r.k = q.g * p.i + q.h * p.j + q.k * p.k;
    r.l = q.g * p.e + q.h * p.f + q.k * p.l + q.l;
    destination = r;
}

void Transform::scale(double sx, double sy, double sz) {
    Transform scaling;
    scaling.a = sx;
    scaling.d = sy;
    scaling.k = sz;
    // The scaling comes first and the existing transform second. With an offset of 10 in x,
    // scaling by 2 sends x = 3 to 2 * 3 + 10 = 16, so the offset is not scaled.
    multiply(*this, scaling, *this);
}

void Transform::translate(double tx, double ty, double tz) {
    Transform translation;
    translation.e = tx;
    translation.f = ty;
    translation.l = tz;
    // The shift applies to the input, before the existing transform: with a = 2 and no offset,
    // shifting by 5 sends x = 3 to 2 * (3 + 5) = 16.
    multiply(*this, translation, *this);
}

double Transform::determinant() const {
    // Expanded along the row (a, c, i); the offsets play no part.
    return a * (d * k - j * h) - c * (b * k - j * g) + i * (b * h - d * g);
}

void Transform::inverse(Transform& destination) const {
    // The determinant must not be 0: the division throws nothing and would leave coefficients that
    // are not finite.
    const double inverseDeterminant = 1.0 / determinant();
    Transform r;
    // Each entry is a cofactor of the transposed 3x3 part divided by the determinant. The offsets
    // further down use these finished entries, so they have to come after them.
    r.a = (d * k - j * h) * inverseDeterminant;
    r.c = (i * h - c * k) * inverseDeterminant;
    r.i = (c * j - i * d) * inverseDeterminant;
    r.b = (j * g - b * k) * inverseDeterminant;
    r.d = (a * k - i * g) * inverseDeterminant;
    r.j = (i * b - a * j) * inverseDeterminant;
    r.g = (b * h - d * g) * inverseDeterminant;
    r.h = (c * g - a * h) * inverseDeterminant;
    r.k = (a * d - c * b) * inverseDeterminant;
    // The offsets undo the original ones: -M^-1 t.
    r.e = -(r.a * e + r.c * f + r.i * l);
    r.f = -(r.b * e + r.d * f + r.j * l);
    r.l = -(r.g * e + r.h * f + r.k * l);
    destination = r;
}

bool Transform::nearlyEquals(const Transform& o) const {
    const std::array<double, 12> mine{a, b, c, d, e, f, g, h, i, j, k, l};
    const std::array<double, 12> theirs{o.a, o.b, o.c, o.d, o.e, o.f, o.g, o.h, o.i, o.j, o.k, o.l};
    // The negated comparison also rejects NaN, which a plain >= test would let pass as equal.
    for (size_t index = 0; index < mine.size(); ++index)
        if (!(std::fabs(mine[index] - theirs[index]) < 1e-6))
            return false;
    return true;
}

void Transform::scaleFactors(double& sx, double& sy, double& sz) const {
    // Each factor is the length of one row, so a row (3, 4, 0) gives 5. The sign is lost: a
    // mirrored axis still reports a positive factor.
    sx = std::sqrt(a * a + c * c + i * i);
    sy = std::sqrt(b * b + d * d + j * j);
    sz = std::sqrt(g * g + h * h + k * k);
}

namespace {

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

Point withFiniteHeight(const Point& p) { return Point(p.x, p.y, finiteOrZero(p.z)); }

} // namespace

double Transform::residual(const Point& target, const Transform& transform, const Point& source) {
    // Missing heights count as 0 on both sides, which makes distance() include the height. If x
    // and y agree but the target has no height and the transformed point has z = 3, the residual
    // is 3.
    return distance(withFiniteHeight(target), withFiniteHeight(transform.apply(source)));
}

namespace {

constexpr double kFitTolerance = 1e-20;

[[noreturn]] void throwNoSolution() { throw Exn(translate("The application cannot find a solution for the input.")); }

// The exact rotation, uniform scale and translation in the plane that maps
// s0, s1 onto t0, t1.
Transform fitSimilarity(const Point& s0, const Point& s1, const Point& t0, const Point& t1) {
    // A similarity cannot spread one point into two or merge two into one. Two coinciding pairs
    // pass this test; source points with equal x and y are stopped by the division check below.
    if (vantorel::geomath::samePoint(s0, s1) != vantorel::geomath::samePoint(t0, t1))
        throwNoSolution();
    const double dsx = s0.x - s1.x, dsy = s0.y - s1.y;
    const double dtx = t0.x - t1.x, dty = t0.y - t1.y;
    const double s = 1.0 / (dsx * dsx + dsy * dsy);
    if (!std::isfinite(s))
        throw Exn(vantorel::common::divideByZeroText());
    // p and q are the scale times the cosine and sine of the rotation angle. Mapping (1, 0), (0,
    // 0) onto (0, 2), (0, 0) gives p = 0 and q = 2: a quarter turn at double size.
    const double p = (dty * dsy + dtx * dsx) * s;
    const double q = (dty * dsx - dtx * dsy) * s;
    Transform fit;
    fit.a = fit.d = p;
    fit.b = q;
    fit.c = -q;
    // The offsets place s0 exactly on t0; s1 then lands on t1 because p and q already map the
    // difference between the points.
    fit.e = t0.x - p * s0.x + q * s0.y;
    fit.f = t0.y - q * s0.x - p * s0.y;
    if (nearlyEqual(fit.determinant(), 0.0, kFitTolerance))
        throw Exn(translate("The solution matrix is not invertable."));
    return fit;
}

// The normal equations of target = t + u x + v y + w z over the basis
// (1, x, y, z) of the source points.
Matrix normalMatrix(const std::vector<Point>& source) {
    Matrix m(4, 4);
    bool flat = true;
    for (const Point& point : source) {
        // A missing height enters as 0, since an infinite one would ruin the sums.
        const double basis[4] = {1.0, point.x, point.y, finiteOrZero(point.z)};
        if (std::fabs(basis[3]) > 1e-5)
            flat = false;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                m[row][column] += basis[row] * basis[column];
    }
    // Without heights the z row is empty; a unit diagonal keeps the system
    // solvable and gives w = 0.
    if (flat)
        m[3][3] = 1.0;
    return m;
}

// The member pointer selects which target coordinate to sum, so one routine serves x, y and z.
// Points are paired by index, which needs target to be at least as long as source; fitTransform()
// checks that the counts match.
std::vector<double> normalRightHandSide(const std::vector<Point>& source, const std::vector<Point>& target,
                                        double Point::*coordinate) {
    std::vector<double> sums(4, 0.0);
    for (size_t index = 0; index < source.size(); ++index) {
        const Point& point = source[index];
        const double value = finiteOrZero(target[index].*coordinate);
        sums[0] += value;
        sums[1] += value * point.x;
        sums[2] += value * point.y;
        sums[3] += value * finiteOrZero(point.z);
    }
    return sums;
}

Transform fitAffine(const std::vector<Point>& source, const std::vector<Point>& target) {
    std::vector<double> xs, ys, zs;
    try {
        Matrix m = normalMatrix(source);
        std::vector<int> pivots(4);
        // The matrix depends on the source points alone, so one decomposition serves all three
        // coordinates. Each luSolve below replaces the sums with four coefficients.
        luDecompose(m, pivots, kFitTolerance);
        xs = normalRightHandSide(source, target, &Point::x);
        ys = normalRightHandSide(source, target, &Point::y);
        zs = normalRightHandSide(source, target, &Point::z);
        luSolve(m, pivots, xs);
        luSolve(m, pivots, ys);
        luSolve(m, pivots, zs);
    } catch (const Exn&) {
        // Whatever went wrong in the linear algebra, including a lack of memory, reaches the
        // caller as this one message.
        throwNoSolution();
    }
    Transform fit;
    // The solutions follow the basis order (1, x, y, z): index 0 is the offset, and the rest
    // multiply x, y and z.
    fit.e = xs[0], fit.a = xs[1], fit.c = xs[2], fit.i = xs[3];
    fit.f = ys[0], fit.b = ys[1], fit.d = ys[2], fit.j = ys[3];
    fit.l = zs[0], fit.g = zs[1], fit.h = zs[2], fit.k = zs[3];
    // Flat data: keep heights out of x and y and pass them through unchanged.
    if (std::fabs(fit.l) < 1e-6 && std::fabs(fit.g) < 1e-6 && std::fabs(fit.h) < 1e-5 && std::fabs(fit.k) < 1e-6) {
        // A z row near zero arises when the target heights are 0 or missing. Without k = 1 the
        // determinant would be close to 0 and the test below could refuse a fit that is good in
        // the plane.
        fit.i = fit.j = 0.0;
        fit.k = 1.0;
    }
    if (nearlyEqual(fit.determinant(), 0.0, kFitTolerance))
        throwNoSolution();
    return fit;
}

} // namespace

void fitTransform(const Polygon& source, const Polygon& target, Transform& result) {
    if (source.count() != target.count())
        throw Exn(translate("The polygon sizes are not the same."));
    if (source.count() < 2)
        throw Exn(translate("The polygon size is less than 2."));
    // Two pairs give four equations, just enough for the four unknowns p, q and the two plane
    // offsets. A closed polygon's count includes its closing point. The result is assigned after
    // the fit returns, so a fit that throws leaves it unchanged.
    if (source.count() == 2)
        result = fitSimilarity(source[0], source[1], target[0], target[1]);
    else
        result = fitAffine(source.points(), target.points());
}

} // namespace yanal
