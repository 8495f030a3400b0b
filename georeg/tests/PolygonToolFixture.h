#pragma once
// The polygon tool over the GDAL-made UTM map of MapViewTest, shown at zoom
// 2 and scrolled so that the page's top-left corner lies at device (40, 30):
// the page's left edge and the grey beside it are in view. Device points
// are computed from the page view's own matrix. The tool is registered
// afresh with each host; its state is emptied before and after each test;
// boxes are answered and recorded by the fixture's answerer.

#include "georeg/PolygonTool.h"
#include "georeg/tests/DevicePoints.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/Fixed.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/tests/support/MapViewFixture.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace georeg_test {

namespace georeg = vantorel::georeg;

// An owner that keeps what the tool hands it.
struct RecordingOwner : georeg::PolygonToolOwner {
    std::vector<std::string> calls;
    std::vector<yanal::Point> neatline;

    void setNeatline(const yanal::Polygon& polygon) override {
        calls.push_back("setNeatline");
        neatline.clear();
        for (size_t i = 0; i < polygon.count(); ++i)
            neatline.push_back(polygon[i]);
    }
    void highlightNeatline() override { calls.push_back("highlightNeatline"); }
    void enableClear() override { calls.push_back("enableClear"); }
    void enableOk() override { calls.push_back("enableOk"); }
};

class PolygonToolTest : public plugin_test::MapViewTest {
protected:
    static constexpr host::Fixed kZoom = 2 * host::FixedOne;
    static constexpr int kPageLeftX = 40;
    static constexpr int kPageTopY = 30;

    void SetUp() override {
        MapViewTest::SetUp();
        georeg::resetPolygonTool();
        georeg::polygonToolState().owner = nullptr;
        georeg::registerPolygonTool();
        doc = openMap();
        view = host::avDocGetPageView(doc);
        host::driver::zoom(doc, host::ZoomType::Fixed, kZoom);
        const host::AVDevPoint corner = device(0, kPageHeight);
        host::driver::scroll(doc, corner.x - kPageLeftX, corner.y - kPageTopY);
    }
    void TearDown() override {
        georeg::resetPolygonTool();
        georeg::polygonToolState().owner = nullptr;
        MapViewTest::TearDown();
    }

    host::AVDevPoint device(double x, double y) const { return devicePoint(view, x, y); }

    void startTool() { georeg::startPolygonTool(&owner); }

    host::AVDoc doc;
    host::AVPageView view;
    RecordingOwner owner;
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer answering{answerer};
};

} // namespace georeg_test
