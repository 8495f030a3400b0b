// Every label and value the readout shows, for a table of map frames,
// cursor positions, display systems and angle formats: grid references
// against GeographicLib's GeoConvert, coordinates against cs2cs, and every
// text byte for byte against the texts kept in tests/data/readout_texts.txt.
// The kept texts were written by the readout before its formatting was
// reworked for speed, so they hold what it showed then, faults and all; the
// rework must not change one of them; only Dynamic Zone UTM beyond 84
// degrees north and 80 south changed since, to UPS, the zone MGRS picks
// (checked against GeoConvert -u), and WGS 84 under a text of its own no
// longer shows "inf" for a point beyond the earth: its conversion fails, as
// into every other display system. Their numbers go through the
// conversions and angle texts that the geokit tests check against cs2cs and
// GeoConvert; their wording (labels, hemisphere letters, units, "-- --" for
// no value, the spacing of references) was checked by hand on a sample
// against the readout's rules: "Lon:"/"Lat:" with the letter after a blank
// and no minus sign, "E:"/"N:" with the unit after a blank, values beyond
// the earth as 0, the previous point's texts kept where a conversion
// fails, the British grid's reference unspaced and empty outside its
// bounds.

#include "plugin/CoordinateReadout.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GridRef.h"
#include "geokit/Mapframe.h"
#include "geokit/tests/PageRectangleFrame.h"
#include "geokit/tests/PointOracles.h"
#include "geokit/tests/ProjOwnPoints.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/PreferencesFixture.h"
#include "testsupport/KeptText.h"
#include "testsupport/OutputText.h"
#include "testsupport/PointOracle.h"
#include "toolkit/Unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::CtEngine;
using vantorel::geokit::Mapframe;
using vantorel::libacro::CursorLocation;
using vantorel::plugin::CoordinateReadout;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;
using yanal::Point;

namespace {

const char* const kPlantGridWkt = "LOCAL_CS[\"plant grid\",LOCAL_DATUM[\"plant\",0],UNIT[\"metre\",1],"
                                  "AXIS[\"X\",EAST],AXIS[\"Y\",NORTH]]";

// A map frame on the page rectangle (0, 0)-(width, height) whose world
// points come from worldOfPage, with the cursor positions tried over it.
struct TextsFrame {
    std::string name;
    std::unique_ptr<Mapframe> frame;
    std::vector<Point> pagePoints;
    double z = HUGE_VAL; // the elevation that goes through the page-to-world matrix
    int utmZone = 0;     // the northern UTM zone the frame's system is, if any
};

TextsFrame makeFrame(const std::string& name, const String& system, double width, double height,
                     const std::function<Point(const Point&)>& worldOfPage, std::vector<Point> pagePoints) {
    TextsFrame made{name, std::make_unique<Mapframe>(nullptr), std::move(pagePoints)};
    made.frame->setCoordSys(system);
    vantorel::testing::registerPageRectangle(*made.frame, width, height, worldOfPage);
    return made;
}

// Page points of the world frame below (one page point a degree) for
// longitudes and latitudes.
std::vector<Point> worldPagePoints(const std::vector<Point>& lonLat) {
    std::vector<Point> page;
    for (const Point& p : lonLat)
        page.emplace_back(p.x + 180, p.y + 90);
    return page;
}

std::vector<TextsFrame> textsFrames() {
    std::vector<TextsFrame> frames;
    // 6 by 4.5 km of UTM zone 33 north, 30 m a page point; the last point
    // lies far beyond the earth.
    const auto utm = [](const Point& p) { return Point(500010 + p.x * 30, 5295520 + p.y * 30); };
    const std::vector<Point> utmPoints = {{10.37, 20.71}, {100.13, 75.29}, {189.61, 139.47}, {0, 0}, {3e6, -2e6}};
    frames.push_back(makeFrame("utm33", "EPSG:32633", 200, 150, utm, utmPoints));
    // The whole earth in WGS 84 degrees: hemispheres, the prime and the
    // 180th meridian, the poles, seconds that round up to a minute.
    const auto world = [](const Point& p) { return Point(p.x - 180, p.y - 90); };
    frames.push_back(makeFrame("world", "EPSG:4326", 360, 180, world,
                               worldPagePoints({{-77.5, 38.25},
                                                {151.2093, -33.8688},
                                                {-58.3816, -34.6037},
                                                {-0.00001, 51.4779},
                                                {0, 0},
                                                {179.999999, 89.999999},
                                                {-179.9999999, -89.99},
                                                {12.49999999, 41.99999999},
                                                {15.0083333333, 47.0166666667},
                                                {-3.18827, 55.95325},
                                                {-150, 75},
                                                {30, -85},
                                                {7.999999999, -0.0000001}})));
    frames.push_back(makeFrame("plant", kPlantGridWkt, 100, 100,
                               [](const Point& p) { return Point(p.x * 2 - 50, p.y * 3 + 1000); },
                               {{10.5, 20.25}, {99.99, 0.01}}));
    // A 3-D frame: the readouts add an elevation row.
    TextsFrame threeD = makeFrame("utm33-3d", "EPSG:32633", 200, 150, utm, {{10.37, 20.71}, {189.61, 139.47}});
    threeD.frame->setIs3D(true);
    threeD.z = 250.75;
    frames.push_back(std::move(threeD));
    // UTM in US feet, shown in feet, with a display system of its own.
    TextsFrame feet = makeFrame("utm33-feet-mgrs", "EPSG:32633", 200, 150, utm, {{10.37, 20.71}, {100.13, 75.29}});
    feet.frame->setDisplayUnit(vantorel::toolkit::Unit::foot());
    feet.frame->setDisplayCoordSys("MGRS:" + CoordSys::wgs84().toWkt());
    frames.push_back(std::move(feet));
    TextsFrame shown = makeFrame("utm33-shows-4326", "EPSG:32633", 200, 150, utm, {{100.13, 75.29}});
    shown.frame->setDisplayCoordSys("EPSG:4326");
    frames.push_back(std::move(shown));
    return frames;
}

// The record as the cursor helpers fill it over the frame.
CursorLocation locate(const TextsFrame& f, const Point& page) {
    CursorLocation location;
    location.pageX = page.x;
    location.pageY = page.y;
    location.pagePoint3 = Point(page.x, page.y, HUGE_VAL);
    location.modelPoint = Point(page.x / 4, -page.y / 8, f.z);
    location.mapframe = f.frame.get();
    location.inMapframe = true;
    const CoordSys& system = f.frame->coordSys();
    if (system.hasWgs84Shift()) {
        location.hasWorldCoordinates = location.hasGeographic = true;
        f.frame->pageToWorld(CoordSys::wgs84(), location.geographic, page.x, page.y, f.z);
    } else {
        location.hasWorldCoordinates = system.toWkt().find("LOCAL_CS") < 0;
    }
    location.mapframePoint = f.frame->pageToMapframe(page.x, page.y, f.z);
    return location;
}

void appendTexts(std::string& out, const std::string& name, const CoordinateReadout& readout) {
    out += name;
    for (int line = 1; line <= 3; ++line)
        out += " | " + readout.label(line).toStdString();
    for (int line = 1; line <= 3; ++line)
        out += " | " + readout.valueLine(line).toStdString();
    out += '\n';
}

std::vector<String> displayTexts() {
    const String wgs84 = CoordSys::wgs84().toWkt();
    return {"",
            "EPSG:4326",
            "EPSG:4267",
            "EPSG:32632",
            "EPSG:3857",
            "EPSG:27700",
            "EPSG:2227",
            "+proj=utm +zone=33 +datum=WGS84 +units=cm +no_defs",
            "PDF",
            "3D Model",
            kPlantGridWkt,
            "MGRS:" + wgs84,
            "USNG:" + wgs84,
            "GEOREF:" + wgs84,
            "Dynamic Zone UTM:" + wgs84,
            "Dynamic Zone UTM:" + CoordSys("EPSG:4267").toWkt(),
            UserPreferences::defaultMini2ProjectionWkt(),
            "mgrs:" + wgs84};
}

// Short names of the display texts for the table (WKT is long).
std::string shortName(const String& text) {
    const std::string bytes = text.toStdString();
    if (bytes.empty())
        return "(own)";
    const size_t bracket = bytes.find('[');
    return bracket == std::string::npos ? bytes : bytes.substr(0, std::min<size_t>(bracket, 24)) + "[...]";
}

// Each display system, each angle format for geographic ones, over each
// frame: a fresh readout, the labels before any reading, after each
// position in order, and after the cursor left the map.
std::string readoutTexts(const std::vector<String>& displays) {
    const std::vector<TextsFrame> frames = textsFrames();
    std::string out;
    for (const TextsFrame& f : frames) {
        if (f.frame->errorText())
            return f.name + ": " + f.frame->errorText();
    }
    int index = 0;
    for (const String& display : displays) {
        const std::string displayName = std::to_string(index++) + " " + shortName(display);
        for (const TextsFrame& f : frames) {
            // Only latitudes and longitudes depend on the angle format.
            bool showsAngles = false;
            for (int format = 0; format < 9 && (format == 0 || showsAngles); ++format) {
                UserPreferences::instance().displayFormat = format;
                CoordinateReadout readout(2, host::PDDoc());
                if (!display.isEmpty())
                    readout.setCoordSysText(display);
                const std::string caseName = displayName + " / " + f.name + " / format " + std::to_string(format);
                appendTexts(out, caseName + " / before", readout);
                for (size_t i = 0; i < f.pagePoints.size(); ++i) {
                    readout.update(locate(f, f.pagePoints[i]));
                    appendTexts(out, caseName + " / point " + std::to_string(i), readout);
                    showsAngles = showsAngles || readout.label(1) == "Lon:";
                }
                readout.update(CursorLocation());
                appendTexts(out, caseName + " / off the map", readout);
            }
        }
    }
    return out;
}

// One column of the readout's rows for one frame's points, in order, read
// back from readoutTexts' table: by default value line 1.
std::vector<std::string> valuesOf(const std::string& table, const std::string& frameName, size_t column = 4) {
    std::vector<std::string> values;
    for (const std::string& row : vantorel::testing::linesOf(table)) {
        if (row.find(" / " + frameName + " / format 0 / point ") == std::string::npos)
            continue;
        std::vector<std::string> columns;
        for (size_t from = 0, bar = 0; bar != std::string::npos; from = bar + 3) {
            bar = row.find(" | ", from);
            columns.push_back(row.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
        }
        values.push_back(columns.size() > column ? columns[column] : "(no value column)");
    }
    return values;
}

// An angle as the readout shows it ("77.50000 W") as a signed number.
double signedAngle(const std::string& shown) {
    const char letter = shown.empty() ? ' ' : shown.back();
    return (letter == 'W' || letter == 'S' ? -1 : 1) * std::stod(shown);
}

// GeoConvert's input for a frame's point: "latitude longitude" for the
// geographic frame, "zone easting northing" for UTM.
std::string geoConvertInput(const TextsFrame& f, const Point& page) {
    const Point world = f.frame->pageToMapframe(page.x, page.y, f.z);
    char line[96];
    if (f.frame->coordSys().isGeographic())
        std::snprintf(line, sizeof line, "%.12f %.12f", world.y, world.x);
    else
        std::snprintf(line, sizeof line, "33n %.6f %.6f", world.x, world.y);
    return line;
}

// Map frames of every kind the readout meets, each reaching across zone
// edges: UTM zone 32 over the Norway exception, UTM zone 33 over Svalbard's
// zones and into UPS beyond 84 degrees north, Web Mercator from 6 degrees
// west to 45 east and 55 to 85 north (Norway, Svalbard, UPS), Lambert-93
// over France (zones 30 to 32), the whole earth in WGS 84 degrees (every
// zone and band, both poles; its points land on zone and band edges), the
// British grid (zones 29 to 31). Each gets a lattice of page points, every
// point also a little off.
std::vector<TextsFrame> gridFrames() {
    struct Kind {
        const char* name;
        const char* system;
        int utmZone;
        double width, height;
        Point origin, step; // world point = origin + step * page point
    };
    const Kind kinds[] = {
        {"utm32-norway", "EPSG:32632", 32, 200, 150, {150000, 5950000}, {3000, 9700}},
        {"utm33-svalbard", "EPSG:32633", 33, 200, 150, {100000, 7700000}, {4000, 11700}},
        {"web-mercator", "EPSG:3857", 0, 200, 150, {-700000, 7350000}, {28500, 83600}},
        // 170 degrees east to 170 west across the antimeridian (PROJ wraps
        // the longitudes beyond it), from 89 south over UPS and the
        // southern bands to 9 south.
        {"web-mercator-south", "EPSG:3857", 0, 200, 150, {18924313.43, -30000000}, {11131.95, 193000}},
        {"lambert-93", "EPSG:2154", 0, 200, 150, {100000, 6040000}, {5750, 7200}},
        {"geographic", "EPSG:4326", 0, 360, 180, {-180, -90}, {1, 1}},
        {"british-grid", "EPSG:27700", 0, 200, 150, {0, 0}, {3500, 8300}},
    };
    std::vector<TextsFrame> frames;
    for (const Kind& k : kinds) {
        // The geographic frame's lattice lands on every zone edge and every
        // band edge; its small offset stays clear of the tolerance within
        // which a point counts as on an edge (kGridZoneEdgeTolerance).
        const bool degrees = k.width == 360;
        std::vector<Point> pagePoints;
        const double columns = degrees ? 3 : 9.1, rows = degrees ? 2 : 6.3;
        const Point small = degrees ? Point(-2e-8, 3e-8) : Point(-1e-9, 3e-10);
        for (double x = 0; x <= k.width; x += columns)
            for (double y = 0; y <= k.height; y += rows)
                for (const Point& offset : {Point(0, 0), Point(0.0137, 0.0071), small})
                    pagePoints.emplace_back(std::clamp(x + offset.x, 0.0, k.width),
                                            std::clamp(y + offset.y, 0.0, k.height));
        const Point origin = k.origin, step = k.step;
        frames.push_back(makeFrame(
            k.name, k.system, k.width, k.height,
            [origin, step](const Point& p) { return Point(origin.x + p.x * step.x, origin.y + p.y * step.y); },
            pagePoints));
        frames.back().utmZone = k.utmZone;
    }
    return frames;
}

// GeoConvert's input for the record's point: the UTM frames' own point in
// their zone (the readout takes it for the grid's projection where it
// can), else the record's WGS 84 point, to well below a micrometre.
std::string geoConvertInputOfRecord(const TextsFrame& f, const CursorLocation& location) {
    char line[128];
    if (f.utmZone > 0)
        std::snprintf(line, sizeof line, "%dn %.9f %.9f", f.utmZone, location.mapframePoint.x,
                      location.mapframePoint.y);
    else
        std::snprintf(line, sizeof line, "%.15f %.15f", location.geographic.y, location.geographic.x);
    return line;
}

// GeoConvert's MGRS reference spaced as the readout spaces it: the zone
// (digits and band letter, none at the poles), the square's two letters and
// the easting and northing digits; "-- --" where it refuses the point.
std::string spacedOracleReference(const std::string& reference) {
    if (reference.rfind("ERROR", 0) == 0 || reference.size() < 12)
        return "-- --";
    const size_t zone = reference.size() - 12;
    return reference.substr(0, zone) + " " + reference.substr(zone, 2) + " " + reference.substr(zone + 2, 5) + " " +
           reference.substr(zone + 7, 5);
}

} // namespace

class ReadoutTexts : public vantorel::plugin::testing::PreferencesTest {};

TEST_F(ReadoutTexts, SameAsTheKeptTexts) {
    const std::string difference =
        vantorel::testing::keptTextDifference(readoutTexts(displayTexts()), VANTOREL_TEST_DATA_DIR "/readout_texts.txt",
                                              VANTOREL_TEST_BINARY_DIR "/readout_texts.actual.txt");
    EXPECT_EQ(difference, "");
}

// MGRS and USNG references of the UTM and world frames' points against
// GeoConvert's MGRS at 1 m (USNG's letters and digits are MGRS's on WGS 84),
// spaced after the zone, the square and the easting. A point GeoConvert
// refuses shows no reference.
TEST_F(ReadoutTexts, GridReferencesAgreeWithGeoConvert) {
    const String wgs84 = CoordSys::wgs84().toWkt();
    for (const String& display : {"MGRS:" + wgs84, "USNG:" + wgs84}) {
        SCOPED_TRACE(display.toStdString().substr(0, 5));
        const std::string table = readoutTexts({display});
        for (const TextsFrame& f : textsFrames()) {
            if (f.name != "utm33" && f.name != "world")
                continue;
            std::vector<std::string> inputs;
            for (const Point& page : f.pagePoints)
                inputs.push_back(geoConvertInput(f, page));
            const vantorel::testing::OracleLines oracle = vantorel::testing::geoConvert("-m -p 0", inputs);
            ASSERT_TRUE(oracle.ok()) << oracle.failure;
            const std::vector<std::string> shown = valuesOf(table, f.name);
            ASSERT_EQ(shown.size(), inputs.size()) << table;
            for (size_t i = 0; i < inputs.size(); ++i)
                EXPECT_EQ(shown[i], spacedOracleReference(oracle.lines[i])) << f.name << " " << inputs[i];
        }
    }
    // Frames of every kind, one cursor move after another as the readout
    // meets them, in the MGRS display of the preferences' default (WGS 84
    // with a shift of nothing) and on WGS 84 itself.
    const std::vector<TextsFrame> frames = gridFrames();
    for (const String& display : {String(UserPreferences::defaultMini2ProjectionWkt()), "MGRS:" + wgs84}) {
        for (const TextsFrame& f : frames) {
            ASSERT_EQ(f.frame->errorText(), nullptr) << f.name;
            CoordinateReadout readout(0, host::PDDoc());
            readout.setCoordSysText(display);
            std::vector<std::string> inputs, shown;
            for (const Point& page : f.pagePoints) {
                const CursorLocation location = locate(f, page);
                readout.update(location);
                inputs.push_back(geoConvertInputOfRecord(f, location));
                shown.push_back(readout.valueLine(1).toStdString());
            }
            // In the standard zone (-s), not the frame's, as the readout writes it.
            const vantorel::testing::OracleLines oracle = vantorel::testing::geoConvert("-m -s -p 0", inputs);
            ASSERT_TRUE(oracle.ok()) << oracle.failure;
            ASSERT_EQ(oracle.lines.size(), inputs.size());
            size_t polar = 0;
            for (size_t i = 0; i < inputs.size(); ++i) {
                EXPECT_EQ(shown[i], spacedOracleReference(oracle.lines[i])) << f.name << " " << inputs[i];
                const std::string& line = oracle.lines[i];
                polar += !line.empty() && line.rfind("ERROR", 0) != 0 && !std::isdigit((unsigned char)line[0]);
            }
            if (f.name == "utm33-svalbard" || f.name.rfind("web-mercator", 0) == 0 || f.name == "geographic") {
                EXPECT_GT(polar, 0u) << f.name << " reaches no polar grid";
            }
        }
    }
}

// Eastings, northings, longitudes and latitudes in display systems of
// several kinds against cs2cs of the same WGS 84 points, to the places the
// readout shows (two decimals of the unit, five of a degree). cs2cs gets
// the system as the test names it (the EPSG code, the PROJ text), never our
// definition of it, so that a wrong definition shows; for a system on
// another datum it uses the operation EPSG publishes for the system's area,
// for every point (PROJ would otherwise fall back to no shift outside it).
// Values beyond 2 pi times 6,500,000 show as 0. A point PROJ cannot
// convert would be left out (the readout then keeps the previous point's
// texts), but PROJ converts every point of the two frames that lies on the
// earth into each of these systems: each system counts the points it
// compared, so that none goes unseen.
TEST_F(ReadoutTexts, CoordinatesAgreeWithProj) {
    const double kBeyondTheEarth = 40840704.49666731;
    // The points of the UTM and world frames but the UTM one beyond the earth.
    const size_t kPointsOnEarth = 17;
    struct Case {
        const char* display;
        const char* area;    // the EPSG area whose operation cs2cs uses, or none
        bool latitudeFirst;  // the system's axes as cs2cs answers in them
    };
    const std::vector<Case> cases = {
        {"EPSG:4326", nullptr, true},
        {"EPSG:32632", nullptr, false},
        {"EPSG:3857", nullptr, false},
        {"EPSG:27700", "EPSG:1264", false},
        {"EPSG:2227", nullptr, false},
        {"+proj=utm +zone=33 +datum=WGS84 +units=cm +no_defs", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const CoordSys system(c.display);
        const bool geographic = system.isGeographic();
        const std::string table = readoutTexts({c.display});
        size_t compared = 0;
        for (const TextsFrame& f : textsFrames()) {
            if (f.name != "utm33" && f.name != "world")
                continue;
            // cs2cs takes its options before the source system.
            const std::string area = c.area ? std::string("--area ") + c.area + " " : std::string();
            vantorel::testing::TransformJob job{area + "+proj=longlat +datum=WGS84 +no_defs", c.display, {}};
            // A point beyond the earth has no longitude: cs2cs gets the
            // origin in its place, and its answer is not compared.
            std::vector<bool> onEarth;
            for (const Point& page : f.pagePoints) {
                const Point lonLat = locate(f, page).geographic;
                onEarth.push_back(std::isfinite(lonLat.x) && std::isfinite(lonLat.y));
                job.points.push_back(onEarth.back() ? vantorel::testing::OraclePoint{lonLat.x, lonLat.y, 0}
                                                    : vantorel::testing::OraclePoint{});
            }
            const vantorel::testing::OraclePoints proj = vantorel::testing::transformEach({job})[0];
            ASSERT_TRUE(proj.ok()) << proj.failure;
            const std::vector<std::string> eastings = valuesOf(table, f.name, 4);
            const std::vector<std::string> northings = valuesOf(table, f.name, 5);
            ASSERT_EQ(eastings.size(), job.points.size()) << table;
            for (size_t i = 0; i < job.points.size(); ++i) {
                const vantorel::testing::OraclePoint& answer = proj.points[i];
                if (!answer.ok || !onEarth[i])
                    continue;
                ++compared;
                const double x = c.latitudeFirst ? answer.y : answer.x;
                const double y = c.latitudeFirst ? answer.x : answer.y;
                SCOPED_TRACE(f.name + " point " + std::to_string(i) + ": " + eastings[i] + " / " + northings[i]);
                if (geographic) {
                    EXPECT_NEAR(signedAngle(eastings[i]), x, 0.000005 + 1e-9);
                    EXPECT_NEAR(signedAngle(northings[i]), y, 0.000005 + 1e-9);
                    continue;
                }
                const bool beyond = std::fabs(x) > kBeyondTheEarth || std::fabs(y) > kBeyondTheEarth;
                const std::string unit = " " + system.def()->unit.abbreviation().toStdString();
                for (const auto& [shown, value] : {std::make_pair(eastings[i], x), std::make_pair(northings[i], y)}) {
                    ASSERT_GT(shown.size(), unit.size());
                    EXPECT_EQ(shown.substr(shown.size() - unit.size()), unit);
                    EXPECT_NEAR(std::stod(shown), beyond ? 0 : value, 0.005 + 1e-6);
                }
            }
        }
        EXPECT_EQ(compared, kPointsOnEarth);
    }
}

// British references convert through a pool engine of their own while the
// readout converts into its display system: neither may wait for the
// other (a readout that held its conversion's pool unit while the British
// grid's engine was made waited for itself for ever). OSGB 36 as display
// system makes a pair of systems no other test converts between. The kept
// references were checked by hand: the two points within the grid's bounds
// read TQ 38986 77334 and NT 25898 73995, the truncated metres cs2cs gives
// for them on the British grid with its seven-value shift (538986.32
// 177334.25 and 325898.996 673995.60), and every other point none.
TEST_F(ReadoutTexts, BritishGridSameAsTheKeptTexts) {
    const std::vector<String> displays = {"BNG:" + CoordSys("EPSG:4277").toWkt(), "BNG:" + CoordSys::wgs84().toWkt()};
    const std::string difference = vantorel::testing::keptTextDifference(
        readoutTexts(displays), VANTOREL_TEST_DATA_DIR "/readout_bng_texts.txt",
        VANTOREL_TEST_BINARY_DIR "/readout_bng_texts.actual.txt");
    EXPECT_EQ(difference, "");
}

// MGRS and USNG readouts over UTM frames on WGS 84 (which let the frame's
// own point stand in for the grid's projection) against the references
// projected from the same record's geographic point: both hemispheres, the
// Norway zone, frames reaching into the zones beside theirs and across band
// edges, page points on whole and on broken metres.
// A Web Mercator frame's points go into WGS 84 by an inverse of the
// system's own (CtEngine): over the whole plane, every zone meridian and
// band parallel a hair either side, the antimeridian, UPS from 84 north
// and 80 south and the edges of band X, both mini displays as the
// preferences set them up (degrees and minutes, and decimal degrees;
// MGRS) show the texts that PROJ's conversion of the same points gives.
TEST_F(ReadoutTexts, WebMercatorFramesShowWhatProjsConversionShows) {
    const double radius = 6378137, halfTurn = M_PI * radius, top = 3.0e7;
    const auto worldX = [radius](double longitude) { return longitude * M_PI / 180 * radius; };
    const auto worldY = [radius](double latitude) { return radius * std::asinh(std::tan(latitude * M_PI / 180)); };
    // 400 by 300 page points over the whole plane (89.3 degrees either side).
    const double stepX = 2 * halfTurn / 400, stepY = 2 * top / 300;
    const auto pageOf = [&](double x, double y) { return Point((x + halfTurn) / stepX, (y + top) / stepY); };
    std::vector<Point> pagePoints;
    for (double x = 0; x <= 400; x += 2.5)
        for (double y = 0; y <= 300; y += 2.5)
            pagePoints.emplace_back(x + 0.0137 * (int(y) % 3), y + 0.0071 * (int(x) % 5));
    std::vector<double> longitudes = {-180, 179.9999999, 180, 3, 9, 21, 33, 42};
    for (int degrees = -174; degrees < 180; degrees += 6)
        longitudes.push_back(degrees);
    const std::vector<double> latitudes = {-85, -80, -72, -56, -8, 0, 8, 56, 64, 72, 80, 84, 85.05};
    for (double longitude : longitudes)
        for (double latitude : latitudes)
            for (double hair : {0.0, 1e-8, -1e-8})
                pagePoints.push_back(pageOf(worldX(longitude + hair), worldY(latitude + hair)));
    const TextsFrame frame = makeFrame(
        "web-mercator-plane", "EPSG:3857", 400, 300,
        [&](const Point& p) { return Point(-halfTurn + p.x * stepX, -top + p.y * stepY); }, pagePoints);
    ASSERT_EQ(frame.frame->errorText(), nullptr);
    const CoordSys& web = frame.frame->coordSys();

    std::vector<CursorLocation> ours, proj;
    std::vector<Point> projPoints;
    for (const Point& page : frame.pagePoints) {
        ours.push_back(locate(frame, page));
        projPoints.push_back(ours.back().mapframePoint);
    }
    const std::vector<bool> converted = vantorel::testing::projOwnPoints(web, web.geographic(), projPoints);
    ASSERT_EQ(converted.size(), projPoints.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        proj.push_back(ours[i]);
        proj.back().geographic = projPoints[i];
        ASSERT_TRUE(converted[i]) << i;
    }
    std::string differences;
    size_t polar = 0;
    for (const String& display : {String("EPSG:4326"), String(UserPreferences::defaultMini2ProjectionWkt())}) {
        for (int format : {1, 0}) {
            UserPreferences::instance().displayFormat = format;
            CoordinateReadout fromOurs(0, host::PDDoc()), fromProj(1, host::PDDoc());
            fromOurs.setCoordSysText(display);
            fromProj.setCoordSysText(display);
            for (size_t i = 0; i < ours.size(); ++i) {
                fromOurs.update(ours[i]);
                fromProj.update(proj[i]);
                for (int line = 1; line <= 3; ++line)
                    if (fromOurs.valueLine(line) != fromProj.valueLine(line))
                        differences += fromOurs.valueLine(line).toStdString() + " where PROJ's point shows " +
                                       fromProj.valueLine(line).toStdString() + "\n";
                const std::string shown = fromOurs.valueLine(1).toStdString();
                polar += fromOurs.isGridReference() && !shown.empty() && std::isalpha((unsigned char)shown[0]);
            }
        }
    }
    EXPECT_EQ(differences, "");
    EXPECT_GT(polar, 100u) << "no point in the polar grids";
}

TEST_F(ReadoutTexts, GridReferencesOverUtmFramesAreTheProjectedOnes) {
    const struct {
        const char* system;
        Point origin;
    } frames[] = {{"EPSG:32633", {200010, 5195520}}, {"EPSG:32733", {200010, 5195520}}, {"EPSG:32632", {200010, 6795520}}};
    const String wgs84 = CoordSys::wgs84().toWkt();
    std::vector<Point> pagePoints;
    for (double x = 0; x <= 200; x += 12.5)
        for (double y = 0; y <= 150; y += 18.75)
            for (const Point& offset : {Point(0, 0), Point(0.3337, 0), Point(3e-7 / 3000, -1e-6 / 3000),
                                        Point(0, 0.0001 / 3000), Point(0.77, 0.41)})
                pagePoints.emplace_back(x + offset.x, y + offset.y);
    size_t compared = 0;
    for (const auto& f : frames) {
        // 3 km a page point: 600 by 450 km of the zone and beyond.
        const Point origin = f.origin;
        const TextsFrame frame = makeFrame(f.system, f.system, 200, 150,
                                           [origin](const Point& p) {
                                               return Point(origin.x + p.x * 3000, origin.y + p.y * 3000);
                                           },
                                           pagePoints);
        ASSERT_EQ(frame.frame->errorText(), nullptr) << f.system;
        for (const String& display :
             {"MGRS:" + wgs84, "USNG:" + wgs84, String(UserPreferences::defaultMini2ProjectionWkt())}) {
            CoordinateReadout readout(2, host::PDDoc());
            readout.setCoordSysText(display);
            const CtEngine toDisplay(CoordSys::wgs84(), readout.displaySystem());
            for (const Point& page : frame.pagePoints) {
                const CursorLocation location = locate(frame, page);
                readout.update(location);
                std::string projected;
                const bool made = vantorel::geokit::writeGridReference(toDisplay, location.geographic,
                                                                       readout.gridName().c_str(), projected);
                EXPECT_EQ(readout.valueLine(1).toStdString(), made ? projected : "-- --")
                    << f.system << " " << shortName(display) << " at " << page.x << " " << page.y;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 1000u);
}
