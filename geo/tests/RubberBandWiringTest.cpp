// The rubber band's points span two tool libraries: the composed wiring
// hands the shell the polygon tool's while that tool is active and the
// measure mode's otherwise, whichever library's wiring ran first.
#include "geo/Wiring.h"
#include "plugin/ShellServices.h"

#include "georeg/PolygonTool.h"
#include "host/AVApp.h"
#include "host/AVTools.h"
#include "viewtools/MeasureMode.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace georeg = vantorel::georeg;
namespace plugin = vantorel::plugin;
namespace viewtools = vantorel::viewtools;

// The last vertex and the band's end drawPointList answers, all zero when
// it answers false.
std::array<int, 4> bandPoints() {
    std::array<int, 4> points{};
    if (!plugin::ShellServices::instance().drawPointList(points[0], points[1], points[2], points[3]))
        return {};
    return points;
}

TEST(RubberBandWiring, PolygonToolWhileActiveElseTheMeasureMode) {
    host::avAppInitialize(host::AppConfig{});
    plugin::ShellServices::instance().clear();
    plugin::wireShellServices();
    georeg::registerPolygonTool();
    viewtools::MeasureState& measure = viewtools::measureState();
    measure.hooksInstalled = true;
    measure.count = 1;
    measure.pagePoints[0] = host::FixedPoint{1, 2};
    measure.pagePoints[1] = host::FixedPoint{3, 4};
    georeg::PolygonToolState& polygon = georeg::polygonToolState();
    polygon.count = 1;
    polygon.pagePoints[0] = host::FixedPoint{5, 6};
    polygon.pagePoints[1] = host::FixedPoint{7, 8};

    EXPECT_EQ(bandPoints(), (std::array<int, 4>{1, 2, 3, 4}));
    host::avAppSetActiveTool(polygon.tool, true);
    ASSERT_TRUE(georeg::polygonToolIsActive());
    EXPECT_EQ(bandPoints(), (std::array<int, 4>{5, 6, 7, 8}));

    measure = viewtools::MeasureState();
    polygon = georeg::PolygonToolState();
    plugin::ShellServices::instance().clear();
    host::avAppInitialize(host::AppConfig{});
}

} // namespace
