// Reading a system into the selector's Custom page on a (virtual) display:
// the starting system and "Edit" show a system as the page's controls
// (projection, rows, unit, datum, WGS 84 shift, preview), display mode's
// pseudo-systems and grid prefixes select their entry, and what the page
// composes reads back as the same entry and rows. Systems come from GDAL's
// tools, operations from the catalogue.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/ParameterRows.h"
#include "coordsel/ProjectionList.h"
#include "coordsel/WktText.h"
#include "coordsel/tests/gui/SelectorWindow.h"
#include "testsupport/CatalogueOracle.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace {

using vantorel::testing::withoutWhiteSpace;
using Shift = std::array<double, 7>;

constexpr int kCustomPage = 1;

std::vector<wxString> translatedTexts(std::initializer_list<const char*> texts) {
    std::vector<wxString> translated;
    for (const char* text : texts)
        translated.push_back(wxGetTranslation(text));
    return translated;
}

// GDAL's WKT of a system with that TOWGS84 added.
wxString gdalSystemWithShift(const std::string& definition, const Shift& shift) {
    OGRSpatialReference srs;
    EXPECT_TRUE(coordsel::readSystemText(srs, gdalWkt1(definition))) << definition;
    srs.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
    return coordsel::toWkt(srs);
}

// The TOWGS84 a selector text carries, after its grid prefix.
Shift shiftOf(const wxString& selectorText) {
    OGRSpatialReference srs;
    Shift shift{};
    std::string text = selectorText.utf8_string();
    if (text.rfind("USNG:", 0) == 0)
        text = text.substr(5);
    EXPECT_TRUE(coordsel::readSystemText(srs, text)) << text;
    EXPECT_EQ(srs.GetTOWGS84(shift.data(), 7), OGRERR_NONE) << text;
    return shift;
}

std::vector<wxString> shiftFieldTexts(const CoordinateSelectorDialog& d) {
    std::vector<wxString> texts;
    for (const wxTextCtrl* field :
         {d.XTranslationTextCtrl, d.YTranslationTextCtrl, d.ZTranslationTextCtrl, d.XRotationTextCtrl,
          d.YRotationTextCtrl, d.ZRotationTextCtrl, d.ScaleDifferenceTextCtrl})
        texts.push_back(field->GetValue());
    return texts;
}

// A catalogue operation's values in TOWGS84 order (coordinate-frame
// rotations turned to position-vector ones), from sqlite3.
Shift catalogueShift(int operationCode) {
    const vantorel::testing::CatalogueAnswer answer = vantorel::testing::queryCatalogue(
        "SELECT v.PARAMETER_VALUE, o.COORD_OP_METHOD_CODE, v.PARAMETER_CODE FROM [COORDINATE_OPERATION Parameter "
        "Value] v JOIN COORDINATE_OPERATION o ON o.COORD_OP_CODE = v.COORD_OP_CODE WHERE v.COORD_OP_CODE = " +
        std::to_string(operationCode) + " ORDER BY v.PARAMETER_CODE;");
    EXPECT_TRUE(answer.ok()) << answer.failure;
    Shift shift{};
    for (std::size_t i = 0; i < answer.lines.size() && i < shift.size(); ++i) {
        const std::string& line = answer.lines[i];
        const double value = std::stod(line.substr(0, line.find('|')));
        const bool frameRotation = line.find("|9607|") != std::string::npos && i >= 3 && i <= 5;
        shift[i] = frameRotation ? -value : value;
    }
    return shift;
}

void pressButton(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

class ReadIn : public CoordinateSelector {};

// Normal mode: the projection, its rows in the layout's order, the unit
// and the datum of a projected system; the system itself stays as given.
TEST_F(ReadIn, ProjectedSystemsShowProjectionRowsUnitAndDatum) {
    struct Case {
        const char* definition;
        const char* entry;
        std::vector<wxString> labels;
        std::vector<wxString> values; // empty: not compared
        const char* unit;
        const char* datum; // empty: none selected
    };
    const Case cases[] = {
        {"EPSG:32633",
         "Transverse Mercator",
         translatedTexts({"Latitude of Origin", "Central Meridian", "Scale Factor", "False Easting", "False Northing"}),
         {"0.0", "15.0", "0.9996", "500000.0", "0.0"},
         "Meter",
         "World Geodetic System 1984"},
        {"EPSG:2154",
         "Lambert Conformal Conic",
         translatedTexts({"Standard Parallel 1", "Standard Parallel 2", "Latitude of Origin", "Central Meridian",
                          "False Easting", "False Northing"}),
         {"49.0", "44.0", "46.5", "3.0", "700000.0", "6600000.0"},
         "Meter",
         ""},
        // A datum with catalogue operations: they are listed, the system
        // keeps having none.
        {"EPSG:23031", "Transverse Mercator", {}, {}, "Meter", "European Datum 1950"},
        {"EPSG:2222", "Transverse Mercator", {}, {}, "Feet", ""},
        {"EPSG:2229", "Lambert Conformal Conic", {}, {}, "Survey Feet", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        CoordinateSelectorDialog& d = open();
        const wxString system = wxString::FromUTF8(gdalWkt1(c.definition, true));
        d.SetCoordinateSystem("", system);
        EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), kCustomPage);
        EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), wxGetTranslation(c.entry));
        if (!c.labels.empty()) {
            EXPECT_EQ(rowLabels(d), c.labels);
            EXPECT_EQ(rowValues(d), c.values);
        }
        EXPECT_EQ(d.UnitChoice->GetStringSelection(), wxGetTranslation(c.unit));
        if (*c.datum) {
            EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), c.datum);
        }
        EXPECT_EQ(d.GetCoordinateSystem(), system);
        EXPECT_EQ(d.GetCoordinateSystem().Find("TOWGS84"), wxNOT_FOUND);
        EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()), asReadIn(gdalWkt1(c.definition)));
        EXPECT_GT(d.PreviewTextCtrl->GetNumberOfLines(), 5);
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }
}

// Display mode, a grid prefix before WGS 84: the grid's entry, the prefix
// before the indented system in the preview, the datum selected, and the
// rows of the entry before left as they were (a geographic system has
// none to show).
TEST_F(ReadIn, GridPrefixSelectsItsEntryAndLeavesTheRows) {
    const std::string wgs84 = gdalWkt1("EPSG:4326");
    CoordinateSelectorDialog& d = open();
    d.ShowCustomPage();
    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, wxGetTranslation("Bonne")));
    typeInto(d.ParameterTextCtrl[1], "12.5");
    const std::vector<wxString> labels = rowLabels(d);
    const std::vector<wxString> values = rowValues(d);
    ASSERT_EQ(values.size(), 4u);

    d.SetCoordinateSystem("", wxString::FromUTF8("USNG:" + wgs84));
    EXPECT_EQ(d.DisplayProjectionSelectChoice->GetStringSelection(), wxGetTranslation("USNG"));
    EXPECT_EQ(d.GetCoordinateSystem(), wxString::FromUTF8("USNG:" + wgs84));
    const wxString preview = d.PreviewTextCtrl->GetValue();
    EXPECT_TRUE(preview.StartsWith("USNG:GEOGCS[")) << preview;
    EXPECT_EQ(withoutWhiteSpace(preview.utf8_string()), "USNG:" + asReadIn(wgs84));
    EXPECT_GT(d.PreviewTextCtrl->GetNumberOfLines(), 5);
    EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), "World Geodetic System 1984");
    EXPECT_EQ(rowLabels(d), labels);
    EXPECT_EQ(rowValues(d), values);
    EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), kCustomPage);
    EXPECT_TRUE(d.OkButton->IsEnabled());

    // Every prefix selects its grid.
    const struct {
        const char* prefix;
        const char* entry;
    } grids[] = {{"BNG:", "British National Grid (Alphanumeric)"},
                 {"GEOREF:", "GEOREF"},
                 {"MGRS:", "MGRS"},
                 {"Dynamic Zone UTM:", "Universal Transverse Mercator (Dynamic Zone)"}};
    for (const auto& grid : grids) {
        CoordinateSelectorDialog& g = open();
        g.ShowCustomPage();
        g.SetCoordinateSystem("", wxString::FromUTF8(grid.prefix + wgs84));
        EXPECT_EQ(g.DisplayProjectionSelectChoice->GetStringSelection(), wxGetTranslation(grid.entry)) << grid.prefix;
        EXPECT_EQ(withoutWhiteSpace(g.PreviewTextCtrl->GetValue().utf8_string()),
                  withoutWhiteSpace(grid.prefix) + asReadIn(wgs84));
    }
}

// "PDF" and the model's text (as stored and as the selector writes it)
// select their entry and show their name; nothing else is read.
TEST_F(ReadIn, PseudoSystemsSelectTheirEntry) {
    const struct {
        const char* text;
        const char* entry;
    } cases[] = {{"PDF", "PDF"}, {"3D MODEL", "3D Model"}, {"3D Model", "3D Model"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CoordinateSelectorDialog& d = open(true);
        d.ShowCustomPage();
        d.SetCoordinateSystem("", c.text);
        EXPECT_EQ(d.DisplayProjectionSelectChoice->GetStringSelection(), wxGetTranslation(c.entry));
        EXPECT_EQ(d.PreviewTextCtrl->GetValue(), c.entry);
        EXPECT_EQ(d.GetCoordinateSystem(), c.text);
        EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), kCustomPage);
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }
}

// A TOWGS84 equal to one of the datum's catalogue operations (within
// 1e-6) selects that operation, whose own values then stand in the fields
// and in the system; no "Custom Shift" is offered.
TEST_F(ReadIn, ShiftOfACatalogueOperationSelectsIt) {
    const struct {
        const char* operation;
        int code;
        Shift offset;
    } cases[] = {
        {"ED50 to WGS 84 (1)", 1133, {4e-7, -4e-7, 0, 0, 0, 0, 0}},
        {"ED50 to WGS 84 (34)", 1989, {0, 0, 0, 5e-7, 0, 0, -5e-7}}, // coordinate frame
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const Shift expected = catalogueShift(c.code);
        Shift read = expected;
        for (std::size_t i = 0; i < read.size(); ++i)
            read[i] += c.offset[i];
        CoordinateSelectorDialog& d = open();
        d.SetCoordinateSystem("", gdalSystemWithShift("EPSG:4230", read));
        EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), "European Datum 1950");
        EXPECT_EQ(d.TransformationChoice->GetStringSelection(), c.operation);
        EXPECT_EQ(d.TransformationChoice->FindString(wxGetTranslation("Custom Shift"), true), wxNOT_FOUND);
        const Shift written = shiftOf(d.GetCoordinateSystem());
        const std::vector<wxString> fields = shiftFieldTexts(d);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(written[i], expected[i], 1e-9) << i;
            EXPECT_NEAR(coordsel::parseParameter(fields[i]), expected[i], 1e-9) << fields[i];
        }
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }
}

// A shift that is none of the datum's operations is a "Custom Shift":
// "%.8f" in every field, zeros for the rotations and scale of a
// three-parameter one, and the values in the system.
TEST_F(ReadIn, OtherShiftIsACustomShift) {
    const struct {
        Shift shift;
        std::vector<wxString> fields;
    } cases[] = {
        {{-87.5, 98.25, -121, 0, 0, 4e-7, 0},
         {"-87.50000000", "98.25000000", "-121.00000000", "0.00000000", "0.00000000", "0.00000000", "0.00000000"}},
        {{1, 2, 3, 0.5, -0.25, 0.125, 1.5},
         {"1.00000000", "2.00000000", "3.00000000", "0.50000000", "-0.25000000", "0.12500000", "1.50000000"}},
    };
    for (const auto& c : cases) {
        CoordinateSelectorDialog& d = open();
        d.SetCoordinateSystem("", gdalSystemWithShift("EPSG:4230", c.shift));
        EXPECT_EQ(d.TransformationChoice->GetStringSelection(), wxGetTranslation("Custom Shift"));
        EXPECT_GT(d.TransformationChoice->GetCount(), 2u); // the datum's operations stay listed
        EXPECT_EQ(shiftFieldTexts(d), c.fields);
        const Shift written = shiftOf(d.GetCoordinateSystem());
        for (std::size_t i = 0; i < written.size(); ++i)
            EXPECT_NEAR(written[i], coordsel::parseParameter(c.fields[i]), 1e-9) << i;
        EXPECT_TRUE(d.OkButton->IsEnabled());
    }

    // A grid keeps its prefix before the shifted system.
    CoordinateSelectorDialog& d = open();
    d.ShowCustomPage();
    d.SetCoordinateSystem("", "USNG:" + gdalSystemWithShift("EPSG:4230", {1, 2, 3, 0, 0, 0, 0}));
    EXPECT_EQ(d.TransformationChoice->GetStringSelection(), wxGetTranslation("Custom Shift"));
    EXPECT_TRUE(d.GetCoordinateSystem().StartsWith("USNG:GEOGCS[")) << d.GetCoordinateSystem();
    EXPECT_EQ(shiftOf(d.GetCoordinateSystem()), (Shift{1, 2, 3, 0, 0, 0, 0}));
}

// A text that is no system leaves the lists as they were; the preview
// keeps only the grid prefix.
TEST_F(ReadIn, TextThatIsNoSystemLeavesTheLists) {
    CoordinateSelectorDialog& d = open();
    d.SetCoordinateSystem("", wxString::FromUTF8(gdalWkt1("EPSG:2154")));
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, wxGetTranslation("Mollweide")));
    ASSERT_NO_FATAL_FAILURE(select(d.DatumSearchResultsListBox, "European Datum 1950"));
    const wxString operation = d.TransformationChoice->GetStringSelection();
    const std::vector<wxString> values = rowValues(d);
    d.CoordSysTabCtrl->ChangeSelection(0);

    d.SetCoordinateSystem("", "no system");
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), wxGetTranslation("Mollweide"));
    EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), "European Datum 1950");
    EXPECT_EQ(d.TransformationChoice->GetStringSelection(), operation);
    EXPECT_EQ(rowValues(d), values);
    EXPECT_EQ(d.UnitChoice->GetStringSelection(), wxGetTranslation("Meter"));
    EXPECT_TRUE(d.PreviewTextCtrl->GetValue().empty());
    EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), kCustomPage);

    CoordinateSelectorDialog& grid = open();
    grid.ShowCustomPage();
    grid.SetCoordinateSystem("", "MGRS:no system");
    EXPECT_EQ(grid.DisplayProjectionSelectChoice->GetStringSelection(), wxGetTranslation("MGRS"));
    EXPECT_EQ(grid.PreviewTextCtrl->GetValue(), "MGRS:");
}

// "Edit" shows the system chosen on the Predefined page as the Custom
// page's controls and offers saving it.
TEST_F(ReadIn, EditShowsTheChosenSystemOnTheCustomPage) {
    CoordinateSelectorDialog& d = open();
    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, "WGS 84 / UTM zone 33N"));
    const wxString chosen = d.GetCoordinateSystem();
    d.CoordSysSaveButton->Disable();
    pressButton(d.CoordSysEditButton);
    EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), kCustomPage);
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), wxGetTranslation("Transverse Mercator"));
    EXPECT_EQ(rowValues(d), (std::vector<wxString>{"0.0", "15.0", "0.9996", "500000.0", "0.0"}));
    EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), "World Geodetic System 1984");
    EXPECT_EQ(d.GetCoordinateSystem(), chosen);
    EXPECT_TRUE(d.CoordSysSaveButton->IsEnabled());
}

// A row's text as the user types it: distinct per row, within the range
// its check keeps and the projection allows (a polar system stands on a
// pole).
wxString typedRowText(const std::string& entry, const coordsel::ParameterRowSpec& row, int index) {
    const std::string key = row.key ? row.key : "";
    if (entry == "Polar Stereographic" && key == "latitude_of_origin")
        return "-90.0";
    if (row.check == coordsel::RowCheck::Latitude)
        return wxString::Format("%d.25", 10 + 7 * index);
    if (row.check == coordsel::RowCheck::Longitude)
        return wxString::Format("%d.5", 20 + 7 * index);
    if (key == "scale_factor")
        return "0.99975";
    if (key == "azimuth")
        return "35.125";
    if (key == "rectified_grid_angle")
        return "34.875";
    if (key == "Height" || key == "satellite_height")
        return "35785831.5";
    return wxString::Format("%d.75", 100000 + 1000 * index);
}

// What the page composes reads back: every entry of the map list with
// rows, each row set to its own value, chosen one after the other in one
// selector as a user tries one projection after another, and each system
// composed so given to a new selector, shows the same entry and the same
// row texts. GDAL writes
// the Swiss system as the azimuth-centred Hotine system with the same
// rows, which it then reads back as. A row the projection lacks (Miller's
// latitude) is not written and reads back as its start value. The zone and
// polar grids are composed
// by their rules as the projection they stand for, and read back as that
// projection.
TEST_F(ReadIn, ComposedSystemsReadBackAsTheSameEntryAndRows) {
    const std::string wgs84 = gdalWkt1("EPSG:4326");
    std::vector<std::string> tried;
    CoordinateSelectorDialog& first = open();
    first.SetCoordinateSystem("", wxString::FromUTF8(wgs84));
    for (const char* entry : coordsel::projectionEntryNames(false, false)) {
        const coordsel::ParameterLayout* layout = coordsel::layoutForListName(entry);
        if (!layout || !layout->wktName)
            continue;
        const char* readAs = std::string(entry) == "Swiss Oblique Cylindrical" ? "Hotine Oblique Mercator" : entry;
        SCOPED_TRACE(entry);
        tried.push_back(entry);
        ASSERT_NO_FATAL_FAILURE(pick(first.ProjectionSelectChoice, wxGetTranslation(entry)));
        std::vector<wxString> typed;
        std::vector<wxString> readBack;
        for (int row = 0; row < layout->rowCount; ++row) {
            const wxString text = typedRowText(entry, layout->rows[row], row);
            typeInto(first.ParameterTextCtrl[row], text);
            typed.push_back(text);
            readBack.push_back(layout->rows[row].key ? text : coordsel::formatParameter(layout->rows[row].start));
        }
        ASSERT_EQ(rowValues(first), typed);
        const wxString composed = first.GetCoordinateSystem();

        const std::unique_ptr<CoordinateSelectorDialog> second(new CoordinateSelectorDialog(nullptr, false));
        second->SetCoordinateSystem("", composed);
        EXPECT_EQ(second->ProjectionSelectChoice->GetStringSelection(), wxGetTranslation(readAs)) << composed;
        EXPECT_EQ(rowValues(*second), readBack) << composed;
    }
    EXPECT_GT(tried.size(), 30u);

    // The grids' rules.
    const struct {
        const char* entry;
        const char* zone; // typed into row 1; null: none
        const char* hemisphere;
        const char* readAs;
        std::vector<wxString> rows;
    } grids[] = {
        {"Universal Transverse Mercator (Fixed Zone)",
         "33",
         "South",
         "Transverse Mercator",
         {"0.0", "15.0", "0.9996", "500000.0", "10000000.0"}},
        {"Universal Polar Stereographic",
         nullptr,
         "South",
         "Polar Stereographic",
         {"-90.0", "0.0", "0.994", "2000000.0", "2000000.0"}},
    };
    for (const auto& grid : grids) {
        SCOPED_TRACE(grid.entry);
        CoordinateSelectorDialog& first = open();
        first.SetCoordinateSystem("", wxString::FromUTF8(wgs84));
        ASSERT_NO_FATAL_FAILURE(pick(first.ProjectionSelectChoice, wxGetTranslation(grid.entry)));
        if (grid.zone)
            typeInto(first.ParameterTextCtrl[0], grid.zone);
        ASSERT_NO_FATAL_FAILURE(pick(first.HemisphereSelectChoice, wxGetTranslation(grid.hemisphere)));
        const wxString composed = first.GetCoordinateSystem();
        CoordinateSelectorDialog& second = open();
        second.SetCoordinateSystem("", composed);
        EXPECT_EQ(second.ProjectionSelectChoice->GetStringSelection(), wxGetTranslation(grid.readAs));
        EXPECT_EQ(rowValues(second), grid.rows);
    }
}

} // namespace
