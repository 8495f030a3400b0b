// The selector's Custom page on a (virtual) display: the parameter rows a
// projection lays out, the system that choosing an entry composes in both
// modes, and the handlers that rewrite it as the user edits rows,
// hemisphere, unit and shift values. What a system means is read back with
// gdalsrsinfo; the rules' own cases are tested without a window.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/tests/gui/SelectorWindow.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace {

using vantorel::testing::withoutWhiteSpace;

// The PROJ form of a system text, as gdalsrsinfo gives it.
std::string proj4Of(const wxString& system) {
    const vantorel::testing::CommandResult run = vantorel::testing::gdalSrsInfo("proj4", system.utf8_string());
    EXPECT_TRUE(run.ok()) << system << ": " << run.output;
    return run.ok() ? run.output : std::string();
}

std::string oneLineWgs84() {
    return withoutWhiteSpace(gdalWkt1("EPSG:4326"));
}

bool normalColour(const CoordinateSelectorDialog& d) {
    return d.PreviewTextCtrl->GetForegroundColour() == wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
}

class CustomPage : public CoordinateSelector {};

// Laying rows out shows exactly the layout's rows with their labels and
// start values, written without text events: neither the current system
// nor the preview changes, however often the layout does.
TEST_F(CustomPage, RowsFollowTheLayoutWithoutRunningTheEditHandlers) {
    CoordinateSelectorDialog& d = openOnWgs84();
    const wxString system = d.GetCoordinateSystem();
    const wxString preview = d.PreviewTextCtrl->GetValue();
    struct Step {
        const char* entry;
        std::vector<wxString> labels;
        std::vector<wxString> values;
        bool hemisphere;
        bool units;
    };
    const Step steps[] = {
        {"Hotine Oblique Mercator 2 Point",
         {"Latitude of Origin", "First Point Latitude", "First Point Longitude", "Second Point Latitude",
          "Second Point Longitude", "Scale Factor", "False Easting", "False Northing"},
         {"0.0", "30.0", "90.0", "-30.0", "-90.0", "1.0", "0.0", "0.0"},
         false,
         true},
        {"Mollweide", {"Central Meridian", "False Easting", "False Northing"}, {"0.0", "0.0", "0.0"}, false, true},
        {"Universal Transverse Mercator (Fixed Zone)", {"Zone", "Hemisphere"}, {"1"}, true, false},
        {"None", {}, {}, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry);
        d.ProjectionSelectChoice->SetStringSelection(step.entry);
        d.UpdateParameterRows();
        EXPECT_EQ(rowLabels(d), step.labels);
        EXPECT_EQ(rowValues(d), step.values);
        EXPECT_EQ(d.HemisphereSelectChoice->IsShown(), step.hemisphere);
        EXPECT_EQ(d.UnitChoice->IsEnabled(), step.units);
        EXPECT_EQ(d.GetCoordinateSystem(), system);
        EXPECT_EQ(d.PreviewTextCtrl->GetValue(), preview);
    }
}

// Normal mode over WGS 84: the projection with its defaults, named after
// projection and datum, offered; a typed row goes into the system.
TEST_F(CustomPage, ChoosingAProjectionComposesItAndTypingEditsIt) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Transverse Mercator"));
    EXPECT_NE(d.GetCoordinateSystem().Find("PROJCS[\"Transverse_Mercator / WGS_1984\""), wxNOT_FOUND)
        << d.GetCoordinateSystem();
    EXPECT_EQ(proj4Of(d.GetCoordinateSystem()), proj4Of("+proj=tmerc +k=1 +datum=WGS84 +units=m +no_defs +type=crs"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(d.CoordSysSaveButton->IsEnabled());
    EXPECT_TRUE(normalColour(d));
    EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()),
              withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()));
    EXPECT_GT(d.PreviewTextCtrl->GetNumberOfLines(), 5); // indented

    typeInto(d.ParameterTextCtrl[3], "500000");
    EXPECT_EQ(proj4Of(d.GetCoordinateSystem()),
              proj4Of("+proj=tmerc +k=1 +x_0=500000 +datum=WGS84 +units=m +no_defs +type=crs"));
    EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()),
              withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()));

    // A latitude beyond the pole is corrected in the row, the caret after
    // the corrected text, and written corrected.
    typeInto(d.ParameterTextCtrl[0], "95");
    EXPECT_EQ(d.ParameterTextCtrl[0]->GetValue(), "90");
    EXPECT_EQ(d.ParameterTextCtrl[0]->GetInsertionPoint(), 2);
    EXPECT_NE(proj4Of(d.GetCoordinateSystem()).find("+lat_0=90 "), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(pick(d.UnitChoice, "Survey Feet"));
    EXPECT_NE(proj4Of(d.GetCoordinateSystem()).find("+units=us-ft"), std::string::npos);
}

// "None" brings the system back to its geographic part; a system that
// fails the shift check is refused: Edit, Save and OK off, the preview red.
TEST_F(CustomPage, NoneKeepsTheGeographicPartOrRefusesTheSystem) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Albers Equal Area Conic"));
    ASSERT_EQ(rowLabels(d).size(), 6u);
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "None"));
    EXPECT_EQ(withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()), oneLineWgs84());
    EXPECT_TRUE(rowLabels(d).empty());
    EXPECT_TRUE(d.OkButton->IsEnabled());

    // A current text that is no system fails the check: refused, and
    // nothing is left of it.
    CoordinateSelectorDialog& empty = open();
    empty.SetCoordinateSystem("", "no system");
    empty.CoordSysEditButton->Enable();
    empty.CoordSysSaveButton->Enable();
    empty.OkButton->Enable();
    ASSERT_NO_FATAL_FAILURE(pick(empty.ProjectionSelectChoice, "None"));
    EXPECT_TRUE(empty.GetCoordinateSystem().empty());
    EXPECT_FALSE(empty.CoordSysEditButton->IsEnabled());
    EXPECT_FALSE(empty.CoordSysSaveButton->IsEnabled());
    EXPECT_FALSE(empty.OkButton->IsEnabled());
    EXPECT_TRUE(isRed(empty.PreviewTextCtrl->GetForegroundColour()));
}

TEST_F(CustomPage, LocalCartesianIsTheLocalSystemWithoutRowsOrDatum) {
    CoordinateSelectorDialog& d = openOnWgs84();
    d.DatumSearchResultsListBox->Append("World Geodetic System 1984");
    d.DatumSearchResultsListBox->SetSelection(0);
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Transverse Mercator"));
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Local Cartesian"));
    EXPECT_TRUE(d.GetCoordinateSystem().StartsWith("LOCAL_CS[\"Local Coordinate System\"")) << d.GetCoordinateSystem();
    EXPECT_TRUE(rowLabels(d).empty());
    EXPECT_EQ(d.DatumSearchResultsListBox->GetSelection(), wxNOT_FOUND);
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(normalColour(d));
}

// The New Zealand grid is the catalogue's system with its own rows, and
// selects its datum where the datum list holds it.
TEST_F(CustomPage, NewZealandMapGridSelectsItsDatum) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "New Zealand Map Grid"));
    EXPECT_EQ(rowValues(d), (std::vector<wxString>{"-41", "173", "2510000", "6023150"}));
    EXPECT_EQ(d.DatumSearchResultsListBox->GetStringSelection(), "New Zealand Geodetic Datum 1949");
    // The datum's first WGS 84 operation comes on top of the catalogue's
    // system (DatumGroupTest checks which one).
    std::string grid = proj4Of(d.GetCoordinateSystem());
    const std::size_t shift = grid.find(" +towgs84=");
    ASSERT_NE(shift, std::string::npos) << grid;
    grid.erase(shift, grid.find(' ', shift + 1) - shift);
    EXPECT_EQ(grid, proj4Of("EPSG:27200"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

// The zone row runs the UTM rule, the hemisphere the UTM or UPS rule of the
// selected entry, and nothing for another entry.
TEST_F(CustomPage, ZoneAndHemisphereRunTheGridRules) {
    CoordinateSelectorDialog& d = openOnWgs84();
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Universal Transverse Mercator (Fixed Zone)"));
    typeInto(d.ParameterTextCtrl[0], "61");
    EXPECT_EQ(d.ParameterTextCtrl[0]->GetValue(), "60");
    EXPECT_EQ(d.ParameterTextCtrl[0]->GetInsertionPoint(), 2);
    EXPECT_EQ(proj4Of(d.GetCoordinateSystem()), proj4Of("EPSG:32660"));
    ASSERT_NO_FATAL_FAILURE(pick(d.HemisphereSelectChoice, "South"));
    EXPECT_EQ(proj4Of(d.GetCoordinateSystem()), proj4Of("EPSG:32760"));

    ASSERT_NO_FATAL_FAILURE(pick(d.HemisphereSelectChoice, "North"));
    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Universal Polar Stereographic"));
    EXPECT_FALSE(d.ParameterLabel[0]->IsShown());
    EXPECT_TRUE(d.HemisphereSelectChoice->IsShown());
    ASSERT_NO_FATAL_FAILURE(pick(d.HemisphereSelectChoice, "South"));
    EXPECT_EQ(proj4Of(d.GetCoordinateSystem()), proj4Of("EPSG:32761"));

    ASSERT_NO_FATAL_FAILURE(pick(d.ProjectionSelectChoice, "Mercator 1SP"));
    const wxString mercator = d.GetCoordinateSystem();
    ASSERT_NO_FATAL_FAILURE(pick(d.HemisphereSelectChoice, "North"));
    EXPECT_EQ(d.GetCoordinateSystem(), mercator);
}

// Display mode: the grids put their prefix before the geographic part (a
// bare prefix waits for a datum), a projection drops the prefix again,
// and typed shift values keep it.
TEST_F(CustomPage, DisplayListGridsKeepTheirPrefix) {
    CoordinateSelectorDialog& bare = open();
    bare.ShowCustomPage();
    ASSERT_NO_FATAL_FAILURE(pick(bare.DisplayProjectionSelectChoice, "MGRS"));
    EXPECT_EQ(bare.GetCoordinateSystem(), "MGRS:");
    EXPECT_EQ(bare.PreviewTextCtrl->GetValue(), "MGRS:");
    EXPECT_FALSE(bare.OkButton->IsEnabled());

    CoordinateSelectorDialog& d = openOnWgs84(true);
    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "MGRS"));
    EXPECT_EQ(withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()), "MGRS:" + oneLineWgs84());
    EXPECT_EQ(d.GetCoordinateSystem().Find('\n'), wxNOT_FOUND);
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(normalColour(d));

    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "Transverse Mercator"));
    EXPECT_TRUE(d.GetCoordinateSystem().StartsWith("PROJCS[\"Transverse_Mercator / WGS_1984\""))
        << d.GetCoordinateSystem();
    EXPECT_TRUE(d.OkButton->IsEnabled());

    ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "USNG"));
    ASSERT_TRUE(d.GetCoordinateSystem().StartsWith("USNG:GEOGCS[")) << d.GetCoordinateSystem();
    typeInto(d.XTranslationTextCtrl, "12");
    EXPECT_TRUE(d.GetCoordinateSystem().StartsWith("USNG:GEOGCS[")) << d.GetCoordinateSystem();
    EXPECT_NE(withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()).find("TOWGS84[12,0,0,0,0,0,0]"),
              std::string::npos)
        << d.GetCoordinateSystem();
    EXPECT_EQ(d.PreviewTextCtrl->GetValue(), d.GetCoordinateSystem());
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

// The pseudo-systems: their text, what the preview says, OK on without a
// check; "PDF" and "3D Model" also reset the datum and shift groups.
TEST_F(CustomPage, DisplayListPseudoSystemsAreOfferedAsTheyStand) {
    struct Case {
        const char* entry;
        const char* system;
        const char* preview;
    };
    const Case cases[] = {
        {"British National Grid (Alphanumeric)", "BNG:EPSG:4277", "British National Grid"},
        {"PDF", "PDF", "PDF"},
        {"3D Model", "3D Model", "3D Model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CoordinateSelectorDialog& d = openOnWgs84(true, true);
        ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, "Bonne"));
        const unsigned listed = d.DatumSearchResultsListBox->GetCount();
        d.DatumSearchResultsListBox->Append("World Geodetic System 1984");
        d.TransformationChoice->Append("some operation");
        d.XTranslationTextCtrl->ChangeValue("12");
        ASSERT_NO_FATAL_FAILURE(pick(d.DisplayProjectionSelectChoice, c.entry));
        EXPECT_EQ(d.GetCoordinateSystem(), c.system);
        EXPECT_EQ(d.PreviewTextCtrl->GetValue(), c.preview);
        EXPECT_TRUE(d.OkButton->IsEnabled());
        EXPECT_TRUE(normalColour(d));
        const bool reset = std::string(c.entry) != "British National Grid (Alphanumeric)";
        // A reset lists every datum again (without the row added above).
        EXPECT_EQ(d.DatumSearchResultsListBox->GetCount(), reset ? listed : listed + 1);
        EXPECT_EQ(d.TransformationChoice->IsEmpty(), reset);
        EXPECT_EQ(d.XTranslationTextCtrl->GetValue(), reset ? "0.0" : "12");
        if (reset) {
            EXPECT_TRUE(rowLabels(d).empty());
        }

        // Its own text given back, a new selector offers it again.
        CoordinateSelectorDialog& again = open(true);
        again.ShowCustomPage();
        again.SetCoordinateSystem("", c.system);
        EXPECT_TRUE(again.OkButton->IsEnabled());
        EXPECT_TRUE(normalColour(again));
    }
}

} // namespace
