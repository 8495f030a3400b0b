// The 3-D registration wizard on a (virtual) display: each page's check
// through the page's own operations, the VRML scan over a table of files,
// and whole runs driven as a user would (Next, Finish, Cancel) through the
// registration they write and hand on.
#include "georeg/RegWiz3d.h"
#include "georeg/RegWiz3dRegistration.h"
#include "georeg/rwSourceVrml.h"
#include "georeg/rwSpecFile.h"
#include "georeg/rwSpecPts.h"

#include "geokit/GeoRegConfig.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace georeg_test {
namespace {

namespace georeg = vantorel::georeg;
namespace geokit = vantorel::geokit;
namespace testing_ = vantorel::testing;
using georeg::RegWiz3d;

// Holds both marks the scan asks for: a leading "#" and the word "ERDAS". The table below drops
// one at a time ("VRML ERDAS" and "#VRML V2.0 utf8") and each is refused.
constexpr const char* kErdasHeader = "#VRML V2.0 utf8 exported by ERDAS IMAGINE";

// Gives a test one wizard it can work page by page without showing it, and an answerer that
// records message boxes and file dialogs instead of opening them. make() has to come first: the
// page accessors go through the wizard pointer, which starts null.
class RegWiz3dTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing_::ensureWxStarted()); }
    // The pointer is null when a test never called make() or has already destroyed its wizard. The
    // whole-run tests leave it null throughout, since runRegWiz3d shows a wizard of its own.
    void TearDown() override {
        if (wizard)
            wizard->Destroy();
    }

    // Overwrites the pointer without destroying an earlier wizard, so a test that wants a second
    // one must Destroy() the first, as the VRML table does after each case.
    RegWiz3d& make() {
        wizard = new RegWiz3d(nullptr);
        return *wizard;
    }
    // The wizard hands its pages out by base type, and the cast down is unchecked: it holds only
    // while the wizard keeps an rwSourceVrml in this place. The same goes for the two accessors
    // below.
    georeg::rwSourceVrml& vrmlPage() { return *static_cast<georeg::rwSourceVrml*>(wizard->sourceVrmlPage()); }
    georeg::rwSpecPts& pointsPage() { return *static_cast<georeg::rwSpecPts*>(wizard->specPtsPage()); }
    georeg::rwSpecFile& filePage() { return *static_cast<georeg::rwSpecFile*>(wizard->specFilePage()); }

    // The error boxes shown so far, as "caption|text".
    std::vector<std::string> shownBoxes() const {
        // Boxes come in the order shown and pile up until answerer.clear(), so a test with several
        // steps clears between them to compare just the latest.
        std::vector<std::string> shown;
        for (const platform::MessageBoxRequest& box : answerer.boxes())
            shown.push_back(box.caption + "|" + box.text);
        return shown;
    }

    // Ticks the VRML page's box with the path and validates the page.
    bool validateVrml(const std::string& path) {
        // SetValue on a wx check box sends no event, so applyCheck() is called by hand to bring
        // the path box and Browse in line with the tick.
        vrmlPage().verifyCheck()->SetValue(true);
        vrmlPage().applyCheck();
        vrmlPage().pathBox()->SetValue(wxString::FromUTF8(path));
        return vrmlPage().Validate();
    }

    // A wx top-level window: it is released through Destroy(), not delete.
    RegWiz3d* wizard = nullptr;
    platform::RecordingAnswerer answerer;
    // Declared after the answerer it refers to, so it is set up later and torn down earlier;
    // swapping the two would leave it holding a reference to a dead object.
    platform::ScopedAnswerer answering{answerer};
    testing_::TempFolder folder{"regwiz"};
};

// Must join caption and text with the same "|" as shownBoxes(), or no comparison with a refused
// page would match.
std::string cannotContinue(const char* text) { return std::string(georeg::kWizardCannotContinue) + "|" + text; }

// The starting values form a neutral registration: both points at the origin and a scale of 1 on
// each axis, projected and flipped. The page links are compared directly, so this fails when a
// page is added or reordered; the five-page loop in runWizard then needs changing too.
TEST_F(RegWiz3dTest, UntouchedWizardHoldsItsInitialResultAndPageOrder) {
    RegWiz3d& w = make();
    const georeg::RegWiz3dResult& r = w.result();
    EXPECT_TRUE(r.projected);
    EXPECT_TRUE(r.flipAxes);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(r.world[axis], 0);
        EXPECT_EQ(r.model[axis], 0);
        EXPECT_EQ(r.scale[axis], 1);
    }
    EXPECT_TRUE(w.path().empty());
    EXPECT_EQ(w.GetTitle(), "3D GeoRegistration Wizard");
    EXPECT_EQ(w.welcomePage()->GetNext(), w.sourceVrmlPage());
    EXPECT_EQ(w.sourceVrmlPage()->GetPrev(), w.welcomePage());
    EXPECT_EQ(w.sourceVrmlPage()->GetNext(), w.specPtsPage());
    EXPECT_EQ(w.specPtsPage()->GetPrev(), w.sourceVrmlPage());
    EXPECT_EQ(w.specPtsPage()->GetNext(), w.specFilePage());
    EXPECT_EQ(w.specFilePage()->GetNext(), w.finalPage());
    EXPECT_EQ(w.finalPage()->GetNext(), nullptr);
    // The VRML path and its Browse follow the tick, starting disabled.
    EXPECT_FALSE(vrmlPage().pathBox()->IsEnabled());
    EXPECT_FALSE(vrmlPage().browseButton()->IsEnabled());
    vrmlPage().verifyCheck()->SetValue(true);
    vrmlPage().applyCheck();
    EXPECT_TRUE(vrmlPage().pathBox()->IsEnabled());
    EXPECT_TRUE(vrmlPage().browseButton()->IsEnabled());
}

// One file for the scan and what should come of it. x and y are compared only when message is
// null, so refused cases just fill them with 0. Because empty content means "use path", a file
// that exists but is empty can't be expressed here.
struct VrmlCase {
    const char* name;
    std::string content;  // empty: no file is written
    const char* path;     // a path of its own, used when content is empty
    const char* message;  // null: accepted
    double x, y;
};

// The scan splits the translation line at single spaces and takes the second and third pieces as x
// and y. "translation 100 200 5" gives 100 and 200; with two leading spaces those pieces are ""
// and "translation", which read as 0 and 0 and are still accepted. "translation 100 200" has just
// three pieces and is refused.
TEST_F(RegWiz3dTest, VrmlPageScansTheErdasTranslation) {
    const std::string header = kErdasHeader;
    const VrmlCase cases[] = {
        {"translation", header + "\nDEF Map Transform {\ntranslation 100 200 5\n}\n", nullptr, nullptr, 100, 200},
        // Each space ends a piece: "", "" and "translation" come first.
        {"leading-spaces", header + "\nTransform {\n  translation 100 200 5\n}\n", nullptr, nullptr, 0, 0},
        {"transform-before-header", "Transform {\ntranslation 1 2 3\n" + header + "\n", nullptr,
         georeg::kVrmlNotInspectable, 0, 0},
        // With no next line the "Transform" line itself is the translation.
        {"transform-last-line", header + "\ngroup\ntranslation 9 8 7 Transform", nullptr, nullptr, 9, 8},
        {"transform-last-line-without-translation", header + "\nTransform", nullptr, georeg::kVrmlNotInspectable,
         0, 0},
        {"too-few-pieces", header + "\nTransform {\ntranslation 100 200\n", nullptr, georeg::kVrmlNotInspectable,
         0, 0},
        {"header-without-hash", "VRML ERDAS\nTransform {\ntranslation 1 2 3\n", nullptr,
         georeg::kVrmlNotInspectable, 0, 0},
        {"no-header", "#VRML V2.0 utf8\nTransform {\ntranslation 1 2 3\n", nullptr, georeg::kVrmlNotInspectable, 0,
         0},
        {"not-utf8", header + "\n\xff\xfe\xfd\n", nullptr, georeg::kVrmlCannotLoad, 0, 0},
        {"empty-path", "", "", georeg::kVrmlFileEmpty, 0, 0},
        {"missing-file", "", "/nonexistent/regwiz/map.wrl", georeg::kVrmlCannotLoad, 0, 0},
    };
    for (const VrmlCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegWiz3d& w = make();
        // A refused file must leave the earlier values alone.
        w.result().projected = false;
        w.result().flipAxes = false;
        // 7 differs both from the initial 0 and from the 0 an accepted scan stores, so the checks
        // below can tell a value left alone from one written again.
        w.result().world[2] = w.result().model[2] = 7;
        answerer.clear();
        // path is null for the cases with content, and a std::string must not be built from null;
        // the condition keeps that branch to the cases that name a path.
        const std::string path = c.content.empty() ? c.path : folder.write(std::string(c.name) + ".wrl", c.content);
        const bool accepted = validateVrml(path);
        EXPECT_EQ(accepted, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(shownBoxes(), std::vector<std::string>{cannotContinue(c.message)});
            EXPECT_EQ(answerer.boxes().at(0).icon, platform::BoxIcon::Error);
            EXPECT_FALSE(w.result().projected);
            EXPECT_EQ(w.result().world[2], 7);
        } else {
            EXPECT_TRUE(shownBoxes().empty());
            EXPECT_TRUE(w.result().projected);
            EXPECT_TRUE(w.result().flipAxes);
            EXPECT_EQ(w.result().world[0], c.x);
            EXPECT_EQ(w.result().world[1], c.y);
            // The third number of the translation, 5 in the first case, is not taken over: the
            // elevation becomes 0 and replaces the 7 set above.
            EXPECT_EQ(w.result().world[2], 0);
            EXPECT_EQ(w.result().model[0], c.x);
            EXPECT_EQ(w.result().model[1], c.y);
            EXPECT_EQ(w.result().model[2], 0);
        }
        // Holds for accepted and refused files alike: a refusal is told through the message box
        // and leaves the wizard's error text empty.
        EXPECT_TRUE(w.errorText().empty());
        wizard->Destroy();
        // Cleared so that TearDown does not destroy the last case's wizard a second time.
        wizard = nullptr;
    }
}

TEST_F(RegWiz3dTest, VrmlPageUntickedChecksNothingAndTheScannedPointReachesThePointsPage) {
    make();
    // With the box ticked, this same empty path is refused with kVrmlFileEmpty.
    vrmlPage().pathBox()->SetValue("");
    EXPECT_TRUE(vrmlPage().Validate());
    EXPECT_TRUE(shownBoxes().empty());

    const std::string path =
        folder.write("map.wrl", std::string(kErdasHeader) + "\nTransform {\ntranslation 100 200 5\n}\n");
    ASSERT_TRUE(validateVrml(path));
    // The page is never shown in this test, so the copy from the wizard's result into the boxes is
    // asked for directly.
    pointsPage().TransferDataToWindow();
    // Row 0 is the world point and row 1 the model point. The scan stores the same x and y in
    // both, so the two rows read alike.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(pointsPage().box(row, 0)->GetValue(), "100");
        EXPECT_EQ(pointsPage().box(row, 1)->GetValue(), "200");
        EXPECT_EQ(pointsPage().box(row, 2)->GetValue(), "0");
    }
    EXPECT_TRUE(pointsPage().flipCheck()->GetValue());
    EXPECT_EQ(pointsPage().kindCombo()->GetSelection(), 0);
}

TEST_F(RegWiz3dTest, PointsPageRefusesOnlyNaNAndReadsTheRestInTheCLocale) {
    RegWiz3d& w = make();
    // Scales sit in row 2 of the boxes. 0.1 has no exact binary form, so it shows whether the text
    // stays short ("0.1", no tail of digits) and still reads back to the same double further down.
    w.result().scale[1] = 0.1;
    pointsPage().TransferDataToWindow();
    EXPECT_EQ(pointsPage().box(2, 1)->GetValue(), "0.1");
    EXPECT_EQ(pointsPage().box(2, 0)->GetValue(), "1");

    // A NaN box is refused once, whatever else is wrong.
    pointsPage().box(0, 2)->SetValue("nan");
    // A second NaN in another row: one box for the two of them shows that the check stops at the
    // first it finds.
    pointsPage().box(2, 2)->SetValue("NaN");
    EXPECT_FALSE(pointsPage().Validate());
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{cannotContinue(georeg::kInputMustBeNumeric)});
    EXPECT_TRUE(w.errorText().empty());

    answerer.clear();
    pointsPage().box(0, 0)->SetValue("512345.25");
    // Reading stops at the first character that can't belong to the number: "-4.5e3 m" gives
    // -4500. "12,5" gives 12 because the C locale's decimal sign is the point; a comma locale
    // would make it 12.5.
    pointsPage().box(0, 1)->SetValue("-4.5e3 m");
    pointsPage().box(0, 2)->SetValue("12,5");
    pointsPage().box(1, 0)->SetValue(" 3");
    // Text with no number in it is accepted and reads as 0, so this replaces the initial scale of
    // 1 with 0.
    pointsPage().box(2, 2)->SetValue("abc");
    pointsPage().flipCheck()->SetValue(false);
    pointsPage().kindCombo()->SetSelection(1);
    EXPECT_TRUE(pointsPage().Validate());
    EXPECT_TRUE(shownBoxes().empty());
    // Validate() checks the boxes; this call is what copies them into the wizard's result, so the
    // values are compared after it.
    ASSERT_TRUE(pointsPage().TransferDataFromWindow());
    EXPECT_EQ(w.result().world[0], 512345.25);
    EXPECT_EQ(w.result().world[1], -4500);
    EXPECT_EQ(w.result().world[2], 12);
    EXPECT_EQ(w.result().model[0], 3);
    EXPECT_EQ(w.result().scale[1], 0.1);
    EXPECT_EQ(w.result().scale[2], 0);
    EXPECT_FALSE(w.result().flipAxes);
    EXPECT_FALSE(w.result().projected);
}

TEST_F(RegWiz3dTest, PointsPageKindFollowsTheComboBox) {
    RegWiz3d& w = make();
    pointsPage().TransferDataToWindow();
    EXPECT_EQ(pointsPage().worldLabel()->GetLabel(), "Projected");
    wxComboBox* combo = pointsPage().kindCombo();
    // Selecting from code sends no wxEVT_COMBOBOX, and the label changes in answer to that event,
    // so the event a user's choice would cause is sent by hand.
    const auto choose = [combo](int index) {
        combo->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(index);
        combo->ProcessWindowEvent(event);
    };
    choose(1);
    EXPECT_EQ(pointsPage().worldLabel()->GetLabel(), "Geographic");
    choose(0);
    EXPECT_EQ(pointsPage().worldLabel()->GetLabel(), "Projected");
    pointsPage().TransferDataFromWindow();
    EXPECT_TRUE(w.result().projected);
    // A typed text that is none of the choices makes the registration geographic.
    combo->SetValue("Mercator");
    pointsPage().TransferDataFromWindow();
    EXPECT_FALSE(w.result().projected);
    // The page shows the kind it is given.
    pointsPage().TransferDataToWindow();
    // The typed "Mercator" is gone: the text is set again from the stored kind, which is now
    // geographic.
    EXPECT_EQ(combo->GetValue(), "Geographic");
    EXPECT_EQ(pointsPage().worldLabel()->GetLabel(), "Geographic");
}

TEST_F(RegWiz3dTest, FilePageRefusesOnlyAnExistingReadOnlyFile) {
    RegWiz3d& w = make();
    const std::string writable = folder.write("writable.xml", "<georeg/>");
    const std::string readOnly = folder.write("read-only.xml", "<georeg/>");
    // Read permission only, for everyone. It is asserted because the last case means nothing if
    // the file stays writable.
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    struct {
        std::string path;
        bool accepted;
    } cases[] = {{"", true}, {folder.pathOf("new.xml"), true}, {writable, true}, {readOnly, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        answerer.clear();
        filePage().pathBox()->SetValue(wxString::FromUTF8(c.path));
        EXPECT_EQ(filePage().Validate(), c.accepted);
        // A refusal shows exactly one box, and an accepted path shows none, even when the named
        // file already exists and would be overwritten.
        EXPECT_EQ(shownBoxes().size(), c.accepted ? 0u : 1u);
        if (!c.accepted) {
            EXPECT_EQ(shownBoxes().at(0), cannotContinue(georeg::kCannotAccessFile));
        }
    }
    // The path makes a round trip: from the box to the wizard, then back into a box emptied in
    // between, so the last check can't pass on leftover text.
    filePage().pathBox()->SetValue(wxString::FromUTF8(writable));
    filePage().TransferDataFromWindow();
    EXPECT_EQ(w.path(), wxString::FromUTF8(writable));
    filePage().pathBox()->SetValue("");
    filePage().TransferDataToWindow();
    EXPECT_EQ(filePage().pathBox()->GetValue(), wxString::FromUTF8(writable));
}

TEST_F(RegWiz3dTest, BrowseButtonsAskTheSeamAndTakeTheChosenPath) {
    make();
    platform::FileDialogAnswer chosen;
    chosen.accepted = true;
    chosen.paths = {"/data/scan.wrl"};
    // Answers are handed out in the order queued, so the VRML page's Browse has to be pressed
    // before the file page's.
    answerer.queueFileAnswer(chosen);
    chosen.paths = {"/data/xform.xml"};
    answerer.queueFileAnswer(chosen);
    const auto press = [](wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->ProcessWindowEvent(event);
    };
    press(vrmlPage().browseButton());
    press(filePage().browseButton());
    press(filePage().browseButton());  // cancelled: the box keeps its path
    // The third dialog finds no answer queued, which counts as cancelled, yet it is recorded like
    // the others.
    ASSERT_EQ(answerer.fileDialogs().size(), 3u);
    EXPECT_EQ(answerer.fileDialogs()[0].title, "VRML");
    EXPECT_EQ(answerer.fileDialogs()[0].filter, "(*.wrl)|*.wrl|(*.vrml)|*.vrml|All Supported|*.wrl;*.vrml");
    EXPECT_EQ(answerer.fileDialogs()[1].title, "XML");
    EXPECT_EQ(answerer.fileDialogs()[1].filter, "(*.xml)|*.xml|Any Type|*.*");
    EXPECT_EQ(vrmlPage().pathBox()->GetValue(), "/data/scan.wrl");
    EXPECT_EQ(filePage().pathBox()->GetValue(), "/data/xform.xml");
}

// ---- whole runs ----

// Presses the wizard's Next (Finish on the last page) or Cancel button as
// a user would.
void pressWizardButton(wxDialog& dialog, wxWindowID id) {
    // Gives null when the dialog has no button with this id. The assertion then leaves only this
    // helper, not the test that called it.
    auto* button = wxDynamicCast(dialog.FindWindow(id), wxButton);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    // Handled before the call returns, so the wizard has already changed page, or refused to, when
    // the caller looks at it next.
    button->ProcessWindowEvent(event);
}

// What the loader was handed, read while the file still exists.
struct LoadRecord {
    // Lets a test tell "never handed on" from "handed on once"; the path and text alone could not
    // show a second call.
    int calls = 0;
    std::string path;
    std::string text;
};

// Drives the real entry point, runRegWiz3d, with a callback that notes what it is given. The
// wizard lives inside that call, so tests reach it through the handler and check the record
// afterwards.
class RegWiz3dRunTest : public RegWiz3dTest {
protected:
    // Runs the wizard; once it shows, `fill` sets its boxes and the
    // buttons walk it to the end (Finish) or cancel it on the first page.
    void runWizard(std::function<void(RegWiz3d&)> fill, bool cancel = false) {
        // Has to be set up before runRegWiz3d, which does not return until the modal wizard is
        // closed.
        testing_::whenModalDialogShown([fill, cancel](wxDialog& dialog) {
            auto& shown = dynamic_cast<RegWiz3d&>(dialog);
            if (cancel)
                return pressWizardButton(dialog, wxID_CANCEL);
            // Welcome, VRML (unticked), points, file, closing page.
            for (int page = 0; page < 5; ++page) {
                // Called on each of the five pages before the button is pressed, because Next
                // checks and stores what the boxes hold at that moment. fill must look at the
                // current page itself to act on just one.
                fill(shown);
                pressWizardButton(dialog, wxID_FORWARD);
            }
        });
        georeg::runRegWiz3d(nullptr, [this](const wxString& path) {
            ++loaded.calls;
            loaded.path = path.utf8_string();
            // Read inside the callback: a temporary file is already removed by the time
            // runRegWiz3d returns.
            loaded.text = testing_::readFile(loaded.path);
        });
    }
    LoadRecord loaded;
    // Set by a test's own handler while the wizard is still open, and checked once it has closed.
    bool stayedOn = false;
};

// The boxes of the page on screen as a user types them.
void typePoint(RegWiz3d& w, const std::string& path) {
    // Does nothing on the other pages, so it can be called on every page of a run.
    if (w.GetCurrentPage() == w.specPtsPage()) {
        auto& points = *static_cast<georeg::rwSpecPts*>(w.specPtsPage());
        // World point, model point and scale, by row. The values differ enough that swapped rows
        // or axes would show in the registration read back, and the scale of 2 on the last axis
        // stands out from the default 1.
        const char* values[3][3] = {{"512000.5", "4650000.25", "120"}, {"1", "2", "3"}, {"1", "1", "2"}};
        for (int row = 0; row < 3; ++row)
            for (int axis = 0; axis < 3; ++axis)
                points.box(row, axis)->SetValue(values[row][axis]);
    } else if (w.GetCurrentPage() == w.specFilePage()) {
        static_cast<georeg::rwSpecFile*>(w.specFilePage())->pathBox()->SetValue(wxString::FromUTF8(path));
    }
}

TEST_F(RegWiz3dRunTest, FinishedRunWithoutANameWritesLoadsAndRemovesTheTemporaryFile) {
    ASSERT_TRUE(testing_::toolAvailable("xmllint")) << testing_::missingTool("xmllint");
    runWizard([](RegWiz3d& w) { typePoint(w, ""); });
    ASSERT_EQ(loaded.calls, 1);
    EXPECT_TRUE(shownBoxes().empty());
    // "/xform.xml" is ten characters long. Only the ending is compared, as the folder in front of
    // it varies from run to run.
    EXPECT_EQ(loaded.path.substr(loaded.path.size() - 10), "/xform.xml");
    struct stat info;
    // stat() failing means the temporary file is gone after the run.
    EXPECT_NE(stat(loaded.path.c_str(), &info), 0);

    // The loaded text is written out again because xmllint and GeoRegConfig both read from a file,
    // and the original no longer exists.
    const std::string copy = folder.write("copy.xml", loaded.text);
    EXPECT_TRUE(testing_::runCommand("xmllint --noout " + testing_::shellQuoted(copy)).ok());
    geokit::GeoRegConfig set;
    ASSERT_TRUE(set.read(copy.c_str())) << set.errorText().c_str();
    EXPECT_TRUE(set.isProjected());
    EXPECT_TRUE(set.isModel());
    // The flip was left at its initial tick, so the model's y axis maps to "-z" and its z axis to
    // "y". The next test unticks it and gets "y" and "z".
    EXPECT_EQ(set.axisX(), "x");
    EXPECT_EQ(set.axisY(), "-z");
    EXPECT_EQ(set.axisZ(), "y");
    EXPECT_EQ(set.scaleZ(), 2);
    ASSERT_EQ(set.points().count(), 1u);
    const geokit::GeoRegConfig::RegCoord& point = *set.points()[0];
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
    EXPECT_EQ(point.z, 3);
    EXPECT_EQ(point.east, 512000.5);
    EXPECT_EQ(point.north, 4650000.25);
    EXPECT_EQ(point.elevation, 120);
}

TEST_F(RegWiz3dRunTest, NamedFileIsWrittenThereAndHandedOn) {
    const std::string target = folder.pathOf("frame.reg");
    // target is captured by value, so the handler carries its own copy of the path.
    runWizard([target](RegWiz3d& w) {
        typePoint(w, target);
        // Runs after typePoint has filled the boxes and before Next is pressed, so the changed
        // flip and kind are stored together with the point.
        if (w.GetCurrentPage() == w.specPtsPage()) {
            auto& points = *static_cast<georeg::rwSpecPts*>(w.specPtsPage());
            points.flipCheck()->SetValue(false);
            points.kindCombo()->SetSelection(1);
        }
    });
    ASSERT_EQ(loaded.calls, 1);
    EXPECT_EQ(loaded.path, target);
    // Unlike the temporary file, a named one stays after the run and can be read where it was
    // written. The ".reg" ending does not keep it from being handed on.
    geokit::GeoRegConfig set;
    ASSERT_TRUE(set.read(target.c_str())) << set.errorText().c_str();
    EXPECT_TRUE(set.isGeographic());
    EXPECT_EQ(set.axisY(), "y");
    EXPECT_EQ(set.axisZ(), "z");
}

TEST_F(RegWiz3dRunTest, FailedWriteAndCancelShowTheirWarningsAndLoadNothing) {
    // The file page lets this path through, since it refuses only an existing read-only file. The
    // missing folder is noticed when the registration is written, after Finish.
    runWizard([](RegWiz3d& w) { typePoint(w, "/nonexistent/regwiz/frame.xml"); });
    EXPECT_EQ(loaded.calls, 0);
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{std::string("Failed|") + georeg::kWizardWriteFailed});
    // A failed write is a warning, while a page that refuses its input shows an error.
    EXPECT_EQ(answerer.boxes().at(0).icon, platform::BoxIcon::Warning);

    answerer.clear();
    // The fill is empty because a cancelled run returns before calling it.
    runWizard([](RegWiz3d&) {}, true);
    EXPECT_EQ(loaded.calls, 0);
    EXPECT_EQ(shownBoxes(), std::vector<std::string>{std::string("Cancelled|") + georeg::kWizardCancelled});
}

TEST_F(RegWiz3dRunTest, RefusedPageStaysOnScreen) {
    // Sets its own handler, as runWizard would press on through all the pages without noticing
    // that one had refused.
    testing_::whenModalDialogShown([this](wxDialog& dialog) {
        auto& shown = dynamic_cast<RegWiz3d&>(dialog);
        pressWizardButton(dialog, wxID_FORWARD);
        auto& vrml = *static_cast<georeg::rwSourceVrml*>(shown.sourceVrmlPage());
        vrml.verifyCheck()->SetValue(true);
        pressWizardButton(dialog, wxID_FORWARD);  // no path
        // Must be noted before Cancel, which ends the wizard.
        stayedOn = shown.GetCurrentPage() == shown.sourceVrmlPage();
        pressWizardButton(dialog, wxID_CANCEL);
    });
    georeg::runRegWiz3d(nullptr, [this](const wxString&) { ++loaded.calls; });
    EXPECT_TRUE(stayedOn);
    // Two boxes in this order: the page's refusal, then the notice that the wizard was cancelled.
    // The refusal does not end the run by itself.
    EXPECT_EQ(shownBoxes(), (std::vector<std::string>{cannotContinue(georeg::kVrmlFileEmpty),
                                                      std::string("Cancelled|") + georeg::kWizardCancelled}));
}

} // namespace
} // namespace georeg_test
