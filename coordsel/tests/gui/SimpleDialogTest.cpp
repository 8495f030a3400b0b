// The simple "GeoRegister" dialog on a (virtual) display: its state when
// new and in user mode, the parameter panels that choosing a projection
// shows (labels, defaults, what survives a change), and the lists that
// take a field's cell in the grid.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/tests/gui/SimpleWindow.h"
#include "guikit/LabelWrap.h"
#include "libacro/WindowHelpers.h"
#include "testsupport/CatalogueOracle.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace vantorel;
using coordsel::SimpleCoordSelectorDlg;
using coordsel::guitest::pick;

namespace {

// Opens the dialog, drives it through its own controls and reads back what they show. Most tests
// follow one path: open makes the dialog, pick chooses a projection and thereby changes the panel,
// then shownRows and expectNothingElseShown inspect the outcome together. The first compares the
// visible rows in order, the second catches controls left over outside them, so a panel is proved
// by the pair and not by either alone. Within a test the same dialog goes from panel to panel, so
// earlier choices are part of what later checks cover. Zone lists are compared with a separate
// query of the catalogue.
std::vector<std::string> entriesOf(const wxChoice* choice) {
    std::vector<std::string> entries;
    for (unsigned int i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i).utf8_string());
    return entries;
}

// The catalogue's State Plane zones of a datum, as sqlite3 lists them.
vantorel::testing::CatalogueAnswer zonesOf(const std::string& datum) {
    // DISTINCT and ORDER BY matter because the answer is compared entry by entry with the dialog's
    // list: a description held by several records must appear once, and in this order.
    return vantorel::testing::queryCatalogue("SELECT DISTINCT description FROM state_plane WHERE datum = " +
                                             vantorel::testing::sqlQuoted(datum) + " ORDER BY description;");
}

// A shown row: its label and what its field cell shows (a field's text or
// a list's selection).
struct ShownRow {
    // The label stands apart from the value so that a relabelled row fails even when its default
    // is unchanged.
    std::string label;
    std::string value;
    // Comparing whole vectors of rows with EXPECT_EQ needs this operator.
    bool operator==(const ShownRow& other) const { return label == other.label && value == other.value; }
};

// GoogleTest finds this operator by the argument's type and prints rows readably when a comparison
// fails; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const ShownRow& row) {
    return out << '{' << row.label << ", " << row.value << '}';
}

class SimpleDialog : public coordsel::guitest::SimpleDialogWindow {
protected:
    // The rows shown, top to bottom, read through the grid's cells, so
    // that a list put in a field's cell shows as that row's value.
    std::vector<ShownRow> shownRows() const {
        // A row counts as shown when its label is. A field left visible beside a hidden label is
        // therefore skipped here, and is caught by the count in expectNothingElseShown.
        std::vector<ShownRow> rows;
        for (int row = 0; row < coordsel::kSimpleRowCount; ++row) {
            // IsShown gives the control's own flag, not whether it is on screen, so the rows can
            // be read without showing the dialog itself.
            if (!dialog->RowLabel[row]->IsShown())
                continue;
            // The placeholder stays when the cell is empty, its window is hidden or it holds some
            // other kind of control, so a label without a usable field fails the comparison
            // visibly.
            ShownRow shown{dialog->RowLabel[row]->GetLabel().utf8_string(), "<empty cell>"};
            // Parameter rows start at grid row 3, with their fields in column 1: parameter row 0
            // is read at (3, 1) and row 5 at (8, 1).
            const wxGBSizerItem* cell = dialog->grid->FindItemAtPosition(wxGBPosition(3 + row, 1));
            // The lookup gives null for an empty cell, and an item that holds a sizer or spacer
            // has no window, so both are checked before use.
            if (cell && cell->GetWindow() && cell->GetWindow()->IsShown()) {
                const wxWindow* window = cell->GetWindow();
                // The "list:" prefix keeps the two kinds apart: a text field reading "North" does
                // not equal a list with "North" selected.
                if (const auto* field = dynamic_cast<const wxTextCtrl*>(window))
                    shown.value = field->GetValue().utf8_string();
                else if (const auto* list = dynamic_cast<const wxChoice*>(window))
                    shown.value = "list:" + list->GetStringSelection().utf8_string();
            }
            rows.push_back(shown);
        }
        return rows;
    }

    // No field and no list shows outside the rows that shownRows reads.
    void expectNothingElseShown() const {
        // Once shownRows has found a control in each visible row, equal totals leave no room for a
        // stray one. For UTM, two labels match one text field plus the hemisphere list.
        int rowsShown = 0;
        for (int row = 0; row < coordsel::kSimpleRowCount; ++row)
            rowsShown += dialog->RowLabel[row]->IsShown() ? 1 : 0;
        int cellsShown = 0;
        for (wxWindow* window :
             {static_cast<wxWindow*>(dialog->HemisphereChoice), static_cast<wxWindow*>(dialog->ZoneChoice)})
            if (window->IsShown()) {
                ++cellsShown;
                // A visible list must also belong to the grid; otherwise it would add to the count
                // while lying in no cell.
                EXPECT_NE(dialog->grid->FindItem(window), nullptr) << window->GetName();
            }
        for (wxTextCtrl* field : dialog->RowText)
            cellsShown += field->IsShown() ? 1 : 0;
        EXPECT_EQ(cellsShown, rowsShown);
    }
};

TEST_F(SimpleDialog, NewDialogIsMapModeOnLocalCartesianWithoutRows) {
    SimpleCoordSelectorDlg& d = open();
    EXPECT_EQ(d.GetTitle(), "GeoRegister");
    EXPECT_EQ(d.systemBox->GetStaticBox()->GetLabel(), "Map Coordinate System");
    EXPECT_FALSE(d.inUserMode());
    EXPECT_TRUE(d.result().empty());

    std::vector<std::string> mapList;
    for (const char* name : coordsel::simpleProjectionNames(false))
        mapList.emplace_back(name);
    // The whole list is compared, so the order of the entries counts as well as their names.
    EXPECT_EQ(entriesOf(d.ProjectionChoice), mapList);
    EXPECT_EQ(d.ProjectionChoice->GetStringSelection(), "Local Cartesian");
    EXPECT_EQ(d.selectedKind(), coordsel::SimpleKind::LocalCartesian);
    EXPECT_EQ(d.DatumChoice->GetStringSelection(), "World Geodetic System of 1984 (WGS84)");
    EXPECT_FALSE(d.DatumChoice->IsEnabled());
    EXPECT_EQ(entriesOf(d.UnitsChoice), (std::vector<std::string>{"Feet", "Meters", "Survey Feet"}));
    EXPECT_EQ(d.UnitsChoice->GetStringSelection(), "Meters");
    EXPECT_EQ(entriesOf(d.HemisphereChoice), (std::vector<std::string>{"North", "South"}));
    EXPECT_EQ(shownRows(), std::vector<ShownRow>{});
    expectNothingElseShown();
    // Validate returns its complaints as text, so an empty string means the untouched dialog is
    // acceptable.
    EXPECT_TRUE(d.Validate().empty());

    // The controls' window names, and each control its own id.
    std::vector<wxWindowID> ids;
    for (const char* name : {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4", "ID_CHOICE5", "ID_TEXTCTRL1",
                             "ID_TEXTCTRL2", "ID_TEXTCTRL3", "ID_TEXTCTRL4", "ID_TEXTCTRL5", "ID_TEXTCTRL6"}) {
        const wxWindow* control = d.FindWindow(name);
        // Stops the test here, since the next line would use a null pointer.
        ASSERT_NE(control, nullptr) << name;
        ids.push_back(control->GetId());
    }
    // The names count from 1 and RowText from 0, so ID_TEXTCTRL6 is RowText[5].
    EXPECT_EQ(d.FindWindow("ID_CHOICE2"), d.DatumChoice);
    EXPECT_EQ(d.FindWindow("ID_TEXTCTRL6"), d.RowText[5]);
    // adjacent_find compares neighbours only, so sorting first brings any repeated ids together.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(d.OkButton->GetId(), wxID_OK);
    EXPECT_EQ(d.CancelButton->GetId(), wxID_CANCEL);
    // Each axis is scaled by its own factor and then rounded. At a scale of 1.5 on both, 130 by 21
    // becomes 195 by 32, as 31.5 rounds up.
    EXPECT_EQ(d.RowText[0]->GetMinSize(),
              wxSize(std::lround(130 * libacro::screenScaleX()), std::lround(21 * libacro::screenScaleY())));

    // A second dialog takes the same ids: they are drawn once.
    SimpleCoordSelectorDlg second(nullptr);
    EXPECT_EQ(second.FindWindow("ID_CHOICE1")->GetId(), d.ProjectionChoice->GetId());
}

// What one choice must produce: the visible rows from top to bottom, and whether the datum and
// units lists can be used.
struct PanelCase {
    const char* projection;
    std::vector<ShownRow> rows;
    bool datumEnabled;
    bool unitsEnabled;
};

// Each panel's labels and defaults as choosing its projection shows them,
// including the kinds that relabel or fix a row.
TEST_F(SimpleDialog, ChoosingAProjectionShowsItsPanel) {
    // The order matters, because one dialog runs through all the cases. UTM follows UPS and so
    // takes over its "North", and British National Grid comes last because its datum is checked
    // after the loop.
    const std::vector<PanelCase> cases = {
        {"Miller Cylindrical",
         {{"Central Meridian", "0 0 0.0E"}, {"False Easting", "0.0"}, {"False Northing", "0.0"}},
         true,
         true},
        {"Bonne",
         {{"Central Meridian", "0 0 0.0E"},
          {"Origin Latitude", "60.0"},
          {"False Easting", "0.0"},
          {"False Northing", "0.0"}},
         true,
         true},
        {"Equidistant Cylindrical",
         {{"Central Meridian", "0 0 0.0E"},
          {"Standard Parallel", "0 0 0.0N"},
          {"False Easting", "0.0"},
          {"False Northing", "0.0"}},
         true,
         true},
        {"Polar Stereographic",
         {{"Central Meridian", "0 0 0.0E"},
          {"Standard Parallel", "0 0 0.0N"},
          {"False Easting", "0.0"},
          {"False Northing", "0.0"},
          {"Scale Factor", "1.0"}},
         true,
         true},
        {"Albers Equal Area Conic",
         {{"Central Meridian", "0 0 0.0E"},
          {"Origin Latitude", "0.0"},
          {"False Easting", "0.0"},
          {"False Northing", "0.0"},
          {"Std Parallel One", "33 0 0.0N"},
          {"Std Parallel Two", "45 0 0.0N"}},
         true,
         true},
        {"Universal Polar Stereographic (UPS)", {{"Hemisphere", "list:North"}}, true, true},
        {"Universal Transverse Mercator (UTM)", {{"Zone", "1"}, {"Hemisphere", "list:North"}}, true, true},
        {"None (Geographic)", {}, true, false},
        {"British National Grid", {}, false, false},
    };
    SimpleCoordSelectorDlg& d = open();
    for (const PanelCase& c : cases) {
        // Adds the projection's name to any failure inside this pass.
        SCOPED_TRACE(c.projection);
        pick(d.ProjectionChoice, c.projection);
        EXPECT_EQ(shownRows(), c.rows);
        expectNothingElseShown();
        EXPECT_EQ(d.DatumChoice->IsEnabled(), c.datumEnabled);
        EXPECT_EQ(d.UnitsChoice->IsEnabled(), c.unitsEnabled);
    }
    // The last projection fixes its datum, so the disabled list must still show which one applies.
    EXPECT_EQ(d.DatumChoice->GetStringSelection(), "Ordnance Survey Great Britian 1936");
    // Bonne's origin latitude is 60 whatever the row held.
    d.RowText[1]->ChangeValue("12");
    // SetStringSelection sends no event, so the panel has to be updated by hand on the next line.
    d.ProjectionChoice->SetStringSelection("Bonne");
    d.UpdateParameterPanel();
    EXPECT_EQ(d.RowText[1]->GetValue(), "60.0");
}

TEST_F(SimpleDialog, AnotherProjectionClearsTypedValuesAndShowsItsDefaults) {
    SimpleCoordSelectorDlg& d = open();
    pick(d.ProjectionChoice, "Lambert Conformal Conic");
    // Fills every row, including those the next projection hides, with a value that tells its row:
    // 10 in row 0 up to 15 in row 5.
    for (int row = 0; row < coordsel::kSimpleRowCount; ++row)
        d.RowText[row]->SetValue(wxString::Format("%d", 10 + row));
    EXPECT_EQ(d.choices().rows[5], "15");
    pick(d.ProjectionChoice, "Transverse Mercator");
    EXPECT_EQ(shownRows(), (std::vector<ShownRow>{{"Central Meridian", "0 0 0.0E"},
                                                  {"Origin Latitude", "0 0 0.0N"},
                                                  {"False Easting", "0.0"},
                                                  {"False Northing", "0.0"},
                                                  {"Scale Factor", "1.0"}}));
    // Transverse Mercator shows five rows, so the sixth field is hidden and shownRows passes over
    // it. It is read directly to prove that its old "15" was cleared too.
    EXPECT_EQ(d.RowText[5]->GetValue(), "");
    // A panel shown again without a change keeps what the user typed.
    d.RowText[2]->ChangeValue("500000");
    d.UpdateParameterPanel();
    EXPECT_EQ(d.RowText[2]->GetValue(), "500000");
}

TEST_F(SimpleDialog, UtmAfterUpsKeepsTheHemisphere) {
    SimpleCoordSelectorDlg& d = open();
    pick(d.ProjectionChoice, "Universal Polar Stereographic (UPS)");
    // South differs from the "North" that UPS selects by itself, so finding it after the change
    // proves that it was carried over.
    d.HemisphereChoice->SetStringSelection("South");
    pick(d.ProjectionChoice, "Universal Transverse Mercator (UTM)");
    EXPECT_EQ(shownRows(), (std::vector<ShownRow>{{"Zone", "1"}, {"Hemisphere", "list:South"}}));
    expectNothingElseShown();
    EXPECT_FALSE(d.choices().north);
    EXPECT_EQ(d.choices().kind, coordsel::SimpleKind::Utm);

    // 61 is the first whole number above the range. The full message is compared, so no second
    // complaint may accompany it.
    d.RowText[0]->SetValue("61");
    EXPECT_EQ(d.Validate(), "Invalid Zone. Zones must be between 1 and 60.\n");
    // Told not to keep it, the UTM panel selects "South"; UPS selects "North".
    pick(d.ProjectionChoice, "Universal Polar Stereographic (UPS)");
    // The list is back at "North" before the UTM panel is shown directly, so the "South" expected
    // next can't be a kept value. The zone must likewise return from 61 to 1.
    EXPECT_EQ(shownRows(), (std::vector<ShownRow>{{"Hemisphere", "list:North"}}));
    d.ShowUtmPanel(false);
    EXPECT_EQ(shownRows(), (std::vector<ShownRow>{{"Zone", "1"}, {"Hemisphere", "list:South"}}));
    expectNothingElseShown();
}

TEST_F(SimpleDialog, UserModeStartsOnPdfWithBothListsDisabled) {
    SimpleCoordSelectorDlg& d = open();
    // Starts from a projection with visible rows and usable lists, so the checks below show that
    // the mode change removes and disables them.
    pick(d.ProjectionChoice, "Mercator");
    d.SetUserCoordinateSystemMode();
    EXPECT_TRUE(d.inUserMode());
    EXPECT_EQ(d.systemBox->GetStaticBox()->GetLabel(), "User Coordinate System");
    std::vector<std::string> userList;
    for (const char* name : coordsel::simpleProjectionNames(true))
        userList.emplace_back(name);
    EXPECT_EQ(entriesOf(d.ProjectionChoice), userList);
    EXPECT_EQ(d.ProjectionChoice->FindString("Local Cartesian"), wxNOT_FOUND);
    EXPECT_EQ(d.ProjectionChoice->GetStringSelection(), "PDF");
    EXPECT_EQ(d.choices().kind, coordsel::SimpleKind::Pdf);
    EXPECT_TRUE(d.choices().userMode);
    EXPECT_FALSE(d.DatumChoice->IsEnabled());
    EXPECT_FALSE(d.UnitsChoice->IsEnabled());
    EXPECT_EQ(shownRows(), std::vector<ShownRow>{});
    expectNothingElseShown();

    pick(d.ProjectionChoice, "Military Grid Reference System");
    EXPECT_TRUE(d.DatumChoice->IsEnabled());
    EXPECT_FALSE(d.UnitsChoice->IsEnabled());
    // Going back to PDF from a projection that enabled the datum list shows that PDF itself
    // disables it, and not just the switch of mode.
    pick(d.ProjectionChoice, "PDF");
    EXPECT_FALSE(d.DatumChoice->IsEnabled());
    EXPECT_FALSE(d.UnitsChoice->IsEnabled());
}

// The zone list takes row 3's field cell with the catalogue's zones of the
// datum, and the next panel puts the field back.
TEST_F(SimpleDialog, StatePlaneZonesTakeRowThreesCellUntilTheNextPanel) {
    const vantorel::testing::CatalogueAnswer zones = zonesOf("NAD27");
    ASSERT_TRUE(zones.ok()) << zones.failure;
    // The test uses the first zone and the one at index 2, so at least three are needed.
    ASSERT_GT(zones.lines.size(), 2u);

    SimpleCoordSelectorDlg& d = open();
    pick(d.ProjectionChoice, "State Plane Coordinate System of 1927");
    EXPECT_EQ(entriesOf(d.ZoneChoice), zones.lines);
    EXPECT_EQ(shownRows(), (std::vector<ShownRow>{{"FIPS Zone", "list:" + zones.lines.front()}}));
    expectNothingElseShown();
    // The displaced field must be out of the grid, not merely hidden, because a wxGridBagSizer
    // cell holds one item.
    EXPECT_EQ(d.grid->FindItem(d.RowText[0]), nullptr);
    EXPECT_EQ(d.DatumChoice->GetStringSelection(), "North American Datum of 1927 (NAD27)");
    EXPECT_FALSE(d.DatumChoice->IsEnabled());
    EXPECT_TRUE(d.UnitsChoice->IsEnabled());
    // SetSelection sends no event, so choices must pick up the list's current selection when it is
    // called.
    d.ZoneChoice->SetSelection(2);
    EXPECT_EQ(d.choices().zoneDescription, zones.lines[2]);
    EXPECT_EQ(d.choices().datumPosition, coordsel::kDatumNad27);

    pick(d.ProjectionChoice, "Mercator");
    EXPECT_EQ(shownRows().size(), 4u);
    expectNothingElseShown();
    EXPECT_EQ(d.grid->FindItem(d.ZoneChoice), nullptr);
    // Grid row 3 is parameter row 0. The cell must hold the very field that was taken out.
    const wxGBSizerItem* cell = d.grid->FindItemAtPosition(wxGBPosition(3, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetWindow(), d.RowText[0]);
    EXPECT_TRUE(d.DatumChoice->IsEnabled());

    pick(d.ProjectionChoice, "State Plane Coordinate System of 1983");
    const vantorel::testing::CatalogueAnswer nad83Zones = zonesOf("NAD83");
    ASSERT_TRUE(nad83Zones.ok()) << nad83Zones.failure;
    // The list was filled before with the NAD27 zones; equality shows that they were replaced and
    // not added to.
    EXPECT_EQ(entriesOf(d.ZoneChoice), nad83Zones.lines);
    EXPECT_EQ(d.DatumChoice->GetStringSelection(), "North American Datum of 1983 (NAD83)");
}

// Entries are found by their text whatever its case.
TEST_F(SimpleDialog, SelectEntryIgnoresCase) {
    SimpleCoordSelectorDlg& d = open();
    EXPECT_TRUE(SimpleCoordSelectorDlg::selectEntry(d.ProjectionChoice, "transverse MERCATOR"));
    EXPECT_EQ(d.ProjectionChoice->GetStringSelection(), "Transverse Mercator");
    // The text must match a whole entry: "Transverse" is just the start of one, so the call
    // returns false and leaves the selection as it was.
    EXPECT_FALSE(SimpleCoordSelectorDlg::selectEntry(d.ProjectionChoice, "Transverse"));
    EXPECT_EQ(d.ProjectionChoice->GetStringSelection(), "Transverse Mercator");
}

} // namespace
