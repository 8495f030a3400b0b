#include "geokit/CtEngine.h"

#include "geokit/Mapframe.h"
#include "geokit/ProjContext.h"
#include "geokit/WorldEngines.h"
#include "geokit/tests/EngineTraffic.h"
#include "geokit/tests/PointOracles.h"
#include "geokit/tests/ProjOwnPoints.h"
#include "testsupport/Command.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <locale>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::CtEnginePool;
using vantorel::testing::cs2cs;
using vantorel::testing::metresApart;
using yanal::Point;

namespace {

const char* const kWgs84Proj = "+proj=longlat +datum=WGS84";

std::vector<Point> converted(const CoordSys& from, const CoordSys& to, std::vector<Point> points, int& count) {
    CtEngine engine(from, to);
    count = engine.transform(points.data(), int(points.size()));
    return points;
}

} // namespace

TEST(CtEngine, RealPointsAgreeWithCs2cs) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    // ESRI's auxiliary-sphere Web Mercator, as .prj files and ESRI codes give it.
    const std::string auxiliarySphere =
        "PROJCS[\"WGS_1984_Web_Mercator_Auxiliary_Sphere\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
        "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
        "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Mercator_Auxiliary_Sphere\"],"
        "PARAMETER[\"False_Easting\",0.0],PARAMETER[\"False_Northing\",0.0],"
        "PARAMETER[\"Central_Meridian\",0.0],PARAMETER[\"Standard_Parallel_1\",0.0],"
        "PARAMETER[\"Auxiliary_Sphere_Type\",0.0],UNIT[\"Meter\",1.0]]";
    // A written shift wins over the EPSG codes the WKT also names.
    std::string explicitShift = CoordSys("EPSG:27700").toWkt().toStdString();
    const size_t shiftAt = explicitShift.find("TOWGS84[");
    ASSERT_NE(shiftAt, std::string::npos);
    ASSERT_NE(explicitShift.find("AUTHORITY[\"EPSG\",\"6277\"]"), std::string::npos);
    explicitShift.replace(shiftAt, explicitShift.find(']', shiftAt) + 1 - shiftAt, "TOWGS84[375,-111,431,0,0,0,0]");

    struct Case {
        std::string system;
        const char* oracle; // the same system for cs2cs
        std::vector<Point> points;
        double toleranceMetres;
    };
    const Case cases[] = {
        {"EPSG:32633", "EPSG:32633", {{500000, 5000000}, {350000, 6650000}, {720000, 100000}}, 0.001},
        // The preferred OSGB36 shift agrees with PROJ's own choice.
        {"EPSG:27700", "EPSG:27700", {{530000, 180000}, {326000, 674000}, {151000, 30000}}, 0.5},
        {"EPSG:23032", "+proj=utm +zone=32 +ellps=intl +towgs84=-87,-98,-121 +units=m", {{500000, 5500000}}, 0.001},
        {"EPSG:2263", "EPSG:2263", {{988000, 190000}, {1050000, 250000}}, 0.01},
        {"EPSG:21781", "EPSG:21781", {{600000, 200000}, {683000, 247000}}, 1.0},
        {"EPSG:2056", "EPSG:2056", {{2600000, 1200000}, {2683000, 1247000}}, 0.01},
        {"EPSG:3857", "EPSG:3857", {{1000000, 5000000}, {-8237000, 4970000}}, 0.001},
        // No pivot, but its null grid makes it the same conversion.
        {"EPSG:3785", "EPSG:3857", {{1000000, 5000000}}, 0.001},
        {"ESRI:102100", "EPSG:3857", {{1000000, 5000000}, {-8237000, 4970000}}, 0.001},
        {auxiliarySphere, "EPSG:3857", {{1000000, 5000000}}, 0.001},
        {explicitShift,
         "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy "
         "+towgs84=375,-111,431 +units=m",
         {{530000, 180000}},
         0.001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        CoordSys system(c.system.c_str());
        ASSERT_EQ(system.error(), nullptr);
        const std::vector<Point> expected = cs2cs(c.oracle, kWgs84Proj, c.points);
        ASSERT_EQ(expected.size(), c.points.size());
        int count = 0;
        const std::vector<Point> lonLat = converted(system, CoordSys::wgs84(), c.points, count);
        EXPECT_EQ(count, int(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_LT(metresApart(lonLat[i], expected[i]), c.toleranceMetres)
                << lonLat[i].x << " " << lonLat[i].y << " vs " << expected[i].x << " " << expected[i].y;

        // And back to where they started (a datum shift inverts to the millimetre).
        const std::vector<Point> back = converted(CoordSys::wgs84(), system, lonLat, count);
        EXPECT_EQ(count, int(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(back[i].x, c.points[i].x, 0.005);
            EXPECT_NEAR(back[i].y, c.points[i].y, 0.005);
        }
    }
}

TEST(CtEngine, WebMercatorPivotsThroughWgs84) {
    CoordSys web("EPSG:3857");
    const double radius = 6378137;
    Point point(1000000, 5000000);
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(web, CoordSys::wgs84()), point, point));
    // The spherical latitude and longitude, unchanged, as WGS 84 values.
    EXPECT_NEAR(point.x, 1000000 / radius * 180 / M_PI, 1e-10);
    EXPECT_NEAR(point.y, std::atan(std::sinh(5000000 / radius)) * 180 / M_PI, 1e-10);

    // From Web Mercator to another projected system equals going there from
    // those WGS 84 values.
    CoordSys bng("EPSG:27700");
    Point viaPivot(-10000, 6700000);
    Point lonLat = viaPivot;
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(web, CoordSys::wgs84()), lonLat, lonLat));
    Point direct = lonLat;
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(CoordSys::wgs84(), bng), direct, direct));
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(web, bng), viaPivot, viaPivot));
    EXPECT_NEAR(viaPivot.x, direct.x, 1e-6);
    EXPECT_NEAR(viaPivot.y, direct.y, 1e-6);
    // ...and back into Web Mercator.
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(bng, web), viaPivot, viaPivot));
    EXPECT_NEAR(viaPivot.x, -10000, 0.005);
    EXPECT_NEAR(viaPivot.y, 6700000, 0.005);

    // WGS 84 to Web Mercator and back is exact up to rounding.
    Point there(13.4, 52.5);
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(CoordSys::wgs84(), web), there, there));
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(web, CoordSys::wgs84()), there, there));
    EXPECT_NEAR(there.x, 13.4, 1e-12);
    EXPECT_NEAR(there.y, 52.5, 1e-12);
}

namespace {

// Web Mercator points for the comparison with PROJ below: a lattice over
// the whole plane and beyond the antimeridian, the UTM zones' meridians
// and the bands' parallels with points a hair either side, the
// antimeridian itself, the projection's square edge (85.05 degrees),
// latitudes whose sinh overflows, signed zeros, random points, heights and
// points that are no numbers.
std::vector<Point> webMercatorPoints() {
    const double radius = 6378137, halfTurn = M_PI * radius;
    const auto x = [radius](double longitude) { return longitude * M_PI / 180 * radius; };
    const auto y = [radius](double latitude) { return radius * std::asinh(std::tan(latitude * M_PI / 180)); };
    std::vector<Point> points;
    for (int i = -150; i <= 150; ++i)
        for (int j = -100; j <= 100; ++j)
            points.emplace_back(i / 150.0 * halfTurn * 1.002, j / 100.0 * 3.5e7);
    std::vector<double> longitudes, latitudes;
    for (int degrees = -180; degrees <= 180; degrees += 3)
        longitudes.push_back(degrees);
    for (int degrees = -80; degrees <= 84; degrees += 4)
        latitudes.push_back(degrees);
    for (double latitude : {85.05112877980659, -85.05112877980659, 89.999, -89.999})
        latitudes.push_back(latitude);
    for (double longitude : longitudes)
        for (double latitude : latitudes)
            for (double hair : {0.0, 1e-9, -1e-9, 1e-13})
                points.emplace_back(x(longitude + hair), y(latitude + hair));
    for (double edge : {halfTurn, std::nextafter(halfTurn, 0.0), halfTurn * (1 + 1e-13), halfTurn * (1 + 1e-11)})
        for (double sign : {1.0, -1.0})
            points.emplace_back(sign * edge, 6000000 * sign);
    for (double far : {5e9, -5e9, 1e300, 4.5e9})
        points.emplace_back(1000, far);
    for (double zero : {0.0, -0.0, 1e-300, -1e-300})
        points.emplace_back(zero, zero);
    std::mt19937_64 random(127);
    std::uniform_real_distribution<double> across(-halfTurn, halfTurn), upDown(-2.2e7, 2.2e7);
    for (int i = 0; i < 10000; ++i)
        points.emplace_back(std::round(across(random) * 100) / 100, std::round(upDown(random) * 100) / 100);
    points.emplace_back(1670010.5, 6070020.25, 312.5);
    points.emplace_back(-8237000, 4970000, -45);
    points.emplace_back(HUGE_VAL, 5000000);
    points.emplace_back(1000000, std::nan(""));
    points.emplace_back(std::nan(""), 1000000, 10);
    return points;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// Web Mercator frames convert every cursor position into WGS 84 through an
// inverse of their own: it must give PROJ's results bit for bit (every
// text shown of the point then stays as it was), and answer for the
// points it is meant for (or PROJ would quietly do the work).
TEST(CtEngine, WebMercatorToWgs84GivesProjsOwnResultsBitForBit) {
    for (const char* text : {"EPSG:3857", "ESRI:102100"}) {
        SCOPED_TRACE(text);
        const CoordSys web(text);
        ASSERT_EQ(web.error(), nullptr);
        const std::vector<Point> points = webMercatorPoints();
        std::vector<Point> ours = points, proj = points;
        // The source's own latitudes and longitudes are WGS 84's.
        const std::vector<bool> projConverted = vantorel::testing::projOwnPoints(web, web.geographic(), proj);
        ASSERT_EQ(projConverted.size(), points.size());
        // The whole way a map frame's point goes, and its one conversion
        // (the way on into WGS 84 changes nothing, and counts every point).
        const CtEngine engine(web, CoordSys::wgs84()), inverse(web, web.geographic());
        for (size_t i = 0; i < points.size(); ++i) {
            Point alone = points[i];
            EXPECT_EQ(inverse.transform(&alone, 1) == 1, bool(projConverted[i])) << i;
            engine.transform(&ours[i], 1);
            if (!projConverted[i])
                continue;
            EXPECT_TRUE(sameBits(ours[i].x, proj[i].x) && sameBits(ours[i].y, proj[i].y) &&
                        sameBits(ours[i].z, proj[i].z))
                << std::hexfloat << points[i].x << " " << points[i].y << ": " << ours[i].x << " " << ours[i].y
                << " against PROJ's " << proj[i].x << " " << proj[i].y;
        }
        ASSERT_NE(inverse.cte(), nullptr);
        EXPECT_EQ(inverse.cte()->route, CtEngine::Cte::Route::SphericalMercator);
    }
}

// Only PROJ's exact operation is taken for the inverse of its own.
TEST(CtEngine, OnlyTheSphericalMercatorInverseItselfIsWorkedOutWithoutProj) {
    using vantorel::geokit::SphericalMercatorInverse;
    const std::string start = "+proj=pipeline +step +inv +proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +R=";
    const std::string end = " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    const auto radius = SphericalMercatorInverse::fromOperationText((start + "6378137" + end).c_str());
    ASSERT_TRUE(radius.has_value());
    EXPECT_EQ(radius->radius(), 6378137);
    double longitude = 7, latitude = 8;
    EXPECT_FALSE(radius->inverse(M_PI * 6378137 * 1.001, 0, longitude, latitude));
    EXPECT_FALSE(radius->inverse(0, HUGE_VAL, longitude, latitude));
    EXPECT_EQ(longitude, 7);
    EXPECT_EQ(latitude, 8);
    for (const std::string& other :
         {start + "6378137.5" + end, start + "06378137" + end, start + end, start + "6378137",
          start + "6378137 +step +proj=axisswap +order=2,1" + end,
          "+proj=pipeline +step +inv +proj=merc +lat_ts=0 +lon_0=10 +x_0=0 +y_0=0 +R=6378137" + end,
          "+proj=pipeline +step +inv +proj=merc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84" + end,
          "+proj=pipeline +step +inv +proj=webmerc +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84" + end,
          start + "1234567890123456" + end, std::string()}) {
        EXPECT_FALSE(SphericalMercatorInverse::fromOperationText(other.c_str()).has_value()) << other;
    }
    EXPECT_FALSE(SphericalMercatorInverse::fromOperationText(nullptr).has_value());
}

TEST(CtEngine, SameOrPageSystemsLeavePointsAsTheyAre) {
    CoordSys utm("EPSG:32633"), pdf("PDF");
    for (const auto& pair : {std::make_pair(utm, utm), std::make_pair(utm, pdf), std::make_pair(pdf, utm)}) {
        Point points[2] = {{1, 2, 3}, {4, 5}};
        CtEngine engine(pair.first, pair.second);
        EXPECT_TRUE(engine.leavesPointsAsTheyAre());
        EXPECT_EQ(engine.transform(points, 2), 2);
        EXPECT_EQ(points[0].x, 1);
        EXPECT_EQ(points[1].y, 5);
        EXPECT_EQ(engine.error(), nullptr);
    }
    EXPECT_EQ(CtEngine::transformPoints(CtEngine(utm, CoordSys::wgs84()), nullptr, 0), 0);
    for (const char* other : {"EPSG:3857", "EPSG:32632", "EPSG:4807"})
        EXPECT_FALSE(CtEngine(utm, CoordSys(other)).leavesPointsAsTheyAre()) << other;
}

TEST(CtEngine, HeightsAndFailedPoints) {
    CoordSys utm("EPSG:32633");
    // A missing height stays missing; a given one is carried.
    Point points[3] = {{15, 45}, {15, 46, 100}, {15, 91}};
    CtEngine toUtm(CoordSys::wgs84(), utm);
    EXPECT_EQ(toUtm.transform(points, 3), 2);
    EXPECT_EQ(points[0].z, HUGE_VAL);
    EXPECT_NEAR(points[0].x, 500000, 1e-6);
    EXPECT_NEAR(points[1].z, 100, 1e-9);
    EXPECT_FALSE(points[2].hasFiniteXY());

    // With a geographic target the count is that of the finite results.
    Point back[2] = {points[0], {HUGE_VAL, HUGE_VAL}};
    EXPECT_EQ(CtEngine(utm, CoordSys::wgs84()).transform(back, 2), 1);
    EXPECT_NEAR(back[0].x, 15, 1e-9);
    EXPECT_NEAR(back[0].y, 45, 1e-9);

    Point out(7, 8);
    EXPECT_FALSE(CtEngine::transformPoint(toUtm, Point(15, 95), out));
    EXPECT_EQ(out.x, 7);
    EXPECT_TRUE(CtEngine::transformPoint(toUtm, Point(15, 45), out));
    EXPECT_NEAR(out.x, 500000, 1e-6);
}

// Points no route can convert, over routes of one step and of two: a point
// an earlier step fails must not be counted because a later one (WGS 84
// into WGS 84 leaves points as they are) takes it. Each is also asked of a
// map frame of the source system, whose page is its world.
TEST(CtEngine, PointsThatCannotBeConvertedAreNotCountedOnAnyRoute) {
    using Route = CtEngine::Cte::Route;
    const CoordSys web("EPSG:3857"), utm("EPSG:32633"), bng("EPSG:27700"), wgs84 = CoordSys::wgs84();
    const double nan = std::nan("");
    struct Case {
        const char* source;
        CoordSys target;
        Route route;
        Point point;
    };
    const Case cases[] = {
        {"EPSG:32633", utm, Route::AsIs, {nan, 5000000}},
        {"EPSG:32633", wgs84, Route::Direct, {HUGE_VAL, 5000000}},
        {"EPSG:4326", utm, Route::Direct, {15, 95}},
        {"EPSG:3857", web.geographic(), Route::SphericalMercator, {nan, 5000000}},
        // Web Mercator's sphere, then WGS 84 into WGS 84.
        {"EPSG:3857", wgs84, Route::PivotSource, {nan, 5000000}},
        {"EPSG:3857", wgs84, Route::PivotSource, {HUGE_VAL, 5000000}},
        {"EPSG:3857", bng, Route::PivotSource, {nan, 5000000}},
        // WGS 84 into WGS 84, then onto Web Mercator's sphere.
        {"EPSG:4326", web, Route::PivotTarget, {15, 95}},
        {"EPSG:4326", web, Route::PivotTarget, {nan, 45}},
        {"EPSG:27700", web, Route::PivotTarget, {nan, 100000}},
    };
    for (const Case& c : cases) {
        const CoordSys source(c.source);
        std::ostringstream label;
        label << c.source << " -> " << c.target.toWkt().toStdString().substr(0, 50) << " (" << c.point.x << ", "
              << c.point.y << ")";
        CtEngine engine(source, c.target);
        const Point good = source.isGeographic() ? Point(15, 45) : Point(500000, 5000000);
        Point points[2] = {good, c.point};
        EXPECT_EQ(engine.transform(points, 2), 1) << label.str();
        EXPECT_EQ(engine.cte()->route, c.route) << label.str();
        EXPECT_TRUE(points[0].hasFiniteXY()) << label.str();
        EXPECT_FALSE(points[1].hasFiniteXY()) << label.str();
        Point single = c.point;
        EXPECT_EQ(engine.transform(&single, 1), 0) << label.str();

        vantorel::geokit::Mapframe frame(nullptr);
        frame.setCoordSys(c.source);
        Point world(1, 2);
        EXPECT_FALSE(frame.pageToWorld(c.target, world, c.point.x, c.point.y, HUGE_VAL)) << label.str();
        EXPECT_FALSE(world.hasFiniteXY()) << label.str();
    }
}

TEST(CtEngine, GeographicSystemsInGrads) {
    CoordSys grads(
        "GEOGCS[\"WGS 84 (grads)\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"grad\",0.015707963267949]]");
    ASSERT_EQ(grads.error(), nullptr);
    Point point(10, 50); // grads
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(grads, CoordSys::wgs84()), point, point));
    EXPECT_NEAR(point.x, 9, 1e-9);
    EXPECT_NEAR(point.y, 45, 1e-9);
    ASSERT_TRUE(CtEngine::transformPoint(CtEngine(CoordSys::wgs84(), grads), point, point));
    EXPECT_NEAR(point.x, 10, 1e-9);
    EXPECT_NEAR(point.y, 50, 1e-9);
}

TEST(CtEngine, InvalidSystemsConvertNothing) {
    CoordSys invalid("no such system");
    CoordSys utm("EPSG:32633");
    CtEngine toInvalid(utm, invalid);
    EXPECT_STREQ(toInvalid.error(), "There is an invalid spatial reference.");
    Point points[1] = {{500000, 5000000}};
    EXPECT_EQ(toInvalid.transform(points, 1), 0);
    CtEngine fromInvalid(invalid, CoordSys::wgs84());
    EXPECT_STREQ(fromInvalid.error(), "There is an invalid spatial reference.");

    // PROJ refused the definition: nothing converts, and the engine says why.
    CoordSys refused("+proj=tmerc +lat_0=91 +datum=WGS84");
    ASSERT_NE(refused.error(), nullptr);
    CtEngine fromRefused(refused, CoordSys::wgs84());
    EXPECT_STREQ(fromRefused.error(), refused.error());
    EXPECT_EQ(fromRefused.transform(points, 1), 0);
}

TEST(CtEngine, EqualPairsShareOneTransformation) {
    CoordSys a("EPSG:32633"), b("EPSG:32633"), c("EPSG:32632");
    CtEngine first(a, CoordSys::wgs84());
    const CtEngine::Cte* shared = first.cte();
    // Engines an earlier test left in the shared pool may hold it too.
    const uint32_t held = shared->refCount();
    {
        CtEngine second(b, CoordSys::wgs84());
        EXPECT_EQ(second.cte(), shared);
        EXPECT_EQ(shared->refCount(), held + 1);
        CtEngine other(c, CoordSys::wgs84());
        EXPECT_NE(other.cte(), shared);
        CtEngine reverse(CoordSys::wgs84(), a);
        EXPECT_NE(reverse.cte(), shared);
    }
    EXPECT_EQ(shared->refCount(), held);
}

TEST(CtEngine, ThreadsMakingEqualSystemsAndEnginesShareThem) {
    constexpr int kThreads = 4;
    std::vector<std::optional<CoordSys>> systems(kThreads);
    std::vector<std::optional<CtEngine>> engines(kThreads);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Made and dropped again and again: last releases race look-ups.
            for (int i = 0; i < 100; ++i) {
                CoordSys system("EPSG:32634");
                Point point(21, 0);
                if (CtEngine(CoordSys::wgs84(), system).transform(&point, 1) != 1 || std::fabs(point.x - 500000) > 1e-6)
                    ++wrong;
            }
            systems[t].emplace("EPSG:32634");
            engines[t].emplace(CoordSys::wgs84(), *systems[t]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(systems[t]->def(), systems[0]->def());
        EXPECT_EQ(engines[t]->cte(), engines[0]->cte());
    }
}

TEST(WorldEngines, ThreadsRacingToMakeEachEngineGetTheSameOne) {
    // Swiss grid: its WGS 84 and geographic engines differ by a datum shift.
    const CoordSys world("EPSG:2056");
    ASSERT_EQ(world.error(), nullptr);
    const Point bern(2600000, 1200000);
    auto alone = [&](const CoordSys& source, const CoordSys& target, Point point) {
        CtEngine(source, target).transform(&point, 1);
        return point;
    };
    const CoordSys geographic = world.geographic();
    const Point wgs84 = alone(world, CoordSys::wgs84(), bern);
    const Point ownGeographic = alone(world, geographic, bern);
    const Point back = alone(geographic, world, ownGeographic);
    ASSERT_GT(metresApart(wgs84, ownGeographic), 1.0);

    constexpr int kThreads = 6, kRounds = 4;
    std::atomic<int> wrong{0};
    for (int round = 0; round < kRounds; ++round) {
        // Made afresh each round, so that the threads, let go at once, race
        // to make every part.
        const vantorel::geokit::WorldEngines engines(world);
        std::atomic<int> waiting{kThreads};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                Point toWgs84 = bern, toGeographic = bern;
                const CtEngine* kept = engines.to(CoordSys::wgs84());
                const bool converted = kept && kept->transform(&toWgs84, 1) == 1 &&
                                       engines.toGeographic().transform(&toGeographic, 1) == 1;
                Point returned = toGeographic;
                engines.fromGeographic().transform(&returned, 1);
                if (!converted || engines.geographic().def() != geographic.def() || toWgs84.x != wgs84.x ||
                    toWgs84.y != wgs84.y || toGeographic.x != ownGeographic.x || toGeographic.y != ownGeographic.y ||
                    returned.x != back.x || returned.y != back.y)
                    ++wrong;
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(CtEnginePool, ElevenPairsPushOutTheOldest) {
    CtEnginePool pool;
    std::vector<CoordSys> zones;
    for (int zone = 30; zone <= 40; ++zone)
        zones.emplace_back("EPSG:326" + std::to_string(zone));
    const CoordSys& wgs84 = CoordSys::wgs84();

    CtEngine* firstEngine = &pool.acquire(wgs84, zones[0]).engine();
    for (size_t i = 1; i < 10; ++i)
        pool.acquire(wgs84, zones[i]);
    EXPECT_EQ(pool.count(), 10u);
    EXPECT_EQ(pool.lastUsed(), 9u);
    // A pooled pair is found again, and the one used last first.
    EXPECT_EQ(&pool.acquire(wgs84, zones[0]).engine(), firstEngine);
    EXPECT_EQ(pool.lastUsed(), 0u);
    EXPECT_EQ(&pool.acquire(wgs84, zones[0]).engine(), firstEngine);

    pool.acquire(wgs84, zones[10]);
    EXPECT_EQ(pool.count(), 10u);
    EXPECT_EQ(pool.lastUsed(), 9u);
    auto lease = pool.acquire(wgs84, zones[0]); // pushed out: added again
    EXPECT_EQ(pool.count(), 10u);
    EXPECT_EQ(pool.lastUsed(), 9u);
    EXPECT_EQ(pool.availableUnits(), 9u);
    Point point(-3, 0); // zone 30's central meridian
    EXPECT_EQ(lease.transform(&point, 1), 1);
    EXPECT_NEAR(point.x, 500000, 1e-6);
    lease.release();
    EXPECT_EQ(pool.availableUnits(), 10u);
}

namespace {

// Only matters when what a test waits for never happens: long enough that a
// loaded two-core machine running the sanitized suite never reaches it.
constexpr auto kPatience = std::chrono::seconds(60);

// Opens once the expected number of threads have arrived; waits are bounded
// so that a fault fails the test instead of hanging it.
class Latch {
public:
    explicit Latch(int count) : count_(count) {}
    void arrive() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ > 0 && --count_ == 0)
            opened_.notify_all();
    }
    // False when the latch did not open in time.
    bool wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return opened_.wait_for(lock, kPatience, [this] { return count_ == 0; });
    }
    bool arriveAndWait() {
        arrive();
        return wait();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    int count_;
};

// Waits for a state that no notification announces; false after the bound.
template <class Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(CtEnginePool, ConversionsRunTogetherAndAdditionsWaitForThem) {
    CtEnginePool pool;
    CoordSys utm("EPSG:32633"), bng("EPSG:27700"), web("EPSG:3857");
    const CoordSys& wgs84 = CoordSys::wgs84();
    pool.acquire(wgs84, utm);
    pool.acquire(wgs84, bng);

    // Two conversions on threads of their own, each holding its lease until
    // the other holds one too: they meet only if the pool lets them run
    // together.
    Latch bothConverting(3); // the two converters and this thread
    Latch finish(1);
    std::atomic<int> inProgress{0};
    std::atomic<int> met{0}, converted{0};
    std::vector<std::thread> converters;
    for (const CoordSys* system : {&utm, &bng}) {
        converters.emplace_back([&, system] {
            auto lease = pool.acquire(wgs84, *system);
            ++inProgress;
            met += bothConverting.arriveAndWait();
            Point point(15, 45);
            converted += lease.transform(&point, 1);
            finish.wait();
            // Counted out before the unit goes back, so that a thread that
            // gets the unit sees the conversion ended.
            --inProgress;
            lease.release();
        });
    }
    const bool together = bothConverting.arriveAndWait();
    const uint32_t unitsWhileConverting = pool.availableUnits();

    // A new pair joins the pool only once no conversion runs: its caller
    // blocks in the pool, and sees no conversion in progress when it returns.
    std::atomic<bool> added{false};
    int inProgressWhenAdded = -1;
    std::thread adder([&] {
        auto lease = pool.acquire(wgs84, web);
        inProgressWhenAdded = inProgress.load();
        added = true;
        Point point(0, 0);
        converted += lease.transform(&point, 1);
    });
    const bool settled = eventually([&] { return pool.waitingCallers() == 1 || added; });
    const bool addedWhileConverting = added;
    const uint32_t countWhileWaiting = addedWhileConverting ? 0 : pool.count();
    finish.arrive();
    for (std::thread& converter : converters)
        converter.join();
    adder.join();

    EXPECT_TRUE(together) << "the two conversions did not run at the same time";
    EXPECT_EQ(met, 2);
    EXPECT_EQ(unitsWhileConverting, 8u);
    ASSERT_TRUE(settled) << "the addition neither waited nor returned";
    EXPECT_FALSE(addedWhileConverting) << "a pair was added while conversions ran";
    EXPECT_EQ(countWhileWaiting, 2u);
    EXPECT_EQ(inProgressWhenAdded, 0);
    EXPECT_EQ(converted, 3);
    EXPECT_EQ(pool.count(), 3u);
    EXPECT_EQ(pool.availableUnits(), 10u);
    EXPECT_EQ(pool.waitingCallers(), 0u);
}

TEST(CtEnginePool, ManyThreadsConvertThroughTheSharedPool) {
    CoordSys utm("EPSG:32633"), bng("EPSG:27700");
    Point utmExpected(15, 45), bngExpected(-1, 52);
    CtEngine(CoordSys::wgs84(), utm).transform(&utmExpected, 1);
    CtEngine(CoordSys::wgs84(), bng).transform(&bngExpected, 1);

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const bool toUtm = (i + t) % 2 == 0;
                Point point = toUtm ? Point(15, 45) : Point(-1, 52);
                const Point& expected = toUtm ? utmExpected : bngExpected;
                auto lease = CtEnginePool::shared().acquire(CoordSys::wgs84(), toUtm ? utm : bng);
                if (lease.transform(&point, 1) != 1 || std::fabs(point.x - expected.x) > 1e-6 ||
                    std::fabs(point.y - expected.y) > 1e-6)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(CtEnginePool::shared().availableUnits(), CtEnginePool::capacity);
}

TEST(CtEnginePool, ThreadsConvertAtOnceWithoutTheProjLock) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    const std::vector<Point> utmPoints = {{500000, 5000000}, {350000, 6650000}, {720000, 100000}};
    const std::vector<Point> expected = cs2cs("EPSG:32633", kWgs84Proj, utmPoints);
    ASSERT_EQ(expected.size(), utmPoints.size());
    const CoordSys utm("EPSG:32633");
    CtEnginePool pool;
    constexpr int kThreads = 4;
    constexpr int kRounds = 100;

    // One conversion of the points as an array and one by one, checked.
    const auto convertsRightly = [&](const CtEnginePool::Lease& lease) {
        std::vector<Point> points = utmPoints;
        bool right = lease.transform(points.data(), int(points.size())) == int(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            Point single = utmPoints[i];
            right = right && lease.transform(&single, 1) == 1 && metresApart(single, expected[i]) < 0.001 &&
                    metresApart(points[i], expected[i]) < 0.001;
        }
        return right;
    };

    // First every thread holds a lease of the pair at the same time and
    // converts while the others do. Then, while this thread holds the PROJ
    // lock, each converts again, one after another: a conversion that took
    // the lock would not end until the wait below gave up.
    // The pair is added first: a thread that found it missing would wait for
    // every unit, that is for the leases the others hold at the latch.
    ASSERT_TRUE(convertsRightly(pool.acquire(utm, CoordSys::wgs84())));
    Latch allLeased(kThreads), allConverted(kThreads), ready(kThreads + 1), lockHeld(1), doneUnderLock(kThreads);
    std::mutex oneAtATime;
    std::atomic<int> together{0}, wrong{0}, wrongUnderLock{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            {
                const CtEnginePool::Lease lease = pool.acquire(utm, CoordSys::wgs84());
                together += allLeased.arriveAndWait();
                for (int round = 0; round < kRounds; ++round)
                    wrong += !convertsRightly(lease);
                together += allConverted.arriveAndWait();
            }
            // Alone, the thread's conversion finds the copy it will use
            // again below (making one takes the lock).
            {
                std::lock_guard<std::mutex> alone(oneAtATime);
                wrong += !convertsRightly(pool.acquire(utm, CoordSys::wgs84()));
            }
            ready.arrive();
            lockHeld.wait();
            {
                std::lock_guard<std::mutex> alone(oneAtATime);
                wrongUnderLock += !convertsRightly(pool.acquire(utm, CoordSys::wgs84()));
            }
            doneUnderLock.arrive();
        });
    }
    const bool allReady = ready.arriveAndWait();
    bool convertedUnderLock = false;
    {
        vantorel::toolkit::CriticalSectionLock held(vantorel::geokit::projLock());
        lockHeld.arrive();
        convertedUnderLock = doneUnderLock.wait();
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(together, 2 * kThreads) << "the threads did not hold leases at the same time";
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(allReady);
    EXPECT_TRUE(convertedUnderLock) << "conversions waited for the PROJ lock";
    EXPECT_EQ(wrongUnderLock, 0);
    EXPECT_EQ(pool.availableUnits(), CtEnginePool::capacity);
}

TEST(CtEnginePool, TrafficOfMorePairsAndThreadsThanItKeeps) {
    // Few rounds: enough for ThreadSanitizer to see a race; the stress test
    // runs the same traffic for long.
    vantorel::testing::runEngineTraffic({2, int(CtEnginePool::capacity) + 2, 30});
}
