// The vertical near-side perspective projection, which GDAL writes only as
// WKT 2: the Custom page's rules compose and edit it as WKT 1 that GDAL
// (gdalsrsinfo) and PROJ (projinfo) read as the "+proj=nsper" system of the
// typed parameters, whose points the plug-in converts as cs2cs converts
// them through that PROJ text; the other forms of it (ESRI's WKT 1, a PROJ
// string, GDAL's WKT 2) read in as the same entry and parameters; and the
// datum, shift and unit rules keep the projection.

#include "coordsel/CustomSystemRules.h"
#include "coordsel/ParameterRows.h"
#include "coordsel/PerspectiveSystem.h"
#include "coordsel/SystemFiles.h"
#include "coordsel/SystemHistory.h"
#include "coordsel/SystemReading.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/PointOracle.h"
#include "testsupport/TempFolder.h"
#include "toolkit/yanal/Point.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

using PerspectiveShift = std::array<double, 7>;

OGRSpatialReference perspectiveRead(const wxString& text) {
    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    EXPECT_TRUE(readSystemText(srs, text.utf8_string())) << text;
    return srs;
}

std::string perspectiveNumber(double value) {
    return geokit::formatNumber(14, true, value).c_str();
}

// One system of the table: its geographic part, shift, unit and the five
// row values; and the PROJ definition it must be.
struct PerspectiveCase {
    const char* geographic; // a definition gdalsrsinfo writes as WKT 1
    std::optional<PerspectiveShift> shift;
    int unitPosition; // in the units choice; -1 keeps the metre
    double latitude, longitude, height, falseEasting, falseNorthing; // lengths in the unit
    const char* datumName;  // the WKT 1 DATUM the system is named after
    const char* ellipsoid;  // PROJ's words for the geographic part, without a shift
    const char* projUnits;  // PROJ's unit
    double unitFactor;      // metres per unit
    const char* unitEntry;  // the units choice's entry it reads back as
};

const PerspectiveCase kPerspectiveCases[] = {
    {"EPSG:4326", std::nullopt, -1, 10.25, 20.5, 35785831, 0, 0, "WGS_1984", "+datum=WGS84", "m", 1, "Meter"},
    {"EPSG:4230", PerspectiveShift{-87, -98, -121, 0, 0, 0, 0}, -1, -33.5, 151.25, 500000, 1500.5, -2500.25,
     "European_Datum_1950", "+ellps=intl", "m", 1, "Meter"},
    {"EPSG:4267", PerspectiveShift{-8, 160, 176, 0.25, -0.5, 0.75, 1.5}, 0, 45.125, -100.75, 12000000, 1000000,
     -500000, "North_American_Datum_1927", "+ellps=clrk66", "ft", 0.3048, "Feet"},
};

std::string shiftWords(const std::optional<PerspectiveShift>& shift) {
    if (!shift)
        return std::string();
    std::string words = " +towgs84=";
    for (std::size_t i = 0; i < shift->size(); ++i)
        words += (i ? "," : "") + perspectiveNumber((*shift)[i]);
    return words;
}

// The case's system as a PROJ definition, lengths in metres as PROJ takes
// them whatever the unit.
std::string perspectiveProjText(const PerspectiveCase& c, bool withShift) {
    return "+proj=nsper +lat_0=" + perspectiveNumber(c.latitude) + " +lon_0=" + perspectiveNumber(c.longitude) +
           " +h=" + perspectiveNumber(c.height * c.unitFactor) + " +x_0=" +
           perspectiveNumber(c.falseEasting * c.unitFactor) + " +y_0=" +
           perspectiveNumber(c.falseNorthing * c.unitFactor) + " " + c.ellipsoid +
           (withShift ? shiftWords(c.shift) : std::string()) + " +units=" + c.projUnits + " +no_defs";
}

// What the page makes of the case: the entry chosen over the geographic
// part, the unit chosen, then each row typed.
RuleResult composedPerspective(const PerspectiveCase& c) {
    OGRSpatialReference srs = perspectiveRead(wxString::FromUTF8(testing::gdalWkt1(c.geographic, true)));
    if (c.shift) {
        const PerspectiveShift& s = *c.shift;
        srs.SetTOWGS84(s[0], s[1], s[2], s[3], s[4], s[5], s[6]);
    }
    EXPECT_EQ(buildCustomSystem(kPerspectiveEntry, srs).outcome, BuildOutcome::Projection);
    renameProjectedSystem(srs);
    wxString text = toWkt(srs);
    if (c.unitPosition >= 0)
        text = unitRule(text, c.unitPosition).systemText;
    RowTexts rows;
    const double values[] = {c.latitude, c.longitude, c.height, c.falseEasting, c.falseNorthing};
    for (std::size_t i = 0; i < std::size(values); ++i)
        rows[i] = wxString::FromUTF8(perspectiveNumber(values[i]));
    return projectionToWkt(text, rows);
}

TEST(PerspectiveSystem, ComposedSystemIsTheProjStringSystemForGdalAndProj) {
    for (const PerspectiveCase& c : kPerspectiveCases) {
        SCOPED_TRACE(c.geographic);
        const RuleResult result = composedPerspective(c);
        const std::string text = result.systemText.utf8_string();
        EXPECT_TRUE(isWkt1Text(text)) << text;
        EXPECT_EQ(text.rfind(std::string("PROJCS[\"Vertical_Near_Side_Perspective / ") + c.datumName + "\",GEOGCS[", 0),
                  0u)
            << text;
        EXPECT_NE(text.find("PROJECTION[\"Vertical_Near_Side_Perspective\"]"), std::string::npos) << text;
        EXPECT_EQ(testing::withoutWhiteSpace(result.preview.utf8_string()), testing::withoutWhiteSpace(text));

        const std::string expected = perspectiveProjText(c, true);
        EXPECT_EQ(testing::gdalProjParameters(text), testing::gdalProjParameters(expected)) << text;
        EXPECT_EQ(testing::projinfoParameters(text), testing::projinfoParameters(expected + " +type=crs")) << text;
    }
}

TEST(PerspectiveSystem, ComposedSystemReadsBackAsTheEntryWithItsRows) {
    for (const PerspectiveCase& c : kPerspectiveCases) {
        SCOPED_TRACE(c.geographic);
        const OGRSpatialReference back = perspectiveRead(composedPerspective(c).systemText);
        const ProjectionRead read = readProjection(back);
        EXPECT_EQ(listNameForWktName(read.wktName), kPerspectiveEntry);
        EXPECT_EQ(unitEntryForWktUnit(read.unitName), c.unitEntry);
        const ParameterLayout* layout = layoutForWktName(read.wktName);
        ASSERT_NE(layout, nullptr);
        const double values[] = {c.latitude, c.longitude, c.height, c.falseEasting, c.falseNorthing};
        for (int i = 0; i < layout->rowCount; ++i) {
            EXPECT_EQ(read.parameterText(layout->rows[i].key), wxString::FromUTF8(perspectiveNumber(values[i])))
                << layout->rows[i].key;
        }
        OGRSpatialReference part;
        const char* datum = datumNodesOf(back, part).GetAttrValue("DATUM");
        EXPECT_STREQ(datum, c.datumName);
    }
}

// Points around the centre, within the horizon of the lowest viewpoint.
std::vector<testing::OraclePoint> pointsAround(const PerspectiveCase& c) {
    std::vector<testing::OraclePoint> points;
    for (const double d : {0.0, 1.5, -2.25})
        for (const double e : {0.0, 2.0, -1.75})
            points.push_back({c.longitude + d, c.latitude + e, 0});
    return points;
}

// The plug-in converts points into the composed system as cs2cs converts
// them into the PROJ text of the same parameters, to the millimetre.
TEST(PerspectiveSystem, PointsConvertAsThroughTheProjString) {
    for (const PerspectiveCase& c : kPerspectiveCases) {
        SCOPED_TRACE(c.geographic);
        const std::string text = composedPerspective(c).systemText.utf8_string();
        const std::vector<testing::OraclePoint> points = pointsAround(c);
        // Both sides on the system's own datum: no shift between them.
        const testing::OraclePoints oracle =
            testing::projTransform(std::string("+proj=longlat ") + c.ellipsoid, perspectiveProjText(c, false), points);
        ASSERT_TRUE(oracle.ok()) << oracle.failure;
        ASSERT_EQ(oracle.points.size(), points.size());

        const geokit::CoordSys system{geokit::String(text)};
        ASSERT_EQ(system.error(), nullptr) << system.error() << " for " << text;
        const geokit::CtEngine engine(system.geographic(), system);
        const double millimetre = 0.001 / c.unitFactor;
        for (std::size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(oracle.points[i].ok);
            yanal::Point projected;
            ASSERT_TRUE(
                geokit::CtEngine::transformPoint(engine, yanal::Point(points[i].x, points[i].y), projected));
            EXPECT_NEAR(projected.x, oracle.points[i].x, millimetre);
            EXPECT_NEAR(projected.y, oracle.points[i].y, millimetre);
        }
    }
}

// GDAL's WKT 2 of a system, which is how it writes the perspective.
std::string gdalWkt2(const OGRSpatialReference& srs) {
    char* text = nullptr;
    const char* const options[] = {"FORMAT=WKT2_2019", nullptr};
    EXPECT_EQ(srs.exportToWkt(&text, options), OGRERR_NONE);
    const std::string out = text ? text : "";
    CPLFree(text);
    return out;
}

TEST(PerspectiveSystem, EsriWktProjStringAndWkt2ReadAsTheEntry) {
    OGRSpatialReference built;
    ASSERT_EQ(built.SetFromUserInput("EPSG:4230"), OGRERR_NONE);
    ASSERT_EQ(built.SetVerticalPerspective(40.5, -3.25, 0, 700000, 100, 200), OGRERR_NONE);
    const struct {
        const char* form;
        std::string text;
        PerspectiveParameters parameters;
        const char* unit;
    } forms[] = {
        {"ESRI WKT 1", testing::kEsriPerspectiveWkt, {10, 20, 35786000, 1000, -2000},
         "Meter"},
        // PROJ's lengths are metres: 3048 metres are 10000 feet.
        {"PROJ string",
         "+proj=nsper +lat_0=-12.5 +lon_0=130 +h=3048 +x_0=304.8 +y_0=-609.6 +ellps=intl +units=ft +no_defs",
         {-12.5, 130, 10000, 1000, -2000},
         "Feet"},
        {"GDAL's WKT 2", gdalWkt2(built), {40.5, -3.25, 700000, 100, 200}, "Meter"},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.form);
        const OGRSpatialReference srs = perspectiveRead(wxString::FromUTF8(form.text));
        const ProjectionRead read = readProjection(srs);
        EXPECT_EQ(listNameForWktName(read.wktName), kPerspectiveEntry);
        EXPECT_EQ(unitEntryForWktUnit(read.unitName), form.unit);
        const PerspectiveParameters& p = form.parameters;
        const std::map<std::string, double> expected = {{"latitude_of_center", p.latitude},
                                                        {"longitude_of_center", p.longitude},
                                                        {"Height", p.height},
                                                        {"false_easting", p.falseEasting},
                                                        {"false_northing", p.falseNorthing}};
        for (const auto& [key, value] : expected)
            EXPECT_NEAR(read.parameter(key.c_str()), value, 1e-7 * std::max(1.0, std::fabs(value))) << key;

        // Written back as the selector's WKT 1 of the same system.
        const std::string written = toWkt(srs).utf8_string();
        EXPECT_TRUE(isWkt1Text(written)) << written;
        EXPECT_NE(written.find("PROJECTION[\"Vertical_Near_Side_Perspective\"]"), std::string::npos) << written;
        EXPECT_EQ(testing::gdalProjParameters(written), testing::gdalProjParameters(form.text)) << written;
    }
}

// A .prj file of ESRI's form imports as the selector's WKT 1, which is
// saved as one line of the same system.
TEST(PerspectiveSystem, EsriFileImportsAndSavesAsWkt1) {
    const testing::TempFolder folder;
    const std::vector<std::string> lines =
        readSystemFileLines(folder.write("perspective.prj", std::string(testing::kEsriPerspectiveWkt) + "\n"));
    ASSERT_EQ(lines.size(), 1u);
    const wxString imported = importedSystemText(systemLineText(lines[0]));
    const std::string text = imported.utf8_string();
    EXPECT_TRUE(isWkt1Text(text)) << text;
    EXPECT_EQ(testing::gdalProjParameters(text), testing::gdalProjParameters(testing::kEsriPerspectiveWkt));

    const OGRSpatialReference srs = perspectiveRead(imported);
    EXPECT_EQ(savedLineOf(toPrettyWkt(srs)), imported);
}

TEST(PerspectiveSystem, DatumShiftAndUnitRulesKeepTheProjection) {
    const PerspectiveCase& ed50 = kPerspectiveCases[1];
    const wxString text = composedPerspective(ed50).systemText;
    const std::map<std::string, std::string> plain = testing::gdalProjParameters(perspectiveProjText(ed50, false));
    const auto withShift = [&plain](const std::string& towgs84) {
        std::map<std::string, std::string> parameters = plain;
        parameters["+towgs84"] = towgs84;
        return parameters;
    };

    const RuleResult shifted = applyTransformationFields(text, {1.5, -2, 3.25, 0, 0, 0, 0});
    EXPECT_TRUE(isWkt1Text(shifted.systemText.utf8_string())) << shifted.systemText;
    EXPECT_EQ(testing::gdalProjParameters(shifted.systemText.utf8_string()), withShift("1.5,-2,3.25,0,0,0,0"));

    const RuleResult unshifted = removeWgs84Shift(text, false);
    EXPECT_TRUE(isWkt1Text(unshifted.systemText.utf8_string())) << unshifted.systemText;
    EXPECT_EQ(testing::gdalProjParameters(unshifted.systemText.utf8_string()), plain);
    const RuleResult usng = removeWgs84Shift("USNG:" + text, true);
    EXPECT_TRUE(usng.systemText.StartsWith("USNG:PROJCS[")) << usng.systemText;

    // The unit changes; the numbers of the WKT stay, now in feet.
    const RuleResult feet = unitRule(text, 0);
    EXPECT_TRUE(isWkt1Text(feet.systemText.utf8_string())) << feet.systemText;
    PerspectiveCase inFeet = ed50;
    inFeet.projUnits = "ft";
    inFeet.unitFactor = 0.3048;
    EXPECT_EQ(testing::gdalProjParameters(feet.systemText.utf8_string()),
              testing::gdalProjParameters(perspectiveProjText(inFeet, true)));

    // Another datum's geographic part under the same projection.
    OGRSpatialReference system = perspectiveRead(text);
    OGRSpatialReference nad27;
    ASSERT_EQ(nad27.importFromEPSG(4267), OGRERR_NONE);
    EXPECT_TRUE(changeGeographicPart(system, [&nad27](OGRSpatialReference& part) {
        return part.CopyGeogCSFrom(&nad27) == OGRERR_NONE;
    }));
    renameProjectedSystem(system);
    const std::string moved = toWkt(system).utf8_string();
    EXPECT_EQ(moved.rfind("PROJCS[\"Vertical_Near_Side_Perspective / North_American_Datum_1927\"", 0), 0u) << moved;
    PerspectiveCase onNad27 = ed50;
    onNad27.ellipsoid = "+datum=NAD27";
    EXPECT_EQ(testing::gdalProjParameters(moved), testing::gdalProjParameters(perspectiveProjText(onNad27, false)));

    // OK is offered for it, and the history shows its name.
    for (const bool displayMode : {false, true}) {
        bool warned = false;
        EXPECT_TRUE(checkWgs84Shift(text.utf8_string(), displayMode, warned, [] {})) << displayMode;
    }
    EXPECT_EQ(historyRowText(text), "Vertical_Near_Side_Perspective / European_Datum_1950");
    EXPECT_TRUE(offeredInDisplayMode(text));
}

} // namespace
} // namespace vantorel::coordsel
