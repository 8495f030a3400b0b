// Every window of the viewing tools fits its contents and the (virtual)
// screen when it shows, opened as a person opens it over the map with three
// map frames: the map frame manager, the locate, measure and Identify
// windows (the measure window also from a remembered place by the screen's
// right edge), the geo tool's hint and the map frame selector of GPS
// tracking; and the Identify window over a map with many feature fields.
#include "host/GtkWindows.h"
#include "libacro/HostLookups.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/support/WindowFit.h"
#include "viewtools/GeoAwareDialog.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoLocatorDialog.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/IdentifyWindow.h"
#include "viewtools/MapframeManager.h"
#include "viewtools/MeasureMode.h"
#include "viewtools/MeasureWindow.h"
#include "viewtools/tests/gui/FeatureMapViewFixture.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

namespace vt = vantorel::viewtools;
namespace opencartelle = vantorel::orvanta::opencartelle;
namespace testing_ = vantorel::testing;

class ViewWindowsFit : public viewtools_gui_test::MapframeSelectTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapframeSelectTest::SetUp());
        saved_ = {preferences().mtDisplayLeft, preferences().mtDisplayTop, preferences().geoToolAwareness};
    }
    void TearDown() override {
        if (vt::MapframeManagerWindow* open = vt::openMapframeManagerWindow())
            open->Destroy();
        vt::stopGeoMeasure();
        vt::measureState().measureAVDoc = host::AVDoc();
        host::windowsServeEvents();
        preferences().mtDisplayLeft = saved_.left;
        preferences().mtDisplayTop = saved_.top;
        preferences().geoToolAwareness = saved_.awareness;
        MapframeSelectTest::TearDown();
    }

    template <typename Window>
    Window* property(const char* key) const {
        return dynamic_cast<Window*>(static_cast<wxWindow*>(document()->properties().find(vantorel::toolkit::String(key))));
    }
    wxTopLevelWindow* openMeasureWindow() {
        vt::stopGeoMeasure();
        vt::measureLengthButtonExecute();
        host::windowsServeEvents();
        return property<vt::geoMeasureDlg>(plotwise::notification::kMeasureDialogKey);
    }

private:
    struct Saved {
        int left;
        int top;
        bool awareness;
    } saved_{};
};

TEST_F(ViewWindowsFit, EachWindowLiesOnTheScreenAtItsContentsSize) {
    const std::vector<testing_::WindowOpening> windows = {
        {"Map frame Manager",
         []() -> wxTopLevelWindow* {
             vantorel::libacro::procs::mapframeManagerExecute(nullptr);
             return vt::openMapframeManagerWindow();
         }},
        {"Locate",
         [this] {
             vt::openGeoLocator(document());
             return property<vt::GeoLocatorDialog>(vantorel::libacro::kGeoLocatorDialogKey);
         }},
        {"Measure Length", [this] { return openMeasureWindow(); }},
        {"Measure Length, remembered by the screen's right edge",
         [this] {
             const wxRect area = wxDisplay().GetClientArea();
             preferences().mtDisplayLeft = area.GetRight() - 40;
             preferences().mtDisplayTop = 0;
             return openMeasureWindow();
         }},
        {"Identify",
         []() -> wxTopLevelWindow* {
             opencartelle::openIdentifyDialog();
             return opencartelle::frontIdentifyDialog();
         }},
    };
    testing_::expectEachFitsScreen(windows);
}

TEST_F(ViewWindowsFit, EachModalDialogLiesOnTheScreenAtItsContentsSize) {
    const std::vector<testing_::ModalOpening> dialogs = {
        {"GeoTool hint",
         [this] {
             preferences().geoToolAwareness = true;
             vt::runGeoAwareHint(view_);
         }},
        {"Map frame Selector (GPS tracking)", [] { vt::gpsTrackButtonExecute(); }},
    };
    testing_::expectEachModalFitsScreen(dialogs);
}

// The fields of the feature data list in the Identify window's tree: the
// window keeps to the screen, its lists scroll.
class ViewWindowsFitOnFeatures : public viewtools_gui_test::FeatureMapViewTest {};

TEST_F(ViewWindowsFitOnFeatures, IdentifyLiesOnTheScreenAtItsContentsSize) {
    opencartelle::openIdentifyDialog();
    wxTopLevelWindow* window = opencartelle::frontIdentifyDialog();
    ASSERT_NE(window, nullptr);
    testing_::expectFitsScreen(*window, "Identify over feature data");
}

} // namespace
