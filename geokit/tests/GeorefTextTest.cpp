#include "geokit/GeorefText.h"

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using vantorel::geokit::geographicToGeoref;
using vantorel::geokit::georefToGeographic;
using vantorel::toolkit::String;

// Expected texts worked from the grid's definition: 24 longitude zones of
// 15 degrees from -180 (A-Z without I and O), 12 latitude zones from -90
// (A-M without I), 15 degrees in each (A-Q without I and O), then the
// minutes of longitude and of latitude to 0.001, truncated.
TEST(GeorefTextTest, PointsToTexts) {
    struct Case {
        double lon, lat;
        const char* text;
    } cases[] = {
        {0, 0, "NGAA0000000000"},
        {-180, -90, "AAAA0000000000"},
        // 19 15'43" E, 47 26'22" N
        {19 + 15 / 60.0 + 43 / 3600.0, 47 + 26 / 60.0 + 22 / 3600.0, "PKEC1571626366"},
        {-70.25, -33.5, "HDEM4500030000"},
        {-0.0001, -0.0001, "MFQQ5999459994"},
        // The meridian 180 is the western edge of zone A, however written.
        {180, 0, "AGAA0000000000"},
        {540, 0, "AGAA0000000000"},
        {359.75, 1, "MGQB4500000000"},
        // The north pole lies in the top row of squares.
        {0, 90, "NMAQ0000059999"},
    };
    for (const Case& c : cases) {
        String text("unset");
        EXPECT_TRUE(geographicToGeoref(c.lon, c.lat, text)) << c.text;
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

TEST(GeorefTextTest, PointsWithoutTextsFail) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const std::pair<double, double> cases[] = {{0, 90.001}, {0, -91}, {nan, 0}, {0, nan}, {inf, 0}, {0, inf}};
    for (const auto& [lon, lat] : cases) {
        String text("unset");
        EXPECT_FALSE(geographicToGeoref(lon, lat, text)) << lon << " " << lat;
        EXPECT_EQ(text.toStdString(), "unset");
    }
}

TEST(GeorefTextTest, TextsToSouthWestCorners) {
    struct Case {
        const char* text;
        double lon, lat;
    } cases[] = {
        {"PKEC1571626366", 19 + 15.716 / 60, 47 + 26.366 / 60},
        {"pkec1571626366", 19 + 15.716 / 60, 47 + 26.366 / 60},
        {"PKEC1526", 19.25, 47 + 26 / 60.0},
        {"PKEC157263", 19 + 15.7 / 60, 47 + 26.3 / 60},
        {"PKEC", 19, 47},
        {"PK", 15, 45},
        {"HDEM4500030000", -70.25, -33.5},
        {"AAAA0000000000", -180, -90},
        {"ZMQQ5999959999", 180 - 0.001 / 60, 90 - 0.001 / 60},
    };
    for (const Case& c : cases) {
        double lon = 99, lat = 99;
        EXPECT_TRUE(georefToGeographic(c.text, lon, lat)) << c.text;
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.text;
        EXPECT_NEAR(lat, c.lat, 1e-9) << c.text;
    }
}

TEST(GeorefTextTest, BadTextsFail) {
    const char* cases[] = {"",           "P",           "PKE",           "PKEC1",         "PKEC152",
                           "IKEC1526",   "OKEC1526",    "PNEC1526",      "PKRC1526",      "PKEC15x6",
                           "PKEC 1526",  " PKEC1526",   "PKEC6000",      "INVALID",       "1KEC1526",
                           "PKEC1571626366000000000000000", nullptr};
    for (const char* text : cases) {
        double lon = 99, lat = 99;
        EXPECT_FALSE(georefToGeographic(text, lon, lat)) << (text ? text : "null");
        EXPECT_EQ(lon, 99);
        EXPECT_EQ(lat, 99);
    }
}

// Every point lies in the square its text names, within 0.001 minute of
// the square's south-west corner.
TEST(GeorefTextTest, TextsNameTheSquareOfTheirPoint) {
    for (double lat = -89.99; lat < 90; lat += 7.123457) {
        for (double lon = -179.99; lon < 180; lon += 11.987654) {
            String text;
            ASSERT_TRUE(geographicToGeoref(lon, lat, text));
            double cornerLon, cornerLat;
            ASSERT_TRUE(georefToGeographic(text.c_str(), cornerLon, cornerLat)) << text.toStdString();
            const double step = 0.001 / 60;
            EXPECT_LE(cornerLon, lon + 1e-12) << text.toStdString();
            EXPECT_GT(cornerLon + step, lon) << text.toStdString();
            EXPECT_LE(cornerLat, lat + 1e-12) << text.toStdString();
            EXPECT_GT(cornerLat + step, lat) << text.toStdString();
        }
    }
}

// Python's exact integer ratios compute the texts from the grid's
// definition for the exact values of the points, independently of the grid
// library: one text a line for a Python list of longitude, latitude pairs
// (floats, or Fractions for exact values).
std::string exactGeorefTexts(const std::string& pairs) {
    const std::string program =
        "from fractions import Fraction\n"
        "def minutes(value, offset):\n"
        "    n, d = value.as_integer_ratio()\n"
        "    return (n + offset * d) * 60000 // d\n"
        "Z = \"ABCDEFGHJKLMNPQRSTUVWXYZ\"\n"
        "D = \"ABCDEFGHJKLMNPQ\"\n"
        "for lon, lat in [" + pairs + "]:\n"
        "    x = minutes(lon, 180)\n"
        "    y = min(minutes(lat, 90), 180 * 60000 - 1)  # the pole lies in the top row\n"
        "    q = 15 * 60000\n"
        "    print(Z[x // q] + Z[y // q] + D[x // 60000 % 15] + D[y // 60000 % 15]"
        " + \"%05d%05d\" % (x % 60000, y % 60000))\n";
    const vantorel::testing::CommandResult python = vantorel::testing::runCommand(vantorel::testing::systemPython() + " -", program);
    EXPECT_TRUE(python.ok()) << program;
    return python.output;
}

TEST(GeorefTextTest, TextsAgreeWithExactArithmetic) {
    ASSERT_TRUE(vantorel::testing::toolAvailable(vantorel::testing::systemPython())) << vantorel::testing::missingTool(vantorel::testing::systemPython());
    std::vector<std::pair<double, double>> points;
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state) / 4294967296.0;
    };
    for (int i = 0; i < 200; ++i)
        points.emplace_back(next() * 360 - 180, next() * 180 - 90);
    std::string list;
    for (const auto& [lon, lat] : points) {
        char pair[80];
        std::snprintf(pair, sizeof pair, "(%.17g,%.17g),", lon, lat);
        list += pair;
    }
    std::istringstream lines(exactGeorefTexts(list));
    for (const auto& [lon, lat] : points) {
        std::string expected;
        ASSERT_TRUE(lines >> expected);
        String text;
        ASSERT_TRUE(geographicToGeoref(lon, lat, text));
        EXPECT_EQ(text.toStdString(), expected) << lon << " " << lat;
    }
}

// Points on whole thousandths of a minute, which no double holds exactly,
// given as their nearest doubles and with the noise of a transformation on
// either side, name their own square: the one exact arithmetic gives the
// exact point. The poles, the meridian 180 and the equator among them.
TEST(GeorefTextTest, WholeThousandthsOfAMinuteNameTheirOwnSquare) {
    ASSERT_TRUE(vantorel::testing::toolAvailable(vantorel::testing::systemPython())) << vantorel::testing::missingTool(vantorel::testing::systemPython());
    // Thousandths of a minute east of Greenwich and north of the equator.
    std::vector<std::pair<long, long>> units = {{0, 0},          {-10800000, -5400000}, {10799999, 5400000},
                                                {-6000, -6000},  {1155716, 2846366},    {-4215000, -2010000},
                                                {10799999, 1},   {-1, -5399999},        {60000, 60000}};
    uint32_t state = 777;
    auto next = [&state](long range) {
        state = state * 1664525u + 1013904223u;
        return long(double(state) / 4294967296.0 * double(range));
    };
    for (int i = 0; i < 60; ++i)
        units.emplace_back(next(21600000) - 10800000, next(10800000) - 5400000);
    std::string list;
    for (const auto& [x, y] : units)
        list += "(Fraction(" + std::to_string(x) + ",60000),Fraction(" + std::to_string(y) + ",60000)),";
    std::istringstream lines(exactGeorefTexts(list));
    // Degrees: tens of nanometres and less on the ground, in both directions.
    const double noise[] = {0, -1e-15, -1e-13, -1e-12, 1e-13};
    for (const auto& [x, y] : units) {
        std::string expected;
        ASSERT_TRUE(lines >> expected);
        for (const double lonNoise : noise) {
            for (const double latNoise : noise) {
                const double lon = double(x) / 60000 + lonNoise;
                const double lat = std::clamp(double(y) / 60000 + latNoise, -90.0, 90.0);
                String text;
                EXPECT_TRUE(geographicToGeoref(lon, lat, text)) << x << " " << y;
                EXPECT_EQ(text.toStdString(), expected) << x << " " << y << " noise " << lonNoise << " " << latNoise;
            }
        }
    }
}
