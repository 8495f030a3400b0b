// The selector's datum and WGS 84 transformation groups on a (virtual)
// display: the datum list and its search against sqlite3's answers on the
// catalogue, a datum's operations and their values in the fields, and what
// choosing a datum or an operation makes of the current system, read back
// with GDAL and converted against cs2cs.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/tests/gui/SelectorWindow.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace {

using vantorel::testing::namesContaining;
using vantorel::testing::queryCatalogue;
using vantorel::testing::sqlQuoted;

constexpr const char* kEd50 = "European Datum 1950";
constexpr const char* kNoTransformation = "No transformation (Ellipsoid shift only)";

std::vector<std::string> catalogue(const std::string& statement) {
    const vantorel::testing::CatalogueAnswer answer = queryCatalogue(statement);
    EXPECT_TRUE(answer.ok()) << answer.failure;
    return answer.lines;
}

// Datum names and aliases checked in PROJ's database (geodetic_datum and
// alias_name), with how often the list shows each: the catalogue keeps the
// datums still in use and their EPSG aliases.
struct KnownDatumName {
    const char* name;
    long count;
};
const KnownDatumName kKnownDatumNames[] = {
    {"European Datum 1950", 1},                 // EPSG 6230
    {"ED50", 1},                                // its alias
    {"World Geodetic System 1984 ensemble", 1}, // EPSG 6326
    {"World Geodetic System 1984", 1},          // its aliases
    {"WGS 84", 1},
    {"ETRS89", 2}, // an alias of 6173 and of 6258
    // International Terrestrial Reference Frame and "Not specified" datums
    // and their aliases are left out.
    {"International Terrestrial Reference Frame 2000", 0}, // EPSG 6656
    {"ITRF2000", 0},
    {"Not specified (based on Authalic Sphere)", 0}, // EPSG 6035
    // Aliases of projected systems whose codes are datum codes too
    // (EPSG 6211 Batavia, 6204 Ain el Abd 1970): no datum's names.
    {"SIRGAS 2000 / UTM 24N", 0},
    {"MSCS", 0},
};

// The names of the datum's geocentric-translation and Helmert operations
// to WGS 84, in the catalogue's order.
std::vector<std::string> wgs84OperationNames(const std::string& datum) {
    return catalogue("SELECT DISTINCT COORD_OP_NAME FROM [COORDINATE_OPERATION] WHERE SOURCE_CRS_CODE = "
                     "(SELECT COORD_REF_SYS_CODE FROM [Coordinate Reference System] c JOIN DATUM d ON "
                     "c.DATUM_CODE = d.DATUM_CODE WHERE d.DATUM_NAME = " +
                     sqlQuoted(datum) + ") AND TARGET_CRS_CODE = 4326 AND COORD_OP_METHOD_CODE IN (9603, 9606, 9607);");
}

// An operation's values as the catalogue stores them, with its method.
struct Operation {
    std::vector<std::string> values;
    int method = 0;
};

Operation operationNamed(const std::string& name) {
    Operation operation;
    const std::string code =
        "(SELECT COORD_OP_CODE FROM [COORDINATE_OPERATION] WHERE COORD_OP_NAME = " + sqlQuoted(name) + ")";
    operation.values = catalogue("SELECT PARAMETER_VALUE FROM [COORDINATE_OPERATION Parameter Value] "
                                 "WHERE COORD_OP_CODE = " +
                                 code + " ORDER BY PARAMETER_CODE;");
    const std::vector<std::string> method = catalogue(
        "SELECT COORD_OP_METHOD_CODE FROM [COORDINATE_OPERATION] WHERE COORD_OP_NAME = " + sqlQuoted(name) + ";");
    if (!method.empty())
        operation.method = std::stoi(method[0]);
    return operation;
}

// The first of the datum's operations that uses the method.
std::string firstOperationOfMethod(const std::string& datum, int method) {
    for (const std::string& name : wgs84OperationNames(datum))
        if (operationNamed(name).method == method)
            return name;
    ADD_FAILURE() << datum << " has no operation of method " << method;
    return std::string();
}

// What the seven fields show for an operation: its texts as stored, the
// rotations of a coordinate-frame operation with the opposite sign, zeros
// where a geocentric translation has no value.
std::vector<wxString> expectedFields(const Operation& operation) {
    std::vector<wxString> fields(7, "0.0");
    for (std::size_t i = 0; i < operation.values.size() && i < fields.size(); ++i) {
        std::string text = operation.values[i];
        const bool rotation = i >= 3 && i <= 5;
        if (operation.method == 9607 && rotation)
            text = text[0] == '-' ? text.substr(1) : "-" + text;
        fields[i] = wxString::FromUTF8(text);
    }
    return fields;
}

std::vector<wxString> fieldTexts(const CoordinateSelectorDialog& d) {
    return {d.XTranslationTextCtrl->GetValue(),   d.YTranslationTextCtrl->GetValue(),
            d.ZTranslationTextCtrl->GetValue(),   d.XRotationTextCtrl->GetValue(),
            d.YRotationTextCtrl->GetValue(),      d.ZRotationTextCtrl->GetValue(),
            d.ScaleDifferenceTextCtrl->GetValue()};
}

std::vector<std::string> listRows(const wxControlWithItems* control) {
    std::vector<std::string> rows;
    for (unsigned i = 0; i < control->GetCount(); ++i)
        rows.push_back(control->GetString(i).utf8_string());
    return rows;
}

// A system text read with GDAL (a grid prefix left out), longitude first.
struct ReadSystem {
    OGRSpatialReference srs;
    bool read = false;
    explicit ReadSystem(const wxString& text) {
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        read = srs.importFromWkt(text.utf8_string().c_str()) == OGRERR_NONE;
    }
    // The TOWGS84 values; empty without them.
    std::vector<double> shift() {
        std::array<double, 7> values{};
        if (srs.GetTOWGS84(values.data(), 7) != OGRERR_NONE)
            return {};
        return {values.begin(), values.end()};
    }
};

std::vector<double> numbers(const std::vector<wxString>& texts) {
    std::vector<double> values;
    for (const wxString& text : texts)
        values.push_back(std::stod(text.utf8_string()));
    return values;
}

class DatumGroup : public CoordinateSelector {};

// The list holds every datum name and alias in byte order, duplicates
// kept; a search (full-width digits read as ASCII) keeps the rows that
// contain the text and touches neither the selection's groups nor the
// current system.
TEST_F(DatumGroup, ListAndSearchShowTheCatalogueAnswer) {
    CoordinateSelectorDialog& d = openOnWgs84();
    const std::vector<std::string> all = listRows(d.DatumSearchResultsListBox);
    ASSERT_GT(all.size(), 100u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    for (const KnownDatumName& known : kKnownDatumNames)
        EXPECT_EQ(std::count(all.begin(), all.end(), known.name), known.count) << known.name;
    // The datum list shows datums only, never a projected system's name.
    EXPECT_TRUE(namesContaining(all, " / ").empty());

    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    const wxString system = d.GetCoordinateSystem();
    const wxString preview = d.PreviewTextCtrl->GetValue();
    const std::vector<std::string> operations = listRows(d.TransformationChoice);
    const std::vector<wxString> fields = fieldTexts(d);

    const struct {
        const char* typed;
        const char* searched;
    } searches[] = {{"1950", "1950"}, {"\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x95\xEF\xBC\x90", "1950"}, {"", ""}};
    for (const auto& search : searches) {
        SCOPED_TRACE(search.searched);
        d.DatumSearchTextCtrl->SetValue(wxString::FromUTF8(search.typed));
        EXPECT_EQ(listRows(d.DatumSearchResultsListBox), namesContaining(all, search.searched));
        EXPECT_EQ(d.DatumSearchResultsListBox->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(d.GetCoordinateSystem(), system);
        EXPECT_EQ(d.PreviewTextCtrl->GetValue(), preview);
        EXPECT_EQ(listRows(d.TransformationChoice), operations);
        EXPECT_EQ(fieldTexts(d), fields);
    }
}

// A datum lists its WGS 84 operations in the catalogue's order, the first
// selected with its values in the fields; normal mode adds the ellipsoid
// shift as a last choice, display mode (which needs a shift) does not.
TEST_F(DatumGroup, DatumListsItsOperationsInCatalogueOrder) {
    const std::vector<std::string> names = wgs84OperationNames(kEd50);
    ASSERT_GT(names.size(), 1u);
    for (const bool displayMode : {false, true}) {
        SCOPED_TRACE(displayMode ? "display mode" : "normal mode");
        CoordinateSelectorDialog& d = openOnWgs84(displayMode);
        ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
        std::vector<std::string> expected = names;
        if (!displayMode)
            expected.push_back(kNoTransformation);
        EXPECT_EQ(listRows(d.TransformationChoice), expected);
        EXPECT_EQ(d.TransformationChoice->GetSelection(), 0);
        EXPECT_EQ(fieldTexts(d), expectedFields(operationNamed(names[0])));
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }
}

// Choosing an operation shows its values as the catalogue stores them (a
// coordinate-frame operation's rotations with the opposite sign, zeros for
// a geocentric translation's missing four) and makes them the system's
// TOWGS84; the ellipsoid shift zeros the fields and drops the TOWGS84.
TEST_F(DatumGroup, ChosenOperationBecomesTheShift) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    for (const int method : {9607, 9603, 9606}) {
        SCOPED_TRACE(method);
        const std::string name = firstOperationOfMethod(kEd50, method);
        ASSERT_FALSE(name.empty());
        ASSERT_NO_FATAL_FAILURE(pick(d.TransformationChoice, wxString::FromUTF8(name)));
        const std::vector<wxString> fields = expectedFields(operationNamed(name));
        EXPECT_EQ(fieldTexts(d), fields);
        ReadSystem system(d.GetCoordinateSystem());
        ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
        EXPECT_EQ(system.shift(), numbers(fields));
        EXPECT_STREQ(system.srs.GetAttrValue("DATUM"), "European_Datum_1950");
    }

    ASSERT_NO_FATAL_FAILURE(pick(d.TransformationChoice, kNoTransformation));
    EXPECT_EQ(fieldTexts(d), std::vector<wxString>(7, "0.0"));
    ReadSystem system(d.GetCoordinateSystem());
    ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
    EXPECT_TRUE(system.shift().empty()) << d.GetCoordinateSystem();
    EXPECT_STREQ(system.srs.GetAttrValue("DATUM"), "European_Datum_1950");
}

// The catalogue writes a few small values with an exponent ("1.94e-05"):
// the field shows that text and the shift gets its value, not zero.
TEST_F(DatumGroup, ValuesWithAnExponentReachTheShift) {
    const std::string name = "Nahrwan 1967 to WGS 84 (15)";
    const Operation operation = operationNamed(name);
    ASSERT_NE(std::find(operation.values.begin(), operation.values.end(), "1.94e-05"), operation.values.end());
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, "Nahrwan 1967"));
    ASSERT_NO_FATAL_FAILURE(pick(d.TransformationChoice, wxString::FromUTF8(name)));
    const std::vector<wxString> fields = expectedFields(operation);
    EXPECT_EQ(fieldTexts(d), fields);
    ReadSystem system(d.GetCoordinateSystem());
    ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
    EXPECT_EQ(system.shift(), numbers(fields));
}

// A projection keeps its parameters on the new datum, takes the datum's
// first operation as its shift and its name from projection and datum; its
// points convert as cs2cs converts them with that shift.
TEST_F(DatumGroup, ProjectionMovesToTheChosenDatum) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Transverse Mercator"));
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(d.CoordSysSaveButton->IsEnabled());

    ReadSystem system(d.GetCoordinateSystem());
    ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
    EXPECT_FALSE(d.GetCoordinateSystem().Contains("\n"));
    EXPECT_STREQ(system.srs.GetAttrValue("PROJCS"), "Transverse_Mercator / European_Datum_1950");
    EXPECT_STREQ(system.srs.GetAttrValue("PROJECTION"), "Transverse_Mercator");
    const std::vector<double> shift = numbers(expectedFields(operationNamed(wgs84OperationNames(kEd50)[0])));
    ASSERT_EQ(system.shift(), shift);

    std::ostringstream towgs84;
    for (std::size_t i = 0; i < shift.size(); ++i)
        towgs84 << (i ? "," : "") << shift[i];
    const std::string cs2cs = "cs2cs -f %.4f +proj=longlat +datum=WGS84 +no_defs +to +proj=tmerc +lat_0=0 "
                              "+lon_0=0 +k=1 +x_0=0 +y_0=0 +ellps=intl +towgs84=" +
                              towgs84.str() + " +units=m +no_defs";
    const std::vector<std::array<double, 2>> points = {{2.35, 48.85}, {-3.7, 40.4}, {12.5, 41.9}, {0, 0}};
    std::string input;
    for (const auto& p : points)
        input += std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n";
    ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
    const vantorel::testing::CommandResult run = vantorel::testing::runCommand(cs2cs, input);
    ASSERT_TRUE(run.ok()) << run.output;

    OGRSpatialReference wgs84;
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    ASSERT_EQ(wgs84.importFromEPSG(4326), OGRERR_NONE);
    OGRCoordinateTransformation* transform = OGRCreateCoordinateTransformation(&wgs84, &system.srs);
    ASSERT_NE(transform, nullptr);
    std::istringstream expected(run.output);
    for (const auto& p : points) {
        double x = p[0], y = p[1], z = 0, ex = 0, ey = 0, ez = 0;
        ASSERT_TRUE(expected >> ex >> ey >> ez) << run.output;
        ASSERT_TRUE(transform->Transform(1, &x, &y, &z));
        EXPECT_NEAR(x, ex, 1e-3) << p[0] << " " << p[1];
        EXPECT_NEAR(y, ey, 1e-3) << p[0] << " " << p[1];
    }
    OGRCoordinateTransformation::DestroyCT(transform);

    // The ellipsoid shift keeps the projection and its name.
    ASSERT_NO_FATAL_FAILURE(pick(d.TransformationChoice, kNoTransformation));
    ReadSystem unshifted(d.GetCoordinateSystem());
    ASSERT_TRUE(unshifted.read) << d.GetCoordinateSystem();
    EXPECT_STREQ(unshifted.srs.GetAttrValue("PROJCS"), "Transverse_Mercator / European_Datum_1950");
    EXPECT_STREQ(unshifted.srs.GetAttrValue("PROJECTION"), "Transverse_Mercator");
    EXPECT_TRUE(unshifted.shift().empty()) << d.GetCoordinateSystem();
}

// Another projection chosen afterwards stands on the same datum with the
// same shift, named after both.
TEST_F(DatumGroup, NextProjectionKeepsDatumAndShift) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Transverse Mercator"));
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Mercator 1SP"));
    ReadSystem system(d.GetCoordinateSystem());
    ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
    EXPECT_STREQ(system.srs.GetAttrValue("PROJCS"), "Mercator_1SP / European_Datum_1950");
    EXPECT_STREQ(system.srs.GetAttrValue("PROJECTION"), "Mercator_1SP");
    EXPECT_EQ(system.shift(), numbers(expectedFields(operationNamed(wgs84OperationNames(kEd50)[0]))));
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

// The New Zealand Map Grid selects its datum with that datum's operations;
// any other datum then resets the projection to "None" and leaves the
// geographic system of the new datum.
TEST_F(DatumGroup, NewZealandMapGridKeepsToItsDatum) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "New Zealand Map Grid"));
    const char* const grid = "New Zealand Geodetic Datum 1949";
    EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), grid);
    std::vector<std::string> operations = wgs84OperationNames(grid);
    ASSERT_FALSE(operations.empty());
    const std::vector<double> gridShift = numbers(expectedFields(operationNamed(operations[0])));
    operations.push_back(kNoTransformation);
    EXPECT_EQ(listRows(d.TransformationChoice), operations);
    {
        ReadSystem system(d.GetCoordinateSystem());
        ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
        EXPECT_STREQ(system.srs.GetAttrValue("PROJECTION"), "New_Zealand_Map_Grid");
        EXPECT_EQ(system.shift(), gridShift);
    }

    // Its own datum again keeps the grid.
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, grid));
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), "New Zealand Map Grid");

    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), "None");
    ReadSystem system(d.GetCoordinateSystem());
    ASSERT_TRUE(system.read) << d.GetCoordinateSystem();
    EXPECT_TRUE(system.srs.IsGeographic());
    EXPECT_STREQ(system.srs.GetAttrValue("DATUM"), "European_Datum_1950");
    EXPECT_EQ(system.shift(), numbers(expectedFields(operationNamed(wgs84OperationNames(kEd50)[0]))));
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

// Display mode: a grid chosen before any datum waits with its bare prefix;
// a datum completes it with its geographic system and offers OK. "PDF"
// then resets the page: every datum listed again, no operations.
TEST_F(DatumGroup, DisplayGridTakesTheDatumAndPdfResetsThePage) {
    CoordinateSelectorDialog& d = open();
    d.ShowCustomPage();
    const std::vector<std::string> allDatums = listRows(d.DatumSearchResultsListBox);
    ASSERT_GT(allDatums.size(), 100u);
    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "MGRS"));
    EXPECT_EQ(d.GetCoordinateSystem(), "MGRS:");
    EXPECT_FALSE(d.OkButton->IsEnabled());

    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, kEd50));
    const wxString text = d.GetCoordinateSystem();
    ASSERT_TRUE(text.StartsWith("MGRS:")) << text;
    ReadSystem system(text.Mid(5));
    ASSERT_TRUE(system.read) << text;
    EXPECT_TRUE(system.srs.IsGeographic());
    EXPECT_STREQ(system.srs.GetAttrValue("DATUM"), "European_Datum_1950");
    EXPECT_EQ(system.shift(), numbers(expectedFields(operationNamed(wgs84OperationNames(kEd50)[0]))));
    EXPECT_TRUE(d.PreviewTextCtrl->GetValue().StartsWith("MGRS:"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_FALSE(isRed(d.PreviewTextCtrl->GetForegroundColour()));

    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "PDF"));
    EXPECT_EQ(listRows(d.DatumSearchResultsListBox), allDatums);
    EXPECT_EQ(d.DatumSearchResultsListBox->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(d.TransformationChoice->GetCount(), 0u);
    EXPECT_EQ(fieldTexts(d), std::vector<wxString>(7, "0.0"));
    EXPECT_EQ(d.GetCoordinateSystem(), "PDF");
}

} // namespace
