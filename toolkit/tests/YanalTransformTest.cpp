/*
 * Checks yanal::Transform, an affine map of space held in twelve coefficients, and
 * yanal::fitTransform, which finds such a map from two polygons whose points correspond by index.
 * Expected values come from arithmetic written out by hand, from applying maps one after another,
 * from a known map the fit has to recover, and from gdaltransform as an outside judge. A point
 * without a height carries HUGE_VAL as its z, and the tests follow that marker through apply,
 * residual and the fit. No state is shared between tests: each builds its own maps and points with
 * the helpers.
 */
#include "toolkit/yanal/Exn.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using yanal::Point;
using yanal::Polygon;
using yanal::Transform;

namespace {

// No coefficient is zero, so a dropped term shows in the results. As the first test spells out, x'
// = a x + c y + i z + e, y' = b x + d y + j z + f and z' = g x + h y + k z + l.
Transform sampleTransform() {
    Transform t;
    t.a = 2, t.b = 0.5, t.c = -1, t.d = 3, t.e = 10, t.f = -4;
    t.g = 0.25, t.h = -0.5, t.i = 0.75, t.j = 1.5, t.k = 2, t.l = 7;
    return t;
}

void expectPointNear(const Point& actual, const Point& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    // A missing height is infinite, and infinity minus infinity is not a number, which no
    // tolerance accepts; such heights are compared for equality instead.
    if (std::isfinite(expected.z))
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    else
        EXPECT_EQ(actual.z, expected.z);
}

// Gives the text of the exception the fit throws, or an empty string when it succeeds; the fitted
// map itself is dropped.
std::string fitMessage(const Polygon& source, const Polygon& target) {
    Transform result;
    try {
        yanal::fitTransform(source, target, result);
    } catch (const yanal::Exn& exn) {
        return exn.message;
    }
    return "";
}

Polygon polygonFrom(std::initializer_list<Point> points) {
    Polygon polygon;
    for (const Point& p : points)
        polygon.add(p);
    return polygon;
}

} // namespace

TEST(YanalTransform, ApplyLeavesHeightTermsOutOfTwoDimensionalPoints) {
    const Transform t = sampleTransform();
    expectPointNear(t.apply(Point(1, 2, 3)), Point(2 - 2 + 2.25 + 10, 0.5 + 6 + 4.5 - 4, 0.25 - 1 + 6 + 7), 1e-12);
    // Without a height the terms i z and j z drop out: x is 2 - 2 + 10 = 10 and y is 0.5 + 6 - 4 =
    // 2.5, while z stays HUGE_VAL.
    expectPointNear(t.apply(Point(1, 2)), Point(10, 2.5, HUGE_VAL), 1e-12);
    Point p(1, 2);
    t.applyInPlace(p);
    expectPointNear(p, Point(10, 2.5, HUGE_VAL), 1e-12);
    EXPECT_TRUE(Transform().nearlyEquals(Transform()));
    // Starting from a filled map shows that the reset overwrites old coefficients; tolerance 0
    // asks for exact results.
    Transform identity = sampleTransform();
    identity.initIdentityAffine();
    expectPointNear(identity.apply(Point(4, 5, 6)), Point(4, 5, 6), 0);
}

TEST(YanalTransform, CompositionAppliesFirstThenSecond) {
    const Transform first = sampleTransform();
    Transform second;
    // This map is x' = y + 2z + 3, y' = -x, z' = 0.5z + 1. The first map takes p to (18, -3.25,
    // 16.375) and this one takes that to (32.5, -18, 9.1875); in the opposite order the result
    // would differ.
    second.a = 0, second.c = 1, second.b = -1, second.d = 0, second.e = 3, second.k = 0.5, second.l = 1, second.i = 2;
    const Point p(1.5, -2, 4);

    Transform composed;
    Transform::multiply(composed, first, second);
    expectPointNear(composed.apply(p), second.apply(first.apply(p)), 1e-12);

    Transform inPlace = first;  // the destination may be an operand
    Transform::multiply(inPlace, inPlace, second);
    EXPECT_TRUE(inPlace.nearlyEquals(composed));

    Transform scaled = first;
    // scale and translate act on the point before the existing map does, so p = (1.5, -2, 4)
    // enters the first map as (3, -6, 16) here and as (2.5, 0, 7) below.
    scaled.scale(2, 3, 4);
    expectPointNear(scaled.apply(p), first.apply(Point(3, -6, 16)), 1e-12);
    Transform moved = first;
    moved.translate(1, 2, 3);
    expectPointNear(moved.apply(p), first.apply(Point(2.5, 0, 7)), 1e-12);
}

TEST(YanalTransform, InverseUndoesTheTransform) {
    const Transform t = sampleTransform();
    Transform inverse;
    t.inverse(inverse);
    Transform roundTrip;
    Transform::multiply(roundTrip, t, inverse);
    EXPECT_TRUE(roundTrip.nearlyEquals(Transform()));
    expectPointNear(inverse.apply(t.apply(Point(3, -7, 2))), Point(3, -7, 2), 1e-9);

    Transform singular;
    // With a, c and i all zero, x' no longer depends on the point, so no inverse exists. The call
    // still returns, and the caller can tell only from coefficients that are not finite.
    singular.a = singular.c = 0;
    singular.i = 0;
    singular.inverse(inverse);
    EXPECT_FALSE(std::isfinite(inverse.a));
}

TEST(YanalTransform, NearlyEqualsScaleFactorsAndResidual) {
    Transform t = sampleTransform();
    Transform close = t;
    // The tolerance lies between the two steps: a difference of 0.9e-6 in one coefficient passes,
    // 1.1e-6 does not.
    close.l += 0.9e-6;
    EXPECT_TRUE(t.nearlyEquals(close));
    close.l += 0.2e-6;
    EXPECT_FALSE(t.nearlyEquals(close));

    double sx, sy, sz;
    // Each factor is the length of a row, the coefficients that feed one output coordinate: sx
    // comes from a, c, i, sy from b, d, j and sz from g, h, k.
    t.scaleFactors(sx, sy, sz);
    EXPECT_DOUBLE_EQ(sx, std::sqrt(4 + 1 + 0.5625));
    EXPECT_DOUBLE_EQ(sy, std::sqrt(0.25 + 9 + 2.25));
    EXPECT_DOUBLE_EQ(sz, std::sqrt(0.0625 + 0.25 + 4));

    Transform shift;
    shift.translate(3, 4, 0);
    // The last point is mapped and its distance to the first is taken: (0, 0, 0) goes to (3, 4,
    // 0), and the differences 3, 4 and 12 give the square root of 169.
    EXPECT_DOUBLE_EQ(Transform::residual(Point(0, 0, 12), shift, Point(0, 0, 0)), 13.0);
    // Missing heights count as 0 on both sides.
    EXPECT_DOUBLE_EQ(Transform::residual(Point(3, 4), shift, Point(0, 0)), 0.0);
    // x and y match exactly, so the whole residual is the height 12 against a missing one.
    EXPECT_DOUBLE_EQ(Transform::residual(Point(3, 4, 12), shift, Point(0, 0)), 12.0);
}

namespace {

// Deterministic scattered control points: target = a known affine map of the
// source plus a little noise, so that the least-squares part matters.
void makeControlPoints(int count, Polygon& source, Polygon& target) {
    // The count is part of the seed: every count gets its own points, and a rerun gets the same
    // ones. The unsigned arithmetic wraps by definition.
    unsigned state = 12345u + static_cast<unsigned>(count);
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        // Sixteen bits from the middle of the state, scaled to 0 through 1 with both ends
        // included.
        return static_cast<double>((state >> 8) & 0xFFFF) / 65535.0;
    };
    for (int index = 0; index < count; ++index) {
        const double x = 1000 * next(), y = 800 * next();
        source.add(x, y);
        target.add(350000 + 2.5 * x - 0.75 * y + 40 * (next() - 0.5), 4200000 + 0.6 * x + 2.4 * y + 40 * (next() - 0.5));
    }
}

std::string gcpArguments(const Polygon& source, const Polygon& target) {
    std::ostringstream text;
    // Seventeen significant digits carry a double through text unchanged. The default six would
    // round the northings near 4200000 to tens and spoil the comparison.
    text.precision(17);
    for (size_t index = 0; index < source.count(); ++index)
        text << " -gcp " << source[index].x << ' ' << source[index].y << ' ' << target[index].x << ' '
             << target[index].y;
    return text.str();
}

} // namespace

TEST(YanalFit, MatchesFirstOrderGcpFitForThreeToTenPoints) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("gdaltransform")) << vantorel::testing::missingTool("gdaltransform");
    const std::vector<Point> probes = {{0, 0}, {500, 400}, {1000, 800}, {-250, 1200}, {137.5, 62.25}};
    for (int count = 3; count <= 10; ++count) {
        // Fresh polygons for every count, since add appends.
        Polygon source, target;
        makeControlPoints(count, source, target);
        Transform fit;
        yanal::fitTransform(source, target, fit);
        // Control points without heights leave these three at exact values, not merely near them.
        EXPECT_EQ(fit.i, 0);
        EXPECT_EQ(fit.j, 0);
        EXPECT_EQ(fit.k, 1);

        std::ostringstream input;
        for (const Point& probe : probes)
            input << probe.x << ' ' << probe.y << "\n";
        const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
            "gdaltransform -order 1 -output_xy" + gcpArguments(source, target), input.str());
        const std::string& output = run.output;
        ASSERT_TRUE(run.ok()) << output;
        std::istringstream lines(output);
        // The tool answers one line per probe in input order, so reading in step pairs each answer
        // with its probe.
        for (const Point& probe : probes) {
            Point expected;
            ASSERT_TRUE(lines >> expected.x >> expected.y) << output;
            const Point mine = fit.apply(probe);
            EXPECT_NEAR(mine.x, expected.x, 1e-6) << count << " points, probe " << probe.x << "," << probe.y;
            EXPECT_NEAR(mine.y, expected.y, 1e-6) << count << " points, probe " << probe.x << "," << probe.y;
            EXPECT_EQ(mine.z, HUGE_VAL);
        }
    }
}

TEST(YanalFit, TwoPointsGiveTheExactSimilarity) {
    // A quarter turn, scale 2, then a shift.
    const Polygon source = polygonFrom({{1, 1}, {3, 1}});
    const Polygon target = polygonFrom({{10, 20}, {10, 24}});
    Transform fit;
    yanal::fitTransform(source, target, fit);
    expectPointNear(fit.apply(Point(1, 1)), Point(10, 20, HUGE_VAL), 1e-12);
    expectPointNear(fit.apply(Point(3, 1)), Point(10, 24, HUGE_VAL), 1e-12);
    // A point off the line through the two control points tells a turn from a mirror image: x' =
    // 12 - 2y gives 8, where a reflection would give 12.
    expectPointNear(fit.apply(Point(1, 2)), Point(8, 20, HUGE_VAL), 1e-12);
    EXPECT_EQ(fit.a, fit.d);
    EXPECT_EQ(fit.b, -fit.c);
    EXPECT_EQ(fit.k, 1);
    EXPECT_EQ(fit.g + fit.h + fit.i + fit.j + fit.l, 0);
}

TEST(YanalFit, RecoversAThreeDimensionalAffineMap) {
    const Transform truth = sampleTransform();
    Polygon source, target;
    // Four points that share no plane already fix twelve coefficients; the other two must agree
    // with the same map.
    const std::vector<Point> points = {{0, 0, 0}, {10, 0, 1}, {0, 10, 2}, {10, 10, -3}, {5, 3, 8}, {2, 9, 4}};
    for (const Point& p : points) {
        source.add(p);
        target.add(truth.apply(p));
    }
    Transform fit;
    yanal::fitTransform(source, target, fit);
    EXPECT_TRUE(fit.nearlyEquals(truth));
}

TEST(YanalFit, FlatDataStaysFlat) {
    // Without heights on either side the fit keeps z out of x and y and
    // passes heights through unchanged.
    const Polygon source = polygonFrom({{0, 0}, {10, 0}, {0, 10}, {10, 10}});
    const Polygon target = polygonFrom({{5, 5}, {25, 5}, {5, 35}, {25, 35}});
    Transform fit;
    yanal::fitTransform(source, target, fit);
    EXPECT_NEAR(fit.a, 2, 1e-12);
    EXPECT_NEAR(fit.d, 3, 1e-12);
    EXPECT_EQ(fit.i, 0);
    EXPECT_EQ(fit.j, 0);
    EXPECT_EQ(fit.k, 1);
    EXPECT_EQ(fit.apply(Point(1, 1)).z, HUGE_VAL);
    // With k at 1 and nothing added, a height given later passes through although the fit never
    // saw one.
    EXPECT_DOUBLE_EQ(fit.apply(Point(1, 1, 42)).z, 42);
}

TEST(YanalFit, FailuresCarryTheirMessagesAndLeaveTheResultAlone) {
    struct Case {
        Polygon source, target;
        std::string message;
    };
    // For two points, one side coinciding leaves no solution, while both sides coinciding is
    // reported as a division by zero. Targets 0.00005 apart already count as having no solution.
    const std::vector<Case> cases = {
        {polygonFrom({{0, 0}, {1, 1}}), polygonFrom({{0, 0}, {1, 1}, {2, 2}}), "The polygon sizes are not the same."},
        {polygonFrom({{0, 0}}), polygonFrom({{5, 5}}), "The polygon size is less than 2."},
        {Polygon(), Polygon(), "The polygon size is less than 2."},
        {polygonFrom({{3, 3}, {3, 3}}), polygonFrom({{0, 0}, {5, 5}}), "The application cannot find a solution for the input."},
        {polygonFrom({{0, 0}, {5, 5}}), polygonFrom({{3, 3}, {3.00005, 3}}), "The application cannot find a solution for the input."},
        {polygonFrom({{3, 3}, {3, 3}}), polygonFrom({{7, 7}, {7, 7}}), "There was a divide by zero error."},
        // The targets differ only in height: no plane rotation maps onto them.
        {polygonFrom({{0, 0, 0}, {1, 0, 0}}), polygonFrom({{5, 5, 0}, {5, 5, 3}}), "The solution matrix is not invertable."},
        // Every source point the same: the normal equations have no solution.
        {polygonFrom({{2, 2}, {2, 2}, {2, 2}}), polygonFrom({{0, 0}, {1, 0}, {0, 1}}),
         "The application cannot find a solution for the input."},
        // Collinear source points span no plane.
        {polygonFrom({{0, 0}, {1, 1}, {2, 2}}), polygonFrom({{0, 0}, {1, 0}, {0, 1}}),
         "The application cannot find a solution for the input."},
    };
    for (const Case& c : cases) {
        // A filled map rather than a fresh one, so that anything a failed fit wrote to it would
        // show at the end of the loop.
        Transform result = sampleTransform();
        // The message also proves that the fit threw, since success would give an empty string;
        // the catch block below may therefore rely on being reached.
        EXPECT_EQ(fitMessage(c.source, c.target), c.message);
        try {
            yanal::fitTransform(c.source, c.target, result);
        } catch (const yanal::Exn& exn) {
            EXPECT_STREQ(exn.what(), c.message.c_str());
            EXPECT_STREQ(exn.singularMatrixText, "The Matrix is singular.");
        }
        EXPECT_TRUE(result.nearlyEquals(sampleTransform()));
    }
}
