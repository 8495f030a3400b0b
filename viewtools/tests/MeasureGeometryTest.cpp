/*
 * Checks the measuring of distances, areas and azimuths on maps, and the local projection behind
 * it, against command-line geodesy tools and hand-worked figures. The at() helper builds the
 * cursor records that the measuring functions take; a record only points to its map frame, so the
 * frame must outlive it. The oracle helpers write the same points as text for a tool and turn its
 * output into rows of numbers. Points hold longitude or easting in x, while several of the tools
 * want the latitude first, so the helpers swap the two where needed.
 */
#include "viewtools/MeasureGeometry.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"
#include "viewtools/tests/SystemMapframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vt = vantorel::viewtools;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::libacro::CursorLocation;
using yanal::Point;

namespace {

const char* const kUtm33 = "EPSG:32633";
// The same projection in international feet: 1000 units of this grid are 304.8 m.
const char* const kUtm33Feet = "+proj=utm +zone=33 +datum=WGS84 +units=ft";
// A local system has no tie to the earth's surface, so there is no geodesic to compare with and
// its figures are plane geometry.
const char* const kLocalMetres =
    "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",32767],UNIT[\"metre\",1],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

// A cursor record at a point of the map frame's own system.
CursorLocation at(const Mapframe* frame, double x, double y, double z = HUGE_VAL) {
    CursorLocation location;
    location.mapframe = frame;
    // A null map frame gives the record of a cursor off the map.
    location.inMapframe = frame != nullptr;
    // The default HUGE_VAL marks a missing height. A height enters a distance only when both ends
    // have one, as the projected cases below show.
    location.mapframePoint = Point(x, y, z);
    return location;
}

// The numbers of each line an oracle printed, one vector a line.
std::vector<std::vector<double>> oracleLines(const std::string& command, const std::string& input) {
    const auto result = vantorel::testing::runCommand(command, input);
    // The function returns a value, so it can only record the failure. Callers check the number of
    // rows before they index them.
    EXPECT_TRUE(result.ok()) << command << " failed: " << result.output;
    std::vector<std::vector<double>> lines;
    for (const std::string& line : vantorel::testing::linesOf(result.output))
        lines.push_back(vantorel::testing::numbersOf(line));
    return lines;
}

// GeodSolve -i on WGS 84 for segments (longitude, latitude) → (longitude,
// latitude): azi1, azi2, s12 a segment.
std::vector<std::vector<double>> geodesics(const std::vector<std::pair<Point, Point>>& segments) {
    std::ostringstream input;
    // Seventeen digits carry a double through text unchanged. The default of six would shorten a
    // longitude of 4.13722917 to 4.13723.
    input.precision(17);
    // GeodSolve reads latitude before longitude, so y is written first.
    for (const auto& [a, b] : segments)
        input << a.y << ' ' << a.x << ' ' << b.y << ' ' << b.x << '\n';
    auto lines = oracleLines("GeodSolve -i -p 9", input.str());
    EXPECT_EQ(lines.size(), segments.size());
    return lines;
}

// UTM zone 33 north points as WGS 84 (longitude, latitude), through GeoConvert.
std::vector<Point> utm33ToGeographic(const std::vector<Point>& points) {
    std::ostringstream input;
    input.precision(17);
    for (const Point& p : points)
        input << "33n " << p.x << ' ' << p.y << '\n';
    std::vector<Point> geographic;
    for (const auto& line : oracleLines("GeoConvert -g -p 9", input.str())) {
        EXPECT_EQ(line.size(), 2u);
        // The tool prints latitude before longitude, hence the swapped indices. A line that cannot
        // be read adds no point.
        if (line.size() == 2)
            geographic.emplace_back(line[1], line[0]);
    }
    // A line skipped above shows up here as a missing point; callers assert the size again before
    // they index.
    EXPECT_EQ(geographic.size(), points.size());
    return geographic;
}

// Segments of a few kilometres, (longitude, latitude) pairs.
const std::vector<std::pair<Point, Point>> kGeographicSegments = {
    {{10, 45}, {10, 45.05}},          // north
    {{10, 45}, {10.06, 45}},          // east
    {{-73.98, 40.75}, {-74.02, 40.71}}, // south-west
    {{151.2, -33.86}, {151.25, -33.9}}, // south of the equator
    {{0, 0}, {1, 0}},                 // a degree along the equator
    {{20, 60}, {21, 60}},             // a degree at 60: about half
    {{25, 69.9}, {25.1, 69.95}},      // far north
};

TEST(MeasureGeometryDistance, GeographicSegmentsAgreeWithGeodesics) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeodSolve")) << vantorel::testing::missingTool("GeodSolve");
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    const auto oracle = geodesics(kGeographicSegments);
    ASSERT_EQ(oracle.size(), kGeographicSegments.size());
    for (size_t i = 0; i < kGeographicSegments.size(); ++i) {
        const auto& [a, b] = kGeographicSegments[i];
        double length = 0;
        vt::geoMeasureDistance(length, at(frame.get(), a.x, a.y), at(frame.get(), b.x, b.y));
        // The measured length comes from a plane projection and the oracle's from the curved
        // surface, so they agree only closely. A tenth of a percent allows about 111 m on the
        // degree along the equator.
        EXPECT_NEAR(length, oracle[i][2], oracle[i][2] * 0.001) << "segment " << i;
    }
    // A map in grads from the Paris meridian goes through PROJ.
    const auto paris = viewtools_test::mapframeInSystem("EPSG:4807");
    // Coordinates in grads east of Paris: 2.0 grads are 1.8 degrees, which gives 4.13722917 east
    // of Greenwich, and 50 grads are 45 degrees north.
    const Point a(2.0, 50.0), b(2.05, 50.03);
    const auto greenwich = [](const Point& p) { return Point(p.x * 0.9 + 2.33722917, p.y * 0.9); };
    const auto parisOracle = geodesics({{greenwich(a), greenwich(b)}});
    ASSERT_EQ(parisOracle.size(), 1u);
    double parisLength = 0;
    vt::geoMeasureDistance(parisLength, at(paris.get(), a.x, a.y), at(paris.get(), b.x, b.y));
    EXPECT_NEAR(parisLength, parisOracle[0][2], parisOracle[0][2] * 0.001);

    // The two named figures: 111.3 km on the equator, about half at 60.
    double equator = 0, sixty = 0;
    vt::geoMeasureDistance(equator, at(frame.get(), 0, 0), at(frame.get(), 1, 0));
    vt::geoMeasureDistance(sixty, at(frame.get(), 20, 60), at(frame.get(), 21, 60));
    // A degree of the equator is 6378137 * pi / 180 = 111319.49 m. At latitude 60 the cosine is
    // 0.5, and the flattening lifts the ratio to about 0.501.
    EXPECT_NEAR(equator, 111319.5, 1);
    EXPECT_NEAR(sixty / equator, 0.5, 0.005);
}

TEST(MeasureGeometryDistance, ProjectedSegmentsAgreeWithGeodesicsAndUnits) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const auto metres = viewtools_test::mapframeInSystem(kUtm33);
    const auto feet = viewtools_test::mapframeInSystem(kUtm33Feet);
    // Near the central meridian and near the zone's edge (scale 0.9996 to 1.0004).
    const std::vector<Point> ends = {{500000, 5300000}, {503000, 5304000}, {280000, 5000000}, {276000, 5002500}};
    const auto geographic = utm33ToGeographic(ends);
    ASSERT_EQ(geographic.size(), ends.size());
    const auto oracle = geodesics({{geographic[0], geographic[1]}, {geographic[2], geographic[3]}});
    ASSERT_EQ(oracle.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The ends lie in pairs, so segment 1 runs from ends[2] to ends[3].
        const Point& a = ends[2 * i];
        const Point& b = ends[2 * i + 1];
        double length = 0;
        vt::geoMeasureDistance(length, at(metres.get(), a.x, a.y), at(metres.get(), b.x, b.y));
        EXPECT_NEAR(length, oracle[i][2], oracle[i][2] * 0.001) << "segment " << i;
    }

    // A thousand feet are 304.8 m. With both heights known, 300 m across and 100 m up give the
    // root of 100000, which is 316.228 m. With either height missing, the segment is measured flat
    // as 300 m.
    struct Case {
        // Serves only to name the system in a failure message; the points carry their own map
        // frame.
        const Mapframe* frame;
        CursorLocation a, b;
        double metres;
    } cases[] = {
        {feet.get(), at(feet.get(), 1000, 2000), at(feet.get(), 1000, 3000), 304.8},
        {metres.get(), at(metres.get(), 500000, 5300000, 100), at(metres.get(), 500300, 5300000, 200), 316.228},
        {metres.get(), at(metres.get(), 500000, 5300000, 100), at(metres.get(), 500300, 5300000), 300},
        {metres.get(), at(metres.get(), 500000, 5300000), at(metres.get(), 500300, 5300000, 200), 300},
    };
    for (const Case& c : cases) {
        double length = 0;
        vt::geoMeasureDistance(length, c.a, c.b);
        EXPECT_NEAR(length, c.metres, 0.001) << c.frame->coordSys().text().c_str();
    }
}

TEST(MeasureGeometryDistance, LocalSystemsMeasureInTheirOwnPlane) {
    const auto local = viewtools_test::mapframeInSystem(kLocalMetres);
    double length = 0;
    // A triangle with sides 30 and 40 has 50 as its longest side, exact because no projection
    // comes in between.
    vt::geoMeasureDistance(length, at(local.get(), 0, 0), at(local.get(), 30, 40));
    EXPECT_DOUBLE_EQ(length, 50);
}

TEST(MeasureGeometryDistance, MissingMapframesAndFailedSegments) {
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    const CursorLocation nowhere = at(nullptr, 10, 45);
    // A starting value that is neither zero nor the failure mark, so that an untouched output can
    // be recognised.
    double length = 7;
    vt::geoMeasureDistance(length, nowhere, at(frame.get(), 10, 46));
    vt::geoMeasureDistance(length, at(frame.get(), 10, 46), nowhere);
    EXPECT_EQ(length, 7) << "no map frame leaves the output alone";

    // A latitude beyond the pole does not project.
    const CursorLocation chain[] = {at(frame.get(), 10, 45), at(frame.get(), 10, 45.01), at(frame.get(), 10, 95),
                                    at(frame.get(), 10, 45)};
    vt::geoMeasureDistance(length, chain[1], chain[2]);
    // Unlike a missing map frame, a failed projection does write the output: -1 stands for an
    // unknown length.
    EXPECT_EQ(length, -1);
    // The bounds are point indices, so 0 to 2 takes in the segment to latitude 95. One unknown
    // segment spoils the sum, although the first could be measured.
    EXPECT_EQ(vt::sumSegmentLengths(chain, 0, 2), -1) << "a chain with an unknown segment has no length";
    EXPECT_EQ(vt::sumSegmentLengths(chain, 1, 3), -1);
    // A hundredth of a degree of latitude near 45 is about 1111 m.
    EXPECT_NEAR(vt::sumSegmentLengths(chain, 0, 1), 1111.5, 1);
    // A range of one point, or one that runs backwards, holds no segment and sums to zero rather
    // than to a failure.
    EXPECT_EQ(vt::sumSegmentLengths(chain, 2, 2), 0);
    EXPECT_EQ(vt::sumSegmentLengths(chain, 3, 1), 0);

    // Across the antimeridian the middle is longitude 0: no wrapping, but a
    // finite length.
    vt::geoMeasureDistance(length, at(frame.get(), 179, 10), at(frame.get(), -179, 10));
    EXPECT_TRUE(std::isfinite(length) && length > 0) << length;
}

TEST(MeasureGeometryDistance, SumsAddTheSegmentsOfAChain) {
    const auto frame = viewtools_test::mapframeInSystem(kUtm33);
    const CursorLocation chain[] = {at(frame.get(), 500000, 5300000), at(frame.get(), 500300, 5300000),
                                    at(frame.get(), 500300, 5300400), at(frame.get(), 500000, 5300000)};
    // The steps are 300 east, 400 north and the closing side of 500. The tight tolerance shows
    // that a projected map is measured in its own grid: a scale factor of 0.9996 would move the
    // sum by about half a metre.
    EXPECT_NEAR(vt::sumSegmentLengths(chain, 0, 3), 300 + 400 + 500, 1e-6);
    EXPECT_NEAR(vt::sumSegmentLengths(chain, 1, 2), 400, 1e-6);
}

TEST(MeasureGeometryArea, GeographicRingsAgreeWithPlanimeterEitherWay) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("Planimeter")) << vantorel::testing::missingTool("Planimeter");
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    // Rings without the repeated first point, as (longitude, latitude).
    const std::vector<std::vector<Point>> rings = {
        {{10, 45}, {10.05, 45}, {10.02, 45.04}},
        {{10, 45}, {10.02, 45.04}, {10.05, 45}},
        {{-74.02, 40.70}, {-73.95, 40.70}, {-73.95, 40.76}, {-74.02, 40.76}},
        {{-74.02, 40.70}, {-74.02, 40.76}, {-73.95, 40.76}, {-73.95, 40.70}},
        {{25, 69.98}, {25.05, 69.99}, {25.02, 70.01}},
    };
    std::ostringstream input;
    input.precision(17);
    for (const auto& ring : rings) {
        for (const Point& p : ring)
            input << p.y << ' ' << p.x << '\n';
        // Planimeter takes an empty line as the end of a polygon, so each ring yields one row.
        input << '\n';
    }
    const auto oracle = oracleLines("Planimeter -p 3", input.str());
    ASSERT_EQ(oracle.size(), rings.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        std::vector<CursorLocation> points;
        for (const Point& p : rings[i])
            points.push_back(at(frame.get(), p.x, p.y));
        // The measured ring must be closed, while Planimeter closes its polygons itself, so the
        // first point is repeated only here.
        points.push_back(points.front());
        // A row holds the number of points, the perimeter and the area, which is negative for a
        // clockwise ring. Two of the shapes are given both ways round, and the measured area must
        // be positive for each.
        const double expected = std::fabs(oracle[i][2]);
        EXPECT_NEAR(vt::geoMeasureArea(points.data(), points.size()), expected, expected * 0.001) << "ring " << i;
    }
}

TEST(MeasureGeometryArea, PlaneRingsMissingMapframesAndFailures) {
    const auto feet = viewtools_test::mapframeInSystem(kUtm33Feet);
    const auto local = viewtools_test::mapframeInSystem(kLocalMetres);
    const auto geographic = viewtools_test::mapframeInSystem("EPSG:4326");
    // The square of 1000 ft comes out in square metres, 304.8 * 304.8 = 92903.04, and the triangle
    // with sides 4 and 3 gives 6. A ring that starts without a map frame has area 0, whereas one
    // with a point that cannot be projected gives -1.
    struct Case {
        std::vector<CursorLocation> ring;
        double area;
    } cases[] = {
        // 1000 ft by 1000 ft, clockwise.
        {{at(feet.get(), 0, 0), at(feet.get(), 0, 1000), at(feet.get(), 1000, 1000), at(feet.get(), 1000, 0),
          at(feet.get(), 0, 0)},
         304.8 * 304.8},
        {{at(local.get(), 0, 0), at(local.get(), 4, 0), at(local.get(), 0, 3), at(local.get(), 0, 0)}, 6},
        {{at(nullptr, 0, 0), at(local.get(), 4, 0), at(local.get(), 0, 3), at(nullptr, 0, 0)}, 0},
        {{at(geographic.get(), 10, 45), at(geographic.get(), 10.1, 45), at(geographic.get(), 10, 95),
          at(geographic.get(), 10, 45)},
         -1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(vt::geoMeasureArea(c.ring.data(), c.ring.size()), c.area, 1e-6);
}

TEST(MeasureGeometryAzimuth, SegmentsAgreeWithGeodesicAzimuths) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const auto geographic = viewtools_test::mapframeInSystem("EPSG:4326");
    const auto utm = viewtools_test::mapframeInSystem(kUtm33);
    // Segments of a few kilometres (over a degree, the geodesic's azimuth
    // turns away from the grid's).
    std::vector<std::pair<Point, Point>> segments;
    // Drops the two segments that span a whole degree of longitude, which leaves five of the
    // seven.
    for (const auto& segment : kGeographicSegments)
        if (std::fabs(segment.second.x - segment.first.x) < 0.5)
            segments.push_back(segment);
    // The UTM segments are appended after this index. Segment 6, for example, has k = 1 below and
    // takes utmEnds[2] and utmEnds[3].
    const size_t geographicCount = segments.size();
    // On the UTM map, away from the central meridian: grid north is off by
    // a degree and more.
    const std::vector<Point> utmEnds = {{280000, 5000000}, {280000, 5004000}, {720000, 5300000},
                                        {724000, 5297000}, {300000, 5300000}, {296000, 5300000}};
    const auto utmGeographic = utm33ToGeographic(utmEnds);
    ASSERT_EQ(utmGeographic.size(), utmEnds.size());
    for (size_t i = 0; i < utmEnds.size(); i += 2)
        segments.emplace_back(utmGeographic[i], utmGeographic[i + 1]);
    const auto oracle = geodesics(segments);
    ASSERT_EQ(oracle.size(), segments.size());

    for (size_t i = 0; i < segments.size(); ++i) {
        const bool onUtm = i >= geographicCount;
        const Mapframe* frame = onUtm ? utm.get() : geographic.get();
        const size_t k = i - geographicCount;
        // On the UTM map the function gets the grid points, while the oracle was given the same
        // points as longitude and latitude.
        const Point a = onUtm ? utmEnds[2 * k] : segments[i].first;
        const Point b = onUtm ? utmEnds[2 * k + 1] : segments[i].second;
        double azimuth = -1;
        ASSERT_TRUE(vt::geoMeasureAzimuth(azimuth, at(frame, a.x, a.y), at(frame, b.x, b.y))) << "segment " << i;
        // GeodSolve gives azimuths between -180 and 180, so -135 has to become 225 before it is
        // compared.
        const double expected = std::fmod(oracle[i][0] + 360, 360);
        double difference = std::fabs(azimuth - expected);
        // Takes the shorter way round the circle: 359.99 and 0.01 are 0.02 apart, not 359.98.
        difference = std::fmin(difference, 360 - difference);
        EXPECT_LT(difference, 0.05) << "segment " << i << ": " << azimuth << " against " << expected;
        EXPECT_TRUE(azimuth >= 0 && azimuth < 360) << azimuth;
    }
}

TEST(MeasureGeometryAzimuth, NorthThePolesLocalMapsAndMissingMapframes) {
    const auto geographic = viewtools_test::mapframeInSystem("EPSG:4326");
    const auto local = viewtools_test::mapframeInSystem(kLocalMetres);
    const Mapframe* g = geographic.get();
    // About 0.003 degrees of grid bearing at latitude 45, where a degree of
    // longitude is cos 45 of a degree of latitude long.
    const double east = 0.0005 * std::tan(0.003 * M_PI / 180) / std::cos(M_PI / 4);
    // A bearing about 0.003 degrees either side of north must come out as exactly 0, hence the
    // tolerance of 0. Twenty times that offset is 0.06 degrees and must be kept, as 0.06 or
    // 359.94. The points next to the poles lie 0.05 seconds of arc from them, some 1.5 m.
    struct Case {
        const char* name;
        CursorLocation a, b;
        double azimuth;
        double tolerance;
    } cases[] = {
        {"due north", at(g, 10, 45), at(g, 10, 45.01), 0, 0},
        {"a hair east of north", at(g, 10, 45), at(g, 10 + east, 45.0005), 0, 0},
        {"a hair west of north", at(g, 10, 45), at(g, 10 - east, 45.0005), 0, 0},
        {"clearly west of north", at(g, 10, 45), at(g, 10 - 20 * east, 45.0005), 359.94, 0.01},
        {"clearly east of north", at(g, 10, 45), at(g, 10 + 20 * east, 45.0005), 0.06, 0.01},
        {"due east", at(g, 10, 45), at(g, 10.01, 45), 90, 1e-6},
        {"south from next to the north pole", at(g, 10, 90 - 0.5 / 36000), at(g, 10, 89.9), 180, 1e-6},
        {"north from next to the south pole", at(g, -40, -90 + 0.5 / 36000), at(g, -40, -89.9), 0, 0},
        {"local north", at(local.get(), 5, 5), at(local.get(), 5, 9), 0, 0},
        {"local east", at(local.get(), 5, 5), at(local.get(), 9, 5), 90, 1e-12},
        {"local south-west", at(local.get(), 5, 5), at(local.get(), 1, 1), 225, 1e-12},
    };
    for (const Case& c : cases) {
        // Lies outside the range of bearings, so an output left unwritten cannot pass for north.
        double azimuth = -1;
        ASSERT_TRUE(vt::geoMeasureAzimuth(azimuth, c.a, c.b)) << c.name;
        EXPECT_NEAR(azimuth, c.azimuth, c.tolerance) << c.name;
    }
    double azimuth = 12;
    // Either end without a map frame is enough to refuse, and so is a point that cannot be
    // projected. The return value tells of it, so callers must look at that before they use the
    // azimuth.
    EXPECT_FALSE(vt::geoMeasureAzimuth(azimuth, at(nullptr, 0, 0), at(g, 10, 45)));
    EXPECT_FALSE(vt::geoMeasureAzimuth(azimuth, at(g, 10, 45), at(nullptr, 0, 0)));
    EXPECT_FALSE(vt::geoMeasureAzimuth(azimuth, at(g, 10, 45), at(g, 10, 95))) << "a failed transformation";
}

TEST(MeasureGeometryAzimuth, CompassBearingsOfMathematicalAngles) {
    // A bearing is 90 degrees minus the mathematical angle, brought into 0 to 360: 3 pi / 4 is 135
    // degrees, which gives -45 and so 315. The last angle lies just past north on the west side
    // and must stay just below 360.
    struct Case {
        double theta, bearing;
    } cases[] = {{M_PI / 2, 0},        {0, 90},   {-M_PI / 2, 180}, {M_PI, 270},
                 {-M_PI, 270},         {M_PI / 4, 45}, {3 * M_PI / 4, 315}, {-3 * M_PI / 4, 225},
                 {M_PI / 2 + 1e-12, 360 - 1e-12 * 180 / M_PI}};
    for (const Case& c : cases) {
        const double bearing = vt::compassBearing(c.theta);
        EXPECT_NEAR(bearing, c.bearing, 1e-9) << c.theta;
        EXPECT_TRUE(bearing >= 0 && bearing < 360) << c.theta;
    }
}

TEST(MeasureGeometryLocalSystem, CentredOnTheMiddleAgreeingWithProj) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    const CoordSys geographic("EPSG:4326");
    // Starts out geographic, so that isProjected() below proves it was replaced.
    CoordSys local("EPSG:4326");
    // The middle of the two points is (12, 45), which the oracle below takes as central meridian
    // and standard parallel.
    ASSERT_TRUE(vt::makeLocalEqualAreaCoordSys(Point(10, 40), Point(14, 50), geographic, local));
    ASSERT_TRUE(local.isProjected()) << local.error();
    Point point(13, 47);
    ASSERT_TRUE(vt::transformOnePoint(geographic, local, point));
    // EPSG:4326 has latitude as its first axis for cs2cs, so the point (13, 47) is written as 47
    // 13.
    const auto oracle =
        oracleLines("cs2cs -f %.6f EPSG:4326 +to +proj=cea +lat_ts=45 +lon_0=12 +x_0=0 +y_0=0 +datum=WGS84", "47 13\n");
    ASSERT_EQ(oracle.size(), 1u);
    // The tool may print a height after the two coordinates, so a longer row is accepted.
    ASSERT_GE(oracle[0].size(), 2u);
    EXPECT_NEAR(point.x, oracle[0][0], 1e-3);
    EXPECT_NEAR(point.y, oracle[0][1], 1e-3);
    Point back = point;
    ASSERT_TRUE(vt::toGeographicBase(local, back));
    EXPECT_NEAR(back.x, 13, 1e-7);
    EXPECT_NEAR(back.y, 47, 1e-7); // the inverse is a series: a millimetre or so

    // Other systems leave the output alone.
    CoordSys untouched(kUtm33);
    // The result is true for a projected system as well, so it does not tell a caller that the
    // output was filled in.
    EXPECT_TRUE(vt::makeLocalEqualAreaCoordSys(Point(0, 0), Point(1, 1), CoordSys(kUtm33Feet), untouched));
    EXPECT_TRUE(untouched.isSame(CoordSys(kUtm33)));
}

// The length and azimuth of a→b in the local equal-area plane as PROJ's
// `proj` works them out: both ends (degrees east of Greenwich and north) in
// the cylindrical equal-area projection on that ellipsoid whose standard
// parallel and central meridian pass through the segment's middle. Its
// meridians stand upright, so the azimuth from north is the grid bearing.
struct EqualAreaSegment {
    // Both members stay at -1 when the output of proj cannot be read, and the caller's check for a
    // positive length catches that.
    double length = -1;
    double azimuth = -1;
};
EqualAreaSegment equalAreaOracle(const std::string& ellipsoid, const Point& a, const Point& b) {
    std::ostringstream command, input;
    command.precision(17);
    input.precision(17);
    // The middle is the plain mean of the ends. Longitudes 179 and -179 therefore give a central
    // meridian of 0, in line with measuring without wrapping.
    command << "proj -f %.9f +proj=cea +lat_ts=" << (a.y + b.y) / 2 << " +lon_0=" << (a.x + b.x) / 2 << ' '
            << ellipsoid;
    // Unlike GeodSolve, proj reads longitude before latitude.
    input << a.x << ' ' << a.y << '\n' << b.x << ' ' << b.y << '\n';
    const auto ends = oracleLines(command.str(), input.str());
    EqualAreaSegment result;
    if (ends.size() != 2 || ends[0].size() != 2 || ends[1].size() != 2) {
        ADD_FAILURE() << command.str() << " gave " << ends.size() << " lines";
        return result;
    }
    const double dx = ends[1][0] - ends[0][0];
    const double dy = ends[1][1] - ends[0][1];
    result.length = std::hypot(dx, dy);
    // Taking dx first measures the angle clockwise from north: dx = 1 and dy = 0 give 90.
    result.azimuth = std::atan2(dx, dy) * 180 / 3.14159265358979323846;
    // Brings western directions into the range of a bearing, so that -45 becomes 315.
    if (result.azimuth < 0)
        result.azimuth += 360;
    return result;
}

// A geographic system of the measure tests with its ellipsoid as `proj`
// names it; a system in grads from the Paris meridian is given to the
// oracle in degrees from Greenwich.
struct GeographicCase {
    const char* system;
    const char* ellipsoid;
    bool parisGrads;

    // A grad is 0.9 degrees, and only the longitude is shifted to Greenwich. The Paris point (2.0,
    // 50.25) becomes (4.13722917, 45.225).
    Point inDegrees(const Point& p) const {
        return parisGrads ? Point(p.x * 0.9 + kParisInDegrees, p.y * 0.9) : p;
    }
    EqualAreaSegment oracle(const Point& a, const Point& b) const {
        return equalAreaOracle(ellipsoid, inDegrees(a), inDegrees(b));
    }
    // The Paris meridian east of Greenwich (EPSG: 2.5969213 grads).
    static constexpr double kParisInDegrees = 2.33722917;
};

// The different ellipsoids show that the local system is built on the map's own one. The
// comma-locale test picks the Paris entry by index 4, so the order matters.
const GeographicCase kGeographicSystems[] = {
    {"EPSG:4326", "+ellps=WGS84", false},
    {"EPSG:4267", "+ellps=clrk66", false},
    {"EPSG:4230", "+ellps=intl", false},
    {"+proj=longlat +R=6371000 +no_defs", "+R=6371000", false},
    {"EPSG:4807", "+ellps=clrk80ign", true},
};

TEST(MeasureGeometryLocalSystem, MeasuresAgreeWithProjInTheLocalSystem) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("proj")) << vantorel::testing::missingTool("proj");
    // Besides ordinary segments these hold one with longitudes of opposite sign near 180, one
    // close to the pole and one of a thousandth of a degree. The Paris system reads the same
    // numbers as grads, so its 89.99 is 80.991 degrees.
    const std::pair<Point, Point> segments[] = {
        {{10, 45}, {10.03, 45.02}}, {{-73.98, 40.75}, {-74.02, 40.71}}, {{151.2, -33.86}, {151.25, -33.9}},
        {{179, 10}, {-179, 10.5}},  {{10, 89.99}, {10.5, 89.9}},        {{20, -60}, {21, -60.2}},
        {{0, 0}, {0.001, 0}},
    };
    for (const GeographicCase& system : kGeographicSystems) {
        const auto frame = viewtools_test::mapframeInSystem(system.system);
        for (const auto& [a, b] : segments) {
            const EqualAreaSegment expected = system.oracle(a, b);
            // Stops when the oracle failed and left its length at -1.
            ASSERT_GT(expected.length, 0) << system.system;
            double length = 0, azimuth = -1;
            vt::geoMeasureDistance(length, at(frame.get(), a.x, a.y), at(frame.get(), b.x, b.y));
            ASSERT_TRUE(vt::geoMeasureAzimuth(azimuth, at(frame.get(), a.x, a.y), at(frame.get(), b.x, b.y)));
            // Both sides use the same projection here, so they must agree to a micrometre plus one
            // part in 10^12. For the segment from 179 to -179, about 39000 km long, that is some
            // 40 micrometres.
            EXPECT_NEAR(length, expected.length, 1e-6 + expected.length * 1e-12)
                << system.system << " from " << a.x << ' ' << a.y;
            EXPECT_NEAR(azimuth, expected.azimuth, 1e-6) << system.system << " from " << a.x << ' ' << a.y;
        }
    }
}

TEST(MeasureGeometryLocalSystem, TheLocalSystemIgnoresACommaLocale) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("proj")) << vantorel::testing::missingTool("proj");
    const GeographicCase& paris = kGeographicSystems[4];
    const Point a(2.0, 50.25), b(2.5, 50.75);
    // Worked out before the locale is changed, so that only the code being tested meets the comma.
    const EqualAreaSegment expected = paris.oracle(a, b);
    vantorel::testing::CommaLocale comma;
    // Without an active comma locale the rest would pass and prove nothing, so the test stops
    // here.
    ASSERT_TRUE(comma.active());
    const CoordSys geographic(paris.system);
    CoordSys local(geographic);
    // The middle, (2.25, 50.5) in grads, has decimals in both coordinates, so a comma written into
    // the projection's text would spoil it.
    vt::makeLocalEqualAreaCoordSys(a, b, geographic, local);
    ASSERT_TRUE(local.isProjected()) << local.error();
    const auto frame = viewtools_test::mapframeInSystem(paris.system);
    double length = 0;
    vt::geoMeasureDistance(length, at(frame.get(), a.x, a.y), at(frame.get(), b.x, b.y));
    EXPECT_NEAR(length, expected.length, 1e-6);
}

TEST(MeasureGeometryUnits, TheMeasureUnitsPreferenceChoosesTheLengthUnit) {
    using vantorel::toolkit::Unit;
    auto& preferences = vantorel::plugin::UserPreferences::instance();
    // The preferences are shared by the whole process, so the old value is put back at the end.
    // The checks in the loop are not fatal, so a mismatch still lets the test reach that line.
    const int kept = preferences.measureUnits;
    const struct {
        int preference;
        const Unit& unit;
    } cases[] = {{0, Unit::foot()},         {1, Unit::mile()},         {2, Unit::nauticalMile()},
                 {3, Unit::meter()},        {4, Unit::kilometer()},    {5, Unit::usSurveyFoot()},
                 {6, Unit::statuteMile()},  {7, Unit::meter()},        {-1, Unit::meter()}};
    for (const auto& c : cases) {
        preferences.measureUnits = c.preference;
        // Compared by address, as each unit is one shared object; that keeps mile and statuteMile
        // apart whatever their sizes.
        EXPECT_EQ(&vt::measureLengthUnit(), &c.unit) << c.preference;
    }
    preferences.measureUnits = kept;
}

} // namespace
