// The dialogs' parent window adopted into a page view's host window, and
// the toolbar's About box, on a (virtual) display with wx started as the
// plug-in starts it.
#include "guikit/Dialogs.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/menus/ToolbarAbout.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/nativewin.h>

using namespace vantorel;

namespace {

// wx runs from the first test that needs it to the end of the program
// (WxTestSession.h), over the host's windows.

GdkWindow* toplevelOf(host::AVDoc view) {
    auto* widget = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(view)));
    return widget ? gtk_widget_get_window(widget) : nullptr;
}

class ParentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        host::AppConfig config;
        config.windows = true;
        host::avAppInitialize(config);
        ASSERT_TRUE(host::gtkViewWindowsInstalled());
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        pdf = folder.write("page.pdf", vantorel::testing::pdfText(
                                           {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 /Kids [3 0 R] >>",
                                            "<< /Type /Page /Parent 2 0 R >>"},
                                           "/Root 1 0 R"));
    }
    void TearDown() override {
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
    }

    vantorel::testing::TempFolder folder{"parent-window"};
    std::string pdf;
};

TEST_F(ParentWindow, AdoptsThePageViewsToplevelHiddenAndLeavesItAlive) {
    EXPECT_EQ(libacro::createAcrobatParentWindow(), nullptr);  // no document open

    const host::AVDoc first = host::driver::open(pdf);
    const host::AVDoc second = host::driver::open(pdf);
    ASSERT_NE(toplevelOf(first), nullptr);
    ASSERT_NE(toplevelOf(first), toplevelOf(second));
    EXPECT_EQ(libacro::hostWindowOfPageView(host::AVPageView{}), toplevelOf(second));  // the active one
    EXPECT_EQ(libacro::hostWindowOfPageView(host::avDocGetPageView(first)), toplevelOf(first));

    wxWindow* parent = libacro::createAcrobatParentWindow(host::avDocGetPageView(first));
    ASSERT_NE(parent, nullptr);
    EXPECT_FALSE(parent->IsShown());
    delete parent;

    auto* made = new wxNativeContainerWindow();
    ASSERT_TRUE(libacro::initAcrobatParentWindow(*made));
    EXPECT_FALSE(made->IsShown());
    delete made;

    // The host's windows outlive their wrappers.
    EXPECT_TRUE(GDK_IS_WINDOW(toplevelOf(first)));
    EXPECT_FALSE(gdk_window_is_destroyed(toplevelOf(first)));
    EXPECT_FALSE(gdk_window_is_destroyed(toplevelOf(second)));
}

// wx ties an adopted parent to the frame clock of the host's window, which
// outlives the parent: once the parent is gone, nothing of it may be left
// there for the window's next layout to call.
TEST_F(ParentWindow, AParentGoneLeavesNothingOnTheHostWindowsFrameClock) {
    const host::AVDoc view = host::driver::open(pdf);
    GdkFrameClock* clock = gdk_window_get_frame_clock(toplevelOf(view));
    ASSERT_NE(clock, nullptr);
    wxWindow* parent = libacro::createAcrobatParentWindow(host::avDocGetPageView(view));
    ASSERT_NE(parent, nullptr);
    gpointer tied = static_cast<wxWindowGTK*>(parent);
    EXPECT_NE(g_signal_handler_find(clock, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, tied), 0u);
    delete parent;
    EXPECT_EQ(g_signal_handler_find(clock, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, tied), 0u);
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_LAYOUT);
    host::windowsServeEvents();
}

TEST_F(ParentWindow, ToolbarAboutBoxOverTheAdoptedParent) {
    vantorel::testing::ScopedEnv env;
    env.set("CARTELLE_DATA", folder.path());
    EXPECT_EQ(libacro::toolbarAboutPicturePath(),
              wxString::FromUTF8(folder.path()) + "/resource.zip#zip:Cxlt-Toolbar.bmp");

    host::driver::open(pdf);
    wxWindow* parent = libacro::createAcrobatParentWindow();
    ASSERT_NE(parent, nullptr);
    guikit::AboutDialog* about = libacro::newToolbarAboutDialog(parent, wxDateTime(1, wxDateTime::Feb, 2024));
    EXPECT_EQ(about->GetTitle(), "About Vantorel Toolbar");
    EXPECT_EQ(about->GetParent(), parent);
    about->Destroy();
    delete parent;
}

// The help items open the plug-in's help once wx runs: without books in the
// install folder that is the missing-file box.
TEST_F(ParentWindow, HelpItemsOpenTheHelpOrReportTheMissingBook) {
    vantorel::testing::ScopedEnv env;
    env.set("CARTELLE_DATA", folder.pathOf("no-install"));
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scope(answerer);
    libacro::procs::openToolbarHelp(nullptr);
    libacro::procs::openToolbarWebHelp(nullptr);
    ASSERT_EQ(answerer.boxes().size(), 2u);
    EXPECT_EQ(answerer.boxes()[0].text, "The application's help file is missing. Please re-install the product.");
}

} // namespace
