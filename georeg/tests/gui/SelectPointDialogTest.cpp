// The select-point window on a (virtual) display over the map of the
// point-select fixture: its controls for each kind of registration, the
// limits it keeps while the user types (also with a decimal comma, the
// separator of the set-up's de_DE.UTF-8 locale), and picking a point and
// accepting or cancelling it as a user would, read back by a recording owner.
#include "georeg/SelectPointDialog.h"
#include "georeg/tests/PointSelectFixture.h"

#include "geokit/CoordText.h"
#include "plugin/tests/support/WxTestSession.h"

#include <langinfo.h>
#include <locale.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

namespace georeg_test {
namespace {

namespace geokit = vantorel::geokit;
using georeg::SelectPointDialog;

// An owner that keeps what the window holds when it reports, and then does
// what the registration points window does: disables OK and hides it.
struct RecordingOwner : georeg::SelectPointOwner {
    // Bound to the fixture's pointer and not to a window, so the same owner follows every window
    // that open() puts there.
    explicit RecordingOwner(SelectPointDialog*& window) : window(window) {}
    // Everything is copied during the call, before OK is disabled and the window hidden, so the
    // tests can compare what the window held at the moment it reported.
    void acceptSelectedPoint() override {
        ++calls;
        result = window->result();
        x = window->pickedPoint()[0];
        y = window->pickedPoint()[1];
        xText = window->xText().utf8_string();
        yText = window->yText().utf8_string();
        geographic = window->geographicMode();
        window->okButton()->Disable();
        window->Hide();
    }
    SelectPointDialog*& window;
    int calls = 0;
    int result = 0;
    double x = 0, y = 0;
    std::string xText, yText;
    bool geographic = false;
};

// Like the fixture of the points window it owns one window at a time, but its owner records the
// window's contents as well as the number of calls.
class SelectPointDialogTest : public PointSelectTest {
protected:
    void SetUp() override {
        PointSelectTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
    }
    // The separators are set through a free function and not on a window, so deleting the window
    // would not undo them; without the reset the decimal comma of one test would reach the next.
    void TearDown() override {
        delete window;
        window = nullptr;
        geokit::setNumberSeparators("");
        PointSelectTest::TearDown();
    }

    // Deletes the previous window, so references to it end here. The flag is the mode asked for;
    // the kind of registration may overrule it.
    SelectPointDialog& open(const char* kind, bool geographic) {
        delete window;
        window = new SelectPointDialog(nullptr, kind, geographic);
        window->setOwner(&owner);
        return *window;
    }

    // The event is sent even to a disabled button, which one test below relies on when it presses
    // Select Point a second time.
    static void press(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    }
    // SetValue sends no event, so the button is set first and the event follows, carrying 1 as a
    // real choice does; a handler then finds the same state whether it looks at the button or at
    // the event.
    static void choose(wxRadioButton* radio) {
        radio->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, radio->GetId());
        event.SetEventObject(radio);
        event.SetInt(1);
        radio->ProcessWindowEvent(event);
    }

    std::string label(const wxStaticText* text) const { return text->GetLabel().utf8_string(); }

    SelectPointDialog* window = nullptr;
    // Must be given the member above, not a copy of it: the pointer is still null here and is
    // filled in by open().
    RecordingOwner owner{window};
};

// The mode asked for and the mode in force are listed separately, because they do not agree for
// each kind.
TEST_F(SelectPointDialogTest, ControlsFollowTheKindAndTheMode) {
    struct Case {
        const char* kind;
        bool mode;
        const char* xLabel;
        const char* yLabel;
        bool lonLatEnabled, lonLatChosen, eastNorthEnabled, eastNorthChosen;
        bool modeAfter;
    };
    // LOCAL drops a geographic mode that is asked for: true goes in and false comes out.
    // GEOGRAPHIC fixes the labels and the radio buttons but passes the mode on as given, so "Lon:"
    // can stand over a window whose geographicMode() is false. PROJECTED offers both buttons and
    // follows the mode.
    const Case cases[] = {
        {"LOCAL", true, "X:", "Y:", false, false, true, true, false},
        {"LOCAL", false, "X:", "Y:", false, false, true, true, false},
        {"GEOGRAPHIC", false, "Lon:", "Lat:", true, true, false, false, false},
        {"GEOGRAPHIC", true, "Lon:", "Lat:", true, true, false, false, true},
        {"PROJECTED", true, "Lon:", "Lat:", true, true, true, false, true},
        {"PROJECTED", false, "E:", "N:", true, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.mode ? " geographic" : ""));
        SelectPointDialog& dialog = open(c.kind, c.mode);
        EXPECT_EQ(dialog.GetTitle(), "Select a point");
        EXPECT_FALSE(dialog.IsShown());
        EXPECT_EQ(label(dialog.xLabel()), c.xLabel);
        EXPECT_EQ(label(dialog.yLabel()), c.yLabel);
        EXPECT_EQ(dialog.lonLatRadio()->IsEnabled(), c.lonLatEnabled);
        EXPECT_EQ(dialog.lonLatRadio()->GetValue(), c.lonLatChosen);
        EXPECT_EQ(dialog.eastNorthRadio()->IsEnabled(), c.eastNorthEnabled);
        EXPECT_EQ(dialog.eastNorthRadio()->GetValue(), c.eastNorthChosen);
        EXPECT_EQ(dialog.geographicMode(), c.modeAfter);
        EXPECT_EQ(dialog.xBox()->GetValue(), "0.000000");
        EXPECT_EQ(dialog.yBox()->GetValue(), "0.000000");
        EXPECT_FALSE(dialog.okButton()->IsEnabled());
        // These two ids are also what result() returns once the window has ended, so a change here
        // changes what owners compare with.
        EXPECT_EQ(dialog.okButton()->GetId(), 5100);
        EXPECT_EQ(dialog.cancelButton()->GetId(), 5101);
        const std::pair<const char*, wxWindow*> named[] = {
            {"ID_LonLatRadioButton", dialog.lonLatRadio()}, {"ID_RADIOBUTTON1", dialog.eastNorthRadio()},
            {"ID_EastingsTextCtrl", dialog.xBox()},          {"ID_NorthingsTextCtrl", dialog.yBox()},
            {"ID_SelectPointButton", dialog.selectPointButton()}};
        // The search is limited to this dialog by its second argument, so a control of the same
        // name in another window cannot satisfy it.
        for (const auto& [name, control] : named)
            EXPECT_EQ(wxWindow::FindWindowByName(name, &dialog), control) << name;
        EXPECT_EQ(dialog.selectPointButton()->GetLabel(), "Select Point");
    }
}

// For a projected registration, choosing a button changes the labels and the mode together, in
// both directions.
TEST_F(SelectPointDialogTest, TheRadioButtonsSetTheLabelsAndTheMode) {
    SelectPointDialog& projected = open("PROJECTED", false);
    choose(projected.lonLatRadio());
    EXPECT_EQ(label(projected.xLabel()), "Lon:");
    EXPECT_EQ(label(projected.yLabel()), "Lat:");
    EXPECT_TRUE(projected.geographicMode());
    choose(projected.eastNorthRadio());
    EXPECT_EQ(label(projected.xLabel()), "E:");
    EXPECT_EQ(label(projected.yLabel()), "N:");
    EXPECT_FALSE(projected.geographicMode());

    SelectPointDialog& local = open("LOCAL", false);
    // The same button that means easting and northing in a projected registration leaves the label
    // at "X:" in a local one.
    choose(local.eastNorthRadio());
    EXPECT_EQ(label(local.xLabel()), "X:");
    EXPECT_FALSE(local.geographicMode());
}

// Typed values beyond the geographic limits become the limit with one
// decimal, the insertion point at the end; projected and local boxes keep
// whatever is typed.
TEST_F(SelectPointDialogTest, GeographicBoxesKeepTheirLimitsAsTheUserTypes) {
    struct Case {
        const char* kind;
        bool yBox;
        const char* typed;
        const char* shown;
    };
    // The x box is limited to 360 either way and the y box to 90. A value inside the limits keeps
    // its text untouched, and so does one that is no number, since the user may still be typing.
    const Case cases[] = {
        {"GEOGRAPHIC", false, "400", "360.0"},
        {"GEOGRAPHIC", false, "-400.5", "-360.0"},
        {"GEOGRAPHIC", false, "\xEF\xBC\x94\xEF\xBC\x90\xEF\xBC\x90", "360.0"},  // full-width 400
        {"GEOGRAPHIC", false, "359.9", "359.9"},
        {"GEOGRAPHIC", false, "abc", "abc"},
        {"GEOGRAPHIC", true, "-95", "-90.0"},
        {"GEOGRAPHIC", true, "90.5", "90.0"},
        {"GEOGRAPHIC", true, "-89.5", "-89.5"},
        {"PROJECTED", false, "400", "400"},
        {"PROJECTED", true, "-95", "-95"},
        {"LOCAL", false, "400", "400"},
        {"LOCAL", true, "-95", "-95"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.yBox ? " y " : " x ") + c.typed);
        // The mode is false in every case and GEOGRAPHIC is limited all the same, so here the kind
        // and not the mode brings the limits in.
        SelectPointDialog& dialog = open(c.kind, false);
        wxTextCtrl* box = c.yBox ? dialog.yBox() : dialog.xBox();
        // SetValue sends a text event as typing does, so the limit has been applied when the call
        // returns; ChangeValue would send none and leave 400 standing.
        box->SetValue(wxString::FromUTF8(c.typed));
        EXPECT_EQ(box->GetValue().utf8_string(), c.shown);
        // The insertion point is the window's business just when it has replaced the text;
        // elsewhere nothing is claimed about it.
        if (std::string(c.typed) != c.shown) {
            EXPECT_EQ(box->GetInsertionPoint(), box->GetLastPosition());
        }
    }
}

// The separators the shell takes from a German locale: the limits are
// written with a decimal comma, and OK accepts them as numbers.
TEST_F(SelectPointDialogTest, LimitsAreWrittenWithTheUsersDecimalComma) {
    // A locale object is asked for its separators without being installed, so the locale of the
    // test process stays as it is.
    const locale_t german = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(german, static_cast<locale_t>(nullptr)) << "de_DE.UTF-8 is missing: run scripts/setup.sh";
    // The separators are put between placeholder digits, and the pattern copies them while the
    // locale still exists; after freelocale the strings of nl_langinfo_l may not be read.
    const std::string pattern =
        std::string("N") + nl_langinfo_l(THOUSEP, german) + "NNN" + nl_langinfo_l(RADIXCHAR, german) + "N";
    freelocale(german);
    geokit::setNumberSeparators(pattern.c_str());
    // Without the comma in force the texts below would differ for a reason that has nothing to do
    // with the window.
    ASSERT_EQ(geokit::decimalSeparator(), static_cast<uint32_t>(','));

    SelectPointDialog& dialog = open("GEOGRAPHIC", false);
    press(dialog.selectPointButton());
    ASSERT_TRUE(clickAt(150.5, 220));
    dialog.xBox()->SetValue("400");
    dialog.yBox()->SetValue("-95");
    EXPECT_EQ(dialog.xBox()->GetValue(), "360,0");
    EXPECT_EQ(dialog.yBox()->GetValue(), "-90,0");
    press(dialog.okButton());
    EXPECT_TRUE(answerer.boxes().empty());
    // The boxes show "360,0" and "-90,0", but the owner gets "360.0" and "-90.0": OK turns the
    // user's separator into a point, so whoever reads the texts need not know the locale.
    EXPECT_EQ(owner.result, 5100);
    EXPECT_EQ(owner.xText, "360.0");
    EXPECT_EQ(owner.yText, "-90.0");
}

// OK stays disabled until a pick; the pick enables it and selects the x
// box's text for typing; OK then stops the tool, erases the marker and
// hands the point, the texts and the mode to the owner.
TEST_F(SelectPointDialogTest, APickEnablesOkWhichHandsThePointToTheOwner) {
    // Follows one pick from the first press to the report; the order matters, because typing comes
    // after the pick, which has just selected the x box's text to be overwritten.
    SelectPointDialog& dialog = open("PROJECTED", false);
    dialog.Show();
    press(dialog.selectPointButton());
    EXPECT_TRUE(activeToolIsPointSelect());
    EXPECT_FALSE(dialog.selectPointButton()->IsEnabled());
    EXPECT_FALSE(dialog.okButton()->IsEnabled());

    ASSERT_TRUE(clickAt(150.5, 220));
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_TRUE(dialog.edited());
    // Both ends start at -1, which no check below accepts, so a call that left them unset would be
    // noticed.
    long from = -1, to = -1;
    dialog.xBox()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, dialog.xBox()->GetLastPosition());

    dialog.xBox()->SetValue("501301");
    dialog.yBox()->SetValue("5000440.5");
    // Clears what the pick itself has drawn, so that the records found after OK belong to the
    // erasing of the marker.
    host::avPageViewClearDrawLog(view);
    press(dialog.okButton());
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.result, 5100);
    // The page position comes from the click and the texts from the boxes; typing 501301 does not
    // move the picked point.
    EXPECT_DOUBLE_EQ(owner.x, 150.5);
    EXPECT_DOUBLE_EQ(owner.y, 220);
    EXPECT_EQ(owner.xText, "501301");
    EXPECT_EQ(owner.yText, "5000440.5");
    EXPECT_FALSE(owner.geographic);
    EXPECT_FALSE(dialog.edited());
    EXPECT_FALSE(activeToolIsPointSelect());
    EXPECT_TRUE(dialog.selectPointButton()->IsEnabled());
    EXPECT_FALSE(georeg::pointMarkerState().shown);
    const std::vector<host::DrawRecord> erased = logged(host::DrawKind::Invalidate);
    ASSERT_FALSE(erased.empty());
    // The area redrawn first is the marker's square around the picked point, the place where the
    // mark would otherwise remain visible.
    EXPECT_EQ(erased.front().rect, square(150.5, 220));
    EXPECT_TRUE(answerer.boxes().empty());
}

// Modify presets the point; its full-width digits are read as ASCII ones.
TEST_F(SelectPointDialogTest, APresetPointWithFullWidthDigitsIsAccepted) {
    // setPoint alone starts the tool and enables OK, without a click. The page point and the texts
    // are chosen to differ, 12.5 against "15.5", so that handing one over in place of the other
    // would show.
    SelectPointDialog& dialog = open("GEOGRAPHIC", true);
    dialog.setPoint(12.5, 34.25, wxString::FromUTF8("\xEF\xBC\x91\xEF\xBC\x95.5"),
                    wxString::FromUTF8("\xEF\xBC\x94\xEF\xBC\x98.25"));
    EXPECT_TRUE(activeToolIsPointSelect());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    press(dialog.okButton());
    EXPECT_EQ(owner.result, 5100);
    EXPECT_DOUBLE_EQ(owner.x, 12.5);
    EXPECT_DOUBLE_EQ(owner.y, 34.25);
    EXPECT_EQ(owner.xText, "15.5");
    EXPECT_EQ(owner.yText, "48.25");
    EXPECT_TRUE(owner.geographic);
}

TEST_F(SelectPointDialogTest, TextsThatAreNoCoordinatesAreRefusedWithTheErrorBox) {
    SelectPointDialog& dialog = open("PROJECTED", false);
    // The x text begins with digits but ends in a letter, so a reader that stopped at the first
    // bad character would take it for 12. The y text is valid, which means one bad box is enough
    // to refuse both.
    dialog.setPoint(12.5, 34.25, "12a", "7");
    press(dialog.okButton());
    ASSERT_EQ(answerer.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answerer.boxes()[0];
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.text, "The application was unable to process the registration points.");
    EXPECT_EQ(box.icon, platform::BoxIcon::Error);
    // A refusal leaves the window as it was: no report, no result, OK enabled and the tool still
    // active, so the text can be corrected and OK pressed again.
    EXPECT_EQ(owner.calls, 0);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    EXPECT_TRUE(activeToolIsPointSelect());
}

// Cancel, and a close request of the window manager, end like Cancel.
TEST_F(SelectPointDialogTest, CancelAndCloseStopTheToolAndTellTheOwner) {
    // Each round starts from a new window in the middle of a pick, so that there is a tool to stop
    // and a marker to erase.
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "close" : "Cancel");
        // The owner outlives the windows, so its count would otherwise include the round before.
        owner.calls = 0;
        SelectPointDialog& dialog = open("PROJECTED", false);
        dialog.Show();
        press(dialog.selectPointButton());
        ASSERT_TRUE(clickAt(150.5, 220));
        if (byClose)
            dialog.Close();
        else
            press(dialog.cancelButton());
        EXPECT_EQ(owner.calls, 1);
        EXPECT_EQ(owner.result, 5101);
        EXPECT_FALSE(dialog.edited());
        EXPECT_FALSE(activeToolIsPointSelect());
        EXPECT_FALSE(georeg::pointMarkerState().shown);
        // The window is still there to be asked, even after the close request: it has been hidden
        // by the owner and is deleted by the fixture.
        EXPECT_FALSE(dialog.IsShown());
    }
}

// The second press reaches the handler although the button is disabled by then. It acts as a
// switch: with the tool active it gives the default tool back and enables the button again,
// without a point having been picked.
TEST_F(SelectPointDialogTest, SelectPointPressedAgainGivesTheDefaultToolBack) {
    SelectPointDialog& dialog = open("PROJECTED", false);
    press(dialog.selectPointButton());
    EXPECT_TRUE(activeToolIsPointSelect());
    EXPECT_FALSE(dialog.selectPointButton()->IsEnabled());
    press(dialog.selectPointButton());
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_TRUE(dialog.selectPointButton()->IsEnabled());
}

// A window destroyed while picking stops the tool, which forgets it: a
// later click with the tool reaches no window.
TEST_F(SelectPointDialogTest, DestroyingTheWindowStopsTheToolAndItForgetsTheWindow) {
    SelectPointDialog& dialog = open("PROJECTED", false);
    press(dialog.selectPointButton());
    // Deleted directly, in the middle of a pick and without Cancel, so the window's destruction
    // alone has to stop the tool. The pointer is set to null because TearDown() would otherwise
    // delete it again, and the reference above is not to be used any more.
    delete window;
    window = nullptr;
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_EQ(georeg::pointSelectToolState().pickingWindow, nullptr);
    // The tool is made active by its type name, with no window behind it. A pointer to the deleted
    // window, had it been kept, would be followed by the click below.
    host::avAppSetActiveTool(host::avAppGetToolByType(host::atomFromString(georeg::kPointSelectToolType)), true);
    // The tool still takes the click and shows the marker; it has just no window to report to.
    EXPECT_TRUE(clickAt(150.5, 220));
    EXPECT_TRUE(georeg::pointMarkerState().shown);
}

} // namespace
} // namespace georeg_test
