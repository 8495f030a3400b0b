// The coordinate-system selector on a (virtual) display: its controls after
// construction, the Predefined page's filters and result selection in both
// modes, the entry points, Escape in a modal run and the height limit.
// Expected systems come from GDAL's tools and the catalogue from sqlite3.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/PredefinedSearch.h"
#include "coordsel/SystemHistory.h"
#include "coordsel/tests/gui/SelectorWindow.h"
#include "guikit/LabelWrap.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

using namespace vantorel;
using coordsel::CoordinateSelectorDialog;
using namespace coordsel::guitest;

namespace {

using vantorel::testing::withoutWhiteSpace;

std::vector<std::string> catalogueLines(const std::string& statement) {
    const vantorel::testing::CatalogueAnswer answer = vantorel::testing::queryCatalogue(statement);
    EXPECT_TRUE(answer.ok()) << answer.failure;
    return answer.lines;
}

// A listed geographic system whose name is its datum's, the only system on
// that datum, without a catalogue transformation to WGS 84: the shift
// check looks its name up as a datum and finds no shift.
struct SystemWithoutShift {
    std::string name;
    std::string code;
};

SystemWithoutShift systemWithoutShift() {
    const std::vector<std::string> lines = catalogueLines(
        "SELECT c.COORD_REF_SYS_NAME || '|' || c.COORD_REF_SYS_CODE FROM [Coordinate Reference System] c "
        "JOIN DATUM d ON d.DATUM_NAME = c.COORD_REF_SYS_NAME AND d.DATUM_CODE = c.DATUM_CODE "
        "WHERE c.COORD_REF_SYS_KIND = 'geographic 2D' AND c.SHOW_CRS = 1 "
        "AND (SELECT COUNT(*) FROM DATUM d2 WHERE d2.DATUM_NAME = d.DATUM_NAME) = 1 "
        "AND (SELECT COUNT(*) FROM [Coordinate Reference System] c2 WHERE c2.DATUM_CODE = d.DATUM_CODE) = 1 "
        "AND (SELECT COUNT(*) FROM [Coordinate Reference System] c3 "
        "     WHERE c3.COORD_REF_SYS_NAME = c.COORD_REF_SYS_NAME) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM [COORDINATE_OPERATION] o WHERE o.SOURCE_CRS_CODE = c.COORD_REF_SYS_CODE "
        "     AND o.TARGET_CRS_CODE = 4326 AND o.COORD_OP_METHOD_CODE IN (9603, 9606, 9607)) "
        "ORDER BY c.COORD_REF_SYS_NAME LIMIT 1;");
    if (lines.size() != 1) {
        ADD_FAILURE() << "no system without a shift to WGS 84 in the catalogue";
        return {};
    }
    const std::string::size_type bar = lines[0].rfind('|');
    return {lines[0].substr(0, bar), lines[0].substr(bar + 1)};
}

wxString countText(unsigned count) {
    return wxString::Format(wxGetTranslation("%d Records Found."), static_cast<int>(count));
}

bool lists(const wxChoice* choice, const char* entry) {
    return choice->FindString(entry, true) != wxNOT_FOUND;
}

TEST_F(CoordinateSelector, StartsOnTheFullSearchWithNothingToAccept) {
    // An empty history (a missing one is the history tests' affair).
    ASSERT_TRUE(toolkit::writeRegistryString("", coordsel::kHistoryRegistryKey, coordsel::kHistoryRegistryValue));
    CoordinateSelectorDialog& d = open();
    EXPECT_EQ(d.GetTitle(), "Coordinate System Selector");
    EXPECT_FALSE(d.HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(d.HasFlag(wxSYSTEM_MENU));

    EXPECT_FALSE(d.OkButton->IsEnabled());
    EXPECT_FALSE(d.CoordSysSaveButton->IsEnabled());
    EXPECT_FALSE(d.CoordSysEditButton->IsEnabled());
    EXPECT_TRUE(d.CancelButton->IsEnabled());
    EXPECT_EQ(d.OkButton->GetId(), wxID_OK);
    EXPECT_EQ(d.CancelButton->GetId(), wxID_CANCEL);

    ASSERT_EQ(d.CoordSysTabCtrl->GetPageCount(), 4u);
    const char* const titles[] = {"Predefined", "Custom", "Import", "History"};
    for (size_t page = 0; page < 4; ++page)
        EXPECT_EQ(d.CoordSysTabCtrl->GetPageText(page), titles[page]);
    EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), 0);

    // The unfiltered search lists the catalogue and counts it.
    EXPECT_GT(d.CoordSysSearchDisplayListBox->GetCount(), 1000u);
    EXPECT_EQ(d.CoordSysSearchResultCountLabel->GetLabel(), countText(d.CoordSysSearchDisplayListBox->GetCount()));
    EXPECT_EQ(d.CoordSysTypeChoice->GetStringSelection(), "All");
    EXPECT_EQ(d.CoordSysProjectionChoice->GetStringSelection(), "All");
    EXPECT_TRUE(d.PreviewTextCtrl->IsEmpty());
    EXPECT_TRUE(d.GetCoordinateSystem().empty());

    // The Custom page: the map list on "None", no parameter row, no unit.
    EXPECT_TRUE(d.ProjectionSelectChoice->IsShown());
    EXPECT_FALSE(d.DisplayProjectionSelectChoice->IsShown());
    EXPECT_EQ(d.ProjectionSelectChoice->GetStringSelection(), "None");
    EXPECT_EQ(d.DisplayProjectionSelectChoice->GetStringSelection(), "None");
    for (int row = 0; row < CoordinateSelectorDialog::kParameterRows; ++row) {
        EXPECT_FALSE(d.ParameterLabel[row]->IsShown()) << row;
        EXPECT_FALSE(d.ParameterTextCtrl[row]->IsShown()) << row;
    }
    EXPECT_FALSE(d.HemisphereSelectChoice->IsShown());
    EXPECT_FALSE(d.UnitChoice->IsEnabled());
    EXPECT_EQ(d.UnitChoice->GetStringSelection(), "Meter");
    EXPECT_FALSE(d.inDisplayMode());

    // Controls are found by their window names.
    const std::pair<const char*, wxWindow*> named[] = {
        {"ID_CoordSysTabCtrl", d.CoordSysTabCtrl},
        {"ID_CoordSysSearchTextBox", d.CoordSysSearchTextBox},
        {"ID_CoordSysTypeChoice", d.CoordSysTypeChoice},
        {"ID_CoordSysProjectionChoice", d.CoordSysProjectionChoice},
        {"ID_CoordSysSearchDisplayListBox", d.CoordSysSearchDisplayListBox},
        {"ID_CoordSysSearchResultCountLabel", d.CoordSysSearchResultCountLabel},
        {"ID_CoordSysEditButton", d.CoordSysEditButton},
        {"ID_DisplayProjectionSelectChoice", d.DisplayProjectionSelectChoice},
        {"ID_ProjectionSelectChoice", d.ProjectionSelectChoice},
        {"ID_HemisphereSelectChoice", d.HemisphereSelectChoice},
        {"ID_UnitChoice", d.UnitChoice},
        {"ID_DatumSearchResultsListBox", d.DatumSearchResultsListBox},
        {"ID_TransformationChoice", d.TransformationChoice},
        {"ID_FileSelectBrowseButton", d.FileSelectBrowseButton},
        {"ID_FileSelectResultsListBox", d.FileSelectResultsListBox},
        {"ID_HistoryListBox", d.HistoryListBox},
        {"ID_PreviewTextCtrl", d.PreviewTextCtrl},
        {"ID_CoordSysSaveButton", d.CoordSysSaveButton},
    };
    for (const auto& [name, control] : named)
        EXPECT_EQ(d.FindWindow(name), control) << name;

    // A second dialog's controls take the same identifiers.
    const wxWindowID searchBoxId = d.CoordSysSearchTextBox->GetId();
    EXPECT_EQ(open().CoordSysSearchTextBox->GetId(), searchBoxId);
}

TEST_F(CoordinateSelector, OffersTheModelOnlyInTheDisplayListAndOnlyWhenAllowed) {
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "not allowed");
        CoordinateSelectorDialog& d = open(allowed);
        EXPECT_EQ(lists(d.DisplayProjectionSelectChoice, "3D Model"), allowed);
        EXPECT_FALSE(lists(d.ProjectionSelectChoice, "3D Model"));
        EXPECT_TRUE(lists(d.DisplayProjectionSelectChoice, "PDF"));
    }
}

// "Geographic" has no projection to filter by, and a projection type
// implies the system's type: each filter greys the other out until it is
// back on "All". Every pick reruns the search and counts it.
TEST_F(CoordinateSelector, FiltersExcludeEachOther) {
    CoordinateSelectorDialog& d = open();
    const unsigned everything = d.CoordSysSearchDisplayListBox->GetCount();
    struct Step {
        wxChoice* CoordinateSelectorDialog::*filter;
        const char* entry;
        bool typeEnabled;
        bool projectionEnabled;
    };
    const Step steps[] = {
        {&CoordinateSelectorDialog::CoordSysTypeChoice, "Geographic", true, false},
        {&CoordinateSelectorDialog::CoordSysTypeChoice, "All", true, true},
        {&CoordinateSelectorDialog::CoordSysProjectionChoice, "UTM", false, true},
        {&CoordinateSelectorDialog::CoordSysProjectionChoice, "All", true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry);
        ASSERT_NO_FATAL_FAILURE(pick(d.*step.filter, step.entry));
        EXPECT_EQ(d.CoordSysTypeChoice->IsEnabled(), step.typeEnabled);
        EXPECT_EQ(d.CoordSysProjectionChoice->IsEnabled(), step.projectionEnabled);
        const unsigned listed = d.CoordSysSearchDisplayListBox->GetCount();
        EXPECT_EQ(d.CoordSysSearchResultCountLabel->GetLabel(), countText(listed));
        if (std::string(step.entry) == "All")
            EXPECT_EQ(listed, everything);
        else
            EXPECT_LT(listed, everything);
    }
}

// The window lists what the catalogue answers for the typed text and the
// filters: the "Geographic" names holding "Tokyo", as sqlite3 finds them.
TEST_F(CoordinateSelector, ListsTheCatalogueNamesOfTheTextAndFilter) {
    CoordinateSelectorDialog& d = open();
    ASSERT_NO_FATAL_FAILURE(pick(d.CoordSysTypeChoice, "Geographic"));
    d.CoordSysSearchTextBox->SetValue("tokyo"); // a user's typing raises the text event
    std::vector<std::string> listed;
    for (const wxString& name : d.CoordSysSearchDisplayListBox->GetStrings())
        listed.push_back(name.utf8_string());
    const std::vector<std::string> expected = catalogueLines(
        "SELECT COORD_REF_SYS_NAME FROM [Coordinate Reference System] "
        "WHERE COORD_REF_SYS_NAME LIKE '%tokyo%' AND COORD_REF_SYS_KIND = 'geographic 2D' AND SHOW_CRS = 1 "
        "AND COORD_REF_SYS_NAME NOT LIKE '%(deg)%' AND COORD_REF_SYS_NAME NOT LIKE '%3D%' "
        "AND COORD_REF_SYS_NAME NOT LIKE '%(geocentric)%' AND COORD_REF_SYS_NAME NOT LIKE '%example%' "
        "AND COORD_REF_SYS_NAME NOT LIKE '%ITRF%' AND COORD_REF_SYS_NAME NOT LIKE '%UTM Grid System%' "
        "ORDER BY COORD_REF_SYS_NAME;");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(listed, expected);
}

// A typed EPSG code lists its system, counted, and selecting that row gives
// the system GDAL knows by the code.
TEST_F(CoordinateSelector, ATypedEpsgCodeListsItsSystemToChoose) {
    CoordinateSelectorDialog& d = open();
    d.CoordSysSearchTextBox->SetValue("EPSG:3031");
    ASSERT_EQ(d.CoordSysSearchDisplayListBox->GetCount(), 1u);
    EXPECT_EQ(d.CoordSysSearchResultCountLabel->GetLabel(), "1 Records Found.");
    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, d.CoordSysSearchDisplayListBox->GetString(0)));
    const std::string expected = withoutWhiteSpace(gdalWkt1("EPSG:3031"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()), expected);
    EXPECT_TRUE(d.OkButton->IsEnabled());
}

TEST_F(CoordinateSelector, SelectingWgs84ShowsItsWktAndOffersIt) {
    CoordinateSelectorDialog& d = open();
    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, "WGS 84"));
    const std::string expected = withoutWhiteSpace(gdalWkt1("EPSG:4326"));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()), expected);
    EXPECT_GT(d.PreviewTextCtrl->GetNumberOfLines(), 5); // indented
    // The result is the one-line form of the same system.
    EXPECT_EQ(d.GetCoordinateSystem().Find('\n'), wxNOT_FOUND);
    EXPECT_EQ(withoutWhiteSpace(d.GetCoordinateSystem().utf8_string()), expected);
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_TRUE(d.CoordSysSaveButton->IsEnabled());
    EXPECT_TRUE(d.CoordSysEditButton->IsEnabled());
    EXPECT_EQ(d.PreviewTextCtrl->GetForegroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
}

// In display mode a system on a datum the catalogue has no WGS 84 shift
// for is refused: red, OK off, told once however often it is chosen. A
// system with a shift then is offered again in the button-text colour.
TEST_F(CoordinateSelector, DisplayModeRefusesASystemWithoutShiftToWgs84) {
    const std::string name = systemWithoutShift().name;
    ASSERT_FALSE(name.empty());
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    CoordinateSelectorDialog& d = open();
    d.ShowCustomPage();
    ASSERT_TRUE(d.inDisplayMode());
    EXPECT_FALSE(d.ProjectionSelectChoice->IsShown());
    EXPECT_TRUE(d.DisplayProjectionSelectChoice->IsShown());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, wxString::FromUTF8(name)));
        EXPECT_FALSE(d.OkButton->IsEnabled());
        EXPECT_FALSE(d.CoordSysSaveButton->IsEnabled());
        EXPECT_TRUE(d.CoordSysEditButton->IsEnabled());
        EXPECT_TRUE(isRed(d.PreviewTextCtrl->GetForegroundColour()));
        EXPECT_NE(d.PreviewTextCtrl->GetValue().Find(wxString::FromUTF8(name)), wxNOT_FOUND);
    }
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].caption, "Error");

    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, "WGS 84"));
    EXPECT_TRUE(d.OkButton->IsEnabled());
    EXPECT_FALSE(isRed(d.PreviewTextCtrl->GetForegroundColour()));
    EXPECT_EQ(answerer.boxes().size(), 1u);
}

TEST_F(CoordinateSelector, PredefinedPageAfterDisplayModeStartsAfresh) {
    platform::RecordingAnswerer answerer; // display mode may refuse the system chosen
    const platform::ScopedAnswerer answering(answerer);
    CoordinateSelectorDialog& d = open();
    const unsigned everything = d.CoordSysSearchDisplayListBox->GetCount();
    d.ShowCustomPage();
    ASSERT_NO_FATAL_FAILURE(pick(d.CoordSysProjectionChoice, "UTM"));
    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, d.CoordSysSearchDisplayListBox->GetString(0)));
    ASSERT_FALSE(d.GetCoordinateSystem().empty());
    d.CoordSysTabCtrl->ChangeSelection(1);

    d.ShowPredefinedPage();
    EXPECT_FALSE(d.inDisplayMode());
    EXPECT_TRUE(d.ProjectionSelectChoice->IsShown());
    EXPECT_FALSE(d.DisplayProjectionSelectChoice->IsShown());
    EXPECT_EQ(d.CoordSysTabCtrl->GetSelection(), 0);
    EXPECT_TRUE(d.GetCoordinateSystem().empty());
    EXPECT_EQ(d.CoordSysTypeChoice->GetSelection(), coordsel::kTypeAll);
    EXPECT_EQ(d.CoordSysProjectionChoice->GetSelection(), coordsel::kProjectionAll);
    EXPECT_TRUE(d.CoordSysTypeChoice->IsEnabled());
    EXPECT_TRUE(d.CoordSysProjectionChoice->IsEnabled());
    EXPECT_EQ(d.CoordSysSearchDisplayListBox->GetCount(), everything);
    EXPECT_EQ(d.CoordSysSearchResultCountLabel->GetLabel(), countText(everything));
}

// The caller's unit and starting system. OK comes on for a system that
// passes the shift check; a failure paints the preview red and leaves OK
// as it was. The system text stays as given; the preview shows it as read
// in, and is empty for a text that is no system in normal mode ("PDF").
TEST_F(CoordinateSelector, SetCoordinateSystemKeepsTheUnitAndChecksTheSystem) {
    const std::string wgs84 = gdalWkt1("EPSG:4326");
    const std::string withoutShift = gdalWkt1("EPSG:" + systemWithoutShift().code);
    ASSERT_FALSE(wgs84.empty());
    ASSERT_FALSE(withoutShift.empty());
    struct Case {
        const char* units;
        std::string system;
        bool displayMode;
        const char* keptUnits;
        bool okAfter;
        std::string preview; // without white space
    };
    const Case cases[] = {
        {"f", wgs84, false, "Feet", true, asReadIn(wgs84)},
        {"US survey foot", wgs84, true, "Survey Feet", true, asReadIn(wgs84)},
        {"Meter", "PDF", false, "Meter", true, ""},
        {"", "USNG:" + wgs84, true, "", true, "USNG:" + asReadIn(wgs84)},
        {"Feet", withoutShift, true, "Feet", false, asReadIn(withoutShift)},
    };
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.units) + " " + c.system.substr(0, 30));
        CoordinateSelectorDialog& d = open();
        if (c.displayMode)
            d.ShowCustomPage();
        d.SetCoordinateSystem(c.units, wxString::FromUTF8(c.system));
        EXPECT_EQ(d.parameterUnitsText(), wxGetTranslation(c.keptUnits));
        EXPECT_EQ(d.GetCoordinateSystem(), wxString::FromUTF8(c.system));
        EXPECT_EQ(d.OkButton->IsEnabled(), c.okAfter);
        EXPECT_EQ(isRed(d.PreviewTextCtrl->GetForegroundColour()), !c.okAfter);
        EXPECT_EQ(withoutWhiteSpace(d.PreviewTextCtrl->GetValue().utf8_string()), c.preview);
    }
    // An empty unit keeps the one given before.
    CoordinateSelectorDialog& d = open();
    d.SetCoordinateSystem("u", wxString::FromUTF8(wgs84));
    d.SetCoordinateSystem("", wxString::FromUTF8(wgs84));
    EXPECT_EQ(d.parameterUnitsText(), wxGetTranslation("Survey Feet"));
}

// A modal run opens with the focus in the search box. OK, once a system
// is chosen, passes the validators of the (hidden, empty) numeric fields
// and ends the run accepted; Escape ends it cancelled.
TEST_F(CoordinateSelector, ModalRunEndsWithOkOrEscape) {
    struct Case {
        const char* name;
        bool chooseWgs84;
        int expected;
    };
    for (const Case& c : {Case{"OK", true, wxID_OK}, Case{"Escape", false, wxID_CANCEL}}) {
        SCOPED_TRACE(c.name);
        CoordinateSelectorDialog& d = open();
        if (c.chooseWgs84) {
            ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, "WGS 84"));
        }
        bool ours = false;
        wxWindow* focused = nullptr;
        vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
            ours = &shown == dialog;
            focused = wxWindow::FindFocus();
            if (c.chooseWgs84) {
                press(d.OkButton);
            } else {
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                escape.SetEventObject(&shown);
                shown.GetEventHandler()->ProcessEvent(escape);
            }
            if (shown.IsModal())
                shown.EndModal(wxID_ABORT); // neither ended it: the expectation below fails
        });
        EXPECT_EQ(libacro::runModalDialog(&d), c.expected);
        EXPECT_TRUE(ours);
        EXPECT_EQ(focused, d.CoordSysSearchTextBox);
    }
}

// A pasted text that is no number keeps the dialog open on OK: the refusal
// is a box of the dialog seam (a script answers it), never wx's own.
TEST_F(CoordinateSelector, OkRefusesAFieldThatHoldsNoNumber) {
    platform::RecordingAnswerer answerer;
    const platform::ScopedAnswerer answering(answerer);
    CoordinateSelectorDialog& d = open();
    ASSERT_NO_FATAL_FAILURE(select(d.CoordSysSearchDisplayListBox, "WGS 84"));
    d.XTranslationTextCtrl->ChangeValue("12 metres");
    bool stillOpen = false;
    vantorel::testing::whenModalDialogShown([&](wxDialog& shown) {
        press(d.OkButton);
        stillOpen = shown.IsModal();
        if (stillOpen)
            shown.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(libacro::runModalDialog(&d), wxID_CANCEL);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(answerer.boxes().size(), 1u);
    EXPECT_EQ(answerer.boxes()[0].caption, "Validation conflict");
}

// The pages fit the screen's work area: whether the parent is short (a
// tool window, a host window's wrapper) or missing, the dialog keeps within
// 95 % of the work area's height and shows its pages whole, without
// scrolling them, also after a refit.
TEST_F(CoordinateSelector, ShowsItsPagesWholeWithinTheScreenWhateverTheParent) {
    const int limit = wxDisplay().GetClientArea().GetHeight() * 95 / 100;
    for (const bool shortParent : {true, false}) {
        delete dialog;
        dialog = nullptr;
        delete parent;
        parent = shortParent ? new wxFrame(nullptr, wxID_ANY, "short parent", wxDefaultPosition, wxSize(900, 300))
                             : nullptr;
        CoordinateSelectorDialog& d = open();
        for (const bool refitted : {false, true}) {
            if (refitted)
                d.ShowCustomPage();
            const wxSize pages = d.scrolledArea->GetVirtualSize();
            const wxSize shown = d.scrolledArea->GetClientSize();
            EXPECT_LE(d.GetSize().GetHeight(), limit) << shortParent << refitted;
            EXPECT_GT(d.GetSize().GetHeight(), 300) << shortParent << refitted;
            EXPECT_LE(pages.GetHeight(), shown.GetHeight()) << shortParent << refitted;
            EXPECT_LE(pages.GetWidth(), shown.GetWidth()) << shortParent << refitted;
        }
    }
}

// A window given less height than it asked for (a window manager's frame
// taken from it when the decorations were not known yet at its first
// showing) scrolls its pages and keeps the row of OK and Cancel whole,
// also after a refit.
TEST_F(CoordinateSelector, AShorterWindowScrollsItsPagesAndKeepsOkAndCancel) {
    CoordinateSelectorDialog& d = open();
    d.Show();
    for (const bool refitted : {false, true}) {
        if (refitted)
            d.SetCoordinateSystem("", wxString::FromUTF8(gdalWkt1("EPSG:32633")));
        const wxSize fitted = d.GetClientSize();
        d.SetClientSize(fitted.GetWidth(), fitted.GetHeight() - 25);
        d.Layout();
        const int bottom = d.GetClientSize().GetHeight();
        for (wxButton* button : {d.OkButton, d.CancelButton, d.CoordSysSaveButton})
            EXPECT_LE(button->GetRect().GetBottom(), bottom) << button->GetLabel() << " " << refitted;
        EXPECT_GT(d.scrolledArea->GetVirtualSize().GetHeight(), d.scrolledArea->GetClientSize().GetHeight())
            << "the pages scroll " << refitted;
    }
}

} // namespace
