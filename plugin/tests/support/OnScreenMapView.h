#pragma once
// The GDAL-made map of MapViewTest in a host whose views are on a (virtual)
// display, with wx started: the fixture of the plug-in's window tests. The
// common data folder is the build's, as the installed plug-in reads the
// installed one. Each test starts the host afresh and gets an empty
// document manager; the test's TearDown ends the host as MapViewTest does
// and then lets the windows serve their last events.

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "plugin/tests/support/WxTestSession.h"
#include "twx/TwxConverter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace plugin_test {

class OnScreenMapViewTest : public MapViewTest {
protected:
    static void SetUpTestSuite() {
        setenv("VANTOREL_COMMON_DIR", VANTOREL_TEST_COMMON_DIR, 1);
        MapViewTest::SetUpTestSuite();
    }

    // The host afresh with its views on screen at that size, wx running.
    static void startOnScreen(int viewWidth, int viewHeight) {
        host::AppConfig config;
        config.windows = true;
        config.viewWidth = viewWidth;
        config.viewHeight = viewHeight;
        host::avAppInitialize(config);
        ASSERT_TRUE(host::gtkViewWindowsInstalled());
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        vantorel::libacro::AVDocManager::destroyInstance();
    }
    // Closes every view, then undoes what the shell's notifications set up:
    // their registration, the markup readers and writers a cached
    // document's store registered, and the shell's service slots.
    static void closeViewsAndShell() {
        for (host::AVDoc view : host::avAppGetDocs())
            host::driver::close(view);
        plotwise::notification::unregisterPluginNotifications();
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
        vantorel::plugin::ShellServices::instance().clear();
    }
    static void endOnScreen() {
        vantorel::libacro::AVDocManager::destroyInstance();
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
    }
};

} // namespace plugin_test
