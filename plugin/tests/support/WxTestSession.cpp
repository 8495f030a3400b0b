/*
 * Keeps one wx application for the whole test program: a global gtest environment records whether
 * it was started, the first test that needs it starts it, and the environment's teardown ends it.
 * Questions about modal dialogs go through wx's queue of pending calls, so they are answered
 * inside the dialog's own loop while the test is blocked in the modal run.
 */
#include "plugin/tests/support/WxTestSession.h"

#include "host/GtkWindows.h"
#include "libacro/WindowHelpers.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>

#include <cstdio>
#include <utility>

namespace vantorel::testing {

namespace {

wxAppConsole* createApp() { return new wxApp; }

void logAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    std::fprintf(stderr, "wx assert %s:%d %s: %s %s\n", file.utf8_str().data(), line, func.utf8_str().data(),
                 cond.utf8_str().data(), msg.utf8_str().data());
}

// Cleans wx up at the end of the program when a test started it.
class WxSession : public ::testing::Environment {
public:
    bool started = false;

    void TearDown() override {
        if (!started)
            return;
        // wx is still alive while the events left by OnExit are served; wxEntryCleanup comes last
        // because it destroys wxTheApp.
        wxTheApp->OnExit();
        host::windowsServeEvents();
        wxEntryCleanup();
        started = false;
    }
};

// One turn's question for the modal dialog shown: acts on it, or asks
// again at the next turn.
struct AskForModalDialog {
    std::function<void(wxDialog&)> act;

    void operator()() const {
        if (wxDialog* shown = vantorel::libacro::currentModalDialog())
            act(*shown);
        else
            wxTheApp->CallAfter(*this);
    }
};

WxSession* const session = static_cast<WxSession*>(::testing::AddGlobalTestEnvironment(new WxSession));

} // namespace

void ensureWxStarted() {
    if (session->started)
        return;
    ASSERT_TRUE(host::windowsStart());
    wxSetAssertHandler(logAssert);
    wxApp::SetInitializerFunction(createApp);
    // Static, so that the arguments outlive this call for as long as wx refers to them.
    static int argc = 1;
    static char name[] = "plugin_gui_tests";
    static char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    // Set before CallOnInit, so that a start failing from here on is still cleaned up.
    session->started = true;
    ASSERT_TRUE(wxTheApp->CallOnInit());
    wxInitAllImageHandlers();
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
}

void whenModalDialogShown(std::function<void(wxDialog&)> act) {
    wxTheApp->CallAfter(AskForModalDialog{std::move(act)});
}

} // namespace vantorel::testing
