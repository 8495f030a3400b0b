// The GeoTool's hint dialog on a (virtual) display: its controls, what OK
// does with the box, and the modal run over the document's host window.
// The preferences object is the process's own: every test sets the value it
// looks at; the registry is the test's.
#include "viewtools/GeoAwareDialog.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "libacro/WindowHelpers.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <string>

using namespace vantorel;
using plugin::UserPreferences;
using viewtools::GeoAwareDialog;

namespace {

UserPreferences& preferences() { return UserPreferences::instance(); }

// Counts the observers' notifications of a subject while it is attached.
class NotificationCount : public toolkit::Observer {
public:
    explicit NotificationCount(toolkit::Subject& subject) : subject_(subject) { subject_.attach(this); }
    ~NotificationCount() override { subject_.detach(this); }
    void update(toolkit::Subject*, toolkit::EventArgs*) override { ++count; }
    int count = 0;

private:
    toolkit::Subject& subject_;
};

// Counts the modal runs wx starts; once told to, answers them with Cancel
// without showing the dialog (a dialog that should not show then fails the
// test instead of waiting for a user).
class ModalRunCount : public wxModalDialogHook {
public:
    int runs = 0;
    bool answerCancel = false;

protected:
    int Enter(wxDialog*) override {
        ++runs;
        return answerCancel ? wxID_CANCEL : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class GeoAwareHint : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
    }
    void TearDown() override {
        delete dialog;
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
    }

    // A fresh host application with windows and one document open.
    host::AVDoc openDocument() {
        host::AppConfig config;
        config.windows = true;
        host::avAppInitialize(config);
        return host::driver::open(folder.write(
            "page.pdf", vantorel::testing::pdfText({"<< /Type /Catalog /Pages 2 0 R >>",
                                                    "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >>",
                                                    "<< /Type /Page /Parent 2 0 R >>"},
                                                   "/Root 1 0 R")));
    }

    // Presses OK as a click on the button does.
    static void pressOk(wxDialog& shown) {
        wxWindow* ok = shown.FindWindow("ID_OK");
        ASSERT_NE(ok, nullptr);
        wxCommandEvent event(wxEVT_BUTTON, ok->GetId());
        event.SetEventObject(ok);
        ok->GetEventHandler()->ProcessEvent(event);
    }

    vantorel::testing::TempFolder folder{"geo-aware-hint"};
    vantorel::testing::ScopedEnv env;
    GeoAwareDialog* dialog = nullptr;
};

TEST_F(GeoAwareHint, ControlsCarryTheirNamesAndTexts) {
    dialog = new GeoAwareDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "GeoTool");

    auto* text = dynamic_cast<wxStaticText*>(dialog->FindWindow("ID_LBLTEXT"));
    ASSERT_NE(text, nullptr);
    // Wrapped at 350 pixels: single line feeds come in where lines break
    // (after the word that overflows), and a blank line parts the
    // paragraphs.
    wxString label = text->GetLabel();
    EXPECT_GT(label.Freq('\n'), 6) << label;
    label.Replace("\n\n", "|");
    label.Replace("\n", " ");
    EXPECT_EQ(label.utf8_string(),
              "Single-clicking freezes and unfreezes the coordinate display.|"
              "Double-clicking centers the location on screen and freezes the coordinate display.|"
              "Right-clicking displays a shortcut menu from which you can control the visibility of the "
              "mini-coordinate display and the GeoLocator, Google map a point on the map and measure length and area.|"
              "Refer to the online Help for more information about the GeoTool tool.");

    EXPECT_NE(dynamic_cast<wxStaticLine*>(dialog->FindWindow("ID_STATICLINE1")), nullptr);
    auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow("ID_CBDONOTSHOW"));
    ASSERT_EQ(box, dialog->doNotShowBox());
    EXPECT_EQ(box->GetLabel(), "Do not show this again");
    EXPECT_EQ(box->GetSize(), wxSize(275, 23));
    EXPECT_FALSE(box->GetValue());
    auto* ok = dynamic_cast<wxButton*>(dialog->FindWindow("ID_OK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");

    // Fitted: every control lies inside the dialog's client area.
    const wxRect client(dialog->GetClientSize());
    for (wxWindow* child : dialog->GetChildren())
        EXPECT_TRUE(client.Contains(child->GetRect())) << child->GetName();
}

// OK stores the opposite of the box, whatever the preference was, and
// tells no observer: the value waits for the next save.
TEST_F(GeoAwareHint, OkStoresTheOppositeOfTheBoxWithoutNotifying) {
    struct Case {
        bool before;
        bool ticked;
        bool after;
    };
    for (const Case& c : {Case{true, true, false}, Case{true, false, true}, Case{false, false, true}}) {
        SCOPED_TRACE(std::to_string(c.before) + " ticked " + std::to_string(c.ticked));
        preferences().geoToolAwareness = c.before;
        delete dialog;
        dialog = new GeoAwareDialog(nullptr);
        dialog->doNotShowBox()->SetValue(c.ticked);
        const NotificationCount notified(preferences());
        pressOk(*dialog);
        EXPECT_EQ(preferences().geoToolAwareness, c.after);
        EXPECT_EQ(notified.count, 0);
    }
}

// The hint runs modally over the document's window, which stays disabled
// meanwhile; a ticked box and OK end the run and turn the hint off, so that
// the next run shows nothing.
TEST_F(GeoAwareHint, RunsModallyOverTheDocumentUntilTurnedOff) {
    const host::AVDoc view = openDocument();
    auto* hostWidget = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    ASSERT_NE(hostWidget, nullptr);
    preferences().geoToolAwareness = true;
    ModalRunCount modalRuns;
    modalRuns.Register();

    bool hostDisabledMeanwhile = false;
    vantorel::testing::whenModalDialogShown([&](wxDialog& dialog) {
        auto* shown = dynamic_cast<GeoAwareDialog*>(&dialog);
        if (!shown) {
            dialog.EndModal(wxID_CANCEL);  // not ours: the expectations below fail
            return;
        }
        hostDisabledMeanwhile = !gtk_widget_get_sensitive(hostWidget);
        shown->doNotShowBox()->SetValue(true);
        pressOk(*shown);
    });
    viewtools::runGeoAwareHint(view);
    EXPECT_EQ(modalRuns.runs, 1);
    EXPECT_TRUE(hostDisabledMeanwhile);
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWidget));
    EXPECT_FALSE(preferences().geoToolAwareness);
    EXPECT_EQ(libacro::currentModalDialog(), nullptr);
    EXPECT_EQ(host::avAppModalDepth(), 0);

    // Turned off: no dialog.
    modalRuns.answerCancel = true;
    viewtools::runGeoAwareHint(view);
    EXPECT_EQ(modalRuns.runs, 1);
}

} // namespace
