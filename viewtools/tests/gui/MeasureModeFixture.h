#pragma once
// The measure mode over GDAL-made maps on a (virtual) display: the UTM map
// of MapViewTest and a map of the same size in EPSG:4326 (15..15.06 E,
// 45..45.04 N, 0.0001 degree pixels). A fresh host with windows per test,
// wx started, the geo module's shell set up (notifications, page-view
// procedures, service slots), so that the driver's moves, clicks and keys
// reach the measure hooks as the host sends them. Device (x, y) is the
// rasters' pixel (x, y) (zoom 1, scrolled to the page's top-left).
//
// The measure preferences the tests change are put back; the views are
// closed (their windows with them) and the measure state emptied before
// the host goes.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/UserPreferences.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/notification/ToolHooks.h"
#include "plugin/tests/support/OnScreenMapView.h"
#include "testsupport/ScopedEnv.h"
#include "viewtools/MeasureMode.h"
#include "viewtools/MeasureWindow.h"
#include "viewtools/tests/GeoToolFixture.h"
#include "viewtools/tests/GeodesicOracle.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace viewtools_gui_test {

namespace vt = vantorel::viewtools;

// The two ways a person leaves the measure mode: Escape, or another tool
// chosen (as choosing a stamp does).
struct ModeLeaving {
    const char* how;
    void (*leave)(host::AVDoc view);
};

inline const ModeLeaving kModeLeavings[] = {
    {"Escape", [](host::AVDoc view) { host::driver::keyDown(view, host::driver::keys::Escape); }},
    {"another tool",
     [](host::AVDoc) {
         static const char otherTool = 0;
         plotwise::notification::ToolHooks other;
         other.tag = &otherTool;
         plotwise::notification::activateToolCallbacks(other);
     }},
};

class MeasureModeTest : public plugin_test::OnScreenMapViewTest {
protected:
    static void SetUpTestSuite() {
        OnScreenMapViewTest::SetUpTestSuite();
        geographicPath_ = folder().pathOf("geographic.pdf");
        const vantorel::testing::CommandResult made = vantorel::testing::makeGeoPdf(
            geographicPath_, "-outsize 600 400 -bands 1 -a_srs EPSG:4326 -a_ullr 15 45.04 15.06 45", "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output << vantorel::testing::missingTool("gdal_translate");
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(startOnScreen(kViewWidth, kViewHeight));
        env.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        env.set("XDG_DATA_HOME", folder().pathOf("user"));
        vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
        saved_ = {preferences.measureUnits, preferences.areaUnits,      preferences.mtMagNorth,
                  preferences.mtDisplayLeft, preferences.mtDisplayTop, preferences.displayType};
        preferences.measureUnits = 3;  // metres
        preferences.areaUnits = 0;     // square metres with them
        preferences.mtMagNorth = true;
        preferences.displayType = vantorel::toolkit::String("DEGS");
        viewtools_test::startGeoToolShell(kOwner);
        // As the plug-in's start does: the magnetic model in the common data.
        vt::initMagneticModelPath();
        emptyMeasureState();
    }
    void TearDown() override {
        viewtools_test::endGeoToolShell();
        emptyMeasureState();
        vantorel::plugin::UserPreferences& preferences = vantorel::plugin::UserPreferences::instance();
        preferences.measureUnits = saved_.measureUnits;
        preferences.areaUnits = saved_.areaUnits;
        preferences.mtMagNorth = saved_.magNorth;
        preferences.mtDisplayLeft = saved_.left;
        preferences.mtDisplayTop = saved_.top;
        preferences.displayType = saved_.displayType;
        endOnScreen();
    }

    static void emptyMeasureState() {
        vt::stopGeoMeasure();
        vt::MeasureState& state = vt::measureState();
        state.mode = vt::kMeasureLength;
        state.count = 0;
        state.measureAVDoc = host::AVDoc();
        state.measuredPage = -1;
        state.firstMapframe = nullptr;
        state.measuring = state.crossing = state.justRemoved = state.skipNextAdd = false;
        state.located.fill(vantorel::libacro::CursorLocation());
    }

    static std::string utmPath() { return mapPath(); }
    static std::string geographicPath() { return geographicPath_; }
    // The GeoTIFF that makeGeoPdf wrote beside the map.
    static std::string rasterOf(const std::string& map) { return map + ".tif"; }

    // The map opened in front and the mode started from the measure
    // button's item.
    static host::AVDoc openMeasuring(int mode, const std::string& path = mapPath()) {
        const host::AVDoc view = openMap(path);
        if (mode == vt::kMeasureArea)
            vt::measureAreaButtonExecute();
        else
            vt::measureLengthButtonExecute();
        host::windowsServeEvents();
        EXPECT_NE(windowOf(view), nullptr);
        return view;
    }

    static vantorel::acrokit::PdflGeoDoc* documentOf(host::AVDoc view) {
        return vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    }
    // The document's measure window as its property map holds it; null when none.
    static vt::geoMeasureDlg* windowOf(host::AVDoc view) {
        return static_cast<vt::geoMeasureDlg*>(documentOf(view)->properties().find(
            vantorel::toolkit::String(plotwise::notification::kMeasureDialogKey)));
    }
    static std::string fieldText(host::AVDoc view, vt::MeasureField field) {
        vt::geoMeasureDlg* window = windowOf(view);
        return window ? window->field(field)->GetValue().utf8_string() : "(no window)";
    }
    // The number a field begins with; NaN when it shows none.
    static double fieldNumber(host::AVDoc view, vt::MeasureField field) {
        const std::string text = fieldText(view, field);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        return end == text.c_str() ? NAN : value;
    }

    // The user moves to the point and clicks there.
    static bool clickAt(host::AVDoc view, int x, int y) {
        host::driver::moveCursor(view, x, y);
        return host::driver::click(view, x, y);
    }

    static bool measureHooksCurrent() {
        return plotwise::notification::currentToolHooks.tag == vt::measureHooks().tag;
    }

    static std::string cursorName() { return viewtools_test::shownCursorName(); }

    // The inverted lines in the view's drawing log, as "x,y-x,y".
    static std::vector<std::string> invertedLines(host::AVDoc view) {
        std::vector<std::string> lines;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(host::avDocGetPageView(view))) {
            if (record.kind != host::DrawKind::Line)
                continue;
            lines.push_back(std::to_string(record.points[0].x) + "," + std::to_string(record.points[0].y) + "-" +
                            std::to_string(record.points[1].x) + "," + std::to_string(record.points[1].y));
        }
        return lines;
    }

    // The WGS 84 position of a device point of the map in front.
    static yanal::Point wgs84At(const std::string& map, int x, int y) {
        return viewtools_test::rasterPointWgs84(rasterOf(map), x, y);
    }

    static inline const host::ExtensionId kOwner{reinterpret_cast<void*>(0x3ea5)};
    vantorel::testing::ScopedEnv env;

private:
    struct Saved {
        std::int32_t measureUnits = 3;
        std::int32_t areaUnits = 0;
        bool magNorth = true;
        int left = 0;
        int top = 0;
        vantorel::toolkit::String displayType;
    };
    Saved saved_;
    static inline std::string geographicPath_;
};

} // namespace viewtools_gui_test
