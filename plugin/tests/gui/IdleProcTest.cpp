// The shell's idle procedure in the host's idle ticks: wx's pending calls
// and the GLib loop's sources (where wx's timers live) are served by it,
// even when the host's views have no windows and the host turns no loop.
#include "plugin/notification/PageViewProcs.h"

#include "host/AVApp.h"
#include "host/Driver.h"
#include "plugin/tests/support/WxTestSession.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <wx/app.h>

namespace {

gboolean countGlibRun(gpointer counter) {
    ++*static_cast<int*>(counter);
    return G_SOURCE_REMOVE;
}

TEST(IdleProc, ServesWxCallsAndGlibSourcesEveryFifteenTicks) {
    ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
    host::avAppInitialize(host::AppConfig{});  // views without windows
    host::avAppRegisterIdleProc(&plotwise::notification::onIdle, nullptr, 15);

    int wxCalls = 0;
    int glibRuns = 0;
    wxTheApp->CallAfter([&] { ++wxCalls; });
    g_idle_add(&countGlibRun, &glibRuns);

    host::driver::idle(14);
    EXPECT_EQ(wxCalls, 0);
    EXPECT_EQ(glibRuns, 0);
    host::driver::idle(1);
    EXPECT_EQ(wxCalls, 1);
    EXPECT_EQ(glibRuns, 1);

    host::avAppUnregisterIdleProc(&plotwise::notification::onIdle, nullptr);
    host::avAppInitialize(host::AppConfig{});
}

} // namespace
