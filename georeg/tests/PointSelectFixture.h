#pragma once
// The point-select tool over the GDAL-made UTM map of MapViewTest (a page of
// 600 x 400 points), with the shell's notifications and the viewing and
// georegistration tools' service slots wired as the geo module wires them,
// so that the shell's page drawing redraws the point marker. The map is
// shown at zoom 2, scrolled so that the page's top-left corner lies at
// device (40, 30): the page's left and top edges
// and the grey beside them are in view. Device points are computed from the
// page view's matrix. The install folder is published (the mark's
// appearance is built in its blank template); boxes are answered and
// recorded by the fixture's answerer. The tool's and the marker's state are
// emptied before and after each test.

#include "georeg/PointMarker.h"
#include "georeg/PointSelectTool.h"
#include "georeg/ServiceWiring.h"
#include "georeg/tests/DevicePoints.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Fixed.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "plugin/tests/NotificationsFixture.h"
#include "viewtools/ServiceWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace georeg_test {

namespace georeg = vantorel::georeg;

// The install folder of the build's stage, where blank.pdf lies.
inline const std::string kInstallFolder = std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo";

class PointSelectTest : public plugin_test::NotificationsTest {
protected:
    static constexpr host::Fixed kZoom = 2 * host::FixedOne;
    static constexpr int kPageLeftX = 40;
    static constexpr int kPageTopY = 30;

    void SetUp() override {
        NotificationsTest::SetUp();
        environment_.set("CARTELLE_DATA", kInstallFolder);
        resetStates();
        vantorel::plugin::ShellServices& services = vantorel::plugin::ShellServices::instance();
        vantorel::viewtools::wireShellServices(services);
        georeg::wireShellServices(services);
        services.registerGeoRegistrationTools();
        doc = openMap();
        view = host::avDocGetPageView(doc);
        showAt(kZoom, kPageLeftX, kPageTopY);
    }
    void TearDown() override {
        resetStates();
        NotificationsTest::TearDown();
    }

    static void resetStates() {
        georeg::pointSelectToolState() = georeg::PointSelectToolState{};
        georeg::pointMarkerState() = georeg::PointMarkerState{};
    }

    // The map at the zoom, the page's top-left corner at device (left, top),
    // drawn, with an empty drawing log.
    void showAt(host::Fixed zoom, int left, int top) {
        host::driver::zoom(doc, host::ZoomType::Fixed, zoom);
        const host::AVDevPoint corner = device(0, kPageHeight);
        host::driver::scroll(doc, corner.x - left, corner.y - top);
        host::driver::draw(doc);
        host::avPageViewClearDrawLog(view);
    }

    host::AVDevPoint device(double x, double y) const { return devicePoint(view, x, y); }

    // A click at the page point's device point in the view; whether the
    // tool handled it.
    bool clickAt(double x, double y, host::AVDoc in = host::AVDoc()) {
        const host::AVDoc target = in ? in : doc;
        const host::AVDevPoint at = device(x, y);
        return host::driver::click(target, at.x, at.y);
    }

    // A copy of the map (another document) opened in a new view, which
    // becomes the front one.
    static host::AVDoc openCopy(const std::string& name) {
        const std::string path = folder().pathOf(name);
        std::filesystem::copy_file(mapPath(), path, std::filesystem::copy_options::overwrite_existing);
        return openMap(path);
    }

    // The drawing log's records of a kind, in order.
    std::vector<host::DrawRecord> logged(host::DrawKind kind) const {
        std::vector<host::DrawRecord> found;
        for (const host::DrawRecord& record : host::avPageViewDrawLog(view))
            if (record.kind == kind)
                found.push_back(record);
        return found;
    }

    // The marker square around a page point at the view's matrix.
    host::AVDevRect square(double x, double y) const {
        const host::AVDevPoint at = device(x, y);
        return host::AVDevRect{at.x - 9, at.y - 9, at.x + 10, at.y + 10};
    }

    std::vector<std::string> boxTexts() const {
        std::vector<std::string> texts;
        for (const platform::MessageBoxRequest& box : answerer.boxes())
            texts.push_back(box.text);
        return texts;
    }

    static bool activeToolIsPointSelect() {
        const host::AVTool active = host::avAppGetActiveTool();
        return active && host::avToolType(active) == host::atomFromString(georeg::kPointSelectToolType);
    }

    host::AVDoc doc;
    host::AVPageView view;
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer answering{answerer};

private:
    vantorel::testing::ScopedEnv environment_;
};

} // namespace georeg_test
