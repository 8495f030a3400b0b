// The simple dialog's systems, built from its choices, against GDAL's own
// tool (gdalsrsinfo) and the catalogue's shift table (sqlite3): every kind
// of both lists gives a system GDAL accepts, the rows land in the
// projection's parameters, the datum brings its shift, the unit is the one
// chosen, and systems the data cannot describe are reported, not replaced.

#include "coordsel/SimpleSystemBuild.h"
#include "geokit/CtEngine.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

using testing::gdalSrsInfo;

// gdalsrsinfo's PROJ text of a definition, on one line.
std::string oracleProj4(const std::string& definition) {
    const testing::CommandResult run = gdalSrsInfo("proj4", definition, true);
    EXPECT_TRUE(run.ok()) << definition << ": " << run.output;
    return run.output;
}

// gdalsrsinfo's PROJ parameters of a definition, but for "+no_defs",
// which it writes only for some; a PROJ text is read as a system.
std::map<std::string, std::string> projParametersOf(const std::string& definition) {
    std::map<std::string, std::string> parameters =
        testing::gdalProjParameters(definition.rfind('+', 0) == 0 ? definition + " +type=crs" : definition);
    parameters.erase("+no_defs");
    return parameters;
}

// Numbers and lists of numbers ("1,2,3") within 1e-9 relative; other texts equal.
bool sameValue(const std::string& a, const std::string& b) {
    std::istringstream as(a), bs(b);
    for (std::string x, y;;) {
        const bool moreA = bool(std::getline(as, x, ',')), moreB = bool(std::getline(bs, y, ','));
        if (!moreA || !moreB)
            return moreA == moreB;
        char* endX = nullptr;
        char* endY = nullptr;
        const double dx = std::strtod(x.c_str(), &endX), dy = std::strtod(y.c_str(), &endY);
        if (*endX || *endY || x.empty() || y.empty()) {
            if (x != y)
                return false;
        } else if (std::fabs(dx - dy) > 1e-9 * std::max(1.0, std::fabs(dy))) {
            return false;
        }
    }
}

// The system text (a grid prefix's WKT or any definition) and the expected
// definition give PROJ the same parameters.
void expectSameProj(const std::string& text, const std::string& expected) {
    const std::map<std::string, std::string> actual = projParametersOf(text), wanted = projParametersOf(expected);
    bool same = actual.size() == wanted.size();
    for (const auto& [name, value] : wanted) {
        const auto found = actual.find(name);
        same = same && found != actual.end() && sameValue(found->second, value);
    }
    EXPECT_TRUE(same) << text << "\n  gives  " << oracleProj4(text) << "\n  wanted " << oracleProj4(expected);
}

// gdalsrsinfo's PROJ text of an EPSG or ESRI system with the catalogue's
// shift of a code in place of any shift PROJ knows for it.
std::string withShift(const std::string& system, const std::string& shift) {
    std::istringstream words(oracleProj4(system));
    std::string text;
    for (std::string word; words >> word;)
        if (word.rfind("+towgs84=", 0) != 0)
            text += word + " ";
    return text + "+towgs84=" + shift;
}

// The seven TOWGS84 values stored for a catalogue datum code, joined by
// commas; with count 3 the rotations and scale are written as 0.
std::string catalogueShift(const std::string& code, int count) {
    const testing::CatalogueAnswer answer =
        testing::queryCatalogue("SELECT gt_deltaX, gt_deltaY, gt_deltaZ, gt_rotX, gt_rotY, gt_rotZ, gt_scale "
                                "FROM gt_datums WHERE gt_code = " +
                                testing::sqlQuoted(code) + ";");
    EXPECT_TRUE(answer.ok()) << answer.failure;
    EXPECT_EQ(answer.lines.size(), 1u) << code;
    if (answer.lines.size() != 1)
        return "";
    std::vector<std::string> values;
    std::string line = answer.lines[0] + "|";
    for (std::string::size_type bar; (bar = line.find('|')) != std::string::npos; line.erase(0, bar + 1))
        values.push_back(values.size() < std::size_t(count) ? line.substr(0, bar) : "0");
    std::string joined;
    for (const std::string& value : values)
        joined += (joined.empty() ? "" : ",") + value;
    return joined;
}

// The catalogue's datum-list entry ("code: description") of a code.
wxString catalogueEntry(const std::string& code) {
    const testing::CatalogueAnswer answer = testing::queryCatalogue(
        "SELECT gt_code || ': ' || gt_desc FROM gt_datums WHERE gt_code = " + testing::sqlQuoted(code) + ";");
    EXPECT_TRUE(answer.ok()) << answer.failure;
    EXPECT_EQ(answer.lines.size(), 1u) << code;
    return answer.lines.empty() ? wxString() : wxString::FromUTF8(answer.lines[0]);
}

// The rows a panel shows when it first appears.
SimpleRowTexts defaultRows(const SimpleKindEntry& entry) {
    const wxString meridian = "0 0 0.0E", latitude = "0 0 0.0N", zero = "0.0";
    switch (entry.panel) {
    case SimplePanel::Meridian:
        return {meridian, zero, zero};
    case SimplePanel::Origin:
        return {meridian, entry.kind == SimpleKind::Bonne ? "60.0" : latitude, zero, zero};
    case SimplePanel::ScaleFactor:
        return {meridian, latitude, zero, zero, "1.0"};
    case SimplePanel::TwoParallel:
        return {meridian, zero, zero, zero, "33 0 0.0N", "45 0 0.0N"};
    case SimplePanel::Utm:
        return {"1"};
    default:
        return {};
    }
}

// The choices the dialog holds right after an entry was picked.
SimpleChoices defaultChoices(const SimpleKindEntry& entry, bool userMode) {
    SimpleChoices choices;
    choices.kind = entry.kind;
    choices.userMode = userMode;
    choices.rows = defaultRows(entry);
    choices.datumPosition = entry.datum == SimpleDatumState::Fixed ? entry.fixedDatum : kDatumWgs84;
    choices.datumEntry = kSimpleFixedDatums[std::size_t(choices.datumPosition)].name;
    if (entry.panel == SimplePanel::StatePlane) {
        const toolkit::StringVec zones =
            geokit::CtEngine::statePlaneZones(entry.kind == SimpleKind::StatePlane1927 ? "NAD27" : "NAD83");
        EXPECT_GT(zones.count(), 0u);
        if (zones.count() > 0)
            choices.zoneDescription = wxString::FromUTF8(zones[0].c_str());
    }
    return choices;
}

SimpleChoices choicesOf(SimpleKind kind, const SimpleRowTexts& rows, int datumPosition = kDatumWgs84,
                        int unitsPosition = kUnitsMeters) {
    SimpleChoices choices;
    choices.kind = kind;
    choices.rows = rows;
    choices.datumPosition = datumPosition;
    choices.datumEntry = kSimpleFixedDatums[std::size_t(datumPosition)].name;
    choices.unitsPosition = unitsPosition;
    return choices;
}

std::string builtText(const SimpleChoices& choices) {
    const SimpleBuildResult built = buildSimpleSystem(choices);
    EXPECT_TRUE(built.ok()) << built.error;
    EXPECT_EQ(built.text.find('\n'), wxString::npos) << built.text;
    return built.text.utf8_string();
}

OGRSpatialReference parsedWkt(const std::string& wkt) {
    OGRSpatialReference srs;
    EXPECT_EQ(srs.importFromWkt(wkt.c_str()), OGRERR_NONE) << wkt;
    return srs;
}

TEST(SimpleSystemBuild, EveryKindOfBothListsGivesASystemGdalAccepts) {
    for (const bool userMode : {false, true}) {
        for (std::size_t i = 0; i < kSimpleKindCount; ++i) {
            const SimpleKindEntry& entry = kSimpleKinds[i];
            if (!(userMode ? entry.inUserList : entry.inMapList))
                continue;
            SCOPED_TRACE(std::string(entry.name) + (userMode ? " (user mode)" : " (map mode)"));
            const std::string text = builtText(defaultChoices(entry, userMode));
            if (entry.kind == SimpleKind::Pdf) {
                EXPECT_EQ(text, "PDF");
                continue;
            }
            // A grid prefix stands before the WKT; WKT itself has no colon
            // before its first bracket.
            const std::string::size_type colon = text.find(':'), bracket = text.find('[');
            const std::string wkt = colon < bracket ? text.substr(colon + 1) : text;
            const testing::CommandResult run = gdalSrsInfo("wkt1", wkt, true);
            EXPECT_TRUE(run.ok() && run.output.find("ERROR") == std::string::npos) << text << "\n" << run.output;
        }
    }
}

TEST(SimpleSystemBuild, GeographicOnWgs84IsEpsg4326) {
    EXPECT_EQ(builtText(choicesOf(SimpleKind::Geographic, {})), testing::gdalWkt1("EPSG:4326", true));
}

// The rows go into the projection's parameters; false easting and northing
// are taken in the chosen unit.
TEST(SimpleSystemBuild, ProjectionsTakeTheRowsInTheChosenUnit) {
    struct Case {
        SimpleKind kind;
        SimpleRowTexts rows;
        int units;
        const char* oracle;
    };
    const Case cases[] = {
        {SimpleKind::TransverseMercator,
         {"10 30 0.0E", "5 0 0.0N", "1000", "2000", "0.9996"},
         kUnitsFeet,
         "+proj=tmerc +lat_0=5 +lon_0=10.5 +k=0.9996 +x_0=304.8 +y_0=609.6 +datum=WGS84 +units=ft"},
        {SimpleKind::TransverseCylindricalEqualArea,
         {"12 15 0.0W", "20 0 0.0S", "100", "200", "0.9"},
         kUnitsMeters,
         "+proj=tcea +lat_0=-20 +lon_0=-12.25 +k=0.9 +x_0=100 +y_0=200 +datum=WGS84 +units=m"},
        {SimpleKind::LambertConformalConic,
         {"96 0 0.0W", "23", "10", "20", "33 0 0.0N", "45 30 0.0N"},
         kUnitsMeters,
         "+proj=lcc +lat_0=23 +lon_0=-96 +lat_1=33 +lat_2=45.5 +x_0=10 +y_0=20 +datum=WGS84 +units=m"},
        {SimpleKind::Mercator,
         {"20 0 0.0E", "10 0 0.0N", "1", "2"},
         kUnitsMeters,
         "+proj=merc +lon_0=20 +lat_ts=10 +x_0=1 +y_0=2 +datum=WGS84 +units=m"},
        // Miller Cylindrical takes the meridian panel's three rows.
        {SimpleKind::MillerCylindrical,
         {"30 0 0.0E", "1000", "2000"},
         kUnitsSurveyFeet,
         "+proj=mill +R_A +lon_0=30 +x_0=304.800609601219 +y_0=609.601219202438 +datum=WGS84 +units=us-ft"},
        {SimpleKind::Ups, {}, kUnitsMeters, "EPSG:32761"},
        // The grids keep their false origin in metres whatever the unit.
        {SimpleKind::Ups,
         {},
         kUnitsSurveyFeet,
         "+proj=stere +lat_0=-90 +lat_ts=-90 +lon_0=0 +k=0.994 +x_0=2000000 "
         "+y_0=2000000 +datum=WGS84 +units=us-ft"},
        {SimpleKind::Utm,
         {"18"},
         kUnitsFeet,
         "+proj=tmerc +lat_0=0 +lon_0=-75 +k=0.9996 +x_0=500000 +y_0=10000000 +datum=WGS84 +units=ft"},
    };
    for (const Case& c : cases) {
        SimpleChoices choices = choicesOf(c.kind, c.rows, kDatumWgs84, c.units);
        choices.north = false;
        const std::string text = builtText(choices);
        expectSameProj(text, c.oracle);
    }
}

// GDAL leaves a set projection "unnamed": it is named from the datum and the
// projection, also when the datum carries a shift, which must survive.
TEST(SimpleSystemBuild, UnnamedProjectionIsNamedDatumSlashProjection) {
    const SimpleRowTexts rows = {"0 0 0.0E", "0 0 0.0N", "0.0", "0.0", "1.0"};
    const OGRSpatialReference wgs84 = parsedWkt(builtText(choicesOf(SimpleKind::TransverseMercator, rows)));
    EXPECT_STREQ(wgs84.GetAttrValue("PROJCS"), "WGS_1984 / Transverse_Mercator");

    const std::string tokyo = builtText(choicesOf(SimpleKind::TransverseMercator, rows, 14));
    const OGRSpatialReference shifted = parsedWkt(tokyo);
    EXPECT_STREQ(shifted.GetAttrValue("PROJCS"), "Tokyo / Transverse_Mercator");
    expectSameProj(tokyo, "+proj=tmerc +lat_0=0 +lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=bessel +towgs84=" +
                              catalogueShift("TOY-M", 3) + " +units=m +no_defs");
}

TEST(SimpleSystemBuild, UtmKeepsItsNameAndTakesTheDatumShift) {
    const std::string text = builtText(choicesOf(SimpleKind::Utm, {"18"}, kDatumNad83));
    EXPECT_STREQ(parsedWkt(text).GetAttrValue("PROJCS"), "UTM Zone 18, Northern Hemisphere");
    expectSameProj(text, "+proj=utm +zone=18 +ellps=GRS80 +towgs84=" + catalogueShift("NAR-C", 3) + " +units=m");
}

// Positions 0 to 18 are the fixed datums, later ones the catalogue's
// entries: the EPSG system of the code before its "-" with all seven
// values of the whole code.
TEST(SimpleSystemBuild, DatumsBringTheirGeographicSystemAndShift) {
    struct Case {
        int position;
        std::string catalogueCode; // for positions from 19
        std::string oracle;
    };
    const Case cases[] = {
        {14, "", withShift("EPSG:4301", catalogueShift("TOY-M", 3))},
        {13, "", withShift("ESRI:37203", catalogueShift("IND-I", 3))},
        {9, "", withShift("EPSG:4283", "0,0,0")},
        {kDatumNad27, "", "+proj=longlat +ellps=clrk66 +towgs84=" + catalogueShift("NAS-C", 3) + " +no_defs"},
        {19, "ARF-M", withShift("EPSG:4209", catalogueShift("ARF-M", 7))},
        {19, "EUR-7", withShift("EPSG:4230", catalogueShift("EUR-7", 7))},
    };
    for (const Case& c : cases) {
        SimpleChoices choices = choicesOf(SimpleKind::Geographic, {}, std::min(c.position, 18));
        if (!c.catalogueCode.empty()) {
            choices.datumPosition = c.position;
            choices.datumEntry = catalogueEntry(c.catalogueCode);
        }
        const std::string text = builtText(choices);
        SCOPED_TRACE(text);
        expectSameProj(text, c.oracle);
    }
    // The code's EPSG system, as datums.csv names it for "ARF" and "EUR".
    SimpleChoices arc = choicesOf(SimpleKind::Geographic, {});
    arc.datumPosition = 19;
    arc.datumEntry = catalogueEntry("ARF-M");
    EXPECT_STREQ(parsedWkt(builtText(arc)).GetAuthorityCode("GEOGCS"), "4209");
}

// User mode's grids: the prefix, then the chosen datum's geographic system.
TEST(SimpleSystemBuild, GridsArePrefixAndGeographicSystem) {
    SimpleChoices mgrs = choicesOf(SimpleKind::Mgrs, {}, 14);
    mgrs.userMode = true;
    const std::string text = builtText(mgrs);
    ASSERT_EQ(text.rfind("MGRS:GEOGCS[", 0), 0u) << text;
    const std::string wkt = text.substr(5);
    EXPECT_STREQ(parsedWkt(wkt).GetAuthorityCode("GEOGCS"), "4301");
    expectSameProj(wkt, withShift("EPSG:4301", catalogueShift("TOY-M", 3)));

    SimpleChoices bng = choicesOf(SimpleKind::BritishGrid, {}, kDatumOrdnanceSurvey1936);
    bng.userMode = true;
    const std::string bngText = builtText(bng);
    ASSERT_EQ(bngText.rfind("BNG:GEOGCS[", 0), 0u) << bngText;
    expectSameProj(bngText.substr(4), withShift("EPSG:4277", catalogueShift("OGB-7", 7)));
    bng.userMode = false;
    expectSameProj(builtText(bng), withShift("EPSG:27700", catalogueShift("OGB-7", 7)));
    // Its units list is disabled but keeps what was chosen before: the grid
    // stays the grid in that unit.
    bng.unitsPosition = kUnitsFeet;
    std::string inFeet = withShift("EPSG:27700", catalogueShift("OGB-7", 7));
    inFeet.replace(inFeet.find("+units=m "), 9, "+units=ft ");
    expectSameProj(builtText(bng), inFeet);
}

TEST(SimpleSystemBuild, PdfAndLocalCartesianTakeNoDatum) {
    EXPECT_EQ(builtText(choicesOf(SimpleKind::Pdf, {}, kDatumNad27, kUnitsFeet)), "PDF");

    const std::string local = builtText(choicesOf(SimpleKind::LocalCartesian, {}, kDatumNad27, kUnitsSurveyFeet));
    const std::string oracle =
        testing::gdalWkt1(R"(LOCAL_CS["Local Coordinate System",UNIT["Foot_US",0.3048006096012192]])", true);
    EXPECT_EQ(testing::withoutWhiteSpace(testing::gdalWkt1(local, true)), testing::withoutWhiteSpace(oracle));
}

// A State Plane zone is the zone's EPSG system; another unit than the
// zone's own replaces it, the false origin kept in metres.
TEST(SimpleSystemBuild, StatePlaneZoneIsItsEpsgSystemInTheChosenUnit) {
    struct Case {
        SimpleKind kind;
        const char* datum;
        int units;
        const char* zoneUnits; // the EPSG system's, as gdalsrsinfo writes them
        const char* chosenUnits;
    };
    const Case cases[] = {
        {SimpleKind::StatePlane1927, "NAD27", kUnitsFeet, "+units=us-ft", "+units=ft"},
        {SimpleKind::StatePlane1927, "NAD27", kUnitsSurveyFeet, "+units=us-ft", "+units=us-ft"},
        {SimpleKind::StatePlane1983, "NAD83", kUnitsFeet, "+units=m", "+units=ft"},
        {SimpleKind::StatePlane1983, "NAD83", kUnitsMeters, "+units=m", "+units=m"},
    };
    for (const Case& c : cases) {
        const testing::CatalogueAnswer zone = testing::queryCatalogue(
            "SELECT description, EPSG_Code FROM state_plane WHERE datum = " + testing::sqlQuoted(c.datum) +
            " AND description = 'TENNESSEE' ORDER BY EPSG_Code LIMIT 1;");
        ASSERT_TRUE(zone.ok()) << zone.failure;
        ASSERT_EQ(zone.lines.size(), 1u);
        const std::string::size_type bar = zone.lines[0].find('|');
        SimpleChoices choices =
            choicesOf(c.kind, {}, c.kind == SimpleKind::StatePlane1927 ? kDatumNad27 : kDatumNad83, c.units);
        choices.zoneDescription = wxString::FromUTF8(zone.lines[0].substr(0, bar));
        const std::string text = builtText(choices);
        SCOPED_TRACE(text);

        std::string oracle = oracleProj4("EPSG:" + zone.lines[0].substr(bar + 1));
        const std::string::size_type units = oracle.find(c.zoneUnits);
        ASSERT_NE(units, std::string::npos) << oracle;
        oracle.replace(units, std::string(c.zoneUnits).size(), c.chosenUnits);
        const char* shift = c.kind == SimpleKind::StatePlane1927 ? "NAS-C" : "NAR-C";
        const std::string datum = c.kind == SimpleKind::StatePlane1927 ? "+datum=NAD27" : "+datum=NAD83";
        oracle.replace(oracle.find(datum), datum.size(),
                       std::string(c.kind == SimpleKind::StatePlane1927 ? "+ellps=clrk66" : "+ellps=GRS80") +
                           " +towgs84=" + catalogueShift(shift, 3));
        expectSameProj(text, oracle);
    }
}

// Every zone the State Plane lists offer is one GDAL can set, in a unit
// other than its own too.
TEST(SimpleSystemBuild, EveryListedStatePlaneZoneBuilds) {
    for (const SimpleKind kind : {SimpleKind::StatePlane1927, SimpleKind::StatePlane1983}) {
        const bool nad27 = kind == SimpleKind::StatePlane1927;
        const testing::CatalogueAnswer zones =
            testing::queryCatalogue(std::string("SELECT DISTINCT description FROM state_plane WHERE datum = ") +
                                    (nad27 ? "'NAD27'" : "'NAD83'") + ";");
        ASSERT_TRUE(zones.ok()) << zones.failure;
        ASSERT_FALSE(zones.lines.empty());
        for (const std::string& zone : zones.lines) {
            SimpleChoices choices = choicesOf(kind, {}, nad27 ? kDatumNad27 : kDatumNad83, kUnitsFeet);
            choices.zoneDescription = wxString::FromUTF8(zone);
            const SimpleBuildResult built = buildSimpleSystem(choices);
            EXPECT_TRUE(built.ok()) << zone << ": " << built.error;
            EXPECT_TRUE(parsedWkt(built.text.utf8_string()).IsProjected()) << zone << ": " << built.text;
        }
    }
}

// What the data cannot describe is reported, not turned into a geographic
// system of the zone's or entry's datum.
TEST(SimpleSystemBuild, SystemsWithoutDefinitionAreReported) {
    SimpleChoices zone = choicesOf(SimpleKind::StatePlane1983, {}, kDatumNad83);
    zone.zoneDescription = "ATLANTIS CENTRAL";
    const SimpleBuildResult noZone = buildSimpleSystem(zone);
    EXPECT_EQ(noZone.error,
              "Invalid State Plane Zone \"ATLANTIS CENTRAL\".  It has no coordinate system definition.\n");
    EXPECT_TRUE(noZone.text.empty());

    // "AIA" has no EPSG system in datums.csv.
    SimpleChoices datum = choicesOf(SimpleKind::TransverseMercator, {"0", "0", "0", "0", "1"});
    datum.datumPosition = 19;
    datum.datumEntry = catalogueEntry("AIA");
    const SimpleBuildResult noDatum = buildSimpleSystem(datum);
    EXPECT_EQ(noDatum.error, "Invalid Datum \"" + datum.datumEntry + "\".  It has no coordinate system definition.\n");
    EXPECT_TRUE(noDatum.text.empty());
}

} // namespace
} // namespace vantorel::coordsel
