#include "geokit/GridRef.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GeorefText.h"
#include "geokit/tests/PointOracles.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::fromGridReference;
using vantorel::geokit::toGridReference;
using vantorel::toolkit::String;
using vantorel::testing::metresApart;
using yanal::Point;

namespace {

// The lines a command prints for the given input lines, one run for all.
std::vector<std::string> oracleLines(const std::string& command, const std::vector<std::string>& input) {
    std::string lines;
    for (const std::string& line : input)
        lines += line + "\n";
    return vantorel::testing::linesOf(vantorel::testing::runCommand(command + " 2>&1", lines).output);
}

std::string number(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(12);
    text << std::fixed << value;
    return text.str();
}

// Two numbers of an oracle's output line.
Point pointOf(const std::string& line) {
    std::istringstream stream(line);
    stream.imbue(std::locale::classic());
    Point point;
    stream >> point.x >> point.y;
    return point;
}

// The same text with every half of its digits padded to eleven, so that the
// centre of the square it names, which GeoConvert gives, lies within half a
// micrometre of the square's south-west corner.
std::string toMicrometres(const std::string& mgrs) {
    size_t letters = mgrs.find_last_not_of("0123456789") + 1;
    const std::string digits = mgrs.substr(letters);
    const size_t half = digits.size() / 2;
    const std::string pad(11 - half, '0');
    return mgrs.substr(0, letters) + digits.substr(0, half) + pad + digits.substr(half) + pad;
}

std::string withoutSpaces(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// The British grid's letters, worked from its definition: 500 km squares
// lettered from S at the false origin, 100 km squares within them, both
// in a 5 by 5 alphabet without I read from the north-west.
std::string nationalGridText(double easting, double northing) {
    const long e = long(std::floor(easting));
    const long n = long(std::floor(northing));
    const long e100 = e / 100000, n100 = n / 100000;
    long first = (19 - n100) - (19 - n100) % 5 + (e100 + 10) / 5;
    long second = (19 - n100) * 5 % 25 + e100 % 5;
    if (first > 7)
        ++first;
    if (second > 7)
        ++second;
    char text[32];
    std::snprintf(text, sizeof text, "%c%c%05ld%05ld", char('A' + first), char('A' + second), e % 100000,
                  n % 100000);
    return text;
}

const CtEngine& wgs84Identity() {
    static const CtEngine engine(CoordSys::wgs84(), CoordSys::wgs84());
    return engine;
}

} // namespace

// Latitude, longitude: band edges, the equator, the meridian 180, the
// Norway and Svalbard zones and the polar grids.
TEST(GridRefTest, MgrsAgreesWithGeoConvert) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<std::pair<double, double>> points = {
        {38.88980511632, -77.03653728209}, {-33.8688, 151.2093}, {47.6062, -122.3321},
        {0, 0},          {-1e-7, 0},       {0, 180},           {0, -180},
        {10, 179.99999}, {-10, 540.5},     {71.99999, 20},     {72, 20},
        {-80, 0.5},      {-80.0000001, 0.5}, {83.99999, 0.5},  {84, 0.5},
        {60, 5},         {56, 2.99999},    {56, 3},            {63.99999, 4},
        {64, 4},         {72, 9},          {72, 21},           {78, 33},
        {78, 41.99999},  {78, 42},         {85, 10},           {-85, -45},
        {89.9999, 0},    {90, 0},          {-90, 0},           {86.5, -170.25},
    };
    std::vector<std::string> input;
    for (const auto& [lat, lon] : points)
        input.push_back(number(lat) + " " + number(lon));
    const std::vector<std::string> expected = oracleLines("GeoConvert -m", input);
    ASSERT_EQ(expected.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& [lat, lon] = points[i];
        String text("unset");
        EXPECT_TRUE(toGridReference(wgs84Identity(), Point(lon, lat), "M", text)) << input[i];
        EXPECT_EQ(text.toStdString(), expected[i]) << input[i];
        String usng;
        EXPECT_TRUE(toGridReference(wgs84Identity(), Point(lon, lat), "USNG", usng)) << input[i];
        EXPECT_EQ(withoutSpaces(usng.toStdString()), expected[i]) << input[i];
    }
}

// The writer a readout prepares once writes GeoConvert's references, every
// point twice and some after a neighbour in their square (the letters kept
// from it): band and zone edges, the Norway and Svalbard zones, the polar
// grids.
TEST(GridRefTest, PreparedWriterAgreesWithGeoConvert) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<std::pair<double, double>> points = {
        {47.8, 15.5},      {47.80001, 15.50001}, {47.99999999, 15.5}, {48, 15.5},      {47.8, 17.99999999},
        {47.8, 18},        {-1e-7, 15},          {0, 15},             {-33.8688, 151.2093}, {-33.86881, 151.20931},
        {0, 180},          {10, -179.99999},     {71.99999, 20},      {72, 20},        {-80, 0.5},
        {-80.0000001, 0.5}, {83.99999, 0.5},     {84, 0.5},           {56, 2.99999},   {56, 3},
        {63.99999, 4},     {72, 9},              {78, 41.99999},      {78, 42},        {85, 10},
        {-85, -45},        {90, 0},              {-90, 0},
    };
    std::vector<std::string> input;
    for (const auto& [lat, lon] : points)
        input.push_back(number(lat) + " " + number(lon));
    const std::vector<std::string> expected = oracleLines("GeoConvert -m", input);
    ASSERT_EQ(expected.size(), points.size());
    const auto identity = std::make_shared<const CtEngine>(CoordSys::wgs84(), CoordSys::wgs84());
    const vantorel::geokit::GridReferenceWriter spaced(identity, "MGRS"), plain(identity, "m");
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < points.size(); ++i) {
            const auto& [lat, lon] = points[i];
            std::string text = "unset", plainText = "unset";
            EXPECT_TRUE(spaced.write(Point(lon, lat), text, nullptr)) << input[i];
            EXPECT_EQ(withoutSpaces(text), expected[i]) << input[i];
            EXPECT_TRUE(plain.write(Point(lon, lat), plainText, nullptr)) << input[i];
            EXPECT_EQ(plainText, expected[i]) << input[i];
        }
    }
}

// Through a converting engine (Web Mercator points; a geographic system in
// grads from Paris), for other grids and for points and names without a
// reference, the writer answers as writeGridReference does, and leaves the
// text alone where that fails.
TEST(GridRefTest, PreparedWriterWritesWhatWriteGridReferenceWrites) {
    using vantorel::geokit::GridReferenceWriter;
    using vantorel::geokit::writeGridReference;
    const auto identity = std::make_shared<const CtEngine>(CoordSys::wgs84(), CoordSys::wgs84());
    // WGS 84 with a shift of nothing, as the readouts' default grid display
    // names it: another system that converts nothing.
    const CoordSys nullShift(
        "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563],TOWGS84[0,0,0,0,0,0,0]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]");
    ASSERT_FALSE(nullShift.error());
    const auto toNullShift = std::make_shared<const CtEngine>(CoordSys::wgs84(), nullShift);
    const auto webMercator = std::make_shared<const CtEngine>(CoordSys("EPSG:3857"), CoordSys::wgs84());
    const auto grads = std::make_shared<const CtEngine>(CoordSys::wgs84(), CoordSys("EPSG:4807"));
    const double nan = std::nan("");
    const struct {
        std::shared_ptr<const CtEngine> engine;
        std::vector<Point> points;
    } cases[] = {
        {identity, {{15.5, 47.8}, {-0.12, 51.5}, {nan, 45}, {15, HUGE_VAL}, {15, 91}}},
        {toNullShift, {{15.5, 47.8}, {-0.12, 51.5}, {nan, 45}, {15, 91}}},
        {webMercator, {{1670010.5, 6070020.25}, {-13358338.9, 4865942.3}, {0, 0}, {1670010, nan}}},
        {grads, {{2.35, 48.85}, {15.5, 47.8}, {-0.12, 51.5}, {nan, 1}}},
    };
    for (const auto& c : cases) {
        for (const char* name : std::initializer_list<const char*>{"MGRS", "USNG", "M", "u", "BNG", "GEOREF",
                                                                    "Dynamic Zone UTM", "", nullptr}) {
            const GridReferenceWriter writer(c.engine, name);
            EXPECT_EQ(&writer.engine(), c.engine.get());
            for (const Point& p : c.points) {
                std::string expected = "unset", text = "unset";
                const bool made = writeGridReference(*c.engine, p, name, expected, nullptr);
                EXPECT_EQ(writer.write(p, text, nullptr), made) << (name ? name : "null") << " " << p.x << " " << p.y;
                EXPECT_EQ(text, expected) << (name ? name : "null") << " " << p.x << " " << p.y;
            }
        }
    }
}

// Points of a projected system go through the transformation first.
TEST(GridRefTest, MgrsOfProjectedPointsAgreesWithGeoConvert) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<Point> points = {{500000.5, 4649776.3}, {166021.7, 0.4}, {833978.2, 9329005.9},
                                       {250000.25, 8800000.75}};
    std::vector<std::string> input;
    for (const Point& p : points)
        input.push_back("33n " + number(p.x) + " " + number(p.y));
    // -s: the standard zone of the point, not the zone it was given in.
    const std::vector<std::string> expected = oracleLines("GeoConvert -m -s", input);
    ASSERT_EQ(expected.size(), points.size());
    const CtEngine engine(CoordSys("EPSG:32633"), CoordSys::wgs84());
    for (size_t i = 0; i < points.size(); ++i) {
        String text;
        EXPECT_TRUE(toGridReference(engine, points[i], "m", text)) << input[i];
        EXPECT_EQ(text.toStdString(), expected[i]) << input[i];
    }
}

// The grid is projected on the geographic system's own ellipsoid (Clarke
// 1866 here, tens of metres from WGS 84 in UTM); the letters follow from
// the grid coordinates alone.
TEST(GridRefTest, MgrsKeepsTheDatumOfTheGeographicSystem) {
    for (const char* program : {"GeoConvert", "cs2cs"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(program)) << vantorel::testing::missingTool(program);
    const std::vector<std::pair<double, double>> points = {{38.8898, -77.0365}, {42.1, -74.9}, {35.3, -72.5}};
    std::vector<std::string> input;
    for (const auto& [lat, lon] : points)
        input.push_back(number(lat) + " " + number(lon));
    std::vector<std::string> utm;
    for (const std::string& line : oracleLines("cs2cs -f %.6f EPSG:4267 EPSG:26718", input)) {
        const Point p = pointOf(line);
        utm.push_back("18n " + number(p.x) + " " + number(p.y));
    }
    const std::vector<std::string> expected = oracleLines("GeoConvert -m", utm);
    ASSERT_EQ(expected.size(), points.size());
    const CoordSys nad27("EPSG:4267");
    const CtEngine engine(nad27, nad27);
    for (size_t i = 0; i < points.size(); ++i) {
        String text;
        EXPECT_TRUE(toGridReference(engine, Point(points[i].second, points[i].first), "M", text)) << input[i];
        EXPECT_EQ(text.toStdString(), expected[i]) << input[i];
    }
}

// Each line piped through its own cs2cs run, the runs side by side: the
// printed lines in the order of the input.
std::vector<std::string> cs2csLines(const std::vector<std::pair<std::string, std::string>>& lineAndArguments) {
    std::string script = "out=$(mktemp -d) && { ";
    for (size_t i = 0; i < lineAndArguments.size(); ++i) {
        const auto& [line, arguments] = lineAndArguments[i];
        script += "printf '%s\\n' " + vantorel::testing::shellQuoted(line) + " | cs2cs " + arguments + " >\"$out/" +
                  std::to_string(i) + "\" & ";
    }
    script += "wait; for i in $(seq 0 " + std::to_string(lineAndArguments.size() - 1) + "); do cat \"$out/$i\"; done; rm -r \"$out\"; }";
    return vantorel::testing::linesOf(vantorel::testing::runCommand(script).output);
}

// Other ellipsoids (Clarke 1866, International 1924, GRS 1967 Modified)
// across zone boundaries, both hemispheres and both polar grids: the
// geographic system's own ellipsoid, projected by PROJ, then lettered by
// GeoConvert; read back, the text gives the corner PROJ unprojects.
TEST(GridRefTest, MgrsOnOtherEllipsoidsAgreesWithProjBothWays) {
    for (const char* program : {"GeoConvert", "cs2cs"})
        ASSERT_TRUE(vantorel::testing::toolAvailable(program)) << vantorel::testing::missingTool(program);
    const struct {
        const char* geographic;
        const char* ellipsoid; // PROJ's name
        const char* grid;      // PROJ's projection, and GeoConvert's zone
        const char* zone;
        double lat, lon;
    } cases[] = {
        {"EPSG:4267", "clrk66", "+proj=utm +zone=13", "13n", 45, -102.00001},
        {"EPSG:4267", "clrk66", "+proj=utm +zone=14", "14n", 45, -102},
        {"EPSG:4267", "clrk66", "+proj=utm +zone=6", "6n", 61.2, -149.9},
        {"EPSG:4230", "intl", "+proj=utm +zone=31", "31n", 56, 2.99999},
        {"EPSG:4230", "intl", "+proj=utm +zone=32", "32n", 56, 3},
        {"EPSG:4230", "intl", "+proj=ups", "n", 85, 10},
        {"EPSG:4230", "intl", "+proj=ups +south", "s", -85, -45},
        {"EPSG:4618", "aust_SA", "+proj=utm +zone=23 +south", "23s", -23.55, -46.63},
        {"EPSG:4618", "aust_SA", "+proj=utm +zone=20 +south", "20s", -0.00001, -60.5},
    };
    std::vector<std::pair<std::string, std::string>> forward;
    for (const auto& c : cases) {
        const std::string geographic = std::string("+proj=longlat +ellps=") + c.ellipsoid;
        const std::string grid = std::string(c.grid) + " +ellps=" + c.ellipsoid;
        forward.emplace_back(number(c.lon) + " " + number(c.lat), "-f %.6f " + geographic + " +to " + grid);
    }
    const std::vector<std::string> projected = cs2csLines(forward);
    ASSERT_EQ(projected.size(), std::size(cases));
    std::vector<std::string> gridPoints;
    std::vector<std::pair<std::string, std::string>> backward;
    for (size_t i = 0; i < projected.size(); ++i) {
        const auto& c = cases[i];
        const Point p = pointOf(projected[i]);
        gridPoints.push_back(std::string(c.zone) + " " + number(p.x) + " " + number(p.y));
        // The south-west corner of the 1 m square.
        backward.emplace_back(number(std::floor(p.x)) + " " + number(std::floor(p.y)),
                              "-f %.12f " + std::string(c.grid) + " +ellps=" + c.ellipsoid +
                                  " +to +proj=longlat +ellps=" + c.ellipsoid);
    }
    const std::vector<std::string> expected = oracleLines("GeoConvert -m", gridPoints);
    ASSERT_EQ(expected.size(), std::size(cases));
    const std::vector<std::string> corners = cs2csLines(backward);
    ASSERT_EQ(corners.size(), std::size(cases));

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const CoordSys geographic(c.geographic);
        const CtEngine engine(geographic, geographic);
        String text;
        EXPECT_TRUE(toGridReference(engine, Point(c.lon, c.lat), "M", text)) << gridPoints[i];
        EXPECT_EQ(text.toStdString(), expected[i]) << gridPoints[i];
        Point corner;
        EXPECT_TRUE(fromGridReference(expected[i].c_str(), engine, HUGE_VAL, "M", corner)) << expected[i];
        EXPECT_LT(metresApart(corner, pointOf(corners[i])), 1e-4) << expected[i];
    }
}

// Whole-metre points of UTM and UPS systems, carried to WGS 84 by PROJ as
// the readout carries a map's points: they arrive with float noise, often
// a hair below the whole metre, and must still name their own square, as
// GeoConvert names the exact point. Points are whole to 1 m, 10 m, 100 m,
// 1 km and 100 km (a square's edge), in both hemispheres, by band edges
// (40 N and 40 S), by a zone edge, on the equator (which belongs to the
// north) and on the polar grids.
TEST(GridRefTest, WholeMetrePointsNameTheirOwnSquareAsGeoConvertDoes) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const struct {
        const char* system;
        Point point;
        const char* oracleZone; // the same point for GeoConvert, in the hemisphere the grid names
        double oracleNorthing;
    } cases[] = {
        {"EPSG:32633", {502500, 4100000}, "33n", 4100000},   {"EPSG:32633", {505000, 4100000}, "33n", 4100000},
        {"EPSG:32633", {500001, 4100001}, "33n", 4100001},   {"EPSG:32633", {502510, 4100010}, "33n", 4100010},
        {"EPSG:32633", {512300, 4123400}, "33n", 4123400},   {"EPSG:32633", {533000, 4190000}, "33n", 4190000},
        {"EPSG:32618", {600000, 4400000}, "18n", 4400000},   {"EPSG:32618", {323371, 4306519}, "18n", 4306519},
        {"EPSG:32633", {600000, 4428414}, "33n", 4428414},   {"EPSG:32633", {600000, 4428415}, "33n", 4428415},
        {"EPSG:32633", {755000, 4430000}, "33n", 4430000},   {"EPSG:32633", {268500, 5100000}, "33n", 5100000},
        {"EPSG:32756", {300000, 6200000}, "56s", 6200000},   {"EPSG:32756", {334567, 6250001}, "56s", 6250001},
        {"EPSG:32756", {330000, 5570343}, "56s", 5570343},   {"EPSG:32756", {330000, 5570344}, "56s", 5570344},
        {"EPSG:32723", {333000, 7395000}, "23s", 7395000},   {"EPSG:32723", {700000, 9999000}, "23s", 9999000},
        {"EPSG:32731", {166022, 10000000}, "31n", 0},        {"EPSG:32631", {166022, 1000}, "31n", 1000},
        {"EPSG:32661", {2100000, 1900000}, "n", 1900000},     {"EPSG:32661", {1987600, 2012300}, "n", 2012300},
        {"EPSG:32761", {1900000, 2100000}, "s", 2100000},     {"EPSG:32761", {2034500, 1965400}, "s", 1965400},
    };
    std::vector<std::string> input;
    for (const auto& c : cases)
        input.push_back(std::string(c.oracleZone) + " " + number(c.point.x) + " " + number(c.oracleNorthing));
    const std::vector<std::string> expected = oracleLines("GeoConvert -m -p 0", input);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CtEngine engine(CoordSys(cases[i].system), CoordSys::wgs84());
        String mgrs, usng;
        EXPECT_TRUE(toGridReference(engine, cases[i].point, "MGRS", mgrs)) << input[i];
        EXPECT_EQ(withoutSpaces(mgrs.toStdString()), expected[i]) << cases[i].system << " " << input[i];
        EXPECT_TRUE(toGridReference(engine, cases[i].point, "USNG", usng)) << input[i];
        EXPECT_EQ(withoutSpaces(usng.toStdString()), expected[i]) << cases[i].system << " " << input[i];
    }
}

// A point of the equator that arrives a hair south of it lies a hair
// below the southern grid's false northing: counted as on the equator, it
// is northern, as GeoConvert names the exact point.
TEST(GridRefTest, EquatorPointsSouthByNoiseAreNorthern) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<std::string> input = {"31n 166022 0", "23n 700000 0"};
    const std::vector<std::string> latLons = oracleLines("GeoConvert -g -p 12", input);
    const std::vector<std::string> expected = oracleLines("GeoConvert -m -p 0", input);
    ASSERT_EQ(latLons.size(), input.size());
    ASSERT_EQ(expected.size(), input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        const Point latLon = pointOf(latLons[i]);
        for (const double latitude : {-1e-13, -1e-15}) {
            String text;
            EXPECT_TRUE(toGridReference(wgs84Identity(), Point(latLon.y, latitude), "MGRS", text)) << input[i];
            EXPECT_EQ(withoutSpaces(text.toStdString()), expected[i]) << input[i] << " at " << latitude;
        }
    }
}

// NTF (Paris) counts grads from the Paris meridian; NTF has the same datum
// in degrees from Greenwich. Both must give the same references.
TEST(GridRefTest, UnitsAndPrimeMeridianOfTheGeographicSystemDoNotMatter) {
    const CoordSys paris("EPSG:4807"), greenwich("EPSG:4275");
    ASSERT_FALSE(paris.error());
    ASSERT_FALSE(greenwich.error());
    const CtEngine toParis(CoordSys::wgs84(), paris), toGreenwich(CoordSys::wgs84(), greenwich);
    const Point points[] = {{1, 47}, {2.35, 48.85}, {-1, 48}, {7.5, 43.7}, {10, 85}, {-0.12, 51.5}};
    for (const Point& p : points) {
        for (const char* name : {"MGRS", "GEOREF", "BNG"}) {
            String viaParis, viaGreenwich;
            const bool made = toGridReference(toGreenwich, p, name, viaGreenwich);
            EXPECT_EQ(toGridReference(toParis, p, name, viaParis), made) << p.x << " " << p.y << " " << name;
            EXPECT_EQ(viaParis.toStdString(), viaGreenwich.toStdString()) << name;
            if (!made)
                continue;
            Point fromParis, fromGreenwich;
            EXPECT_TRUE(fromGridReference(viaParis.c_str(), CtEngine(paris, CoordSys::wgs84()), HUGE_VAL, name,
                                          fromParis));
            EXPECT_TRUE(fromGridReference(viaGreenwich.c_str(), CtEngine(greenwich, CoordSys::wgs84()), HUGE_VAL,
                                          name, fromGreenwich));
            // The two systems' own ways to WGS 84 differ by a fraction of a millimetre.
            EXPECT_LT(metresApart(fromParis, fromGreenwich), 1e-3) << viaParis.toStdString();
            // The corner of the 1 m or 0.001' square holding the point.
            EXPECT_LT(metresApart(fromParis, p), 3) << viaParis.toStdString();
        }
    }
}

// Squares by the meridian 180 lie more than half a turn west of Paris:
// read in NTF (Paris) they come back within half a turn of its meridian,
// at the longitude NTF in degrees from Greenwich gives.
TEST(GridRefTest, ReadLongitudesStayWithinHalfATurnOfThePrimeMeridian) {
    const CoordSys paris("EPSG:4807"), greenwich("EPSG:4275");
    const CtEngine inParis(paris, paris), inGreenwich(greenwich, greenwich);
    const double parisDegrees = 2.33722917;
    for (const char* text : {"01NAA6602100000", "01NAA7000000000", "60NZF3397800000", "ZAB9645452981"}) {
        Point own, fromGreenwich;
        ASSERT_TRUE(fromGridReference(text, inParis, HUGE_VAL, "MGRS", own)) << text;
        ASSERT_TRUE(fromGridReference(text, inGreenwich, HUGE_VAL, "MGRS", fromGreenwich)) << text;
        // Grads.
        EXPECT_LE(std::fabs(own.x), 200) << text;
        EXPECT_NEAR(std::remainder(own.x * 0.9 + parisDegrees - fromGreenwich.x, 360), 0, 1e-9) << text;
        EXPECT_NEAR(own.y * 0.9, fromGreenwich.y, 1e-9) << text;
    }
}

TEST(GridRefTest, MgrsAndUsngNamesSpaceTextsByTheirParts) {
    struct Case {
        double lon, lat;
        const char* name;
        const char* text;
    } cases[] = {
        {-77.03653728209, 38.88980511632, "MGRS", "18S UJ 23371 06519"},
        {-77.03653728209, 38.88980511632, "mgrs", "18S UJ 23371 06519"},
        {-77.03653728209, 38.88980511632, "usng", "18S UJ 23371 06519"},
        {-77.03653728209, 38.88980511632, "MGRS-1", "18SUJ2337106519"},
        {-157.91607631749, 21.40980115781, "USNG", "04Q FJ 12345 67890"},
        // The equator is northern.
        {0, 0, "MGRS", "31N AA 66021 00000"},
        {10, 85, "MGRS", "Z AB 96454 52981"},
        {45, -89.99999363104, "USNG", "B AN 00000 00000"},
    };
    for (const Case& c : cases) {
        String text;
        EXPECT_TRUE(toGridReference(wgs84Identity(), Point(c.lon, c.lat), c.name, text)) << c.text;
        EXPECT_EQ(text.toStdString(), c.text);
    }
}

// GeoConvert gives the centre of a square; at eleven digits a half that
// is micrometres from the south-west corner read here.
TEST(GridRefTest, MgrsTextsReadAsGeoConvertReadsThem) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<std::string> texts = {
        "18SUJ2337106519", "18s uj 23371 06519", "31NAA6602100000", "31MAV6602199999", "32VKM7697958157",
        "33XUG8408563320", "35XKV9336399233",    "ZAB9645452981",   "Z AB 96454 52981", "AUR0723292767",
        "BAN0000000000",   "4QFJ1234567890",     "18SUJ234065",     "38VLS",            "38WLS",
        "38MPE",           "38NPF",              "60NZF3397800000", "01NAA6602100000",  "ZAG0000099988",
    };
    std::vector<std::string> input;
    for (const std::string& text : texts)
        input.push_back(toMicrometres(withoutSpaces(text)));
    const std::vector<std::string> expected = oracleLines("GeoConvert -g -p 9", input);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const Point latLon = pointOf(expected[i]);
        for (const char* name : {"MGRS", "USNG"}) {
            Point point(99, 99, 99);
            EXPECT_TRUE(fromGridReference(texts[i].c_str(), wgs84Identity(), HUGE_VAL, name, point)) << texts[i];
            EXPECT_LT(metresApart(point, Point(latLon.y, latLon.x)), 1e-4) << texts[i];
        }
    }
}

// Read into the grid's own UTM or UPS system, a text gives the easting and
// northing GeoConvert -u gives: the zone, the hemisphere (band M south of
// the equator, N north of it) and the polar grids.
TEST(GridRefTest, MgrsTextsReadIntoUtmAndUpsAsGeoConvertReadsThem) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    const std::vector<std::string> texts = {"31NAA6602100000", "31MAV6602199999", "32VKM7697958157",
                                            "4QFJ1234567890",  "38NPF",           "60NZF3397800000",
                                            "ZAB9645452981",   "BAN0000000000",   "AUR0723292767"};
    std::vector<std::string> input;
    for (const std::string& text : texts)
        input.push_back(toMicrometres(text));
    const std::vector<std::string> expected = oracleLines("GeoConvert -u -p 6", input);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // "31n 166021.5 0.5", or "n 2096454.5 1452981.5" for UPS.
        std::istringstream line(expected[i]);
        line.imbue(std::locale::classic());
        std::string zoneText;
        Point oracle;
        ASSERT_TRUE(line >> zoneText >> oracle.x >> oracle.y) << expected[i];
        const bool north = zoneText.back() == 'n';
        const int zone = zoneText.size() > 1 ? std::stoi(zoneText) : 0;
        // WGS 84 / UTM zones are 326zz and 327zz; UPS North and South 32661 and 32761.
        const int code = (north ? 32600 : 32700) + (zone > 0 ? zone : 61);
        const CtEngine engine(CoordSys::wgs84(), CoordSys(("EPSG:" + std::to_string(code)).c_str()));
        Point point;
        EXPECT_TRUE(fromGridReference(texts[i].c_str(), engine, HUGE_VAL, "MGRS", point)) << texts[i];
        EXPECT_NEAR(point.x, oracle.x, 1e-3) << texts[i];
        EXPECT_NEAR(point.y, oracle.y, 1e-3) << texts[i];
    }
}

TEST(GridRefTest, ReadPointsGoOnThroughTheTransformationWithTheirHeight) {
    const CtEngine engine(CoordSys::wgs84(), CoordSys("EPSG:32618"));
    Point point;
    ASSERT_TRUE(fromGridReference("18S UJ 23371 06519", engine, 42.5, "MGRS", point));
    EXPECT_NEAR(point.x, 323371, 1e-5);
    EXPECT_NEAR(point.y, 4306519, 1e-5);
    EXPECT_NEAR(point.z, 42.5, 1e-6);

    ASSERT_TRUE(fromGridReference("PKEC1571626366", CtEngine(CoordSys::wgs84(), CoordSys::wgs84()), 7, "GEOREF",
                                  point));
    EXPECT_NEAR(point.x, 19 + 15.716 / 60, 1e-12);
    EXPECT_NEAR(point.y, 47 + 26.366 / 60, 1e-12);
    EXPECT_EQ(point.z, 7);
}

TEST(GridRefTest, GeorefNeedsNoProjection) {
    const double lon = 19 + 15 / 60.0 + 43 / 3600.0, lat = 47 + 26 / 60.0 + 22 / 3600.0;
    String text, expected;
    ASSERT_TRUE(vantorel::geokit::geographicToGeoref(lon, lat, expected));
    EXPECT_TRUE(toGridReference(wgs84Identity(), Point(lon, lat, 100), "georef", text));
    EXPECT_EQ(text.toStdString(), "PKEC1571626366");
    // A projected point is converted first.
    const CtEngine engine(CoordSys("EPSG:3857"), CoordSys::wgs84());
    EXPECT_TRUE(toGridReference(engine, Point(0, 0), "G", text));
    EXPECT_EQ(text.toStdString(), "NGAA0000000000");
}

// Latitude, longitude on OSGB 1936, so that cs2cs only projects.
TEST(GridRefTest, BritishGridAgreesWithCs2cs) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    const std::vector<std::pair<double, double>> points = {
        {51.5, -0.12},  {55.95, -3.19},   {50.07, -5.7},   {60.15, -1.15}, {49.92, -6.3},
        {61.5, -0.77},  {49.9, -6.5},     {57.8, -8.57},   {52.95, 1.75},  {58.64, -3.07},
    };
    std::vector<std::string> input;
    for (const auto& [lat, lon] : points)
        input.push_back(number(lat) + " " + number(lon));
    const std::vector<std::string> projected = oracleLines("cs2cs -f %.6f EPSG:4277 EPSG:27700", input);
    ASSERT_EQ(projected.size(), points.size());
    std::vector<std::string> corners;
    for (const std::string& line : projected) {
        const Point p = pointOf(line);
        corners.push_back(number(std::floor(p.x)) + " " + number(std::floor(p.y)));
    }
    const std::vector<std::string> cornerLatLons = oracleLines("cs2cs -f %.12f EPSG:27700 EPSG:4277", corners);
    ASSERT_EQ(cornerLatLons.size(), points.size());

    const CoordSys osgb36("EPSG:4277");
    const CtEngine engine(osgb36, osgb36);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& [lat, lon] = points[i];
        const Point p = pointOf(projected[i]);
        const std::string expected = nationalGridText(p.x, p.y);
        String text;
        EXPECT_TRUE(toGridReference(engine, Point(lon, lat), "BNG", text)) << input[i];
        EXPECT_EQ(text.toStdString(), expected) << input[i];

        const Point corner = pointOf(cornerLatLons[i]);
        Point read;
        EXPECT_TRUE(fromGridReference(expected.c_str(), engine, HUGE_VAL, "bng", read)) << expected;
        EXPECT_NEAR(read.x, corner.y, 1e-9) << expected;
        EXPECT_NEAR(read.y, corner.x, 1e-9) << expected;
    }
}

// Whole-metre points of the British grid, carried to OSGB 1936 and back
// by PROJ, name their own square: whole to 1 m, 10 m, 100 m, 1 km and
// 100 km (a square's edge).
TEST(GridRefTest, WholeMetreBritishPointsNameTheirOwnSquare) {
    const Point points[] = {{530039, 180421}, {530000, 180000}, {400000, 1100000}, {212340, 65430},
                            {651200, 310000}, {325001, 673999}, {100000, 800000},  {461010, 1141020}};
    const CtEngine engine(CoordSys("EPSG:27700"), CoordSys("EPSG:4277"));
    for (const Point& p : points) {
        String text;
        EXPECT_TRUE(toGridReference(engine, p, "BNG", text)) << p.x << " " << p.y;
        EXPECT_EQ(text.toStdString(), nationalGridText(p.x, p.y)) << p.x << " " << p.y;
    }
}

TEST(GridRefTest, BritishTextsReadWithSpacesAndEitherCase) {
    const CoordSys osgb36("EPSG:4277");
    const CtEngine engine(osgb36, CoordSys("EPSG:27700"));
    const struct {
        const char* text;
        double easting, northing;
    } cases[] = {
        {"TQ3003980421", 530039, 180421}, {"tq 30039 80421", 530039, 180421}, {"TQ38", 530000, 180000},
        {"SV0000000000", 0, 0},           {"HU", 400000, 1100000},
    };
    for (const auto& c : cases) {
        Point point;
        EXPECT_TRUE(fromGridReference(c.text, engine, HUGE_VAL, "B", point)) << c.text;
        EXPECT_NEAR(point.x, c.easting, 1e-5) << c.text;
        EXPECT_NEAR(point.y, c.northing, 1e-5) << c.text;
    }
}

TEST(GridRefTest, PointsWithoutReferencesFail) {
    const CtEngine toProjected(CoordSys::wgs84(), CoordSys("EPSG:32633"));
    const struct {
        const CtEngine& engine;
        Point point;
        const char* name;
    } cases[] = {
        // Outside the British grid's bounds.
        {wgs84Identity(), {-10.01, 55}, "BNG"},
        {wgs84Identity(), {3.51, 55}, "BNG"},
        {wgs84Identity(), {0, 49.49}, "BNG"},
        {wgs84Identity(), {-1, 61.51}, "BNG"},
        // No latitude.
        {wgs84Identity(), {0, 90.5}, "MGRS"},
        {wgs84Identity(), {0, -91}, "GEOREF"},
        {wgs84Identity(), {std::nan(""), 10}, "MGRS"},
        {wgs84Identity(), {10, HUGE_VAL}, "USNG"},
        // Unknown grids.
        {wgs84Identity(), {10, 10}, ""},
        {wgs84Identity(), {10, 10}, "Dynamic Zone UTM"},
        {wgs84Identity(), {10, 10}, "X"},
        {wgs84Identity(), {10, 10}, nullptr},
        // The target is not geographic.
        {toProjected, {10, 10}, "MGRS"},
    };
    for (const auto& c : cases) {
        String text("unset");
        EXPECT_FALSE(toGridReference(c.engine, c.point, c.name, text))
            << c.point.x << " " << c.point.y << " " << (c.name ? c.name : "null");
        EXPECT_EQ(text.toStdString(), "unset");
    }
}

TEST(GridRefTest, BadTextsFail) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"", "MGRS"},
        {"18S", "MGRS"},
        {"18T", "USNG"},
        {"Z", "MGRS"},
        {"INVALID", "MGRS"},
        {"61SUJ2337106519", "MGRS"},
        {"18SIJ2337106519", "MGRS"},
        {"18SUO2337106519", "MGRS"},
        {"18SUJ233710651", "MGRS"},
        {"18SUJ23371O6519", "MGRS"},
        {"18SUJ2337106519X", "MGRS"},
        {"-18SUJ2337106519", "MGRS"},
        {"38VMS", "MGRS"},
        {"38NPE", "MGRS"},
        {"YAB", "MGRS"},
        {"ZZB", "USNG"},
        {"", "BNG"},
        {"TI1234", "BNG"},
        {"TQ123", "BNG"},
        {"T1234", "BNG"},
        {"TQ12a4", "BNG"},
        {"INVALID", "BNG"},
        {"PKEC152", "GEOREF"},
        {"18SUJ2337106519", "X"},
        {"18SUJ2337106519", ""},
        {nullptr, "MGRS"},
    };
    for (const auto& c : cases) {
        Point point(99, 99, 99);
        EXPECT_FALSE(fromGridReference(c.text, wgs84Identity(), 0, c.name, point))
            << (c.text ? c.text : "null") << " " << c.name;
        EXPECT_EQ(point.x, 99);
        EXPECT_EQ(point.y, 99);
        EXPECT_EQ(point.z, 99);
    }
    // The source is not geographic.
    Point point(99, 99);
    EXPECT_FALSE(fromGridReference("18SUJ2337106519", CtEngine(CoordSys("EPSG:32618"), CoordSys::wgs84()), 0,
                                   "MGRS", point));
    EXPECT_EQ(point.x, 99);
}

// Seventy systems on one ellipsoid that differ only in their prime
// meridian, more than the grid tables keep, used from several threads at
// once: every system gives the references of the Greenwich-based one, and
// reads them back to the same corners.
TEST(GridRefTest, ThreadsShareTheGridTablesOfManySystems) {
    const CoordSys greenwich("+proj=longlat +ellps=intl +no_defs");
    ASSERT_FALSE(greenwich.error()) << greenwich.error();
    std::vector<std::unique_ptr<CoordSys>> systems;
    std::vector<std::unique_ptr<CtEngine>> identities;
    std::vector<double> meridians;
    for (int degrees = -35; degrees < 35; ++degrees) {
        const std::string text = "+proj=longlat +ellps=intl +pm=" + std::to_string(degrees) + " +no_defs";
        systems.push_back(std::make_unique<CoordSys>(text.c_str()));
        ASSERT_FALSE(systems.back()->error()) << text;
        identities.push_back(std::make_unique<CtEngine>(*systems.back(), *systems.back()));
        meridians.push_back(degrees);
    }
    // Greenwich longitude, latitude: zones apart, both hemispheres, both poles.
    const Point points[] = {{-77.0365, 38.8898}, {151.2093, -33.8688}, {5, 60}, {10, 85}, {-45, -85}, {179.5, 0.5}};
    const CtEngine greenwichIdentity(greenwich, greenwich);
    std::vector<std::string> texts;
    std::vector<Point> corners;
    for (const Point& p : points) {
        String text;
        ASSERT_TRUE(toGridReference(greenwichIdentity, p, "MGRS", text));
        Point corner;
        ASSERT_TRUE(fromGridReference(text.c_str(), greenwichIdentity, HUGE_VAL, "MGRS", corner));
        texts.push_back(text.toStdString());
        corners.push_back(corner);
    }

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (size_t k = 0; k < systems.size(); ++k) {
                    // Each thread walks the systems from its own start.
                    const size_t s = (k + size_t(t) * 17) % systems.size();
                    for (size_t i = 0; i < std::size(points); ++i) {
                        String text;
                        Point corner;
                        const Point own(points[i].x - meridians[s], points[i].y);
                        if (!toGridReference(*identities[s], own, "MGRS", text) || text.toStdString() != texts[i] ||
                            !fromGridReference(text.c_str(), *identities[s], HUGE_VAL, "MGRS", corner) ||
                            metresApart(Point(corner.x + meridians[s], corner.y), corners[i]) > 1e-6)
                            ++wrong;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
