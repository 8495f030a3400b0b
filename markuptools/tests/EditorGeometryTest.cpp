/*
 * Checks the texts and numbers shown for a markup's geometry: the parsed display system, column
 * headings, the vertex table, lengths and areas. Many expected numbers come from command-line
 * tools (cs2cs, GeoConvert, GeodSolve, Planimeter), run on the same points and parsed back from
 * their output; the rest are literal strings worked out from round inputs. The display system
 * reaches makeVertexTable through the user preferences and not as an argument, so setDisplay has
 * to come before the call it is meant for. A test that needs a tool fails when the tool is absent;
 * it is not skipped.
 */
#include "markuptools/editor/EditorGeometry.h"

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "markuptools/tests/support/GeometryPreferences.h"
#include "plugin/UserPreferences.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Transform.h"
#include "twx/TwxGeometry.h"
#include "viewtools/tests/SystemMapframe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace mt = vantorel::markuptools;
using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::plugin::UserPreferences;
using vantorel::twx::TwxCoord;
using vantorel::testing::runCommand;
using vantorel::testing::toolAvailable;
using vantorel::testing::missingTool;
using viewtools_test::mapframeInSystem;

// This and the PROJ string below name one system twice: the code under test gets the EPSG code,
// cs2cs gets the PROJ string. Change them together, or the oracle answers for another projection.
const char* const kUtm33 = "EPSG:32633";
const char* const kUtm33Proj = "+proj=utm +zone=33 +datum=WGS84";
// As a PROJ string this keeps longitude before latitude, which the oracle's x, y columns rely on.
// An EPSG code could bring the authority's latitude-first order with it.
const char* const kLongLatProj = "+proj=longlat +datum=WGS84";
// A local system has no tie to the earth, so nothing can be converted out of it. Its metre unit
// makes the expected lengths and areas plain plane geometry.
const char* const kLocalSite =
    "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",32767],UNIT[\"metre\",1],AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

std::vector<std::string> texts(const std::vector<vantorel::toolkit::String>& values) {
    std::vector<std::string> out;
    for (const auto& value : values)
        out.push_back(value.toStdString());
    return out;
}

// The numbers an oracle printed, a vector a line; fails the test when the
// oracle fails.
std::vector<std::vector<double>> oracleNumbers(const std::string& command, const std::string& input) {
    const auto result = runCommand(command, input);
    // An ASSERT cannot be used in a function that returns a value, so after a failure the function
    // still returns whatever was parsed. Callers therefore check the number of lines before they
    // index into the result.
    EXPECT_TRUE(result.ok()) << command << ": " << result.output;
    std::vector<std::vector<double>> lines;
    for (const std::string& line : vantorel::testing::linesOf(result.output))
        lines.push_back(vantorel::testing::numbersOf(line));
    return lines;
}

// Points from one PROJ definition into another through cs2cs (x, y order).
std::vector<std::vector<double>> cs2cs(const std::string& from, const std::string& to,
                                       const std::vector<TwxCoord>& points) {
    std::ostringstream input;
    // Seventeen digits carry a double through text unchanged. The stream's default of six would
    // write 5012345.5 as 5.01235e+06 and move the point by metres.
    input.precision(17);
    for (const TwxCoord& p : points)
        input << p.x << ' ' << p.y << '\n';
    // The format makes cs2cs print decimal degrees; by default it prints geographic results in
    // degrees, minutes and seconds, which would parse as several numbers. Nine decimals are far
    // finer than the tolerances used on the results.
    const auto lines = oracleNumbers("cs2cs -f %.9f " + from + " +to " + to, input.str());
    EXPECT_EQ(lines.size(), points.size());
    return lines;
}

// The number at the start of a cell text ("15.12345 E" -> 15.12345).
double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

class EditorGeometryTexts : public ::testing::Test {
protected:
    // The system string may carry a grid prefix, as in "MGRS:EPSG:4326". The flag sets which of
    // longitude and latitude comes first in the headings and in the rows alike.
    void setDisplay(const char* system, bool longitudeFirst) { preferences_.setDisplay(system, longitudeFirst); }

private:
    markuptools_test::GeometryPreferences preferences_;
};

TEST(EditorGeometryDisplaySystem, PrefixesAndGridSystems) {
    // A colon alone does not make a prefix: "EPSG:32633" in either case and the double colon after
    // "ESRI" stay whole. Grid names are matched by case, so "mgrs" is split off as a prefix but
    // yields no grid.
    const struct {
        const char* preference;
        const char* prefix;
        const char* systemText;
        const char* grid;
    } cases[] = {
        {"MGRS:EPSG:4326", "MGRS", "EPSG:4326", "MGRS"},
        {"GEOREF:GEOGCS[\"x\"]", "GEOREF", "GEOGCS[\"x\"]", "GEOREF"},
        {"BNG:EPSG:4277", "BNG", "EPSG:4277", "BNG"},
        {"USNG:EPSG:4326", "USNG", "EPSG:4326", "USNG"},
        // A prefix that names no grid is still split off.
        {"Dynamic Zone UTM:EPSG:4326", "Dynamic Zone UTM", "EPSG:4326", ""},
        {"mgrs:EPSG:4326", "mgrs", "EPSG:4326", ""},
        {"EPSG:32633", "", "EPSG:32633", ""},
        {"epsg:32633", "", "epsg:32633", ""},
        {"ESRI::PROJCS[\"x\"]", "", "ESRI::PROJCS[\"x\"]", ""},
        {"PDF", "", "PDF", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const mt::DisplaySystem parsed = mt::parseDisplaySystem(c.preference);
        EXPECT_EQ(parsed.prefix.toStdString(), c.prefix) << c.preference;
        EXPECT_EQ(parsed.systemText.toStdString(), c.systemText) << c.preference;
        EXPECT_EQ(mt::gridSystemPrefix(c.preference).toStdString(), c.grid) << c.preference;
    }
}

TEST(EditorGeometryHeadings, EachKindOfSystemAndUnits) {
    using Names = std::vector<std::string>;
    // One vector serves every case and starts with a leftover entry, so headings that were
    // appended and not replaced would show up. The two cases that expect no headings also prove
    // that earlier ones are cleared.
    std::vector<vantorel::toolkit::String> headings{"stale"};
    // A grid replaces the axis names with a single column, without elevation. Where no system can
    // be made from the text the headings are empty, yet the unit still falls back to "m".
    const struct {
        const char* system;
        const char* grid;
        bool longitudeFirst;
        Names expected;
        const char* unit;
    } cases[] = {
        {"EPSG:4326", "", true, {"Lon", "Lat", "Ele"}, "m"},
        {"EPSG:4326", "", false, {"Lat", "Lon", "Ele"}, "m"},
        {"EPSG:4326", "MGRS", true, {"MGRS"}, "m"},
        {kUtm33, "", true, {"E", "N", "Ele"}, "m"},
        {"+proj=utm +zone=33 +datum=WGS84 +units=us-ft", "", true, {"E", "N", "Ele"}, "ussf"},
        {kLocalSite, "", true, {"X", "Y", "Z"}, "m"},
        {"PDF", "", true, {"X", "Y", "Z"}, "m"},
        {"not a system", "", true, {}, "m"},
        {"", "", true, {}, "m"},
    };
    for (const auto& c : cases) {
        const CoordSys system(c.system);
        mt::coordinateHeadings(headings, system, c.grid, c.longitudeFirst);
        EXPECT_EQ(texts(headings), c.expected) << c.system;
        EXPECT_EQ(mt::unitAbbreviation(system).toStdString(), c.unit) << c.system;
    }
}

// Vertices of UTM maps north and south of the equator, east and west of
// Greenwich, shown as longitude and latitude against cs2cs, in either order.
TEST_F(EditorGeometryTexts, GeographicVerticesAgreeWithCs2cs) {
    ASSERT_TRUE(toolAvailable("cs2cs")) << missingTool("cs2cs");
    // The second map covers the other two hemispheres: its eastings of 300000.5 and 310000 lie
    // west of zone 18's central meridian at 75 W, and the zone is a southern one.
    const struct {
        const char* system;
        const char* proj;
        std::vector<TwxCoord> points;
        const char* east;
        const char* north;
    } maps[] = {
        {kUtm33, kUtm33Proj, {{512345.5, 5012345.5}, {498000.25, 5003000.75}}, " E", " N"},
        {"EPSG:32718", "+proj=utm +zone=18 +south +datum=WGS84", {{300000.5, 8600000.5}, {310000, 8610000}}, " W",
         " S"},
    };
    for (const auto& map : maps) {
        const auto frame = mapframeInSystem(map.system);
        const auto oracle = cs2cs(map.proj, kLongLatProj, map.points);
        ASSERT_EQ(oracle.size(), map.points.size());
        // The oracle's numbers stay in longitude, latitude order for both passes; what changes is
        // which cell is compared with which number.
        for (bool longitudeFirst : {true, false}) {
            setDisplay("EPSG:4326", longitudeFirst);
            const mt::VertexTable table = mt::makeVertexTable(frame.get(), map.system, map.points, false);
            const std::vector<std::string> headings = longitudeFirst ? std::vector<std::string>{"Lon", "Lat"}
                                                                     : std::vector<std::string>{"Lat", "Lon"};
            EXPECT_EQ(texts(table.headings), headings);
            ASSERT_EQ(table.rows.size(), map.points.size());
            for (std::size_t i = 0; i < table.rows.size(); ++i) {
                const auto row = texts(table.rows[i]);
                // There are three cells under two headings, because the vertex number in the first
                // cell has no heading of its own.
                ASSERT_EQ(row.size(), 3u);
                EXPECT_EQ(row[0], std::to_string(i + 1));
                const std::string& lon = longitudeFirst ? row[1] : row[2];
                const std::string& lat = longitudeFirst ? row[2] : row[1];
                // The hemisphere letter carries the sign, so the oracle's value is compared
                // without it. Five decimals can be off by half a unit in the last place, 5e-6, and
                // the tolerance adds a little slack to that.
                EXPECT_NEAR(leadingNumber(lon), std::fabs(oracle[i][0]), 5.1e-6) << lon;
                EXPECT_NEAR(leadingNumber(lat), std::fabs(oracle[i][1]), 5.1e-6) << lat;
                EXPECT_EQ(lon.find('-'), std::string::npos) << lon;
                EXPECT_EQ(lon.substr(lon.size() - 2), map.east);
                EXPECT_EQ(lat.substr(lat.size() - 2), map.north);
            }
        }
    }
}

// Geographic markups shown in a projected display: eastings and northings
// with two decimals and the display's unit.
TEST_F(EditorGeometryTexts, ProjectedVerticesAgreeWithCs2cs) {
    ASSERT_TRUE(toolAvailable("cs2cs")) << missingTool("cs2cs");
    const auto frame = mapframeInSystem("EPSG:4326");
    const std::vector<TwxCoord> points = {{15.1, 45.2}, {14.75, 45.61}};
    // An empty proj means that the display text is itself a PROJ string and can go to cs2cs as it
    // is. The second display differs from the first in its unit, so the values must be converted
    // to feet and not just relabelled.
    const struct {
        const char* display;
        const char* proj;
        const char* unit;
    } displays[] = {{kUtm33, kUtm33Proj, " m"}, {"+proj=utm +zone=33 +datum=WGS84 +units=ft", "", " ft"}};
    for (const auto& display : displays) {
        setDisplay(display.display, true);
        const std::string proj = *display.proj ? display.proj : display.display;
        const auto oracle = cs2cs(kLongLatProj, proj, points);
        ASSERT_EQ(oracle.size(), points.size());
        const mt::VertexTable table = mt::makeVertexTable(frame.get(), "EPSG:4326", points, false);
        EXPECT_EQ(texts(table.headings), (std::vector<std::string>{"E", "N"}));
        ASSERT_EQ(table.rows.size(), points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto row = texts(table.rows[i]);
            ASSERT_EQ(row.size(), 3u);
            for (int axis = 0; axis < 2; ++axis) {
                const std::string& cell = row[axis + 1];
                // Two decimals can be off by 0.005 through rounding; the rest is slack.
                EXPECT_NEAR(leadingNumber(cell), oracle[i][axis], 0.0051) << cell;
                // Everything from the first space on must be the unit, which also rules out digits
                // grouped with spaces.
                EXPECT_EQ(cell.substr(cell.find(' ')), display.unit) << cell;
                // This counts the characters from the decimal point on. For a cell such as
                // "512345.50 m" that is ".50 m", five characters: three for the point and two
                // decimals, two for the unit with its space.
                EXPECT_EQ(cell.size() - cell.find('.'), 3 + std::string(display.unit).size()) << cell;
            }
        }
    }
}

TEST_F(EditorGeometryTexts, MgrsColumnAgreesWithGeoConvert) {
    ASSERT_TRUE(toolAvailable("GeoConvert")) << missingTool("GeoConvert");
    const auto frame = mapframeInSystem(kUtm33);
    // The fractions keep the points away from whole metres, so tiny errors in the conversion
    // cannot change a digit. They also tell cutting from rounding: MGRS digits are cut off, so a
    // northing of 5003000.75 ends in 03000 and not in 03001.
    const std::vector<TwxCoord> points = {{512345.5, 5012345.5}, {498000.25, 5003000.75}, {700000.5, 4800000.5}};
    std::ostringstream input;
    input.precision(17);
    // GeoConvert takes a UTM point as zone with hemisphere, easting, northing. The zone must match
    // that of kUtm33.
    for (const TwxCoord& p : points)
        input << "33n " << p.x << ' ' << p.y << '\n';
    const auto result = runCommand("GeoConvert -m -p 0", input.str());
    ASSERT_TRUE(result.ok()) << result.output;
    const auto expected = vantorel::testing::linesOf(result.output);
    ASSERT_EQ(expected.size(), points.size());

    setDisplay("MGRS:EPSG:4326", true);
    const mt::VertexTable table = mt::makeVertexTable(frame.get(), kUtm33, points, false);
    EXPECT_EQ(texts(table.headings), std::vector<std::string>{"MGRS"});
    ASSERT_EQ(table.rows.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto row = texts(table.rows[i]);
        ASSERT_EQ(row.size(), 2u);
        // GeoConvert prints the reference without spaces while the cell may be grouped, so spaces
        // are dropped and the other characters must match exactly.
        std::string unspaced;
        for (char c : row[1])
            if (c != ' ')
                unspaced += c;
        EXPECT_EQ(unspaced, expected[i]) << row[1];
    }
}

// Page coordinates, local and 3-D map frames, a closed ring, an invalid
// display and vertices that do not convert.
TEST_F(EditorGeometryTexts, PageLocalThreeDimensionalAndFailedVertices) {
    using Rows = std::vector<std::vector<std::string>>;
    auto rowsOf = [](const mt::VertexTable& table) {
        Rows rows;
        for (const auto& row : table.rows)
            rows.push_back(texts(row));
        return rows;
    };
    // Page point (x, y) at easting 500000 + 10 x, northing 5000000 + 10 y.
    auto frame = mapframeInSystem(kUtm33);
    // The step added last acts on a point first: easting 500300.5 becomes 300.5 by the translation
    // and then 30.05 by the scale. With the two calls swapped, 500000 would be taken from the
    // scaled value 50030.05.
    yanal::Transform worldToPage;
    worldToPage.initIdentityAffine();
    worldToPage.scale(0.1, 0.1, 1);
    worldToPage.translate(-500000, -5000000, 0);
    frame->setWorldToPage(worldToPage);
    const std::vector<TwxCoord> square = {
        {500100, 5000200}, {500300.5, 5000200}, {500300.5, 5000400.25}, {500100, 5000400.25}, {500100, 5000200}};

    setDisplay("PDF", true);
    auto table = mt::makeVertexTable(frame.get(), kUtm33, square, true);
    EXPECT_EQ(texts(table.headings), (std::vector<std::string>{"X", "Y"}));
    // The fifth vertex repeats the first and gets no row. The northing 5000400.25 gives 40.025 on
    // the page, shown as 40.03.
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "10.00", "20.00"},
                                   {"2", "30.05", "20.00"},
                                   {"3", "30.05", "40.03"},
                                   {"4", "10.00", "40.03"}}));
    // A ring that is only implied keeps its last vertex.
    const std::vector<TwxCoord> open(square.begin(), square.end() - 1);
    EXPECT_EQ(mt::makeVertexTable(frame.get(), kUtm33, open, true).rows.size(), 4u);
    // Without a map frame there is no page to convert to.
    table = mt::makeVertexTable(nullptr, kUtm33, square, true);
    // A vertex that cannot be converted keeps its number, and the text fills both coordinate
    // columns, so the row has the same width as the others.
    EXPECT_EQ(rowsOf(table).at(0), (std::vector<std::string>{"1", "Not supported", "Not supported"}));

    // A local map shows its own values, whatever the display.
    setDisplay("EPSG:4326", true);
    const auto local = mapframeInSystem(kLocalSite);
    // The elevation of 7 leaves no trace, because a column for it depends on the map frame being
    // 3-D and not on the points having a z.
    table = mt::makeVertexTable(local.get(), kLocalSite, {{1.5, 2.25, 7}, {3, 4}}, false);
    EXPECT_EQ(texts(table.headings), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "1.50", "2.25"}, {"2", "3.00", "4.00"}}));
    // A grid prefix is ignored in the same way: the headings stay X and Y and do not become MGRS.
    setDisplay("MGRS:EPSG:4326", true);
    table = mt::makeVertexTable(local.get(), kLocalSite, {{1.5, 2.25, 7}}, false);
    EXPECT_EQ(texts(table.headings), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(rowsOf(table), (Rows{{"1", "1.50", "2.25"}}));
    // The 3-D case below expects longitude and latitude headings, so the grid display has to be
    // replaced first.
    setDisplay("EPSG:4326", true);

    // A 3-D map shows elevations with their unit.
    frame->setIs3D(true);
    table = mt::makeVertexTable(frame.get(), kUtm33, {{500000, 5000000, 123.456}}, false);
    EXPECT_EQ(texts(table.headings), (std::vector<std::string>{"Lon", "Lat", "Ele"}));
    ASSERT_EQ(table.rows.size(), 1u);
    // The elevation follows the number, longitude and latitude, hence index 3. It is rounded to
    // two decimals, 123.456 to 123.46.
    EXPECT_EQ(table.rows[0].at(3).toStdString(), "123.46 m");
    // The same frame is used again at the end of this test, where a 2-D map is wanted.
    frame->setIs3D(false);

    // A vertex that does not convert fails alone.
    const auto geographic = mapframeInSystem("EPSG:4326");
    setDisplay(kUtm33, true);
    // A latitude of 95 lies beyond the pole and has no place in the projection. The valid vertex
    // before it must still get its coordinates.
    table = mt::makeVertexTable(geographic.get(), "EPSG:4326", {{15, 45}, {15, 95}}, false);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_NE(table.rows[0][1].toStdString(), "Not supported");
    EXPECT_EQ(rowsOf(table)[1], (std::vector<std::string>{"2", "Not supported", "Not supported"}));

    // No display system: the numbers alone.
    for (const char* display : {"", "no system at all"}) {
        setDisplay(display, true);
        table = mt::makeVertexTable(frame.get(), kUtm33, square, true);
        EXPECT_TRUE(table.headings.empty()) << display;
        EXPECT_EQ(rowsOf(table), (Rows{{"1"}, {"2"}, {"3"}, {"4"}})) << display;
    }
}

// Lengths against GeodSolve and areas against Planimeter, on a geographic
// map and on a UTM map (whose points GeoConvert takes to the ellipsoid).
TEST_F(EditorGeometryTexts, LengthsAndAreasAgreeWithGeographicLib) {
    ASSERT_TRUE(toolAvailable("GeodSolve")) << missingTool("GeodSolve");
    ASSERT_TRUE(toolAvailable("Planimeter")) << missingTool("Planimeter");
    ASSERT_TRUE(toolAvailable("GeoConvert")) << missingTool("GeoConvert");
    // The ring starts on 15 E, the central meridian of zone 33, and stays within a few kilometres
    // of it, which keeps the UTM scale close to 0.9996. The last point repeats the first; without
    // that the texts below would not read as a perimeter and an area.
    const std::vector<TwxCoord> lonLatRing = {{15.0, 45.0}, {15.04, 45.0}, {15.05, 45.03}, {15.0, 45.02}, {15.0, 45.0}};
    std::vector<TwxCoord> utmRing;
    {
        std::ostringstream input;
        // GeoConvert reads latitude before longitude, so y is written before x here, as it is for
        // GeodSolve and Planimeter below.
        input.precision(17);
        for (const TwxCoord& p : lonLatRing)
            input << p.y << ' ' << p.x << '\n';
        // The zone is fixed at 33 so that the result fits the kUtm33 map. A precision of 6 means
        // six decimals of a metre, well below the tolerances used later.
        const auto result = runCommand("GeoConvert -u -z 33 -p 6", input.str());
        ASSERT_TRUE(result.ok()) << result.output;
        // "33n easting northing" a line.
        for (const std::string& line : vantorel::testing::linesOf(result.output)) {
            std::istringstream fields(line);
            std::string zone;
            double easting = 0, northing = 0;
            ASSERT_TRUE(fields >> zone >> easting >> northing) << line;
            utmRing.emplace_back(easting, northing);
        }
    }
    ASSERT_EQ(utmRing.size(), lonLatRing.size());

    // GeodSolve gets one line for each edge, with both end points. Planimeter gets one line for
    // each vertex and closes the polygon itself, so the ring's repeated last point is left out.
    std::ostringstream segments, ring;
    segments.precision(17);
    ring.precision(17);
    for (std::size_t i = 1; i < lonLatRing.size(); ++i)
        segments << lonLatRing[i - 1].y << ' ' << lonLatRing[i - 1].x << ' ' << lonLatRing[i].y << ' '
                 << lonLatRing[i].x << '\n';
    for (std::size_t i = 0; i + 1 < lonLatRing.size(); ++i)
        ring << lonLatRing[i].y << ' ' << lonLatRing[i].x << '\n';
    double geodesicLength = 0;
    // The inverse problem prints the azimuths at both ends and then the distance, so the distance
    // is the third number.
    for (const auto& line : oracleNumbers("GeodSolve -i -p 9", segments.str()))
        geodesicLength += line.at(2);
    const auto planimeter = oracleNumbers("Planimeter -p 3", ring.str());
    ASSERT_EQ(planimeter.size(), 1u);
    // Planimeter prints the number of vertices, the perimeter and the area. The area's sign tells
    // the direction of travel, which the code under test does not report, so it is removed.
    const double geodesicArea = std::fabs(planimeter[0].at(2));

    const auto geographic = mapframeInSystem("EPSG:4326");
    const auto utm = mapframeInSystem(kUtm33);
    // The entries point to the frames and rings above and do not copy them, so those must outlive
    // the loop. The tolerances are relative: a length scaled by 0.9996 is short by 0.0004, well
    // inside 0.002.
    const struct {
        const Mapframe* frame;
        const std::vector<TwxCoord>& ring;
        double tolerance; // UTM's scale near the central meridian is 0.9996
    } maps[] = {{geographic.get(), lonLatRing, 0.001}, {utm.get(), utmRing, 0.002}};
    for (const auto& map : maps) {
        double length = 0;
        for (std::size_t i = 1; i < map.ring.size(); ++i) {
            const auto& a = map.ring[i - 1];
            const auto& b = map.ring[i];
            length += mt::segmentLength({a.x, a.y, a.z}, {b.x, b.y, b.z}, *map.frame);
        }
        EXPECT_NEAR(length, geodesicLength, geodesicLength * map.tolerance);
        // An area scales with the square of the length, so its relative error is about twice as
        // large: 0.9996 squared is about 0.9992. The tolerance is doubled to match.
        EXPECT_NEAR(mt::polygonArea(*map.frame, map.ring), geodesicArea, geodesicArea * map.tolerance * 2);

        const std::string perimeter = mt::lengthText(map.ring, map.frame).toStdString();
        // Searching backwards from position 0 tests for a prefix. It must hold before the next
        // line cuts off its 11 characters, and it shows that a closed line is captioned as a
        // perimeter. The test does not set measureUnits, so the metres expected below depend on
        // the preferences in force when it starts.
        ASSERT_EQ(perimeter.rfind("Perimeter: ", 0), 0u) << perimeter;
        EXPECT_NEAR(leadingNumber(perimeter.substr(11)), geodesicLength, geodesicLength * map.tolerance);
        EXPECT_EQ(perimeter.substr(perimeter.size() - 2), " m");
        const std::string area = mt::areaText(map.frame, map.ring).toStdString();
        ASSERT_EQ(area.rfind("Area: ", 0), 0u) << area;
        EXPECT_NEAR(leadingNumber(area.substr(6)), geodesicArea, geodesicArea * map.tolerance * 2);
        EXPECT_EQ(area.substr(area.size() - 5), " sq m");
    }
    // Either orientation gives the same area.
    const std::vector<TwxCoord> reversed(lonLatRing.rbegin(), lonLatRing.rend());
    EXPECT_NEAR(mt::polygonArea(*geographic, reversed), mt::polygonArea(*geographic, lonLatRing), 1e-6);
}

TEST_F(EditorGeometryTexts, UnitsCaptionsAndMissingValues) {
    const auto local = mapframeInSystem(kLocalSite);
    // A 1000 m polyline and a 1000 m square.
    const std::vector<TwxCoord> line = {{0, 0}, {600, 0}, {600, 400}};
    const std::vector<TwxCoord> square = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};
    // The two feet differ by little: 1000 m is 3280.84 international feet of 0.3048 m, but 3280.83
    // US survey feet of 1200/3937 m. The gap is plain in the areas. For the two miles it vanishes
    // at two decimals, so those rows differ in the abbreviation alone.
    const struct {
        int measureUnits;
        const char* length;
        const char* area;
    } units[] = {
        {0, "Length: 3280.84 ft", "Area: 10763910.42 sq ft"},
        {1, "Length: 0.62 mi", "Area: 0.39 sq mi"},
        {2, "Length: 0.54 nm", "Area: 0.29 sq nm"},
        {3, "Length: 1000.00 m", "Area: 1000000.00 sq m"},
        {4, "Length: 1.00 km", "Area: 1.00 sq km"},
        {5, "Length: 3280.83 ussf", "Area: 10763867.36 sq ussf"},
        {6, "Length: 0.62 smi", "Area: 0.39 sq smi"},
        {7, "Length: 1000.00 m", "Area: 1000000.00 sq m"},
    };
    // This is the shared preferences object. The texts pick up a new unit on the next call, with
    // nothing to rebuild in between.
    UserPreferences& preferences = UserPreferences::instance();
    for (const auto& u : units) {
        preferences.measureUnits = u.measureUnits;
        EXPECT_EQ(mt::lengthText(line, local.get()).toStdString(), u.length);
        EXPECT_EQ(mt::areaText(local.get(), square).toStdString(), u.area);
    }
    preferences.measureUnits = 3;
    // An areaUnits of 1 or 2 replaces the square unit that measureUnits would give: the 1000000 sq
    // m square becomes 247.11 acres or 100 hectares, although measureUnits still says metres.
    preferences.areaUnits = 1;
    EXPECT_EQ(mt::areaText(local.get(), square).toStdString(), "Area: 247.11 acres");
    preferences.areaUnits = 2;
    EXPECT_EQ(mt::areaText(local.get(), square).toStdString(), "Area: 100.00 hectares");
    preferences.areaUnits = 0;

    // Captions alone: no map frame, one coordinate, an open ring, a segment
    // that cannot be measured.
    const auto geographic = mapframeInSystem("EPSG:4326");
    EXPECT_EQ(mt::lengthText(line, nullptr).toStdString(), "Length:");
    EXPECT_EQ(mt::lengthText({{1, 1}}, local.get()).toStdString(), "Length:");
    EXPECT_EQ(mt::areaText(nullptr, square).toStdString(), "Area:");
    EXPECT_EQ(mt::areaText(local.get(), line).toStdString(), "Area:");
    // The result -1 means that there is no area, which keeps it apart from a real area of 0. Code
    // that adds up or prints such results has to test for it first.
    EXPECT_EQ(mt::polygonArea(*local, {}), -1);
    // One bad segment voids the whole length; no partial sum is shown.
    EXPECT_EQ(mt::lengthText({{15, 45}, {15, 95}, {15.1, 45}}, geographic.get()).toStdString(), "Length:");
    // The caption depends on the line ending where it began, even when no number can follow it.
    EXPECT_EQ(mt::lengthText({{15, 45}, {15, 95}, {15, 45}}, geographic.get()).toStdString(), "Perimeter:");
    EXPECT_EQ(mt::segmentLength({15, 45}, {15, 95}, *geographic), -1);
    // This ring is closed, so the missing number comes from the bad vertex and not from an open
    // shape as in the local case above.
    EXPECT_EQ(mt::areaText(geographic.get(), {{15, 45}, {15, 95}, {15.1, 45}, {15, 45}}).toStdString(), "Area:");
}

} // namespace
