// Every window of the plug-in's shell fits its contents and the (virtual)
// screen when it shows, opened as a person opens it over a map: the file
// properties window, the mini displays and the inbox indicator, the
// preferences, the About box and the locale warning.
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "plugin/app/LocaleWarning.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/minidisplay/MiniDisplayWindow.h"
#include "plugin/minidisplay/MiniEMailFrame.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "plugin/tests/support/WindowFit.h"
#include "testsupport/ScopedEnv.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

namespace plugin = vantorel::plugin;
namespace testing_ = vantorel::testing;
using vantorel::orvanta::MiniDisplays::MCDlgController;
using vantorel::orvanta::MiniDisplays::MCDlgControllerFactory;

// A made-up owner id for the notification registration in SetUp. The number is arbitrary and
// points at no object, so it must not be dereferenced.
const host::ExtensionId kShellWindowsOwner{reinterpret_cast<void*>(0x5f17)};

class ShellWindowsFit : public plugin_test::OnScreenMapViewTest {
protected:
    void SetUp() override {
        // A fatal failure inside startOnScreen returns from that helper alone; the macro makes
        // SetUp return as well, so no map is opened without a screen.
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        // Both folders are redirected before the notifications are registered and the map is
        // opened, so that what those steps read or write stays in the test's folder.
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder().pathOf("data"));
        plotwise::notification::registerPluginNotifications(kShellWindowsOwner);
        view_ = openMap();
        // The pointer over the map: the mini displays show.
        host::driver::moveCursor(view_, 100, 100);
    }
    void TearDown() override {
        // The views and the shell go while the screen they are drawn on still exists.
        closeViewsAndShell();
        endOnScreen();
    }

    // Looked up afresh on each call through the view's document. The result can be null, which the
    // openers below check before using it.
    MCDlgController* controller() const {
        return MCDlgControllerFactory::instance().controllerFor(host::avDocGetPDDoc(view_));
    }

    host::AVDoc view_;

private:
    // A member rather than a local of SetUp, so that it lives through the test body and TearDown.
    testing_::ScopedEnv env_;
};

TEST_F(ShellWindowsFit, EachWindowLiesOnTheScreenAtItsContentsSize) {
    // An opener returns the window to measure, or null when there is none.
    const std::vector<testing_::WindowOpening> windows = {
        {"Cartelle File Properties",
         [this]() -> wxTopLevelWindow* {
             // Showing returns no window, so the dialog is found again through its document.
             plugin::showFilePropertiesDialog();
             return plugin::filePropertiesDialogFor(host::avDocGetPDDoc(view_));
         },
         true},
        {"Mini display",
         [this]() -> wxTopLevelWindow* {
             // The order of the tests matters: entries()[0] may be read only once the controller
             // is known to exist and its list to hold something.
             return controller() && !controller()->entries().empty() ? controller()->entries()[0].holder->window
                                                                     : nullptr;
         }},
        {"Inbox indicator",
         [this]() -> wxTopLevelWindow* { return controller() ? controller()->inboxIndicator() : nullptr; }},
    };
    testing_::expectEachFitsScreen(windows);
}

TEST_F(ShellWindowsFit, EachModalDialogLiesOnTheScreenAtItsContentsSize) {
    // These openers return nothing: a modal call comes back only after its dialog has closed, when
    // there is no window left to measure.
    const std::vector<testing_::ModalOpening> dialogs = {
        {"Vantorel Preferences", [] { plugin::showPreferencesDialog(); }},
        {"About", [] { vantorel::libacro::procs::aboutBox(nullptr); }},
        {"Locale warning", [] { plugin::showLocaleWarning("Language", "The language of the system is not offered."); }},
    };
    testing_::expectEachModalFitsScreen(dialogs);
}

} // namespace
