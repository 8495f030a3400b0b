// The rules of reading a system back into the Custom page, over systems
// GDAL writes and operations the catalogue holds: datum names the datum
// list knows, the units entry of a WKT unit, a parameter's row text, and
// matching a TOWGS84 shift against the catalogue.

#include "coordsel/SystemReading.h"
#include "coordsel/WktText.h"
#include "geokit/CtEngine.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <clocale>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

OGRSpatialReference gdalSystem(const std::string& definition) {
    OGRSpatialReference srs;
    EXPECT_TRUE(readSystemText(srs, testing::gdalWkt1(definition))) << definition;
    return srs;
}

// Whether the catalogue lists the name as a datum or a datum's alias.
bool catalogueListsDatum(const std::string& name) {
    const testing::CatalogueAnswer answer =
        testing::queryCatalogue("SELECT COUNT(*) FROM (SELECT DATUM_NAME AS n FROM DATUM UNION ALL "
                                "SELECT ALIAS FROM ALIAS WHERE OBJECT_TABLE_NAME = 'Datum') WHERE n = " +
                                testing::sqlQuoted(name) + ";");
    EXPECT_TRUE(answer.ok()) << answer.failure;
    return answer.ok() && answer.lines.size() == 1 && answer.lines[0] != "0";
}

// The DATUM names GDAL writes become the names the datum list shows.
TEST(SystemReading, GdalDatumNamesBecomeCatalogueNames) {
    const struct {
        const char* definition;
        const char* datum;
    } cases[] = {
        {"EPSG:4230", "European Datum 1950"},
        {"EPSG:4326", "World Geodetic System 1984"},
        {"EPSG:4322", "World Geodetic System 1972"},
        {"EPSG:4751", "Kertau (RSO)"},
        {"EPSG:3168", "Kertau (RSO)"}, // Kertau (RSO) / RSO Malaya (m)
        {"EPSG:32633", "World Geodetic System 1984"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        const OGRSpatialReference srs = gdalSystem(c.definition);
        const char* datum = srs.GetAttrValue("DATUM");
        ASSERT_NE(datum, nullptr);
        const std::string name = catalogueDatumName(datum);
        EXPECT_EQ(name, c.datum);
        EXPECT_TRUE(catalogueListsDatum(name)) << name;
        EXPECT_NE(geokit::CtEngine::crsCodesForDatum(geokit::String(name)), -2000) << name;
    }
    // Older spellings of the two World Geodetic Systems; other names only
    // lose their underscores.
    EXPECT_EQ(catalogueDatumName("WGS_1984"), "World Geodetic System 1984");
    EXPECT_EQ(catalogueDatumName("WGS_1972"), "World Geodetic System 1972");
    EXPECT_EQ(catalogueDatumName("Kertau_1968"), "Kertau 1968");
    EXPECT_EQ(catalogueDatumName("WGS_1984_Extra"), "WGS 1984 Extra");
}

TEST(SystemReading, WktUnitsSelectTheirEntry) {
    const struct {
        const char* unit;
        const char* entry;
    } cases[] = {
        {"Survey Feet", "Survey Feet"},
        {"US feet", "Survey Feet"},
        {"U.S. Survey Feet", "Survey Feet"},
        {"u.s. foot", "Survey Feet"},
        {"US survey foot", "Survey Feet"},
        {"Foot_US", "Survey Feet"},
        {"FOOT_US", "FOOT_US"}, // the ESRI spelling counts only as written
        {"metre", "Meter"},
        {"Kilometre", "Kilometer"},
        {"Foot (International)", "Feet"},
        {"foot", "Feet"},
        {"Meter", "Meter"},
        {"Nautical Mile", "Nautical Mile"},
        {"Chain", "Chain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unitEntryForWktUnit(c.unit), c.entry) << c.unit;

    // The names GDAL writes for metre, US survey foot and international foot.
    const struct {
        const char* definition;
        const char* entry;
    } written[] = {{"EPSG:32633", "Meter"}, {"EPSG:2229", "Survey Feet"}, {"EPSG:2222", "Feet"}};
    for (const auto& w : written) {
        const OGRSpatialReference srs = gdalSystem(w.definition);
        const char* unit = srs.GetAttrValue("PROJCS|UNIT");
        ASSERT_NE(unit, nullptr) << w.definition;
        EXPECT_EQ(unitEntryForWktUnit(unit), w.entry) << w.definition << ": " << unit;
    }
}

// Row texts: 14 decimals, trailing zeros trimmed to one, '.' whatever the
// locale; a parameter the system lacks reads 0.
TEST(SystemReading, ProjectionParameterTexts) {
    const OGRSpatialReference lambert = gdalSystem("EPSG:2154");
    const OGRSpatialReference britishGrid = gdalSystem("EPSG:27700");
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.utf8"), nullptr);
    const struct {
        const OGRSpatialReference* srs;
        const char* key;
        const char* text;
    } cases[] = {
        {&lambert, "standard_parallel_1", "49.0"},      {&lambert, "latitude_of_origin", "46.5"},
        {&lambert, "false_northing", "6600000.0"},      {&lambert, "azimuth", "0.0"},
        {&britishGrid, "scale_factor", "0.9996012717"}, {&britishGrid, "central_meridian", "-2.0"},
        {&britishGrid, "false_northing", "-100000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projParmText(*c.srs, c.key), c.text) << c.key;
    EXPECT_EQ(shiftFieldText(-0.156), "-0.15600000");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(shiftFieldText(0), "0.00000000");
    EXPECT_EQ(shiftFieldText(1.234567891), "1.23456789");
}

TEST(SystemReading, ShiftsWithoutRotationOrScaleHaveThreeParameters) {
    const struct {
        Wgs84Shift shift;
        int count;
    } cases[] = {
        {{-87, -98, -121, 0, 0, 0, 0}, 3}, {{1, 2, 3, 9e-7, -9e-7, 0, 9e-7}, 3}, {{1, 2, 3, 0, 0, 0, 2e-6}, 7},
        {{0, 0, 0, 0, 0, -0.156, 0}, 7},   {{0, 0, 0, 1e-6, 0, 0, 0}, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftParameterCount(c.shift), c.count) << c.shift[3] << " " << c.shift[6];
}

// The catalogue's values of an operation by name, as the dialog gets them.
toolkit::StringVec operationValues(const char* name) {
    const int code = geokit::CtEngine::operationCodeByName(geokit::String(name));
    EXPECT_NE(code, 0) << name;
    return geokit::CtEngine::operationParameters(code);
}

// Shifts against ED50's operations: a geocentric translation, a position
// vector and a coordinate frame operation (whose rotations the catalogue
// look-up turns into position-vector ones, as TOWGS84 holds them).
TEST(SystemReading, ShiftsMatchCatalogueOperationsWithinTolerance) {
    const toolkit::StringVec translation = operationValues("ED50 to WGS 84 (1)");
    const toolkit::StringVec positionVector = operationValues("ED50 to WGS 84 (18)");
    const toolkit::StringVec coordinateFrame = operationValues("ED50 to WGS 84 (34)");
    // Stored with a scale of "1.94e-05".
    const toolkit::StringVec smallScale = operationValues("Nahrwan 1967 to WGS 84 (15)");
    // The stored values, from the catalogue itself.
    const testing::CatalogueAnswer stored = testing::queryCatalogue(
        "SELECT group_concat(PARAMETER_VALUE, ' ') FROM (SELECT PARAMETER_VALUE FROM "
        "[COORDINATE_OPERATION Parameter Value] WHERE COORD_OP_CODE = 1989 ORDER BY PARAMETER_CODE);");
    ASSERT_TRUE(stored.ok()) << stored.failure;
    ASSERT_EQ(stored.lines, std::vector<std::string>{"-74.292 -135.889 -104.967 0.524 0.136 -0.61 -3.761"});

    const Wgs84Shift frameAsTowgs84{-74.292, -135.889, -104.967, -0.524, -0.136, 0.61, -3.761};
    const struct {
        const char* what;
        const toolkit::StringVec* values;
        Wgs84Shift shift;
        bool matches;
    } cases[] = {
        {"translation", &translation, {-87, -98, -121, 0, 0, 0, 0}, true},
        {"translation within tolerance", &translation, {-87 + 9e-7, -98 - 9e-7, -121, 0, 0, 0, 0}, true},
        {"translation beyond tolerance", &translation, {-87, -98, -121 + 2e-6, 0, 0, 0, 0}, false},
        {"translation with a scale", &translation, {-87, -98, -121, 0, 0, 0, 1}, false},
        {"position vector", &positionVector, {-89.5, -93.8, -123.1, 0, 0, -0.156, 1.2}, true},
        {"position vector, scale differs", &positionVector, {-89.5, -93.8, -123.1, 0, 0, -0.156, 1.2001}, false},
        {"position vector, three parameters", &positionVector, {-89.5, -93.8, -123.1, 0, 0, 0, 0}, false},
        {"coordinate frame", &coordinateFrame, frameAsTowgs84, true},
        {"coordinate frame as stored",
         &coordinateFrame,
         {-74.292, -135.889, -104.967, 0.524, 0.136, -0.61, -3.761},
         false},
        {"scale written with an exponent",
         &smallScale,
         {-246.734, -153.4345, 382.1477, -0.116617, -0.165167, -0.091327, 1.94e-05},
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(operationMatchesShift(*c.values, c.shift), c.matches) << c.what;

    // Values that are no numbers match nothing.
    toolkit::StringVec broken;
    for (const char* text : {"-87", "x", "-121"})
        broken.add(toolkit::String(text));
    EXPECT_FALSE(operationMatchesShift(broken, {-87, 0, -121, 0, 0, 0, 0}));
}

} // namespace
} // namespace vantorel::coordsel
