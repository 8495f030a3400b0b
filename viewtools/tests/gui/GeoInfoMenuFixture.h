#pragma once
// The GeoInfo popup menu over the GDAL-made map of MapViewTest on a
// (virtual) display, in the locate window's set-up (a fresh host with
// windows per test, wx started, the geo module's shell set up) with the
// icons' archive reachable: the geo tool made active, the driver's right
// clicks pop the menu up as the host does and the queued popup answer runs
// its item. Message boxes and desktop opens are recorded; the user
// script list is emptied and the preferences the menu changes are put back.
// Device (x, y) is the raster's pixel (x, y): UTM 33 N
// (500000 + 10 x, 5004000 - 10 y).

#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/Driver.h"
#include "host/HFT.h"
#include "libacro/AVDocManager.h"
#include "platform/ShellOpen.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/HostTables.h"
#include "plugin/UserPreferences.h"
#include "plugin/exported/ScriptMenuItems.h"
#include "plugin/menus/ToolbarBitmaps.h"
#include "plugin/tests/support/HostTableFakes.h"
#include "viewtools/GeoInfoMenu.h"
#include "viewtools/GeoTool.h"
#include "viewtools/tests/gui/LocatorWindowFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace viewtools_gui_test {

class GeoInfoMenuTest : public LocatorWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(LocatorWindowTest::SetUp());
        // The icons' archive and the marks' appearances of the install folder.
        env.set("CARTELLE_DATA", std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo");
        vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
        multiCoordBefore_ = preferences.displayMultiCoord;
        preferences.displayMultiCoord = true;
        preferences.geoToolAwareness = false;
        vantorel::plugin::scriptMenuItems().clear();
        plugin_test::resetTableFakes();
    }
    void TearDown() override {
        vantorel::plugin::scriptMenuItems().clear();
        vantorel::plugin::formsTable = host::HFT();
        plugin_test::resetTableFakes();
        vantorel::plugin::UserPreferences::instance().displayMultiCoord = multiCoordBefore_;
        LocatorWindowTest::TearDown();
    }

    // The map opened in front with the geo tool active.
    static host::AVDoc openWithGeoTool(const std::string& path = mapPath()) {
        const host::AVDoc view = openMap(path);
        vantorel::viewtools::geoToolButtonExecute();
        EXPECT_TRUE(vantorel::viewtools::geoToolIsActive());
        return view;
    }

    // The user right-clicks at the device point and picks the item of that
    // title from the menu (none: picks nothing).
    static void rightClickChoosing(host::AVDoc view, int x, int y, const std::string& title) {
        host::driver::queuePopupAnswer(title == "none" ? std::nullopt : std::optional<std::string>(title));
        host::driver::moveCursor(view, x, y);
        host::driver::rightClick(view, x, y);
    }
    // The user clicks at the device point.
    static void clickAt(host::AVDoc view, int x, int y) {
        host::driver::moveCursor(view, x, y);
        host::driver::click(view, x, y);
    }

    // The menu's items as "title|name".
    static std::vector<std::string> itemRows(host::AVMenu menu) {
        std::vector<std::string> rows;
        for (int i = 0; i < host::avMenuGetNumMenuItems(menu); ++i) {
            const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, i);
            rows.push_back(host::avMenuItemGetTitle(item) + "|" + host::atomToString(host::avMenuItemGetName(item)));
            host::avMenuItemRelease(item);
        }
        return rows;
    }
    // The title of the menu's item of that name; "(none)" without one.
    static std::string titleOf(host::AVMenu menu, const std::string& name) {
        for (const std::string& row : itemRows(menu))
            if (row.substr(row.find('|') + 1) == name)
                return row.substr(0, row.find('|'));
        return "(none)";
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : boxes.boxes())
            texts.push_back(box.text);
        return texts;
    }

    platform::RecordingAnswerer boxes;
    platform::ScopedAnswerer boxScope{boxes};
    platform::RecordingShellOpener opener;
    platform::ScopedShellOpener openerScope{opener};

private:
    bool multiCoordBefore_ = true;
};

} // namespace viewtools_gui_test
