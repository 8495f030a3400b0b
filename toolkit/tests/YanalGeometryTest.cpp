/*
 * Pins down the plane geometry of the yanal types: when two points are the same, how a polygon
 * keeps its bounds and its closing point, which points it contains, and how two segments lie to
 * each other. A height is optional throughout, with HUGE_VAL in z where there is none. Boundary
 * rules are half-open, so that a point or crossing on a shared edge or vertex is counted once.
 * Expected values are written out by hand, except for the segment crossings, which are compared
 * with the answers of ST_Intersects from ogrinfo.
 */
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Segments.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <sstream>
#include <vector>

using yanal::Point;
using yanal::Polygon;

TEST(YanalPoint, SamePointComparesHeightsOnlyWhenBothHaveThem) {
    struct Case {
        Point p, q;
        bool same;
    };
    const double nan = std::nan("");
    // The tolerance is 1e-4 per coordinate, and the limit itself still counts as the same. That
    // case is set around zero because 1 + 1e-4 is rounded, and its distance from 1 might fall on
    // either side of the limit.
    const std::vector<Case> cases = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{0, 0, 0}, {1e-4, -1e-4, 1e-4}, true},                  // at the tolerance: still the same
        {{1, 2, 3}, {1 + 2e-4, 2, 3}, false},
        {{1, 2, 3}, {1, 2, 3.001}, false},                       // both heights finite: z counts
        {{1, 2, 3}, {1.00005, 2.00005}, true},                   // one without height: x and y only
        {{1, 2}, {1, 2}, true},
        {{1, 2, nan}, {1, 2, 99}, true},
        {{nan, 2}, {nan, 2}, false},                             // no finite x: never the same
        {{1, HUGE_VAL}, {1, HUGE_VAL}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vantorel::geomath::samePoint(c.p, c.q), c.same) << c.p.x << "," << c.p.y << " / " << c.q.x;
        // The != operator must be the exact opposite of samePoint, also for points without finite
        // x and y: such a point differs even from itself.
        EXPECT_EQ(c.p != c.q, !c.same);
    }
}

TEST(YanalPoint, TwoCoordinateConstructionHasNoHeight) {
    const Point p(1, 2);
    EXPECT_EQ(p.z, HUGE_VAL);
    EXPECT_TRUE(p.hasFiniteXY());
    EXPECT_FALSE(p.hasFiniteXYZ());
}

TEST(YanalPoint, DistanceIsThreeDimensionalOnlyWithBothHeights) {
    // With both heights the result is the root of 9 + 16 + 144, which is 13. Once either height is
    // missing, z is ignored and the root of 9 + 16 gives 5.
    EXPECT_DOUBLE_EQ(yanal::distance(Point(0, 0, 0), Point(3, 4, 12)), 13.0);
    EXPECT_DOUBLE_EQ(yanal::distance(Point(0, 0), Point(3, 4, 12)), 5.0);
    EXPECT_DOUBLE_EQ(yanal::distance(Point(0, 0, 5), Point(3, 4)), 5.0);
}

TEST(YanalPoint, NearlyEqualTreatsNonFiniteValuesAlike) {
    EXPECT_TRUE(yanal::nearlyEqual(1.0, 1.0 + 5e-8));
    // Together with the line above, this places the default tolerance between 5e-8 and 2e-7.
    EXPECT_FALSE(yanal::nearlyEqual(1.0, 1.0 + 2e-7));
    // Infinity and NaN count as equal to each other, since both stand for "no value"; a finite
    // number equals neither.
    EXPECT_TRUE(yanal::nearlyEqual(HUGE_VAL, std::nan("")));
    EXPECT_FALSE(yanal::nearlyEqual(HUGE_VAL, 1.0));
    EXPECT_TRUE(yanal::nearlyEqual(1e-21, 0.0, 1e-20));
}

namespace {

// Adds the points in order and leaves the ring open; a test that needs a closed ring calls close
// itself.
Polygon polygonOf(std::initializer_list<Point> points) {
    Polygon polygon;
    for (const Point& p : points)
        polygon.add(p);
    return polygon;
}

} // namespace

TEST(YanalPolygon, BoundsStartAtSentinelsAndGrow) {
    Polygon polygon;
    // An empty polygon has its bounds inside out, left above right and bottom above top, so the
    // first point replaces all four without a special case.
    EXPECT_EQ(polygon.left(), DBL_MAX);
    EXPECT_EQ(polygon.top(), -DBL_MAX);
    EXPECT_EQ(polygon.right(), -DBL_MAX);
    EXPECT_EQ(polygon.bottom(), DBL_MAX);
    polygon.add(3, -1);
    EXPECT_EQ(polygon.left(), 3);
    EXPECT_EQ(polygon.right(), 3);
    EXPECT_EQ(polygon.top(), -1);
    EXPECT_EQ(polygon.bottom(), -1);
    polygon.add(Point(-2, 7, 4));
    // The point (-2, 7) moves just left and top; right stays 3 and bottom stays -1 from the first
    // point. Top is the largest y, so y grows upwards.
    EXPECT_EQ(polygon.left(), -2);
    EXPECT_EQ(polygon.top(), 7);
    EXPECT_EQ(polygon.right(), 3);
    EXPECT_EQ(polygon.bottom(), -1);
    EXPECT_EQ(polygon[0].z, HUGE_VAL);

    polygon.clear();
    EXPECT_TRUE(polygon.isEmpty());
    // clear has to restore the sentinels too, or points added later would be merged with the old
    // bounds.
    EXPECT_EQ(polygon.left(), DBL_MAX);
    EXPECT_EQ(polygon.top(), -DBL_MAX);
}

TEST(YanalPolygon, CloseAppendsTheFirstPointOnceAndAddKeepsTheRingClosed) {
    Polygon polygon = polygonOf({{0, 0}, {4, 0}, {4, 4}});
    polygon.close();
    // The second call must change nothing: three points plus one closing point stay four.
    polygon.close();
    ASSERT_EQ(polygon.count(), 4u);
    EXPECT_TRUE(polygon.closed());
    EXPECT_FALSE(polygon[3] != polygon[0]);

    polygon.add(0, 4);
    ASSERT_EQ(polygon.count(), 5u);
    // On a closed ring a new point goes in before the closing one: (0, 4) takes index 3, and the
    // copy of (0, 0) moves to index 4.
    EXPECT_EQ(polygon[3].x, 0);
    EXPECT_EQ(polygon[3].y, 4);
    EXPECT_FALSE(polygon[4] != polygon[0]);

    const Polygon copy = polygon;
    EXPECT_TRUE(copy.closed());
    EXPECT_EQ(copy.count(), 5u);

    polygon.clear();
    EXPECT_FALSE(polygon.closed());
    // An empty polygon has no first point to repeat, and the call throws a plain int, so a handler
    // for std::exception would not catch it.
    EXPECT_THROW(polygon.close(), int);
}

TEST(YanalPolygon, ContainsIsHalfOpenOnTheRightAndTop) {
    // An L shape, counter-clockwise, and the same ring clockwise.
    const std::vector<Point> ring = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    // The ring is stored in both directions because the answer must not depend on the winding.
    Polygon ccw, cw;
    for (const Point& p : ring)
        ccw.add(p);
    for (auto it = ring.rbegin(); it != ring.rend(); ++it)
        cw.add(*it);
    // Repeats the first point at the end, which must not act as a further side.
    Polygon closedRing = ccw;
    closedRing.close();

    struct Case {
        double x, y;
        bool inside;
    };
    // Because right and top are left out, polygons that share an edge do not both claim a point on
    // it: (10, 2) is outside here but would be on the left bound of a neighbour starting at x =
    // 10. The point (7, 7) lies within the bounding box, so the bounds alone cannot settle the
    // answer.
    const std::vector<Case> cases = {
        {2, 2, true},  {8, 2, true},   {2, 8, true},
        {7, 7, false},                               // in the notch of the L
        {0, 5, true},  {5, 0, true},  {0, 0, true},  // left and bottom bounds belong to it
        {10, 2, false}, {2, 10, false}, {10, 0, false}, {0, 10, false},  // right and top do not
        {-1, 5, false}, {5, 11, false}, {9.999, 3.999, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ccw.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(cw.contains(c.x, c.y), c.inside) << "clockwise " << c.x << "," << c.y;
        EXPECT_EQ(closedRing.contains(Point(c.x, c.y)), c.inside) << "closed " << c.x << "," << c.y;
    }
}

TEST(YanalPolygon, FewerThanThreePointsContainNothing) {
    const Polygon two = polygonOf({{0, 0}, {10, 10}});
    // The point (5, 5) lies on the line between the two points, and (0, 0) is one of them, yet
    // without an area there is no inside.
    EXPECT_FALSE(two.contains(5, 5));
    EXPECT_FALSE(two.contains(0, 0));
    EXPECT_FALSE(Polygon().contains(0, 0));
}

namespace {

struct SegmentCase {
    Point a1, b1, a2, b2;
};

std::string wktLine(const Point& a, const Point& b) {
    std::ostringstream text;
    // Seventeen significant digits bring a double back unchanged from text, so the oracle judges
    // the same coordinates as the code under test. Heights are left out.
    text.precision(17);
    text << "LINESTRING(" << a.x << ' ' << a.y << ',' << b.x << ' ' << b.y << ')';
    return text.str();
}

// One ogrinfo run answers ST_Intersects for every case, one column each.
std::vector<int> oracleIntersects(const std::vector<SegmentCase>& cases) {
    std::ostringstream sql;
    sql << "SELECT ";
    // Each column is named after its case, c0, c1 and so on, which lets the answers be matched by
    // number and not by their order in the output.
    for (size_t index = 0; index < cases.size(); ++index) {
        const SegmentCase& c = cases[index];
        sql << (index ? ", " : "") << "ST_Intersects(ST_GeomFromText('" << wktLine(c.a1, c.b1)
            << "'), ST_GeomFromText('" << wktLine(c.a2, c.b2) << "')) AS c" << index;
    }
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(
        "ogrinfo :memory: -q -dialect SQLite -sql " + vantorel::testing::shellQuoted(sql.str()) + " 2>&1");
    EXPECT_TRUE(run.ok()) << run.output;
    const std::string& output = run.output;
    // A case without an answer keeps -1, which equals neither 0 nor 1, so the comparison in the
    // test fails instead of passing unnoticed.
    std::vector<int> answers(cases.size(), -1);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t index;
        int value;
        // A line such as "  c3 (Integer) = 1" sets answers[3] to 1. Both numbers must be read,
        // which skips other lines and null values, and the index is checked before it is used for
        // writing.
        if (std::sscanf(line.c_str(), " c%zu (Integer) = %d", &index, &value) == 2 && index < answers.size())
            answers[index] = value;
    }
    return answers;
}

} // namespace

TEST(YanalSegments, InteriorCrossingsAgreeWithSpatialSql) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    // No case touches an end point, so the half-open end of segment 1 plays
    // no part and the answers must agree with a closed-segment test.
    const std::vector<SegmentCase> cases = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}},
        {{0, 0}, {2, 2}, {3, 0}, {5, 2}},             // parallel
        {{0, 0}, {4, 1}, {1, 3}, {2, -3}},
        {{0, 0}, {4, 1}, {1, 3}, {2, 0.3}},           // stops short of segment 1
        {{-5, 1}, {5, 1.5}, {0.2, -10}, {0.3, 10}},
        {{0, 0}, {10, 0}, {5, 1e-3}, {6, 1}},         // just above
        {{0, 0}, {10, 0}, {5, -1e-3}, {6, 1}},        // just across
        {{1.5, 2.25}, {-3.75, 8.125}, {-2, 2}, {1, 9}},
        {{1.5, 2.25}, {-3.75, 8.125}, {-2, 2}, {-1, 4}},
        {{100, 100}, {-100, -90}, {-50, 60}, {40, -70}},
    };
    const std::vector<int> expected = oracleIntersects(cases);
    for (size_t index = 0; index < cases.size(); ++index) {
        const SegmentCase& c = cases[index];
        const int relation = yanal::intersectSegments(c.a1, c.b1, c.a2, c.b2);
        // The oracle tells just whether segments meet, which says nothing definite about collinear
        // ones, so no case may be collinear.
        ASSERT_NE(relation, yanal::kSegmentsCollinear) << index;
        // Parallel segments on different lines cannot meet, so the oracle must say 0. Otherwise
        // crossing maps to 1 and apart to 0.
        if (relation == yanal::kSegmentsParallel)
            EXPECT_EQ(expected[index], 0) << index;
        else
            EXPECT_EQ(relation == yanal::kSegmentsCross ? 1 : 0, expected[index]) << index;
    }
}

TEST(YanalSegments, ParallelCollinearAndEndPoints) {
    using yanal::intersectSegments;
    // Collinear describes the lines, not the overlap: these two segments share the stretch from
    // (2, 2) to (4, 4), while the next pair has a gap and gives the same result.
    EXPECT_EQ(intersectSegments({0, 0}, {4, 4}, {2, 2}, {6, 6}), yanal::kSegmentsCollinear);
    EXPECT_EQ(intersectSegments({0, 0}, {4, 4}, {9, 9}, {6, 6}), yanal::kSegmentsCollinear);  // same line, apart
    EXPECT_EQ(intersectSegments({0, 0}, {4, 4}, {0, 1}, {4, 5}), yanal::kSegmentsParallel);
    EXPECT_EQ(intersectSegments({0, 0}, {4, 0}, {0, 1}, {4, 1}), yanal::kSegmentsParallel);
    // Segment 2 passing through b1 crosses; through a1 it does not, so a chain
    // of sides meets a crossing line once at a shared vertex.
    EXPECT_EQ(intersectSegments({0, 0}, {4, 0}, {4, -1}, {4, 1}), yanal::kSegmentsCross);
    EXPECT_EQ(intersectSegments({0, 0}, {4, 0}, {0, -1}, {0, 1}), yanal::kSegmentsApart);
    // Both ends of segment 2 count.
    EXPECT_EQ(intersectSegments({0, 0}, {4, 0}, {2, 0}, {2, 3}), yanal::kSegmentsCross);
    EXPECT_EQ(intersectSegments({0, 0}, {4, 0}, {2, 3}, {2, 0}), yanal::kSegmentsCross);
}
