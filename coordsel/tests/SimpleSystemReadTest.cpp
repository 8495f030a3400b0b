// What the simple GeoRegister dialog selects for a system text: grid
// prefixes, the projection entry, the datum entry, State Plane zones, the
// hemisphere, the rows and the units, over systems GDAL's tools write and
// the catalogue's own data.

#include "coordsel/SimpleSystemRead.h"
#include "coordsel/WktText.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

wxString gdalText(const std::string& definition) {
    return wxString::FromUTF8(testing::gdalWkt1(definition, true));
}

SimpleReadOpts readOpts(bool userMode, SimpleKind currentKind) {
    SimpleReadOpts opts;
    opts.userMode = userMode;
    opts.currentKind = currentKind;
    opts.datumEntries = simpleDatumEntries();
    return opts;
}

// The one catalogue value a statement selects.
std::string catalogueValue(const std::string& statement) {
    const testing::CatalogueAnswer answer = testing::queryCatalogue(statement);
    EXPECT_TRUE(answer.ok()) << answer.failure;
    EXPECT_EQ(answer.lines.size(), 1u) << statement;
    return answer.ok() && !answer.lines.empty() ? answer.lines[0] : std::string();
}

// The geographic system of an EPSG code with the catalogue's shift of a
// datum code as its TOWGS84, as one-line WKT.
wxString geographicWithShift(int epsgCode, const std::string& shiftCode) {
    const std::string values =
        catalogueValue("SELECT gt_deltaX || ' ' || gt_deltaY || ' ' || gt_deltaZ FROM gt_datums WHERE gt_code = " +
                       testing::sqlQuoted(shiftCode) + ";");
    double dx = 0, dy = 0, dz = 0;
    EXPECT_EQ(std::sscanf(values.c_str(), "%lf %lf %lf", &dx, &dy, &dz), 3) << values;
    OGRSpatialReference srs;
    EXPECT_TRUE(readSystemText(srs, testing::gdalWkt1("EPSG:" + std::to_string(epsgCode), true)));
    srs.SetTOWGS84(dx, dy, dz);
    return toWkt(srs);
}

// The position of the datum entry that begins with "code:"; -1 when none.
int shiftEntryPosition(const std::vector<wxString>& entries, const wxString& code) {
    int found = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].StartsWith(code + ":"))
            found = static_cast<int>(i);
    return found;
}

class SimpleSystemRead : public ::testing::Test {
protected:
    void SetUp() override { fillSimpleKindTable(); }
};

TEST_F(SimpleSystemRead, GridPrefixIsThePartBeforeTheFirstColonOfOtherTexts) {
    const struct {
        const char* text;
        const char* prefix;
        const char* system;
    } cases[] = {
        {"USNG:GEOGCS[\"WGS 84\"]", "USNG", "GEOGCS[\"WGS 84\"]"},
        {"XY:PROJCS[\"a\"]", "XY", "PROJCS[\"a\"]"},
        {"EPSG:4326", "", "EPSG:4326"},
        {"ESRI::PROJCS[\"a\"]", "", "ESRI::PROJCS[\"a\"]"},
        {"urn:ogc:def:crs:EPSG::4326", "", "urn:ogc:def:crs:EPSG::4326"},
        {"PDF", "", "PDF"},
        // A colon inside a WKT name is part of the system.
        {"PROJCS[\"Zone: 5\",GEOGCS[\"x\"]]", "", "PROJCS[\"Zone: 5\",GEOGCS[\"x\"]]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimpleGridSplit split = splitSimpleGridPrefix(c.text);
        EXPECT_EQ(split.prefix, c.prefix);
        EXPECT_EQ(split.system, c.system);
    }
}

TEST_F(SimpleSystemRead, PageTextInUserModeSelectsPdfAndNoDatum) {
    const SimpleSystemReading reading = readSimpleSystem("PDF", readOpts(true, SimpleKind::Utm));
    EXPECT_EQ(reading.projectionEntry, "PDF");
    EXPECT_EQ(reading.kind, SimpleKind::Pdf);
    EXPECT_FALSE(reading.readsDatum);
    EXPECT_EQ(reading.datumPosition, -1);
    EXPECT_EQ(reading.parameters.unitsPosition, -1);
    for (bool filled : reading.parameters.rowFilled)
        EXPECT_FALSE(filled);
}

TEST_F(SimpleSystemRead, GeographicSystemsSelectNoneAndTheirDatumButNoUnits) {
    const SimpleSystemReading reading = readSimpleSystem("EPSG:4326", readOpts(false, SimpleKind::LocalCartesian));
    EXPECT_EQ(reading.projectionEntry, "None (Geographic)");
    EXPECT_EQ(reading.kind, SimpleKind::Geographic);
    EXPECT_TRUE(reading.readsDatum);
    EXPECT_EQ(reading.datumPosition, kDatumWgs84);
    EXPECT_EQ(reading.parameters.unitsPosition, -1);

    // Behind a grid prefix in user mode: the grid, and the GEOGCS's datum.
    const std::vector<wxString> entries = simpleDatumEntries();
    const SimpleSystemReading usng =
        readSimpleSystem("USNG:" + geographicWithShift(4209, "ARF-M"), readOpts(true, SimpleKind::Pdf));
    EXPECT_EQ(usng.split.prefix, "USNG");
    EXPECT_EQ(usng.projectionEntry, "United States National Grid");
    EXPECT_EQ(usng.kind, SimpleKind::Usng);
    // The catalogue's own "ARF-M" entry, after the fixed entry of that datum.
    EXPECT_EQ(usng.datumPosition, shiftEntryPosition(entries, "ARF-M"));
    EXPECT_GE(usng.datumPosition, static_cast<int>(kSimpleFixedDatumCount));
}

TEST_F(SimpleSystemRead, PolarSystemsAreUpsOnlyWithItsExactDefinition) {
    const wxString ups = gdalText("EPSG:32761");
    const SimpleSystemReading south = readSimpleSystem(ups, readOpts(false, SimpleKind::LocalCartesian));
    EXPECT_EQ(south.kind, SimpleKind::Ups);
    EXPECT_EQ(south.projectionEntry, "Universal Polar Stereographic (UPS)");
    ASSERT_TRUE(south.parameters.north.has_value());
    EXPECT_FALSE(*south.parameters.north);
    EXPECT_EQ(south.parameters.unitsPosition, kUnitsMeters);
    EXPECT_EQ(readSimpleSystem(gdalText("EPSG:32661"), readOpts(false, SimpleKind::LocalCartesian)).parameters.north,
              std::optional<bool>(true));

    wxString nearlyUps = ups;
    ASSERT_EQ(nearlyUps.Replace("0.994]", "0.9940001]"), 1u);
    const SimpleSystemReading polar = readSimpleSystem(nearlyUps, readOpts(false, SimpleKind::LocalCartesian));
    EXPECT_EQ(polar.kind, SimpleKind::PolarStereographic);
    EXPECT_FALSE(polar.parameters.north.has_value());
    const SimpleRowTexts rows = {formatParameterValue(0),         formatParameterValue(-90),
                                 formatParameterValue(2000000),   formatParameterValue(2000000),
                                 formatParameterValue(0.9940001), ""};
    EXPECT_EQ(polar.parameters.rows, rows);
    const std::array<bool, kSimpleRowCount> filled = {true, true, true, true, true, false};
    EXPECT_EQ(polar.parameters.rowFilled, filled);
}

// GDAL writes a polar stereographic system given by its latitude of true
// scale without a scale factor: the row reads 1, the factor at that
// latitude, as EPSG's code or as WKT.
TEST_F(SimpleSystemRead, PolarSystemWithoutScaleFactorReadsOne) {
    const struct {
        std::string code;
        double meridian, latitude;
    } cases[] = {{"EPSG:3031", 0, -71}, {"EPSG:3413", -45, 70}};
    for (const auto& c : cases) {
        for (const wxString& text : {wxString::FromUTF8(c.code), gdalText(c.code)}) {
            SCOPED_TRACE(text);
            ASSERT_EQ(text.Find("scale_factor"), wxNOT_FOUND);
            const SimpleSystemReading reading = readSimpleSystem(text, readOpts(false, SimpleKind::LocalCartesian));
            EXPECT_EQ(reading.kind, SimpleKind::PolarStereographic);
            const SimpleRowTexts rows = {formatParameterValue(c.meridian), formatParameterValue(c.latitude),
                                         formatParameterValue(0),          formatParameterValue(0),
                                         formatParameterValue(1),          ""};
            EXPECT_EQ(reading.parameters.rows, rows);
        }
    }
}

TEST_F(SimpleSystemRead, UtmZonesGiveZoneAndHemisphere) {
    const struct {
        std::string definition;
        const char* zone;
        bool north;
        int units;
    } cases[] = {
        {"EPSG:32718", "18", false, kUnitsMeters},
        {"EPSG:32633", "33", true, kUnitsMeters},
        // A code is never taken for a grid prefix, in either spelling.
        {"ESRI::" + testing::gdalWkt1("EPSG:32718", true), "18", false, kUnitsMeters},
        {"EPSG:26918", "18", true, kUnitsMeters}, // NAD83 / UTM zone 18N
        // Recognised in metres: the false origin in feet is still the zone's.
        {"+proj=utm +zone=18 +south +datum=WGS84 +units=ft +type=crs", "18", false, kUnitsFeet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        const SimpleSystemReading reading =
            readSimpleSystem(wxString::FromUTF8(c.definition), readOpts(false, SimpleKind::LocalCartesian));
        EXPECT_TRUE(reading.split.prefix.empty());
        EXPECT_EQ(reading.kind, SimpleKind::Utm);
        EXPECT_EQ(reading.parameters.rows[0], c.zone);
        EXPECT_EQ(reading.parameters.north, std::optional<bool>(c.north));
        EXPECT_EQ(reading.parameters.unitsPosition, c.units);
    }
}

TEST_F(SimpleSystemRead, StatePlaneCodesSelectTheirZoneAndFixTheDatum) {
    const struct {
        int code;
        SimpleKind kind;
        int units;
    } cases[] = {
        {32118, SimpleKind::StatePlane1983, kUnitsMeters},     // Lambert, NAD83, metres
        {26729, SimpleKind::StatePlane1927, kUnitsSurveyFeet}, // Transverse Mercator that is no UTM zone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string zone =
            catalogueValue("SELECT description FROM state_plane WHERE EPSG_Code = " + std::to_string(c.code) + ";");
        const SimpleSystemReading reading =
            readSimpleSystem("EPSG:" + std::to_string(c.code), readOpts(false, SimpleKind::LocalCartesian));
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_FALSE(reading.readsDatum);
        EXPECT_EQ(reading.parameters.zoneDescription, wxString::FromUTF8(zone));
        EXPECT_EQ(reading.parameters.unitsPosition, c.units);
    }
}

// GDAL drops the EPSG code of a State Plane zone set in another unit than
// its own, and of a system given a datum shift: such systems are known by
// their EPSG name.
TEST_F(SimpleSystemRead, StatePlaneAndBritishGridsAreKnownByNameWithoutTheirCode) {
    OGRSpatialReference alabama;
    ASSERT_EQ(alabama.SetStatePlane(101, FALSE, SRS_UL_METER, 1), OGRERR_NONE);
    ASSERT_EQ(alabama.GetAuthorityCode("PROJCS"), nullptr);
    OGRSpatialReference british;
    ASSERT_TRUE(readSystemText(british, testing::gdalWkt1("EPSG:27700", true)));
    british.GetRoot()->DestroyChild(british.GetRoot()->FindChild("AUTHORITY"));
    const std::string alabamaZone = catalogueValue("SELECT description FROM state_plane WHERE EPSG_Code = 26729;");
    const struct {
        wxString text;
        SimpleKind kind;
        std::string zone;
    } cases[] = {
        {toWkt(alabama), SimpleKind::StatePlane1927, alabamaZone},
        {"EPSG:27700", SimpleKind::BritishGrid, ""},
        {toWkt(british), SimpleKind::BritishGrid, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SimpleSystemReading reading = readSimpleSystem(c.text, readOpts(false, SimpleKind::LocalCartesian));
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_EQ(reading.parameters.zoneDescription, wxString::FromUTF8(c.zone));
        EXPECT_FALSE(reading.readsDatum); // both kinds fix their datum
        EXPECT_EQ(reading.parameters.unitsPosition, kUnitsMeters);
    }
}

TEST_F(SimpleSystemRead, DatumCodesSelectTheirEntry) {
    const std::vector<wxString> entries = simpleDatumEntries();
    const struct {
        int geographic;
        const char* shiftCode;
        int position; // -1: the catalogue entry of shiftCode
    } cases[] = {
        {4269, "NAR-C", kDatumNad83}, // a NAD83 shift the list has no entry of
        {4269, "NAR-H", -1},
        {4209, "ARF-M", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shiftCode);
        const int expected = c.position >= 0 ? c.position : shiftEntryPosition(entries, c.shiftCode);
        ASSERT_GE(expected, 0);
        EXPECT_EQ(simpleDatumPosition(geographicWithShift(c.geographic, c.shiftCode), entries), expected);
    }
    EXPECT_EQ(simpleDatumPosition("EPSG:4322", entries), 1); // WGS 72 by name
}

// A PROJCS behind a prefix that names no grid keeps the current entry, and
// its rows and units are read for that entry.
TEST_F(SimpleSystemRead, UnknownPrefixKeepsTheCurrentEntry) {
    const SimpleSystemReading reading =
        readSimpleSystem("XY:" + gdalText("EPSG:32618"), readOpts(false, SimpleKind::TransverseMercator));
    EXPECT_EQ(reading.split.prefix, "XY");
    EXPECT_TRUE(reading.projectionEntry.empty());
    EXPECT_EQ(reading.kind, SimpleKind::TransverseMercator);
    EXPECT_EQ(reading.parameters.rows[0], "-75.0");
    EXPECT_EQ(reading.parameters.rows[4], "0.9996");
    EXPECT_EQ(reading.parameters.unitsPosition, kUnitsMeters);
}

// GDAL's user input never opens a file: a path to a valid system reads as
// a text GDAL cannot read, so nothing is selected and the current kind's
// rows come out as from an empty system.
TEST_F(SimpleSystemRead, FileNamesAreNeverRead) {
    testing::TempFolder folder("simple-read");
    const wxString wkt = gdalText("EPSG:32618");
    const std::string path = folder.write("utm.prj", wkt.utf8_string());
    const SimpleReadOpts opts = readOpts(false, SimpleKind::TransverseMercator);
    ASSERT_EQ(readSimpleSystem(wkt, opts).kind, SimpleKind::Utm); // the file's content is a system

    for (const std::string& text : {path, "file://" + path}) {
        SCOPED_TRACE(text);
        const SimpleSystemReading reading = readSimpleSystem(wxString::FromUTF8(text), opts);
        EXPECT_TRUE(reading.projectionEntry.empty());
        EXPECT_EQ(reading.kind, SimpleKind::TransverseMercator);
        EXPECT_EQ(reading.datumPosition, -1);
        EXPECT_EQ(reading.parameters.unitsPosition, -1);
        EXPECT_EQ(reading.parameters.rows[0], "0.0");
        EXPECT_EQ(reading.parameters.rows[4], "0.0");
    }
}

} // namespace
} // namespace vantorel::coordsel
