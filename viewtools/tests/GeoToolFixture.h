#pragma once
// The geo tool over the GDAL-made map of MapViewTest, in a fresh host per
// test: the shell's notifications and page-view procedures registered, the
// viewing tools' service slots wired, the tool registered, the marks'
// template reachable; views are closed (so uncached) before the host goes.
// Cursor names and the shared cursor record are read back as a user sees
// them.

#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/NotificationList.h"
#include "plugin/notification/ToolHooks.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "testsupport/ScopedEnv.h"
#include "twx/TwxConverter.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/GeoInfoMenu.h"
#include "viewtools/GeoTool.h"
#include "viewtools/ServiceWiring.h"

#include <string>

namespace viewtools_test {

// The shell around the geo tool as the geo module sets it up: exchange
// formats, the service slots wired, the notifications and page-view
// procedures registered, the tool registered.
inline void startGeoToolShell(host::ExtensionId owner) {
    vantorel::twx::ensureDefaultConverters();
    vantorel::viewtools::wireShellServices(vantorel::plugin::ShellServices::instance());
    plotwise::notification::registerPluginNotifications(owner);
    vantorel::viewtools::registerGeoTool();
}

// Views closed (so uncached; with windows, the windows wx deletes when
// idle go too), then all that startGeoToolShell set up, and the tool's
// click locations and last popup menu forgotten.
inline void endGeoToolShell() {
    for (host::AVDoc view : host::avAppGetDocs())
        host::driver::close(view);
    vantorel::viewtools::releaseGeoInfoPopupMenu();
    host::windowsServeEvents();
    plotwise::notification::unregisterPluginNotifications();
    vantorel::plugin::ShellServices::instance().clear();
    plotwise::notification::restoreDefaultToolHooks();
    vantorel::viewtools::clickLocation() = vantorel::libacro::CursorLocation();
    vantorel::viewtools::rightClickLocation() = vantorel::libacro::CursorLocation();
    vantorel::twx::clearImporterRegistry();
    vantorel::twx::clearExporterRegistry();
}

// The name of the cursor shown now; "arrow" for the standard one.
inline std::string shownCursorName() {
    const std::string name = host::avCursorName(host::avSysGetCursor());
    return name.empty() ? "arrow" : name;
}

class GeoToolTest : public plugin_test::MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        env_.set("XDG_DATA_HOME", folder().pathOf("user-" + std::to_string(++round_)));
        // The marks' appearances live in the product's install folder.
        env_.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
        awarenessBefore_ = vantorel::plugin::UserPreferences::instance().geoToolAwareness;
        startGeoToolShell(kOwner);
    }
    void TearDown() override {
        endGeoToolShell();
        vantorel::plugin::UserPreferences::instance().geoToolAwareness = awarenessBefore_;
        MapViewTest::TearDown();
    }

    // The map opened in front with the geo tool made active by its button
    // (the one-time hint off).
    static host::AVDoc openWithGeoTool(const std::string& path = mapPath()) {
        const host::AVDoc view = openMap(path);
        vantorel::plugin::UserPreferences::instance().geoToolAwareness = false;
        vantorel::viewtools::geoToolButtonExecute();
        EXPECT_TRUE(vantorel::viewtools::geoToolIsActive());
        return view;
    }

    // The geo tool's record of the view's document; null when not cached.
    static vantorel::plugin::GeoToolInfo* toolOf(host::AVDoc view) {
        vantorel::libacro::AVDocManager& manager = vantorel::libacro::AVDocManager::instance();
        if (!manager.isCached(host::avDocGetPDDoc(view)))
            return nullptr;
        return vantorel::plugin::geoToolInfoOf(manager.geoDocForAVDoc(view));
    }

    static std::string cursorName() { return shownCursorName(); }

    static bool defaultToolActive() { return host::avAppGetActiveTool() == host::avAppGetDefaultTool(); }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x6e0)};

private:
    static inline int round_ = 0;
    vantorel::testing::ScopedEnv env_;
    bool awarenessBefore_ = true;
};

} // namespace viewtools_test
