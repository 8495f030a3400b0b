// The rules that compose and edit the Custom page's system, against GDAL's
// and PROJ's own tools: every projection of the map list, built over WGS 84
// and edited row by row, reaches PROJ with each typed value in its
// parameter; the UTM, UPS, unit and shift rules write what gdalsrsinfo and
// cs2cs show for the same systems.

#include "coordsel/CustomSystemRules.h"
#include "coordsel/ProjectionList.h"
#include "coordsel/SystemReading.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "testsupport/GdalFixtures.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

// Uses EXPECT because the fatal assertions cannot be used in a function that returns a value. A
// text that does not parse is therefore reported, and the test goes on with whatever GDAL left in
// srs.
OGRSpatialReference parsed(const wxString& text) {
    OGRSpatialReference srs;
    EXPECT_EQ(srs.importFromWkt(text.utf8_string().c_str()), OGRERR_NONE) << text;
    return srs;
}

// The system the dialog starts from: WGS 84's geographic part.
OGRSpatialReference wgs84() {
    OGRSpatialReference srs;
    EXPECT_EQ(srs.importFromWkt(testing::gdalWkt1("EPSG:4326", true).c_str()), OGRERR_NONE);
    return srs;
}

// What choosing a list entry over WGS 84 makes of the current text.
wxString chosenOverWgs84(const std::string& entry) {
    // The renaming has to come before the export, since the returned text is to carry the composed
    // name, such as "Transverse_Mercator / WGS_1984". Entries with another outcome, such as "None"
    // or "Local Cartesian", fail the expectation here.
    OGRSpatialReference srs = wgs84();
    const BuiltSystem built = buildCustomSystem(entry, srs);
    EXPECT_EQ(built.outcome, BuildOutcome::Projection) << entry;
    renameProjectedSystem(srs);
    return toWkt(srs);
}

// The characters are copied into the returned std::string before the temporary that formatNumber
// returns is destroyed.
std::string numberText(double value) {
    return geokit::formatNumber(14, true, value).c_str();
}

// A value for row i that no other row of any layout shares, valid for the
// row's kind.
double typedValue(const ParameterRowSpec& row, int i) {
    // A row the projection lacks has a null key, from which a std::string must not be built.
    const std::string key = row.key ? row.key : "";
    // The row's check is looked at before its key, and the index keeps rows of one kind apart, so
    // that two swapped parameters show up. For Albers, rows 0 to 2 get 10.25, 11.25 and 12.25, row
    // 3 gets 23.5, and the false easting and northing get 1504 and 2505. The fractions are exact
    // in binary.
    if (row.check == RowCheck::Latitude)
        return 10.25 + i;
    if (row.check == RowCheck::Longitude)
        return 20.5 + i;
    // Differs from 1, the value a new Transverse Mercator starts with, so a scale factor that was
    // never written cannot pass.
    if (key == "scale_factor")
        return 0.9871;
    if (key == "azimuth" || key == "rectified_grid_angle")
        return 31 + i;
    if (key == "satellite_height" || key == "Height")
        return 35785831;
    // The last branch takes false_northing and any key not named above.
    return key == "false_easting" ? 1500 + i : 2500 + i;
}

// Where each row of an entry's layout shows in PROJ's definition, row 1
// first; "-" for a row PROJ has no parameter for (checked in the WKT).
struct RoundTrip {
    // Compared exactly with the list's entry name.
    const char* entry;
    // Needs one element for each row of the layout, as the test indexes both with the same i. The
    // spelling counts, because it is looked up literally in PROJ's definition: "+k" for Mercator
    // 1SP, but "+k_0" for the conic with one standard parallel.
    std::vector<const char*> projParameters;
    // Rows (from 0) typed with a value of their own, where PROJ takes no
    // other.
    std::map<int, double> typed = {};
};

// Must match the projections the next test visits one for one: a visited projection without an
// element stops that test, and a surplus element makes its final count differ. The order does not
// matter, since elements are found by name. The test after it walks this table directly.
const RoundTrip kRoundTrips[] = {
    {"Albers Equal Area Conic", {"+lat_1", "+lat_2", "+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Azimuthal Equidistant", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Bonne", {"+lat_1", "+lon_0", "+x_0", "+y_0"}},
    {"Cylindrical Equal Area", {"+lat_ts", "+lon_0", "+x_0", "+y_0"}},
    {"Cassini Soldner", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Equidistant Conic", {"+lat_1", "+lat_2", "+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Eckert IV", {"+lon_0", "+x_0", "+y_0"}},
    {"Eckert VI", {"+lon_0", "+x_0", "+y_0"}},
    {"Equidistant Cylindrical", {"+lat_ts", "+lon_0", "+x_0", "+y_0"}},
    {"Gall Stereographic", {"+lon_0", "+x_0", "+y_0"}},
    {"Geostationary Satellite", {"+lon_0", "+h", "+x_0", "+y_0"}},
    {"Gnomonic", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Goode Homolosine", {"+lon_0", "+x_0", "+y_0"}},
    {"Hotine Oblique Mercator", {"+lat_0", "+lonc", "+alpha", "+gamma", "+k", "+x_0", "+y_0"}},
    {"Hotine Oblique Mercator 2 Point", {"+lat_0", "+lat_1", "+lon_1", "+lat_2", "+lon_2", "+k", "+x_0", "+y_0"}},
    // PROJ's Krovak only takes the standard cone: its azimuth and pseudo
    // standard parallel.
    {"Krovak", {"+lat_0", "+lon_0", "+alpha", "-", "+k", "+x_0", "+y_0"}, {{2, 30.2881397527778}, {3, 78.5}}},
    {"Lambert Azimuthal Equal Area", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Lambert Conformal Conic", {"+lat_1", "+lat_2", "+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Lambert Conformal Conic 1 Standard Parallel", {"+lat_0", "+lon_0", "+k_0", "+x_0", "+y_0"}},
    {"Lambert Conformal Conic (Belgium)", {"+lat_1", "+lat_2", "+lat_0", "+lon_0", "+x_0", "+y_0"}},
    // PROJ's Miller projection has no latitude, and the system none.
    {"Miller Cylindrical", {"-", "+lon_0", "+x_0", "+y_0"}},
    {"Mercator 1SP", {"+lon_0", "+k", "+x_0", "+y_0"}},
    {"Mercator 2SP", {"+lat_ts", "+lon_0", "+x_0", "+y_0"}},
    {"Mollweide", {"+lon_0", "+x_0", "+y_0"}},
    {"Oblique Stereographic", {"+lat_0", "+lon_0", "+k", "+x_0", "+y_0"}},
    {"Orthographic", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    {"Polyconic", {"+lat_0", "+lon_0", "+x_0", "+y_0"}},
    // At a pole the scale factor counts; elsewhere the latitude is the
    // standard parallel.
    {"Polar Stereographic", {"+lat_0", "+lon_0", "+k", "+x_0", "+y_0"}, {{0, 90}}},
    {"Robinson", {"+lon_0", "+x_0", "+y_0"}},
    {"Sinusoidal", {"+lon_0", "+x_0", "+y_0"}},
    {"Stereographic", {"+lat_0", "+lon_0", "+k", "+x_0", "+y_0"}},
    {"Swiss Oblique Cylindrical", {"+lat_0", "+lonc", "+alpha", "+gamma", "+k", "+x_0", "+y_0"}},
    {"Transverse Mercator", {"+lat_0", "+lon_0", "+k", "+x_0", "+y_0"}},
    {"Two Point Equidistant", {"+lat_1", "+lon_1", "+lat_2", "+lon_2", "+x_0", "+y_0"}},
    {"VanderGrinten", {"+lon_0", "+x_0", "+y_0"}},
    {"Vertical Near Side Perspective", {"+lat_0", "+lon_0", "+h", "+x_0", "+y_0"}},
};

// Sends distinct values through the whole path for each projection: the rows are typed into a
// fresh system over WGS 84, the resulting text is read back as the page reads a system, and the
// same text is turned into PROJ's definition. A parameter must come out with its value in both, so
// a wrong key, a swapped pair or a lost row shows up.
TEST(CustomSystemRules, EveryMapProjectionRoundTripsEachEditedRowThroughProj) {
    std::size_t projections = 0;
    for (const char* name : projectionEntryNames(false, false)) {
        const std::string entry = name;
        // These entries do not build a plain projection with editable rows, or have rules and
        // tests of their own further down (utmRule, upsRule, the New Zealand system, the local
        // system).
        if (entry == "None" || entry == "Local Cartesian" || entry == "New Zealand Map Grid" ||
            entry == "Universal Polar Stereographic" || entry == "Universal Transverse Mercator (Fixed Zone)")
            continue;
        ++projections;
        SCOPED_TRACE(entry);
        const RoundTrip* expected = nullptr;
        for (const RoundTrip& trip : kRoundTrips)
            if (entry == trip.entry)
                expected = &trip;
        // A fatal failure leaves the whole test, not just this entry, so later projections are not
        // tried. Going on would dereference a null pointer.
        ASSERT_NE(expected, nullptr) << "no round trip listed";
        const ParameterLayout* layout = layoutForListName(entry);
        ASSERT_NE(layout, nullptr);
        // Guards the indexing of projParameters further down.
        ASSERT_EQ(static_cast<std::size_t>(layout->rowCount), expected->projParameters.size());

        // Used for typing the rows and again for the expected values, so both sides see the same
        // number. A value listed in `typed` wins over the generated one: for Polar Stereographic
        // row 0 is 90 instead of 10.25.
        const auto valueOf = [&](int i) {
            const auto typed = expected->typed.find(i);
            return typed != expected->typed.end() ? typed->second : typedValue(layout->rows[i], i);
        };
        RowTexts rows;
        for (int i = 0; i < layout->rowCount; ++i)
            rows[i] = wxString::FromUTF8(numberText(valueOf(i)));
        const RuleResult result = projectionToWkt(chosenOverWgs84(entry), rows);
        const std::string text = result.systemText.utf8_string();
        // The preview is held against an independent path: the stored text parsed again and
        // written indented.
        EXPECT_EQ(result.preview.utf8_string(), toPrettyWkt(parsed(result.systemText)).utf8_string());

        // The edited system reads back into the same rows, as the page
        // reads a system in.
        OGRSpatialReference back = parsed(result.systemText);
        // `back` has to stay alive while `read` is used, because read.parameter looks values up in
        // it.
        const ProjectionRead read = readProjection(back);
        ASSERT_FALSE(read.wktName.empty()) << text;
        // The first layout was found by list name, this one by the projection name in the WKT.
        // Both must have the same rows, or a system would come back into other fields than it was
        // typed in.
        const ParameterLayout* readBack = layoutForWktName(read.wktName);
        ASSERT_NE(readBack, nullptr) << read.wktName;
        ASSERT_EQ(readBack->rowCount, layout->rowCount);

        const std::map<std::string, std::string> proj = testing::gdalProjParameters(text);
        for (int i = 0; i < layout->rowCount; ++i) {
            const ParameterRowSpec& row = layout->rows[i];
            const double value = valueOf(i);
            // EXPECT_STREQ takes two null pointers as equal, so a row without a key must lack it
            // in both layouts.
            EXPECT_STREQ(readBack->rows[i].key, row.key) << "row " << i + 1;
            if (!row.key)
                continue; // a row the projection lacks writes nothing
            EXPECT_DOUBLE_EQ(read.parameter(row.key), value) << row.key;
            const std::string parameter = expected->projParameters[i];
            // The value in the WKT has been checked by now; what is left out is the comparison
            // with PROJ, as for Krovak's row 3.
            if (parameter == "-")
                continue;
            const auto shown = proj.find(parameter);
            // Fatal, because the next line dereferences the iterator.
            ASSERT_NE(shown, proj.end()) << parameter << " for " << row.key << " in " << text;
            EXPECT_DOUBLE_EQ(std::stod(shown->second), value) << parameter << " for " << row.key;
        }
    }
    // Together with the lookup above, this finds table elements whose entry name is no longer in
    // the list.
    EXPECT_EQ(projections, std::size(kRoundTrips));
}

// What the page composes is a system the plug-in itself can use.
TEST(CustomSystemRules, EveryEditedMapProjectionIsASystemOfThePlugIn) {
    // Types the same values as the test before, including the overrides in `typed`, and asks
    // geokit::CoordSys whether it accepts the composed text. Expectations inside the loop are not
    // fatal, so one refused projection does not hide the next.
    for (const RoundTrip& trip : kRoundTrips) {
        SCOPED_TRACE(trip.entry);
        const ParameterLayout* layout = layoutForListName(trip.entry);
        ASSERT_NE(layout, nullptr);
        RowTexts rows;
        for (int i = 0; i < layout->rowCount; ++i) {
            const auto typed = trip.typed.find(i);
            const double value = typed != trip.typed.end() ? typed->second : typedValue(layout->rows[i], i);
            rows[i] = wxString::FromUTF8(numberText(value));
        }
        const std::string text = projectionToWkt(chosenOverWgs84(trip.entry), rows).systemText.utf8_string();
        // With parentheses instead of braces this line would declare a function named system.
        const geokit::CoordSys system{geokit::String(text)};
        // The message is streamed when the expectation fails, and error() is then not null, so no
        // null pointer is printed.
        EXPECT_EQ(system.error(), nullptr) << system.error() << " for " << text;
    }
}

// Renaming leaves a TOWGS84 where it is, with the projection and datum
// it belongs to.
TEST(CustomSystemRules, RenamingKeepsTheShift) {
    // The order matters to the scenario: the shift is put on the geographic system first, SetLCC
    // then makes it projected, and the renaming works on the finished tree.
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(testing::gdalWkt1("EPSG:4230", true).c_str()), OGRERR_NONE);
    // Seven different values, all exact in binary, so that a changed order or sign cannot go
    // unnoticed.
    srs.SetTOWGS84(-87, -98, -121, 0.5, -0.25, 1, 2.5);
    srs.SetLCC(30, 45, 10, 5, 1000, 2000);
    renameProjectedSystem(srs);
    const wxString text = toWkt(srs);
    // The name is the PROJECTION value, " / " and the DATUM value, with underscores left in.
    EXPECT_STREQ(srs.GetAttrValue("PROJCS"), "Lambert_Conformal_Conic_2SP / European_Datum_1950") << text;
    const std::map<std::string, std::string> proj = testing::gdalProjParameters(text.utf8_string());
    // The expected string goes through the same helper as the result, so both sides have the same
    // form and can be compared as whole maps.
    const std::map<std::string, std::string> expected =
        testing::gdalProjParameters("+proj=lcc +lat_1=30 +lat_2=45 +lat_0=10 +lon_0=5 +x_0=1000 +y_0=2000 +ellps=intl "
                                    "+towgs84=-87,-98,-121,0.5,-0.25,1,2.5 +units=m +no_defs");
    EXPECT_EQ(proj, expected) << text;
}

TEST(CustomSystemRules, EveryEntryOfBothListsComposesASystemGdalReadsBack) {
    // Both flags are set here, unlike in the round-trip test, and pseudo-systems are expected
    // among the entries.
    for (const char* name : projectionEntryNames(true, true)) {
        const std::string entry = name;
        SCOPED_TRACE(entry);
        OGRSpatialReference srs = wgs84();
        const BuiltSystem built = buildCustomSystem(entry, srs);
        // Fatal, because an unknown entry leaves srs as it was and the checks below would merely
        // test WGS 84.
        ASSERT_NE(built.outcome, BuildOutcome::Unknown);
        if (built.outcome == BuildOutcome::PseudoSystem) {
            // A pseudo-system has a selector text but no WKT of its own, so nothing further
            // applies to it.
            EXPECT_FALSE(built.pseudoText.empty());
            continue;
        }
        renameProjectedSystem(srs);
        const wxString text = toWkt(srs);
        if (entry == "None") {
            // "None" keeps the geographic system, and renaming must not turn it into anything
            // else.
            EXPECT_TRUE(srs.IsGeographic());
            continue;
        }
        ASSERT_FALSE(text.empty());
        // The polar system at latitude 0 and the satellite at height 0 are
        // of no use to PROJ until edited, yet read back as written.
        EXPECT_TRUE(testing::gdalSrsInfo("wkt1", text.utf8_string(), true).ok()) << text;
        // OK is offered for it in both modes.
        for (const bool displayMode : {false, true}) {
            // Starts anew for each mode, as checkWgs84Shift sets it after a warning. Entries still
            // on WGS 84 pass display mode by their GEOGCS name, without a catalogue lookup.
            bool warned = false;
            EXPECT_TRUE(checkWgs84Shift(text.utf8_string(), displayMode, warned, [] {})) << displayMode;
        }
        OGRSpatialReference back = parsed(text);
        // The local system ends here, since it has no projection parameters.
        if (srs.IsProjected()) {
            RowTexts rows;
            const ParameterLayout* layout = layoutForListName(entry);
            ASSERT_NE(layout, nullptr);
            // Fills the rows with the layout's starting values, where a literal text takes
            // precedence over the number.
            for (int i = 0; i < layout->rowCount; ++i)
                rows[i] = layout->rows[i].startLiteral ? wxString(layout->rows[i].startLiteral)
                                                       : wxString::FromUTF8(numberText(layout->rows[i].start));
            // Editing nothing but the start values keeps the parameters.
            if (layout->wktName) {
                const RuleResult edited = projectionToWkt(text, rows);
                OGRSpatialReference again = parsed(edited.systemText);
                for (int i = 0; i < layout->rowCount; ++i) {
                    const char* key = layout->rows[i].key;
                    if (!key)
                        continue;
                    // This `built` hides the BuiltSystem of the same name declared further out.
                    OGRErr built = OGRERR_NONE;
                    // The error argument tells a parameter that is absent from one that is 0.
                    // Absent ones are skipped; for the others the second read falls back to -999,
                    // so a parameter lost by the edit cannot pass as a start value of 0.
                    const double start = back.GetProjParm(key, 0, &built);
                    if (built == OGRERR_NONE) {
                        EXPECT_DOUBLE_EQ(again.GetProjParm(key, -999), start) << key;
                    }
                }
            }
        }
    }
}

TEST(CustomSystemRules, PseudoSystemsAndTheLocalSystem) {
    struct Case {
        const char* entry;
        const char* text;
    };
    // Most of these texts are a bare grid prefix; the British grid also names its system after the
    // prefix, and "3D Model" and "PDF" have no colon at all.
    const Case cases[] = {
        {"3D Model", "3D Model"},
        {"PDF", "PDF"},
        {"British National Grid (Alphanumeric)", "BNG:EPSG:4277"},
        {"GEOREF", "GEOREF:"},
        {"MGRS", "MGRS:"},
        {"USNG", "USNG:"},
        {"Universal Transverse Mercator (Dynamic Zone)", "Dynamic Zone UTM:"},
    };
    for (const Case& c : cases) {
        OGRSpatialReference srs = wgs84();
        const BuiltSystem built = buildCustomSystem(c.entry, srs);
        EXPECT_EQ(built.outcome, BuildOutcome::PseudoSystem) << c.entry;
        EXPECT_EQ(built.pseudoText, c.text) << c.entry;
        // Choosing a pseudo-system reports its text but leaves the spatial reference untouched.
        EXPECT_TRUE(srs.IsGeographic()) << c.entry;
    }

    OGRSpatialReference srs = wgs84();
    EXPECT_EQ(buildCustomSystem("Local Cartesian", srs).outcome, BuildOutcome::LocalSystem);
    EXPECT_TRUE(srs.IsLocal());
    // The expected text is 39 characters long, so the comparison stops right after UNIT. It fixes
    // that UNIT follows the name directly and leaves the unit itself open.
    EXPECT_EQ(toWkt(srs).Left(39), "LOCAL_CS[\"Local Coordinate System\",UNIT");

    // Entry names are matched with case: "3D Model" is known, "3D model" is not. The failed call
    // must not alter srs, which is still the local system from above.
    EXPECT_EQ(buildCustomSystem("3D model", srs).outcome, BuildOutcome::Unknown);
    EXPECT_TRUE(srs.IsLocal());
    EXPECT_EQ(buildCustomSystem("None", srs).outcome, BuildOutcome::NoProjection);
}

TEST(CustomSystemRules, TransverseMercatorOverWgs84IsNamedAfterProjectionAndDatum) {
    const OGRSpatialReference srs = parsed(chosenOverWgs84("Transverse Mercator"));
    EXPECT_STREQ(srs.GetAttrValue("PROJCS"), "Transverse_Mercator / WGS_1984");
    EXPECT_STREQ(srs.GetAttrValue("PROJECTION"), "Transverse_Mercator");
    // The fallback of -1 differs from the expected 0, so a missing parameter fails instead of
    // passing as its default. The lines below do the same.
    EXPECT_EQ(srs.GetProjParm("latitude_of_origin", -1), 0);
    EXPECT_EQ(srs.GetProjParm("central_meridian", -1), 0);
    EXPECT_EQ(srs.GetProjParm("scale_factor", -1), 1);
    EXPECT_EQ(srs.GetProjParm("false_easting", -1), 0);
    EXPECT_EQ(srs.GetProjParm("false_northing", -1), 0);

    OGRSpatialReference geographic = wgs84();
    // Without a PROJCS there is nothing to name, and the GEOGCS keeps its own name.
    renameProjectedSystem(geographic);
    EXPECT_STREQ(geographic.GetAttrValue("GEOGCS"), "WGS 84");
}

TEST(CustomSystemRules, NewZealandMapGridIsTheCatalogueSystem) {
    OGRSpatialReference srs = wgs84();
    // Replaces the starting system altogether, datum included, instead of adding a projection to
    // WGS 84.
    EXPECT_EQ(buildCustomSystem("New Zealand Map Grid", srs).outcome, BuildOutcome::NewZealand);
    EXPECT_EQ(testing::withoutWhiteSpace(toWkt(srs).utf8_string()),
              testing::withoutWhiteSpace(testing::gdalWkt1("EPSG:27200", true)));
    // A second comparison by meaning: the composed text and the plain EPSG code must lead PROJ to
    // the same parameters.
    const std::map<std::string, std::string> proj = testing::gdalProjParameters(toWkt(srs).utf8_string());
    const std::map<std::string, std::string> oracle = testing::gdalProjParameters("EPSG:27200");
    EXPECT_EQ(proj, oracle);
}

TEST(CustomSystemRules, LatitudeAndLongitudeRowsAreCorrectedBeforeTheyAreWritten) {
    RowTexts rows;
    rows[0] = "95";   // standard parallel 1
    rows[1] = "-400"; // standard parallel 2: a latitude, -90
    rows[2] = "abc";  // latitude of centre
    rows[3] = "-400"; // longitude of centre
    rows[4] = "12";
    rows[5] = "x"; // no number, no check: 0
    // Corrects `rows` in place as well as returning the system. As a latitude "-400" becomes
    // "-90", as a longitude "-360". Unreadable text in a checked row is replaced by "-0.0",
    // whereas the unchecked row 5 keeps its "x"; both are written as 0.
    const RuleResult result = projectionToWkt(chosenOverWgs84("Albers Equal Area Conic"), rows);
    EXPECT_EQ(rows[0], "90");
    EXPECT_EQ(rows[1], "-90");
    EXPECT_EQ(rows[2], "-0.0");
    EXPECT_EQ(rows[3], "-360");
    EXPECT_EQ(rows[4], "12");
    EXPECT_EQ(rows[5], "x");
    const OGRSpatialReference srs = parsed(result.systemText);
    EXPECT_EQ(srs.GetProjParm("standard_parallel_1"), 90);
    EXPECT_EQ(srs.GetProjParm("standard_parallel_2"), -90);
    // Falls back to -1 to show that the parameter was really written as 0.
    EXPECT_EQ(srs.GetProjParm("latitude_of_center", -1), 0);
    EXPECT_EQ(srs.GetProjParm("longitude_of_center"), -360);
    EXPECT_EQ(srs.GetProjParm("false_easting"), 12);
    EXPECT_EQ(srs.GetProjParm("false_northing", -1), 0);

    struct Case {
        const char* text;
        bool latitude;
        const char* corrected; // null: kept
    };
    // The limits are inclusive, so 90 and 360 are kept while 90.5 and 361 are cut back. An empty
    // text and a lone "-" are kept too, as they may be the start of a number. Full-width digits
    // are read as digits, and the correction is written in ASCII.
    const Case cases[] = {
        {"90", true, nullptr}, {"-90", true, nullptr},   {"90.5", true, "90"},
        {"", true, nullptr},   {"360", false, nullptr},  {"361", false, "360"},
        {"-", true, nullptr},  {"1.2.3", false, "-0.0"}, {"\xef\xbc\x99\xef\xbc\x95", true, "90"}, // full-width "95"
    };
    for (const Case& c : cases) {
        wxString text = wxString::FromUTF8(c.text);
        const bool replaced = c.latitude ? correctLatitudeText(text) : correctLongitudeText(text);
        // The return value has to agree with the text: true exactly when it was replaced.
        EXPECT_EQ(replaced, c.corrected != nullptr) << c.text;
        EXPECT_EQ(text.utf8_string(), c.corrected ? c.corrected : c.text) << c.text;
    }
}

TEST(CustomSystemRules, BonneFirstParallelOfZeroBecomesSixty) {
    const wxString bonne = chosenOverWgs84("Bonne");
    struct Case {
        const char* typed;
        const char* shown;
        double written;
    };
    // A standard parallel of 0 is not usable for PROJ's Bonne projection. The second and third
    // cases enclose the cut-off: 0.000000002 is still replaced by 60, 0.000000003 is written as
    // typed.
    const Case cases[] = {{"0", "60.0", 60},
                          {"0.000000002", "60.0", 60},
                          {"0.000000003", "0.000000003", 3e-9},
                          {"-0.0", "60.0", 60},
                          {"15", "15", 15}};
    for (const Case& c : cases) {
        RowTexts rows;
        // The other rows stay empty and count as 0.
        rows[0] = c.typed;
        const RuleResult result = projectionToWkt(bonne, rows);
        EXPECT_EQ(rows[0], c.shown) << c.typed;
        EXPECT_DOUBLE_EQ(parsed(result.systemText).GetProjParm("standard_parallel_1"), c.written) << c.typed;
    }
}

TEST(CustomSystemRules, ProjectionToWktDropsTheRootAuthorityAndKeepsUnknownProjections) {
    RowTexts rows;
    // One value for all rows is enough here, since a single parameter is checked afterwards.
    rows.fill("7");
    // A catalogue UTM system is a Transverse Mercator one: its rows apply,
    // and it is no longer the catalogue's system.
    const RuleResult utm = projectionToWkt(wxString::FromUTF8(testing::gdalWkt1("EPSG:32633", true)), rows);
    const OGRSpatialReference edited = parsed(utm.systemText);
    EXPECT_EQ(edited.GetProjParm("central_meridian"), 7);
    EXPECT_EQ(edited.GetAuthorityCode("PROJCS"), nullptr);
    // The authority of the root is dropped, but the GEOGCS inside was not edited and stays
    // EPSG:4326.
    EXPECT_STREQ(edited.GetAuthorityCode("GEOGCS"), "4326");

    // No layout: parameters stay, the text is normalised all the same.
    const std::string geographic = testing::gdalWkt1("EPSG:4326", true);
    const RuleResult plain = projectionToWkt(wxString::FromUTF8(geographic), rows);
    // In a geographic system the GEOGCS is itself the root, so here the same rule removes its
    // code.
    EXPECT_EQ(parsed(plain.systemText).GetAuthorityCode("GEOGCS"), nullptr);

    // A text that is no WKT is the empty system.
    EXPECT_TRUE(projectionToWkt("garbage", rows).systemText.empty());
    EXPECT_TRUE(projectionToWkt("", rows).systemText.empty());
}

TEST(CustomSystemRules, UtmRuleKeepsTheZoneWithinOneToSixty) {
    const wxString wgs = toWkt(wgs84());
    struct Case {
        const char* typed;
        const char* shown;
        const char* zone;
    };
    // A null `shown` means the typed text must stay. Numbers beyond the range go to the nearer
    // end, 61 to 60 and -5 to 1, and text without a number ends as zone 1. The full-width "33" is
    // understood as 33 and left in the field as typed.
    const Case cases[] = {{"61", "60", "60"}, {"0", "1", "1"},  {"abc", "1", "1"},
                          {"33", "33", "33"}, {"-5", "1", "1"}, {"\xef\xbc\x93\xef\xbc\x93", nullptr, "33"}};
    for (const Case& c : cases) {
        wxString zoneText = wxString::FromUTF8(c.typed);
        const RuleResult result = utmRule(wgs, zoneText, true);
        EXPECT_EQ(zoneText.utf8_string(), c.shown ? c.shown : c.typed) << c.typed;
        const std::map<std::string, std::string> proj = testing::gdalProjParameters(result.systemText.utf8_string());
        // `count` is asked first because `at` throws on a missing key; a missing parameter then
        // shows as an empty text in the failure.
        EXPECT_EQ(proj.count("+proj") ? proj.at("+proj") : "", "utm") << c.typed;
        EXPECT_EQ(proj.count("+zone") ? proj.at("+zone") : "", c.zone) << c.typed;
        EXPECT_EQ(proj.count("+south"), 0u) << c.typed;
    }
    wxString zoneText = "33";
    const RuleResult south = utmRule(wgs, zoneText, false);
    EXPECT_EQ(testing::gdalProjParameters(south.systemText.utf8_string()).count("+south"), 1u) << south.systemText;
    EXPECT_EQ(south.preview, toPrettyWkt(parsed(south.systemText)));
}

TEST(CustomSystemRules, UpsRuleWritesTheCataloguePolarSystems) {
    for (const bool north : {true, false}) {
        SCOPED_TRACE(north);
        const OGRSpatialReference oracle =
            parsed(wxString::FromUTF8(testing::gdalWkt1(north ? "EPSG:32661" : "EPSG:32761", true)));
        // An empty text and WGS 84 must lead to the same system, so the rule cannot depend on a
        // valid system being there already.
        for (const wxString& start : {wxString(), toWkt(wgs84())}) {
            const RuleResult result = upsRule(start, north);
            const OGRSpatialReference srs = parsed(result.systemText);
            EXPECT_STREQ(srs.GetAttrValue("PROJECTION"), oracle.GetAttrValue("PROJECTION"));
            for (const char* key :
                 {"latitude_of_origin", "central_meridian", "scale_factor", "false_easting", "false_northing"})
                EXPECT_DOUBLE_EQ(srs.GetProjParm(key, -999), oracle.GetProjParm(key, -999)) << key;
            EXPECT_STREQ(srs.GetAttrValue("DATUM"), "WGS_1984");
            EXPECT_EQ(testing::gdalProjParameters(result.systemText.utf8_string()),
                      testing::gdalProjParameters(north ? "EPSG:32661" : "EPSG:32761"));
        }
    }
}

TEST(CustomSystemRules, UnitRuleSetsTheChosenUnit) {
    const wxString tm = chosenOverWgs84("Transverse Mercator");
    struct Case {
        int position;
        const char* units;
    };
    // The mile of the units choice is the US survey mile.
    const Case cases[] = {{0, "ft"}, {1, "km"}, {2, "m"}, {3, "us-mi"}, {4, "kmi"}, {5, "us-ft"}};
    for (const Case& c : cases) {
        const RuleResult result = unitRule(tm, c.position);
        // This rule returns one text for both uses, unlike utmRule, whose preview is a separate
        // indented writing.
        EXPECT_EQ(result.preview, result.systemText);
        const std::map<std::string, std::string> proj = testing::gdalProjParameters(result.systemText.utf8_string());
        EXPECT_EQ(proj.count("+units") ? proj.at("+units") : "", c.units) << c.position;
    }
    // The US survey mile is about 1609.3472 m and the international one 1609.344 m. The difference
    // of some 3 mm is far above the tolerance, so the two cannot be confused.
    EXPECT_NEAR(parsed(unitRule(tm, 3).systemText).GetLinearUnits(), toolkit::Unit::mile().factor(), 1e-9);

    // No position keeps the unit; an empty text stays empty.
    const RuleResult feet = unitRule(tm, 0);
    // The text from position 0 is used as input, so that keeping the unit is told apart from
    // falling back to metres.
    EXPECT_EQ(unitRule(feet.systemText, -1).systemText, feet.systemText);
    EXPECT_TRUE(unitRule("", 5).systemText.empty());
    EXPECT_TRUE(unitRule("", 5).preview.empty());
    // An edited catalogue system is no longer the catalogue's.
    EXPECT_EQ(parsed(unitRule(wxString::FromUTF8(testing::gdalWkt1("EPSG:32633", true)), 5).systemText)
                  .GetAuthorityCode("PROJCS"),
              nullptr);
}

TEST(CustomSystemRules, TransformationFieldsBecomeTheShiftAndKeepTheGridPrefix) {
    const std::array<double, 7> shift = {-87, -98, -121, 0.5, -0.3, 0.2, 1.1};
    const std::string wgs = testing::gdalWkt1("EPSG:4326", true);
    // The prefix is set directly before the WKT, as the selector writes it, and has to survive the
    // rewriting.
    const RuleResult usng = applyTransformationFields(wxString::FromUTF8("USNG:" + wgs), shift);
    ASSERT_TRUE(usng.systemText.StartsWith("USNG:GEOGCS[")) << usng.systemText;
    EXPECT_EQ(usng.preview, usng.systemText);
    // "USNG:" is five characters long; what follows must parse on its own.
    const OGRSpatialReference srs = parsed(usng.systemText.Mid(5));
    double values[7] = {};
    ASSERT_EQ(srs.GetTOWGS84(values, 7), OGRERR_NONE);
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(values[i], shift[i]) << i;
    // Indented, as the preview shows it.
    EXPECT_NE(usng.systemText.Find("\n"), wxNOT_FOUND);

    // A bare prefix and a text without one.
    EXPECT_EQ(applyTransformationFields("MGRS:", shift).systemText, "MGRS:");
    EXPECT_TRUE(applyTransformationFields(wxString::FromUTF8(wgs), shift).systemText.StartsWith("GEOGCS["));

    // A colon inside the WKT is no prefix.
    OGRSpatialReference named = wgs84();
    named.SetWellKnownGeogCS("WGS84");
    // The name puts a colon inside the WKT, after the first bracket. Cutting the text at that
    // colon would destroy the system, so the name and the added TOWGS84 are both checked below.
    named.SetGeogCS("Survey: 2020", "WGS_1984", "WGS 84", SRS_WGS84_SEMIMAJOR, SRS_WGS84_INVFLATTENING);
    const RuleResult colon = applyTransformationFields(toWkt(named), shift);
    const OGRSpatialReference colonSystem = parsed(colon.systemText);
    EXPECT_STREQ(colonSystem.GetAttrValue("GEOGCS"), "Survey: 2020");
    EXPECT_TRUE(colonSystem.GetAttrNode("TOWGS84") != nullptr) << colon.systemText;
}

// cs2cs's longitude and latitude for a point given in degrees.
yanal::Point cs2csPoint(const std::string& from, const std::string& to, double lon, double lat) {
    char input[64];
    std::snprintf(input, sizeof input, "%.10f %.10f\n", lon, lat);
    // With -f cs2cs prints decimal degrees instead of degrees, minutes and seconds; twelve
    // decimals lie well below the tolerance the caller uses.
    const testing::CommandResult run = testing::runCommand("cs2cs -f %.12f " + from + " +to " + to, input);
    EXPECT_TRUE(run.ok()) << run.output;
    yanal::Point point;
    // Takes the first two numbers in the order cs2cs prints them, which for an EPSG system with
    // latitude first means that x holds the latitude.
    std::istringstream(run.output) >> point.x >> point.y;
    return point;
}

TEST(CustomSystemRules, TypedShiftIsTheOneConversionsUse) {
    const std::array<double, 7> shift = {-87, -98, -121, 0.5, -0.3, 0.2, 1.1};
    // Starts from ED50, for which the catalogue has a shift of its own, so the test can tell the
    // typed shift from the catalogue's.
    const RuleResult ed50 = applyTransformationFields(wxString::FromUTF8(testing::gdalWkt1("EPSG:4230", true)), shift);
    const geokit::CoordSys source(ed50.systemText.utf8_string().c_str());
    ASSERT_EQ(source.error(), nullptr) << ed50.systemText;
    const geokit::CtEngine engine(source, geokit::CoordSys::wgs84());
    ASSERT_EQ(engine.error(), nullptr);

    // x is the longitude and y the latitude.
    const yanal::Point in(10.5, 50.25);
    yanal::Point out;
    ASSERT_TRUE(geokit::CtEngine::transformPoint(engine, in, out));
    // Names the ellipsoid and the seven values outright, so the expected point does not depend on
    // any catalogue entry.
    const yanal::Point oracle = cs2csPoint("+proj=longlat +ellps=intl +towgs84=-87,-98,-121,0.5,-0.3,0.2,1.1",
                                           "+proj=longlat +datum=WGS84", in.x, in.y);
    // A millimetre is about 1e-8 degrees.
    EXPECT_NEAR(out.x, oracle.x, 1e-8);
    EXPECT_NEAR(out.y, oracle.y, 1e-8);
    // Not the catalogue's own ED50 operation.
    const yanal::Point catalogue = cs2csPoint("EPSG:4230", "EPSG:4326", in.y, in.x);
    // 1e-6 degrees is about a tenth of a metre, a hundred times the tolerance of the match above,
    // so the two results are clearly different.
    EXPECT_GT(std::abs(catalogue.y - out.x) + std::abs(catalogue.x - out.y), 1e-6);
}

TEST(CustomSystemRules, RemovingTheShiftKeepsTheGridPrefixInDisplayMode) {
    const std::array<double, 7> shift = {-87, -98, -121, 0, 0, 0, 0};
    const wxString ed50 =
        applyTransformationFields(wxString::FromUTF8(testing::gdalWkt1("EPSG:4230", true)), shift).systemText;
    for (const char* prefix : {"BNG:", "GEOREF:", "MGRS:", "USNG:", "Dynamic Zone UTM:"}) {
        const RuleResult result = removeWgs84Shift(prefix + ed50, true);
        ASSERT_TRUE(result.systemText.StartsWith(prefix)) << prefix;
        // The prefixes differ in length, so the system's start is computed from the prefix at
        // hand.
        const OGRSpatialReference srs = parsed(result.systemText.Mid(wxString(prefix).length()));
        EXPECT_EQ(srs.GetAttrNode("TOWGS84"), nullptr) << prefix;
        // The datum itself must remain; just its shift is taken away.
        EXPECT_STREQ(srs.GetAttrValue("DATUM"), "European_Datum_1950");
        // The preview shows the system without the grid prefix, whereas applyTransformationFields
        // returns the prefixed text as its preview.
        EXPECT_EQ(result.preview, toPrettyWkt(srs));
    }
    // A pseudo-system has no shift to remove and comes back unchanged.
    EXPECT_EQ(removeWgs84Shift("PDF", true).systemText, "PDF");
    const RuleResult normal = removeWgs84Shift(ed50, false);
    EXPECT_EQ(parsed(normal.systemText).GetAttrNode("TOWGS84"), nullptr);
    // In normal mode a prefix is no part of a system.
    EXPECT_TRUE(removeWgs84Shift("MGRS:" + ed50, false).systemText.empty());
}

TEST(CustomSystemRules, ParameterTexts) {
    EXPECT_EQ(parseParameter("12.5"), 12.5);
    EXPECT_EQ(parseParameter("-3"), -3);
    EXPECT_EQ(parseParameter("\xef\xbc\x91\xef\xbc\x92"),
              0); // raw bytes are no number
    // The same digits decoded from UTF-8 are full-width characters, which are read like ASCII
    // ones.
    EXPECT_EQ(parseParameter(wxString::FromUTF8("\xef\xbc\x91\xef\xbc\x92.\xef\xbc\x95")), 12.5);
    EXPECT_EQ(parseParameter("abc"), 0);
    EXPECT_EQ(parseParameter(""), 0);
    // The catalogue's small values are written with an exponent.
    EXPECT_EQ(parseParameter("-6.0e-05"), -6.0e-05);
    // A capital E and a trailing blank are both accepted.
    EXPECT_EQ(parseParameter("1.94E-5 "), 1.94e-5);
    // An incomplete exponent spoils the whole text: the result is 0, not 1. "inf" and "0x10",
    // which the C library's strtod would accept, count as 0 too.
    EXPECT_EQ(parseParameter("1e"), 0);
    EXPECT_EQ(parseParameter("inf"), 0);
    EXPECT_EQ(parseParameter("0x10"), 0);

    // Zero keeps one decimal, while other values lose their trailing zeros: 0.9996 has 14 decimals
    // before the trimming.
    EXPECT_EQ(formatParameter(0), "0.0");
    EXPECT_EQ(formatParameter(-12.5), "-12.5");
    EXPECT_EQ(formatParameter(1234567.125), "1234567.125");
    EXPECT_EQ(formatParameter(0.9996), "0.9996");
}

// The process's locale switched to German (decimal comma) while it lives.
class GermanLocale {
public:
    // Calling setlocale with a null pointer only asks for the current locale. The returned string
    // may be overwritten by a later call, so it is copied before the switch.
    GermanLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        // Systems spell the locale name differently, so the second spelling is tried when the
        // first is refused. If both are, the locale stays as it was and active() is false.
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE.utf8");
    }
    // Runs on any way out of the scope, including the early return of a failed ASSERT, so later
    // tests get the previous locale back.
    ~GermanLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    // A copy would restore the locale a second time, possibly while the original is still in use.
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(CustomSystemRules, NumbersKeepTheirPointUnderAGermanLocale) {
    const wxString tm = chosenOverWgs84("Transverse Mercator");
    const wxString bonne = chosenOverWgs84("Bonne");
    const std::string ed50 = testing::gdalWkt1("EPSG:4230", true);
    // Created after the systems above, so that just the rules under test run with the decimal
    // comma.
    const GermanLocale german;
    // Stops the test when the locale is missing; with a decimal point in force the rest would pass
    // without proving anything.
    ASSERT_TRUE(german.active()) << "scripts/setup.sh generates de_DE.UTF-8";

    // Each row has a fraction, since a reader that follows the locale would stop at the point and
    // turn 12.5 into 12.
    RowTexts rows = {"12.5", "13.25", "0.9996", "1500.5", "2500.75"};
    const wxString edited = projectionToWkt(tm, rows).systemText;
    for (const char* parameter :
         {"\"latitude_of_origin\",12.5]", "\"central_meridian\",13.25]", "\"scale_factor\",0.9996]",
          "\"false_easting\",1500.5]", "\"false_northing\",2500.75]"})
        EXPECT_NE(edited.Find(parameter), wxNOT_FOUND) << parameter << " in " << edited;

    RowTexts bonneRows = {"0"};
    // The returned system is not needed; what counts is the text the rule writes back into row 0.
    projectionToWkt(bonne, bonneRows);
    EXPECT_EQ(bonneRows[0], "60.0");
    wxString latitude = "95.5";
    EXPECT_TRUE(correctLatitudeText(latitude));
    EXPECT_EQ(latitude, "90");

    const wxString feet = unitRule(edited, 5).systemText;
    // 1200/3937 m, the US survey foot that position 5 selects.
    EXPECT_NE(feet.Find("0.304800609601219"), wxNOT_FOUND) << feet;
    const wxString shifted =
        applyTransformationFields(wxString::FromUTF8(ed50), {-87.5, -98.25, -121, 0.5, -0.3, 0.2, 1.1}).systemText;
    // Compares the written characters instead of parsed values, because a decimal comma would also
    // be read as a separator between the seven numbers.
    EXPECT_NE(shifted.Find("TOWGS84[-87.5,-98.25,-121,0.5,-0.3,0.2,1.1]"), wxNOT_FOUND) << shifted;
}

} // namespace
} // namespace vantorel::coordsel
