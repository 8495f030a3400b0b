/*
 * Checks the coordinate readout, which turns a cursor record into up to three labelled lines of
 * text, against outside tools rather than stored numbers. Free tests compare zone choice with
 * GeoConvert and number texts with geokit's formatNumber. The fixture then has GDAL make a UTM 33N
 * map, reads its geotransform and system back, and registers a map frame from them. Tests fill a
 * cursor record through that frame with locate, pass it to update and compare the lines with cs2cs
 * or GeoConvert. The readout keeps its texts between updates, so the order of updates within a
 * test matters.
 */
#include "plugin/CoordinateReadout.h"

#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "geokit/Mapframe.h"
#include "geokit/tests/PageRectangleFrame.h"
#include "geokit/tests/PointOracles.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/PreferencesFixture.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/OutputText.h"
#include "testsupport/PointOracle.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::Mapframe;
using vantorel::libacro::CursorLocation;
using vantorel::plugin::CoordinateReadout;
using vantorel::plugin::UserPreferences;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::toolkit::String;
using yanal::Point;

// The system the locate window reads Dynamic Zone UTM texts in is the
// zone the readout and GeoConvert give the point: edge meridians, the
// Norway and Svalbard zones, UPS near the poles.
TEST(DynamicZoneSystemText, IsTheZoneGeoConvertGivesThePoint) {
    // Pairs are latitude first, as GeoConvert reads them, while Point and dynamicZoneSystemText
    // take longitude first; hence second before first in the calls below.
    const std::vector<std::pair<double, double>> latLon = {{40, 6},   {40, 12},   {40, -0.0}, {10, 180}, {10, -180},
                                                           {60, 4},   {63.9, 3},  {56, 3},    {72, 9},   {78, 33},
                                                           {78, 41.9}, {-40, 30}, {85, -45},  {-80.5, 100}};
    std::vector<std::string> input;
    for (const auto& [lat, lon] : latLon)
        input.push_back(std::to_string(lat) + " " + std::to_string(lon));
    // All points go through one run of the tool, and the lines come back in input order, so index
    // i serves both lists. With -u, a precision of 3 means millimetres.
    const vantorel::testing::OracleLines converted = vantorel::testing::geoConvert("-u -p 3", input);
    ASSERT_TRUE(converted.ok()) << converted.failure;
    const CoordSys& wgs84 = CoordSys::wgs84();
    for (size_t i = 0; i < latLon.size(); ++i) {
        SCOPED_TRACE(converted.lines[i]);
        const String text = vantorel::plugin::dynamicZoneSystemText(wgs84, latLon[i].second, latLon[i].first);
        ASSERT_FALSE(text.isEmpty());
        // The returned text must itself build a valid system, as it is meant to be parsed again.
        // Projecting the point through it shows whether the zone is right: a neighbouring zone
        // would put the easting far from GeoConvert's.
        const CoordSys zone(text);
        ASSERT_EQ(zone.error(), nullptr);
        Point projected;
        ASSERT_TRUE(CtEngine::transformPoint(CtEngine(wgs84, zone), Point(latLon[i].second, latLon[i].first),
                                             projected));
        const std::string& line = converted.lines[i];
        // The part before the first space is the zone, such as "32n". Left in, its digits would be
        // read as a third number.
        const std::vector<double> numbers = vantorel::testing::numbersOf(line.substr(line.find(' ') + 1));
        ASSERT_EQ(numbers.size(), 2u);
        EXPECT_NEAR(projected.x, numbers[0], 0.006);
        EXPECT_NEAR(projected.y, numbers[1], 0.006);
    }
    // A longitude that is not a number has no zone, and the answer is an empty text rather than
    // some default zone.
    EXPECT_TRUE(vantorel::plugin::dynamicZoneSystemText(wgs84, std::nan(""), 10).isEmpty());
}

// The readout writes its numbers itself, digit for digit as geokit's
// formatNumber does.
TEST(ReadoutNumbers, SameTextsAsFormatNumber) {
    // The list covers ties and near-ties: 0.125 is an exact half at two decimals, while 2.675 and
    // 1.005 are stored slightly below the half they seem to be. -0.004 rounds to a zero that may
    // carry a sign, and the largest double needs 309 digits before the point.
    const double values[] = {0, -0.0, 0.5, -0.004, 0.125, 2.675, 1.005, 10.37, 123456.789, -5295520.494999,
                             40840704.49666731, 1e-7, 9.9999999999, 1e22, 1.7976931348623157e308,
                             std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL};
    for (double value : values) {
        for (int decimals : {-1, 0, 1, 2, 3, 6, 16, 17}) {
            // The flag passed to formatNumber is false only for two decimals, the one count that
            // keeps trailing zeros: 1.5 gives "1.50" at 2 decimals, while 10.37 at 17 stays
            // "10.37".
            EXPECT_EQ(vantorel::plugin::formatReadoutNumber(value, decimals).toStdString(),
                      vantorel::geokit::formatNumber(decimals, decimals != 2, value).toStdString())
                << value << " with " << decimals;
        }
        // Lengths always have two decimals, then a space and the unit.
        EXPECT_EQ(vantorel::plugin::formatReadoutLength(value, "m").toStdString(),
                  vantorel::geokit::formatNumber(2, false, value).toStdString() + " m");
    }
    // Coordinates of every size, halves and near-halves included.
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // The first factor lies between -1e9 and 1e9 in whole steps, and the divisor between 1 and
        // 1e10. A remainder of 12345 and a divisor of 1000, for instance, put a 5 in the third
        // decimal, the case where rounding to two decimals is hardest.
        const double value = (double(state % 2000000001) - 1e9) / std::pow(10.0, double(state % 11));
        const int decimals = int(state % 18);
        // ASSERT ends the loop at the first difference instead of printing up to 20000 of them.
        ASSERT_EQ(vantorel::plugin::formatReadoutNumber(value, decimals).toStdString(),
                  vantorel::geokit::formatNumber(decimals, decimals != 2, value).toStdString())
            << value << " with " << decimals;
    }
}

TEST(ReadoutNumbers, DecimalsAndTrimming) {
    EXPECT_EQ(vantorel::plugin::formatReadoutNumber(10.37, 17).toStdString(), "10.37");
    EXPECT_EQ(vantorel::plugin::formatReadoutNumber(1.5, 2).toStdString(), "1.50");
    // A count of 17 does not give 17 digits: the value is rounded to six decimals.
    EXPECT_EQ(vantorel::plugin::formatReadoutNumber(1.23456789, 17).toStdString(), "1.234568");
    EXPECT_EQ(vantorel::plugin::formatReadoutLength(-3, "ft").toStdString(), "-3.00 ft");
}

namespace {

// A map frame whose display system the test chooses, grid name and all.
class DisplayedMapframe : public Mapframe {
public:
    DisplayedMapframe() : Mapframe(nullptr) {}
    // Sets the display system and grid name directly and leaves the frame's own system alone, so a
    // test can pair a frame that does not reach WGS 84 with a display that needs it.
    void show(const char* gridName, const String& systemText) {
        displayCoordSys_ = std::make_unique<CoordSys>(systemText);
        gridName_ = gridName;
    }
};

// A local system has no datum tied to the earth, so a frame using it offers no way to WGS 84. The
// last test rests on this.
const char* const kLocalWkt = "LOCAL_CS[\"plant grid\",LOCAL_DATUM[\"plant\",0],UNIT[\"metre\",1],"
                              "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

// Lines are counted from 1 to 3 here, as in the readout itself.
std::string text(const CoordinateReadout& readout, int line) { return readout.valueLine(line).toStdString(); }
std::string label(const CoordinateReadout& readout, int line) { return readout.label(line).toStdString(); }

// The first number of a text such as "500010.00 m".
double numberIn(const String& text) { return std::strtod(text.c_str(), nullptr); }

// Latitude comes first for GeoConvert, though it is the point's y. Twelve decimals of a degree are
// far below a millimetre, so the input adds no visible error to the comparison.
std::string latLonInput(const Point& geographic) {
    char line[80];
    std::snprintf(line, sizeof line, "%.12f %.12f\n", geographic.y, geographic.x);
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// A UTM 33N map frame as GDAL's PDF driver registers one (ISO 32000 at 72
// dpi: one pixel per page point), and cursor records filled through it as
// the cursor helpers fill them.

class ReadoutOnUtmMap : public vantorel::plugin::testing::PreferencesTest {
protected:
    // The page size in points equals the raster size in pixels, because the map is made at 72 dpi.
    static constexpr double kWidth = 200, kHeight = 150;

    static void SetUpTestSuite() {
        // A problem found here is noted in unready_ and wkt_ stays null; SetUp then fails each
        // test with that reason instead of letting it run on half a map.
        for (const std::string& program : std::vector<std::string>{"gdal_create", "gdal_translate", "gdalinfo", "gdalsrsinfo",
                                                                  "cs2cs", "GeoConvert", systemPython()}) {
            if (!vantorel::testing::toolAvailable(program)) {
                unready_ = new std::string(vantorel::testing::missingTool(program));
                return;
            }
        }
        folder_ = new vantorel::testing::TempFolder("readout-test");
        const std::string pdf = folder_->pathOf("map.pdf");
        // The extent is 6000 by 4500 m over 200 by 150 pixels, so one page point covers 30 m in
        // both directions.
        const auto made = vantorel::testing::makeGeoPdf(
            pdf, "-outsize 200 150 -bands 1 -burn 90 -a_srs EPSG:32633 -a_ullr 500010 5300020 506010 5295520",
            "-co DPI=72");
        if (!made.ok()) {
            unready_ = new std::string("gdal_create or gdal_translate could not make the test map: " + made.output);
            return;
        }
        // The geotransform is read back from the finished PDF, not taken from the command above,
        // so expected positions follow what the file really registers.
        const auto json = runCommand("gdalinfo -json " + shellQuoted(pdf) +
                                     " | " + systemPython() + " -c \"import json,sys; print(*json.load(sys.stdin)['geoTransform'])\"");
        const auto srs = runCommand("gdalsrsinfo --single-line -o wkt1 " + shellQuoted(pdf));
        const std::vector<double> gt = vantorel::testing::numbersOf(json.output);
        if (!json.ok() || !srs.ok() || gt.size() != 6) {
            unready_ = new std::string("GDAL could not read the test map's geotransform and system back");
            return;
        }
        // wkt_ is set only once both reads have succeeded, as SetUp takes it as the sign that the
        // map is usable.
        wkt_ = new std::string(srs.output);
        for (int i = 0; i < 6; ++i)
            geotransform_[i] = gt[i];
    }

    static void TearDownTestSuite() {
        delete folder_;
        delete wkt_;
        delete unready_;
        // The pointers are cleared after deletion so that another run of the suite in the same
        // process starts from the unset state.
        folder_ = nullptr;
        wkt_ = unready_ = nullptr;
    }

    void SetUp() override {
        // The base fixture prepares the preferences first; displayFormat is set after that, below,
        // because one test steps through all the formats and others count on format 0.
        PreferencesTest::SetUp();
        ASSERT_TRUE(wkt_) << (unready_ ? *unready_ : std::string("the test map was not made"));
        frame_ = std::make_unique<DisplayedMapframe>();
        frame_->setCoordSys(wkt_->c_str());
        ASSERT_EQ(frame_->errorText(), nullptr) << frame_->errorText();
        vantorel::testing::registerPageRectangle(*frame_, kWidth, kHeight, worldOfPage);
        UserPreferences::instance().displayFormat = 0;
    }

    // Page y runs upwards while raster rows run downwards, hence the flip. Page point (10.37,
    // 20.71) is row 129.29, and at 30 m a pixel it lies at easting 500010 + 311.1 = 500321.1 and
    // northing 5300020 - 3878.7 = 5296141.3.
    static Point worldOfPage(const Point& p) {
        const double column = p.x, row = kHeight - p.y;
        return Point(geotransform_[0] + column * geotransform_[1] + row * geotransform_[2],
                     geotransform_[3] + column * geotransform_[4] + row * geotransform_[5]);
    }

    // The record as the cursor helpers fill it over the frame: the
    // geographic point only when the frame's system reaches WGS 84 (else
    // the record keeps the previous one).
    static void locate(const Mapframe& frame, double x, double y, CursorLocation& location) {
        location.pageX = x;
        location.pageY = y;
        location.pagePoint3 = Point(x, y, HUGE_VAL);
        location.mapframe = &frame;
        location.inMapframe = true;
        if (frame.coordSys().hasWgs84Shift()) {
            location.hasWorldCoordinates = location.hasGeographic = true;
            frame.pageToWorld(CoordSys::wgs84(), location.geographic, x, y, HUGE_VAL);
        } else {
            location.hasGeographic = false;
            // find gives a negative index when the word is absent, so a frame without a WGS 84
            // shift still counts as having world coordinates unless its system is a local one.
            location.hasWorldCoordinates = frame.coordSys().toWkt().find("LOCAL_CS") < 0;
        }
        location.mapframePoint = frame.pageToMapframe(x, y, HUGE_VAL);
    }

    // cs2cs's conversion of the page points' world positions.
    static std::vector<Point> oracle(const std::vector<Point>& pagePoints, const std::string& target) {
        // The expected values start from the geotransform, not from the map frame, so an error in
        // the frame's own page-to-world step cannot hide on both sides of a comparison.
        std::vector<Point> world;
        for (const Point& p : pagePoints)
            world.push_back(worldOfPage(p));
        return vantorel::testing::cs2cs("EPSG:32633", target, world);
    }

    // Off whole metres, so that no grid reference sits on a truncation edge.
    const std::vector<Point> pagePoints_{{10.37, 20.71}, {100.13, 75.29}, {189.61, 139.47}};
    std::unique_ptr<DisplayedMapframe> frame_;

    // Shared by all tests of the suite and released in TearDownTestSuite. worldOfPage is static
    // and reads geotransform_, which is why that array is static too.
    static inline vantorel::testing::TempFolder* folder_ = nullptr;
    static inline std::string* wkt_ = nullptr;
    static inline std::string* unready_ = nullptr;
    static inline double geotransform_[6] = {};
};

// Geographic display in each of the nine formats, read back and compared
// with cs2cs to the format's resolution; east and north letters, no sign.
TEST_F(ReadoutOnUtmMap, GeographicInEveryFormat) {
    const std::vector<Point> expected = oracle(pagePoints_, "+proj=longlat +datum=WGS84");
    ASSERT_EQ(expected.size(), pagePoints_.size());
    // Degrees of the smallest unit each display_format shows.
    const double resolution[] = {1e-5, 1.0 / 6000, 1.0 / 360000, 1.0 / 3600, 1.0 / 3600,
                                 1e-5, 1.0 / 6000, 1.0 / 36000, 1.0 / 3600};
    CoordinateReadout readout(2, host::PDDoc());
    readout.setCoordSysText("EPSG:4326");
    EXPECT_EQ(readout.gridName().toStdString(), "");
    for (int format = 0; format < 9; ++format) {
        // The same readout serves all nine formats, so the preference has to be read at each
        // update and not kept from construction.
        UserPreferences::instance().displayFormat = format;
        for (size_t i = 0; i < pagePoints_.size(); ++i) {
            CursorLocation location;
            locate(*frame_, pagePoints_[i].x, pagePoints_[i].y, location);
            readout.update(location);
            SCOPED_TRACE("format " + std::to_string(format) + ": " + text(readout, 1) + " / " + text(readout, 2));
            EXPECT_EQ(label(readout, 1), "Lon:");
            EXPECT_EQ(label(readout, 2), "Lat:");
            EXPECT_EQ(text(readout, 3), "");
            EXPECT_EQ(text(readout, 1).back(), 'E');
            EXPECT_EQ(text(readout, 2).back(), 'N');
            EXPECT_EQ(text(readout, 1).find('-'), std::string::npos);
            double lon = 0, lat = 0;
            // Reading the shown texts back tests digits and letters together: a wrong letter would
            // turn the sign of the angle.
            ASSERT_TRUE(vantorel::geokit::parseAngle(readout.valueLine(1).c_str(), readout.valueLine(2).c_str(), lon,
                                                     lat, true));
            // Correct rounding is off by at most half of the smallest unit shown. For whole
            // seconds that is 1/7200 of a degree, about 0.00014; the 1e-9 covers noise in the
            // arithmetic.
            EXPECT_NEAR(lon, expected[i].x, resolution[format] * 0.5 + 1e-9);
            EXPECT_NEAR(lat, expected[i].y, resolution[format] * 0.5 + 1e-9);
            // "DD MM SS.S" (hundredths of a second in the readout) and "DD MM SS"
            // round and carry as GeoConvert -d does.
            if (format == 2 || format == 3) {
                const auto converted =
                    runCommand(std::string("GeoConvert -d -p ") + (format == 2 ? "1" : "-1"), latLonInput(expected[i]));
                double d = 0, m = 0, sec = 0;
                // Only the latitude, which GeoConvert prints first, is taken apart. It is put
                // together again with two-digit minutes and seconds, so 5 seconds read "05.00" in
                // format 2 and "05" in format 3.
                ASSERT_EQ(std::sscanf(converted.output.c_str(), "%lfd%lf'%lf\"", &d, &m, &sec), 3) << converted.output;
                char latitude[64];
                std::snprintf(latitude, sizeof latitude, format == 2 ? "%.0f %02.0f %05.2f N" : "%.0f %02.0f %02.0f N",
                              d, m, sec);
                EXPECT_EQ(text(readout, 2), latitude) << converted.output;
            }
        }
    }
    // A west longitude loses its sign for the letter.
    CursorLocation west;
    locate(*frame_, 50, 50, west);
    // Only the geographic point is moved to the west; the page position stays on the map. The new
    // place still shows, because a geographic display works from that point of the record.
    west.geographic = Point(-77.5, 38.25, HUGE_VAL);
    UserPreferences::instance().displayFormat = 0;
    readout.update(west);
    EXPECT_EQ(text(readout, 1), "77.50000 W");
    EXPECT_EQ(text(readout, 2), "38.25000 N");
}

// Projected displays against cs2cs, the frame's own system without a text
// of the readout's own, and the clamp of far-out coordinates.
TEST_F(ReadoutOnUtmMap, ProjectedSystems) {
    // Zone 32 puts the map outside its own zone and EPSG:3857 uses another projection, so a
    // readout that merely passed on the frame's coordinates would fail on both.
    for (const char* system : {"EPSG:32632", "EPSG:3857"}) {
        const std::vector<Point> expected = oracle(pagePoints_, system);
        ASSERT_EQ(expected.size(), pagePoints_.size());
        CoordinateReadout readout(2, host::PDDoc());
        readout.setCoordSysText(system);
        for (size_t i = 0; i < pagePoints_.size(); ++i) {
            CursorLocation location;
            locate(*frame_, pagePoints_[i].x, pagePoints_[i].y, location);
            readout.update(location);
            SCOPED_TRACE(std::string(system) + ": " + text(readout, 1) + " / " + text(readout, 2));
            EXPECT_EQ(label(readout, 1), "E:");
            EXPECT_EQ(label(readout, 2), "N:");
            // Two decimals may be off by 0.005 from rounding; the remaining 0.001 allows for small
            // differences between the two projection codes.
            EXPECT_NEAR(numberIn(readout.valueLine(1)), expected[i].x, 0.006);
            EXPECT_NEAR(numberIn(readout.valueLine(2)), expected[i].y, 0.006);
            EXPECT_EQ(text(readout, 1).substr(text(readout, 1).size() - 2), " m");
            EXPECT_EQ(text(readout, 3), "");
        }
    }

    // No text of its own: the frame's own system, its map-frame point.
    CoordinateReadout own(2, host::PDDoc());
    CursorLocation location;
    locate(*frame_, pagePoints_[1].x, pagePoints_[1].y, location);
    own.update(location);
    const Point world = worldOfPage(pagePoints_[1]);
    EXPECT_NEAR(numberIn(own.valueLine(1)), world.x, 0.006);
    EXPECT_NEAR(numberIn(own.valueLine(2)), world.y, 0.006);
    EXPECT_EQ(own.displayText().toStdString(), "");

    // Centimetres: every easting beyond 2 pi times 6,500,000 reads 0.
    CoordinateReadout far(2, host::PDDoc());
    far.setCoordSysText("+proj=utm +zone=33 +datum=WGS84 +units=cm +no_defs");
    ASSERT_EQ(far.displaySystem().error(), nullptr);
    far.update(location);
    const std::string unit = far.displaySystem().def()->unit.abbreviation().toStdString();
    EXPECT_EQ(text(far, 1), "0.00 " + unit);
    EXPECT_EQ(text(far, 2), "0.00 " + unit);
}

// MGRS and USNG against GeoConvert -m (1 m), Dynamic Zone UTM against
// GeoConvert -u; "mgrs" in lower case is no grid reference.
TEST_F(ReadoutOnUtmMap, GridsAndDynamicZone) {
    const std::vector<Point> geographic = oracle(pagePoints_, "+proj=longlat +datum=WGS84");
    ASSERT_EQ(geographic.size(), pagePoints_.size());
    const String wgs84 = CoordSys::wgs84().toWkt();
    for (const char* grid : {"MGRS", "USNG"}) {
        CoordinateReadout readout(2, host::PDDoc());
        // The text before the colon is the grid name and the rest is the system the grid is
        // computed on.
        readout.setCoordSysText(String(grid) + ":" + wgs84);
        EXPECT_TRUE(readout.isGridReference());
        for (size_t i = 0; i < pagePoints_.size(); ++i) {
            const auto converted = runCommand("GeoConvert -m -p 0", latLonInput(geographic[i]));
            ASSERT_TRUE(converted.ok());
            std::string expected;
            // Spaces are dropped on both sides, as only the letters and digits of the reference
            // are compared, not its grouping.
            for (char c : converted.output)
                if (c != ' ' && c != '\n')
                    expected += c;
            CursorLocation location;
            locate(*frame_, pagePoints_[i].x, pagePoints_[i].y, location);
            readout.update(location);
            std::string reference;
            for (char c : text(readout, 1))
                if (c != ' ')
                    reference += c;
            EXPECT_EQ(reference, expected) << grid;
            EXPECT_EQ(label(readout, 1), std::string(grid) + ":");
            EXPECT_EQ(label(readout, 2), "");
            EXPECT_EQ(text(readout, 2), "");
            EXPECT_EQ(text(readout, 3), "-- --");
        }
    }

    CoordinateReadout utm(2, host::PDDoc());
    utm.setCoordSysText("Dynamic Zone UTM:" + wgs84);
    for (size_t i = 0; i < pagePoints_.size(); ++i) {
        const auto converted = runCommand("GeoConvert -u -p 2", latLonInput(geographic[i]));
        // "33n easting northing": the numbers after the zone.
        const std::vector<double> numbers =
            vantorel::testing::numbersOf(converted.output.substr(converted.output.find(' ') + 1));
        ASSERT_TRUE(converted.ok() && numbers.size() >= 2) << converted.output;
        CursorLocation location;
        locate(*frame_, pagePoints_[i].x, pagePoints_[i].y, location);
        utm.update(location);
        EXPECT_EQ(label(utm, 1), "E:");
        // The two values are counted from the end of the list, so they are found whatever numbers
        // come before them.
        EXPECT_NEAR(numberIn(utm.valueLine(1)), numbers[numbers.size() - 2], 0.006) << converted.output;
        EXPECT_NEAR(numberIn(utm.valueLine(2)), numbers[numbers.size() - 1], 0.006) << converted.output;
        EXPECT_EQ(text(utm, 1).substr(text(utm, 1).size() - 2), " m");
    }

    // A map frame that shows feet gets the UTM values in feet.
    frame_->setDisplayUnit(vantorel::toolkit::Unit::foot());
    {
        CursorLocation location;
        locate(*frame_, pagePoints_[0].x, pagePoints_[0].y, location);
        const auto converted = runCommand("GeoConvert -u -p 2", latLonInput(geographic[0]));
        const std::vector<double> numbers =
            vantorel::testing::numbersOf(converted.output.substr(converted.output.find(' ') + 1));
        ASSERT_EQ(numbers.size(), 2u) << converted.output;
        utm.update(location);
        EXPECT_NEAR(numberIn(utm.valueLine(1)), numbers[0] / 0.3048, 0.006);
        EXPECT_NEAR(numberIn(utm.valueLine(2)), numbers[1] / 0.3048, 0.006);
        const std::string feet = " " + vantorel::toolkit::Unit::foot().abbreviation().toStdString();
        EXPECT_EQ(text(utm, 1).substr(text(utm, 1).size() - feet.size()), feet);
    }

    // Grid names are matched by exact case. The prefix is still split off and kept as the name,
    // but the display falls back to the geographic system behind it and is labelled "Lon:".
    CoordinateReadout lower(2, host::PDDoc());
    lower.setCoordSysText("mgrs:" + wgs84);
    EXPECT_EQ(lower.gridName().toStdString(), "mgrs");
    EXPECT_FALSE(lower.isGridReference());
    CursorLocation location;
    locate(*frame_, pagePoints_[0].x, pagePoints_[0].y, location);
    lower.update(location);
    EXPECT_EQ(label(lower, 1), "Lon:");
}

// Dynamic Zone UTM picks its zone as the grid references do: the meridians
// at zone edges (180 in zone 1), the Norway and Svalbard zones and UPS
// from 84 north and below 80 south, against GeoConvert -u. On WGS 84 as
// such and as other texts: EPSG's, and one in grads, whose longitudes
// come back from the conversion a rounding off the edge meridians.
TEST_F(ReadoutOnUtmMap, DynamicZoneUtmOnZoneEdges) {
    const std::vector<std::pair<double, double>> latLon = {
        {40, 6},     {40, 12},  {40, -0.0}, {40, 0},      {40, 15},    {-40, 30},   {10, 180},   {10, -180},
        {-10, 180},  {0, 6},    {56, 3},    {60, 5.999},  {63.999, 3}, {55.999, 4}, {64, 4},     {58, 12},
        {72, 9},     {72, 21},  {78, 33},   {83.9, 41.9}, {78, 42},    {71.999, 21}, {84, 10},   {85, -45},
        {-80.5, 100}, {-80, 0.5}, {89.5, 170}, {-89.5, -10}};
    std::vector<std::string> input;
    for (const auto& [lat, lon] : latLon) {
        const std::string line = latLonInput(Point(lon, lat));
        // latLonInput ends its text with a newline; the batch helper takes single lines, so it is
        // cut off here.
        input.push_back(line.substr(0, line.size() - 1));
    }
    const vantorel::testing::OracleLines converted = vantorel::testing::geoConvert("-u -p 3", input);
    ASSERT_TRUE(converted.ok()) << converted.failure;
    // All three texts describe longitude and latitude on the same datum. A grad is 0.9 degrees, so
    // the zone edge at 6 degrees is 6.666... grads, which no double holds exactly, and it may come
    // back a hair beside 6. The zone choice has to put up with that.
    const std::pair<const char*, std::string> systems[] = {
        {"WGS 84", CoordSys::wgs84().toWkt().toStdString()},
        {"EPSG:4326", vantorel::testing::gdalWkt1("EPSG:4326", true)},
        {"grads", "GEOGCS[\"WGS 84 in grads\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                  "PRIMEM[\"Greenwich\",0],UNIT[\"grad\",0.0157079632679489]]"}};
    for (const auto& [name, system] : systems) {
        CoordinateReadout utm(2, host::PDDoc());
        utm.setCoordSysText(String(("Dynamic Zone UTM:" + system).c_str()));
        ASSERT_EQ(utm.displaySystem().error(), nullptr) << name;
        for (size_t i = 0; i < latLon.size(); ++i) {
            SCOPED_TRACE(input[i] + " on " + name);
            // "32n easting northing", "n easting northing" for UPS.
            const std::string& line = converted.lines[i];
            // UPS lines start with a bare hemisphere letter, UTM lines with the zone number before
            // it. Cutting at the first space suits both and always leaves two numbers.
            const std::vector<double> numbers = vantorel::testing::numbersOf(line.substr(line.find(' ') + 1));
            ASSERT_EQ(numbers.size(), 2u) << line;
            CursorLocation location;
            locate(*frame_, pagePoints_[0].x, pagePoints_[0].y, location);
            // The record is first made valid over the map, then given the listed point. One
            // readout goes through the whole list, so its zone must be chosen anew at each update
            // and never carried over.
            location.geographic = Point(latLon[i].second, latLon[i].first);
            utm.update(location);
            EXPECT_NEAR(numberIn(utm.valueLine(1)), numbers[0], 0.006) << line;
            EXPECT_NEAR(numberIn(utm.valueLine(2)), numbers[1], 0.006) << line;
        }
    }
}

// The page and model systems, and what the readout keeps between moves.
TEST_F(ReadoutOnUtmMap, PageModelFreezeAndOutside) {
    CoordinateReadout readout(2, host::PDDoc());
    readout.setCoordSysText("MGRS:" + CoordSys::wgs84().toWkt());
    CursorLocation location;
    locate(*frame_, 10.37, 20.71, location);
    location.modelPoint = Point(1.5, -2.25, 3);
    readout.update(location);
    ASSERT_EQ(text(readout, 3), "-- --");

    readout.setCoordSysText("PDF");
    readout.update(location);
    EXPECT_EQ(label(readout, 1), "X:");
    EXPECT_EQ(label(readout, 2), "Y:");
    EXPECT_EQ(label(readout, 3), "");
    EXPECT_EQ(text(readout, 1), "10.37");
    EXPECT_EQ(text(readout, 2), "20.71");
    EXPECT_EQ(text(readout, 3), "-- --"); // kept from before

    // The model system writes all three lines from modelPoint; only the height has a unit.
    readout.setCoordSysText("3D Model");
    readout.update(location);
    EXPECT_EQ(label(readout, 3), "Z:");
    EXPECT_EQ(text(readout, 1), "1.50");
    EXPECT_EQ(text(readout, 2), "-2.25");
    EXPECT_EQ(text(readout, 3), "3.00 m");

    readout.setCoordSysText("EPSG:4326");
    readout.update(location);
    const std::string longitude = text(readout, 1);
    // While updating is off, a new record leaves the texts as they were. It has to be on again
    // before the next step, or the move off the map would not show either.
    readout.setUpdating(false);
    CursorLocation moved;
    locate(*frame_, 150, 100, moved);
    readout.update(moved);
    EXPECT_EQ(text(readout, 1), longitude);
    readout.setUpdating(true);

    // A default record lies in no map frame. The values turn to dashes, while the labels still
    // follow the display system.
    CursorLocation outside;
    readout.update(outside);
    for (int line = 1; line <= 3; ++line)
        EXPECT_EQ(text(readout, line), "-- --");
    EXPECT_EQ(label(readout, 1), "Lon:");
    EXPECT_EQ(label(readout, 2), "Lat:");
}

// Before any reading, and off the map, a readout has the labels of its
// display system beside "-- --": a display shows them from its first paint.
TEST_F(ReadoutOnUtmMap, LabelsOfTheDisplaySystemBeforeAnyReading) {
    const String wgs84 = CoordSys::wgs84().toWkt();
    const struct {
        String system;  // empty: none set
        const char* labels[3];
    } cases[] = {
        {"", {"Lon:", "Lat:", ""}},          {"EPSG:4326", {"Lon:", "Lat:", ""}},
        {"EPSG:32633", {"E:", "N:", ""}},    {"MGRS:" + wgs84, {"MGRS:", "", ""}},
        {"USNG:" + wgs84, {"USNG:", "", ""}}, {"Dynamic Zone UTM:" + wgs84, {"E:", "N:", ""}},
        {"PDF", {"X:", "Y:", ""}},           {"3D Model", {"X:", "Y:", "Z:"}},
        {kLocalWkt, {"X:", "Y:", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system.toStdString());
        CoordinateReadout readout(2, host::PDDoc());
        // The empty entry is not passed on, so that case shows a readout on which no system was
        // ever set; it is labelled like a geographic one.
        if (!c.system.isEmpty())
            readout.setCoordSysText(c.system);
        for (int pass = 0; pass < 2; ++pass) {  // fresh, then after a move off the map
            for (int line = 1; line <= 3; ++line) {
                EXPECT_EQ(label(readout, line), c.labels[line - 1]) << line;
                EXPECT_EQ(text(readout, line), "-- --") << line;
            }
            // The empty record at the end of the first pass makes the second pass check the state
            // after a move off the map. After the second pass it has no further effect.
            readout.update(CursorLocation());
        }
    }
}

// Kinds 0 and 1 keep their system texts in the mini preferences; the
// dialog's readout (kind 2) leaves them alone.
TEST_F(ReadoutOnUtmMap, KindsAndMiniPreferences) {
    UserPreferences& preferences = UserPreferences::instance();
    preferences.mini1ProjectionWkt = "first";
    preferences.mini2ProjectionWkt = "second";
    // Temporary readouts are enough, as the preference must hold the text as soon as
    // setCoordSysText has returned. It is stored as it was given, so a code stays a code.
    CoordinateReadout(2, host::PDDoc()).setCoordSysText("EPSG:32632");
    EXPECT_EQ(preferences.mini1ProjectionWkt.toStdString(), "first");
    EXPECT_EQ(preferences.mini2ProjectionWkt.toStdString(), "second");
    CoordinateReadout(0, host::PDDoc()).setCoordSysText("EPSG:32632");
    EXPECT_EQ(preferences.mini1ProjectionWkt.toStdString(), "EPSG:32632");
    CoordinateReadout(1, host::PDDoc()).setCoordSysText("EPSG:3857");
    EXPECT_EQ(preferences.mini2ProjectionWkt.toStdString(), "EPSG:3857");

    // A code is a system; any other prefix is a grid name; a leading ":" none.
    CoordinateReadout readout(2, host::PDDoc());
    // The colon alone does not make a grid name: "epsg" is known as a code prefix in lower case
    // too, unlike "mgrs", which is taken for a name.
    readout.parseCoordSysText("epsg:4326");
    EXPECT_EQ(readout.gridName().toStdString(), "");
    EXPECT_TRUE(readout.displaySystem().isGeographic());
    EXPECT_EQ(readout.displayText().toStdString(), "");
    readout.parseCoordSysText("BNG:" + CoordSys::wgs84().toWkt());
    EXPECT_TRUE(readout.isGridReference());
    // The label joins the grid name and the system's full text with a colon again, the same form
    // that parseCoordSysText takes apart.
    EXPECT_EQ(readout.coordSysLabel().toStdString(), "BNG:" + CoordSys::wgs84().toWkt().toStdString());
}

// Over a frame without a way to WGS 84 the record still holds the previous
// location's geographic point; no display may show that earlier place.
TEST_F(ReadoutOnUtmMap, NoEarlierPlaceOverAFrameWithoutWgs84) {
    const String wgs84 = CoordSys::wgs84().toWkt();
    // One case for each kind of display that is worked out from the geographic point: plain
    // degrees, a grid reference and the dynamic zone.
    const struct {
        const char* gridName;
        String display;
    } frames[] = {{"", "EPSG:4326"}, {"MGRS", wgs84}, {"Dynamic Zone UTM", wgs84}};
    for (const auto& f : frames) {
        DisplayedMapframe local;
        local.setCoordSys(kLocalWkt);
        ASSERT_EQ(local.coordSys().error(), nullptr);
        ASSERT_FALSE(local.coordSys().hasWgs84Shift());
        local.show(f.gridName, f.display);

        CoordinateReadout readout(2, host::PDDoc());
        // With a system of its own the readout shows a real place over the first frame. The check
        // for dashes there makes sure that there is an earlier place that could leak through.
        readout.setCoordSysText("EPSG:4326");
        CursorLocation location;
        locate(*frame_, 100, 75, location);
        readout.update(location);
        ASSERT_NE(text(readout, 1), "-- --");
        // The same record is filled again on purpose: locate leaves its geographic point alone
        // over the local frame, so it still holds the place on the UTM map.
        locate(local, 20, 30, location);
        ASSERT_FALSE(location.hasGeographic);
        readout.update(location);
        EXPECT_FALSE(readout.geographicAvailable());
        // The grid name is now the frame's, which shows that the readout has given up its own
        // EPSG:4326 for the display system of the frame.
        EXPECT_EQ(readout.gridName().toStdString(), f.gridName);
        EXPECT_EQ(text(readout, 1), "-- --") << f.gridName << " " << f.display.toStdString();
        EXPECT_NE(text(readout, 3), "") << f.gridName;
    }
}
