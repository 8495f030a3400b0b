// The bearing-and-distance display's arithmetic on map frames of every kind
// of system: bearings against GeographicLib's GeodSolve on a sphere (where
// the initial great-circle bearing is exact), distances on geographic maps
// against GeodSolve on the ellipsoid, and planar distances on projected and
// local maps, whose points cs2cs places.
#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "plugin/ChoiceTable.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Transform.h"
#include "viewtools/BearingAndDistanceDialog.h"
#include "viewtools/tests/GeodesicOracle.h"
#include "viewtools/tests/SystemMapframe.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::geokit::Mapframe;
using viewtools_test::cs2csPoint;
using viewtools_test::ellipsoidDistance;
using viewtools_test::sphereDirect;
using vantorel::viewtools::BearingAndDistanceDialog;

// A WGS 84 point (longitude, latitude) in another system, as cs2cs puts it.
yanal::Point cs2csFromWgs84(const std::string& target, double longitude, double latitude) {
    return cs2csPoint("EPSG:4326", target, latitude, longitude);
}

yanal::Point withHeight(const yanal::Point& point, double z) { return yanal::Point(point.x, point.y, z); }

// Due north, east, south and west, other quarters, and bearings just west of
// north whose value before bringing into 0 to 360 is a fraction of a degree
// or whole degrees below 0.
TEST(BearingBetween, MatchesTheSphericalInitialBearing) {
    struct Case {
        double longitude, latitude, azimuth, expected;
    };
    const Case cases[] = {
        {10, 45, 0, 0},
        {10, 45, 90, 90},
        {10, 45, 180, 180},
        {10, 45, -90, 270},
        {-73.5, 40.7, 35.25, 35.25},
        {151.2, -33.9, -123.75, 236.25},
        {0, 0, -0.4, 359.6},
        {25, 60, -179.5, 180.5},
        {-179.99, 10, 60, 60},  // across the antimeridian
        {5, 89.9, 135, 135},
    };
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    for (const Case& c : cases) {
        const yanal::Point from(c.longitude, c.latitude, 0);
        const yanal::Point to = sphereDirect(c.longitude, c.latitude, c.azimuth, 3000);
        EXPECT_NEAR(BearingAndDistanceDialog::bearingBetween(*frame, to, from), c.expected, 1e-8)
            << c.longitude << " " << c.latitude << " azimuth " << c.azimuth;
    }
}

TEST(BearingBetween, JustWestOfNorthShowsBelow360) {
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    const yanal::Point from(0, 0, 0);
    const double bearing = BearingAndDistanceDialog::bearingBetween(*frame, sphereDirect(0, 0, -0.4, 3000), from);
    EXPECT_EQ(vantorel::plugin::formatAngleValue(bearing, wxString::FromUTF8("DDD.DD\u00b0")).utf8_string(),
              "359.60\u00b0");
}

// A projected map's points go to its geographic system first: the bearing
// is the one between their longitudes and latitudes.
TEST(BearingBetween, ProjectedMapsMeasureOnTheirGeographicSystem) {
    const auto frame = viewtools_test::mapframeInSystem("EPSG:32633");
    const yanal::Point from(15, 48, 0);
    const yanal::Point to = sphereDirect(15, 48, 300, 4000);
    const double bearing = BearingAndDistanceDialog::bearingBetween(
        *frame, cs2csFromWgs84("EPSG:32633", to.x, to.y), cs2csFromWgs84("EPSG:32633", from.x, from.y));
    EXPECT_NEAR(bearing, 300, 1e-6);
}

// East-west distances at latitude 60 are half as long as at the equator:
// the temporary projection must be true to scale at the midpoint, not at
// the equator.
TEST(DistanceBetween, GeographicMapsAgreeWithTheGeodesic) {
    struct Case {
        yanal::Point from, to;
    };
    const Case cases[] = {
        {{10, 60}, {10.09, 60}},       // east-west, about 5 km
        {{10, 60}, {10, 60.04}},       // north-south
        {{-120.3, 60.2}, {-120.25, 60.23}},
        {{2.35, 48.85}, {2.31, 48.87}},
        {{30, -1}, {30.02, 1}},       // across the equator
    };
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    for (const Case& c : cases) {
        const double expected = ellipsoidDistance(c.from, c.to);
        EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, withHeight(c.to, 0), withHeight(c.from, 0)), expected,
                    expected * 0.005)
            << c.from.x << " " << c.from.y << " to " << c.to.x << " " << c.to.y;
    }
}

// The height difference counts, in metres through the elevation unit, only
// when the map frame has one; page points go through the page-to-world
// transform first.
TEST(DistanceBetween, GeographicHeightsCountThroughTheElevationUnit) {
    const yanal::Point from(7.45, 46.95);
    const yanal::Point to(7.4539, 46.95);
    const double across = ellipsoidDistance(from, to);
    ASSERT_NEAR(across, 300, 5);
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    yanal::Transform pageToWorld;
    pageToWorld.scale(0.01, 0.01, 1);
    frame->setPageToWorld(pageToWorld);
    const yanal::Point pageFrom(from.x * 100, from.y * 100, 1000);
    const yanal::Point pageTo(to.x * 100, to.y * 100, 1000 + 100 / 0.3048);

    EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, pageTo, pageFrom), across, across * 0.005);
    frame->setExtraUnit(vantorel::toolkit::Unit::foot());
    const double expected = std::hypot(across, 100.0);
    EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, pageTo, pageFrom), expected, expected * 0.005);
    // Points without a height measure across only.
    EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, yanal::Point(pageTo.x, pageTo.y),
                                                          yanal::Point(pageFrom.x, pageFrom.y)),
                across, across * 0.005);
}

// Projected and local maps: the planar distance in the system's own unit,
// heights taken as they are.
TEST(DistanceBetween, ProjectedAndLocalMapsArePlanarInTheirUnit) {
    struct Case {
        const char* system;
        yanal::Point from, to;
        double expected;
    };
    const Case cases[] = {
        {"EPSG:32633", {500000, 5300000, 10}, {500300, 5300400, 10}, 500},
        {"EPSG:2263", {1000000, 200000, 0}, {1000300, 200400, 1200}, 1300},  // US survey feet
        {"LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",0],UNIT[\"Foot\",0.3048]]", {10, 20, 5}, {13, 24, 5}, 5},
    };
    for (const Case& c : cases) {
        const auto frame = viewtools_test::mapframeInSystem(c.system);
        frame->setExtraUnit(vantorel::toolkit::Unit::kilometer());  // never scales a planar height
        EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, c.to, c.from), c.expected, 1e-9) << c.system;
    }
}

// Two UTM points a few kilometres apart lie about as far apart on the map
// as the geodesic between them (UTM's scale near the central meridian is
// within 0.1 % of 1).
TEST(DistanceBetween, UtmDistancesAreGeodesicOnes) {
    const yanal::Point from(15.1, 48.2);
    const yanal::Point to(15.13, 48.23);
    const auto frame = viewtools_test::mapframeInSystem("EPSG:32633");
    const double expected = ellipsoidDistance(from, to);
    EXPECT_NEAR(BearingAndDistanceDialog::distanceBetween(*frame, cs2csFromWgs84("EPSG:32633", to.x, to.y),
                                                          cs2csFromWgs84("EPSG:32633", from.x, from.y)),
                expected, expected * 0.001);
}

// Latitudes beyond the pole give no projection or no conversion: no
// distance.
TEST(DistanceBetween, ImpossibleProjectionGivesZero) {
    const auto frame = viewtools_test::mapframeInSystem("EPSG:4326");
    EXPECT_EQ(BearingAndDistanceDialog::distanceBetween(*frame, yanal::Point(10, 95, 0), yanal::Point(10.1, 96, 0)), 0);
}

} // namespace
