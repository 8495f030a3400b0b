// References written with a map frame's own UTM point standing in for the
// projection (writeGridReference with a KnownUtmPoint) against the same
// references projected, over UTM frames on WGS 84: both hemispheres, zone
// edges crossed, the Norway and Svalbard zones, the band edges, the equator,
// the polar grids beyond the UTM latitudes, and points on, near and just
// off whole metres. Also which systems utmZoneOn lets stand in.

#include "geokit/GridRef.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/yanal/Point.h"

#include <GeographicLib/UTMUPS.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::GridZone;
using vantorel::geokit::KnownUtmPoint;
using vantorel::geokit::kKnownUtmTolerance;
using vantorel::geokit::utmZoneOn;
using vantorel::geokit::writeGridReference;
using yanal::Point;

namespace {

// WGS 84 as the readouts' default grid display names it: a shift of nothing.
const char* const kWgs84WithNullShift =
    "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],TOWGS84[0,0,0,0,0,0,0],AUTHORITY[\"EPSG\",\"6326\"]],"
    "PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9108\"]],AUTHORITY[\"EPSG\",\"4326\"]]";

// The frame points tried in one zone: a lattice of latitudes (band edges,
// the equator, beyond 84 north and 80 south) and longitudes to 6 degrees
// either side of the central meridian (into the zones beside it, and
// through the wider Norway and Svalbard zones), each as
// projected, on its whole metre, and a little either side of the whole
// metre and of the micrometre within which a coordinate counts as whole.
std::vector<Point> framePoints(const CtEngine& fromWgs84, int zone) {
    const double centralMeridian = zone * 6 - 183;
    const double latitudes[] = {-85, -80.0000001, -80, -79.9, -56, -40, -32, -8, -1e-9, 0, 1e-9, 8,
                                31.5, 48, 55.9, 56, 63.99, 64, 71.99, 72, 72.01, 78, 83.99, 84, 84.01};
    const double offsets[] = {0, 5e-7, -5e-7, 8e-7, -8e-7, 1.05e-6, -1.05e-6, 1.3e-6, -1.3e-6, 0.25, 0.5};
    std::vector<Point> points;
    for (double latitude : latitudes) {
        for (double east = -6; east <= 6; east += 0.75) {
            Point projected;
            if (!CtEngine::transformPoint(fromWgs84, Point(centralMeridian + east, latitude), projected))
                continue;
            points.push_back(projected);
            const Point whole(std::round(projected.x), std::round(projected.y));
            for (double dx : offsets)
                for (double dy : {0.0, 5e-7, -1.05e-6, 0.5})
                    points.emplace_back(whole.x + dx, whole.y + dy);
        }
    }
    return points;
}

} // namespace

// The frame's own point gives every reference the projection gives, and
// lies as close to the projection as the stand-in assumes.
TEST(GridRefKnownPointTest, KnownPointsGiveTheProjectedReferences) {
    const CoordSys displays[] = {CoordSys::wgs84(), CoordSys(kWgs84WithNullShift)};
    const int zones[] = {33, -33, 32, 31, 35, 37, 1, 60, -1, -60};
    double largestGap = 0;
    size_t compared = 0;
    for (const CoordSys& display : displays) {
        ASSERT_FALSE(display.error());
        const CtEngine toDisplay(CoordSys::wgs84(), display);
        for (int signedZone : zones) {
            const int zone = std::abs(signedZone);
            const bool north = signedZone > 0;
            const std::string code = "EPSG:" + std::to_string((north ? 32600 : 32700) + zone);
            const CoordSys frame(code.c_str());
            ASSERT_FALSE(frame.error()) << code;
            GridZone frameZone;
            ASSERT_TRUE(utmZoneOn(frame, display, frameZone)) << code;
            EXPECT_EQ(frameZone.zone, zone);
            EXPECT_EQ(frameZone.north, north);
            const CtEngine toWgs84(frame, CoordSys::wgs84());
            const CtEngine fromWgs84(CoordSys::wgs84(), frame);
            for (const Point& p : framePoints(fromWgs84, zone)) {
                Point geographic;
                ASSERT_TRUE(CtEngine::transformPoint(toWgs84, p, geographic)) << code;
                const KnownUtmPoint known{frameZone, p.x, p.y};
                for (const char* grid : {"MGRS", "USNG", "M"}) {
                    std::string projected = "none", standIn = "none";
                    const bool made = writeGridReference(toDisplay, geographic, grid, projected);
                    EXPECT_EQ(writeGridReference(toDisplay, geographic, grid, standIn, &known), made);
                    EXPECT_EQ(standIn, projected) << code << " " << grid << " " << p.x << " " << p.y;
                    ++compared;
                }
                // How far the frame's point lies from the grid's projection
                // of its geographic point, where the grid takes this zone.
                int standardZone, gridZone;
                bool gridNorth;
                double x, y, convergence, scale;
                standardZone = GeographicLib::UTMUPS::StandardZone(geographic.y, geographic.x);
                if (standardZone != zone || (geographic.y >= 0) != north)
                    continue;
                GeographicLib::UTMUPS::Forward(geographic.y, geographic.x, gridZone, gridNorth, x, y, convergence,
                                               scale, zone, north);
                largestGap = std::max({largestGap, std::fabs(x - p.x), std::fabs(y - p.y)});
            }
        }
    }
    EXPECT_GT(compared, 10000u);
    EXPECT_LT(largestGap, kKnownUtmTolerance / 10) << "the frame's points drift from the grid's projection";
}

// The stand-in is taken where it settles the metres: a known point moved
// by ten metres names another square.
TEST(GridRefKnownPointTest, KnownPointIsUsedWhereItSettlesTheMetres) {
    const CoordSys frame("EPSG:32633");
    const CtEngine toWgs84(frame, CoordSys::wgs84());
    const CtEngine identity(CoordSys::wgs84(), CoordSys::wgs84());
    const Point p(503015.37, 5297720.81);
    Point geographic;
    ASSERT_TRUE(CtEngine::transformPoint(toWgs84, p, geographic));
    std::string projected, moved;
    ASSERT_TRUE(writeGridReference(identity, geographic, "MGRS", projected));
    EXPECT_EQ(projected, "33T WN 03015 97720");
    const KnownUtmPoint off{GridZone{33, true}, p.x + 10, p.y};
    ASSERT_TRUE(writeGridReference(identity, geographic, "MGRS", moved, &off));
    EXPECT_EQ(moved, "33T WN 03025 97720");
    // In another zone, or the other hemisphere, it is not taken.
    for (const GridZone& zone : {GridZone{34, true}, GridZone{33, false}}) {
        const KnownUtmPoint elsewhere{zone, p.x + 10, p.y};
        std::string text;
        ASSERT_TRUE(writeGridReference(identity, geographic, "MGRS", text, &elsewhere));
        EXPECT_EQ(text, projected);
    }
}

// Known metres more than a micrometre from a whole metre name the metre
// they truncate to, as GeoConvert names them; those within it, the whole
// metre. Fractions around the stand-in's tolerances on either side.
TEST(GridRefKnownPointTest, KnownMetresTruncateAsGeoConvertDoes) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const CoordSys frame("EPSG:32633");
    const CtEngine toWgs84(frame, CoordSys::wgs84());
    const CtEngine identity(CoordSys::wgs84(), CoordSys::wgs84());
    const double fractions[] = {1.21e-6, 1.5e-6, 1.99e-6, 2e-6, 2.01e-6, 3e-6, 0.25, 0.5,
                                1 - 3e-6, 1 - 2.01e-6, 1 - 2e-6, 1 - 1.99e-6, 1 - 1.21e-6};
    const size_t count = sizeof fractions / sizeof fractions[0];
    std::vector<Point> points;
    for (size_t i = 0; i < count; ++i)
        points.emplace_back(503015 + fractions[i], 5297720 + fractions[count - 1 - i]);
    std::string input;
    for (const Point& p : points) {
        char line[96];
        std::snprintf(line, sizeof line, "33n %.9f %.9f\n", p.x, p.y);
        input += line;
    }
    const std::vector<std::string> expected =
        vantorel::testing::linesOf(vantorel::testing::runCommand("GeoConvert -m 2>&1", input).output);
    ASSERT_EQ(expected.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Point geographic;
        ASSERT_TRUE(CtEngine::transformPoint(toWgs84, points[i], geographic));
        const KnownUtmPoint known{GridZone{33, true}, points[i].x, points[i].y};
        std::string text;
        ASSERT_TRUE(writeGridReference(identity, geographic, "M", text, &known));
        EXPECT_EQ(text, expected[i]) << points[i].x << " " << points[i].y;
    }
    // Within a micrometre of the whole metre, either side: that metre.
    for (double off : {-9e-7, -5e-7, 5e-7, 7.9e-7}) {
        const Point p(503015 + off, 5297720 - off);
        Point geographic;
        ASSERT_TRUE(CtEngine::transformPoint(toWgs84, p, geographic));
        const KnownUtmPoint known{GridZone{33, true}, p.x, p.y};
        std::string text;
        ASSERT_TRUE(writeGridReference(identity, geographic, "M", text, &known));
        EXPECT_EQ(text, "33TWN0301597720") << off;
    }
}

// Only exact UTM zones in metres on WGS 84 without a shift, against a WGS
// 84 display, stand in.
TEST(GridRefKnownPointTest, UtmZoneOnTakesExactWgs84ZonesOnly) {
    const CoordSys wgs84 = CoordSys::wgs84();
    const struct {
        const char* projected;
        const char* geographic;
        bool taken;
        int zone;
        bool north;
    } cases[] = {
        {"EPSG:32633", "EPSG:4326", true, 33, true},
        {"EPSG:32760", kWgs84WithNullShift, true, 60, false},
        {"+proj=utm +zone=12 +datum=WGS84 +units=m +no_defs", "EPSG:4326", true, 12, true},
        {"+proj=utm +zone=33 +datum=WGS84 +units=cm +no_defs", "EPSG:4326", false, 0, true},
        {"+proj=tmerc +lon_0=15 +k=0.9996 +x_0=500001 +datum=WGS84 +units=m +no_defs", "EPSG:4326", false, 0, true},
        {"+proj=tmerc +lon_0=16 +k=0.9996 +x_0=500000 +datum=WGS84 +units=m +no_defs", "EPSG:4326", false, 0, true},
        {"+proj=tmerc +lon_0=15 +k=0.9996 +x_0=500000 +y_0=5000000 +datum=WGS84 +units=m +no_defs", "EPSG:4326",
         false, 0, true},
        {"EPSG:25833", "EPSG:4326", false, 0, true},  // ETRS89
        {"EPSG:26718", "EPSG:4326", false, 0, true},  // NAD27
        {"EPSG:32633", "EPSG:4267", false, 0, true},  // a display on NAD27
        {"EPSG:32661", "EPSG:4326", false, 0, true},  // UPS
        {"EPSG:3857", "EPSG:4326", false, 0, true},
        {"EPSG:4326", "EPSG:4326", false, 0, true},
        {"EPSG:32633", "EPSG:32633", false, 0, true},
    };
    for (const auto& c : cases) {
        const CoordSys projected(c.projected), geographic(c.geographic);
        ASSERT_FALSE(projected.error()) << c.projected;
        ASSERT_FALSE(geographic.error()) << c.geographic;
        GridZone zone{-1, true};
        EXPECT_EQ(utmZoneOn(projected, geographic, zone), c.taken) << c.projected << " on " << c.geographic;
        if (c.taken) {
            EXPECT_EQ(zone.zone, c.zone) << c.projected;
            EXPECT_EQ(zone.north, c.north) << c.projected;
        }
    }
}
