// Centring a page view on a page point and redrawing it: the zoom, the
// scroll that puts the point in the middle, and the drawing log.
#include "plugin/libacro/ViewNavigation.h"

#include "host/AVPageView.h"
#include "plugin/tests/support/MapViewFixture.h"

#include <gtest/gtest.h>

namespace {

namespace libacro = vantorel::libacro;

using ViewNavigationTest = plugin_test::MapViewTest;

bool drewNow(const std::vector<host::DrawRecord>& log) {
    for (const host::DrawRecord& record : log)
        if (record.kind == host::DrawKind::Draw)
            return true;
    return false;
}

TEST_F(ViewNavigationTest, CentreZoomsUnlessToldToKeepIt) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    const host::FixedPoint point{host::fixedFromDouble(250.5), host::fixedFromDouble(123.25)};
    const host::AVDevPoint middle{kViewWidth / 2, kViewHeight / 2};

    host::avPageViewClearDrawLog(pageView);
    libacro::centerOnPagePoint(pageView, false, 250.5, 123.25);
    EXPECT_EQ(host::avPageViewGetZoom(pageView), libacro::kCenterZoom);
    EXPECT_EQ(host::avPageViewGetZoomType(pageView), host::ZoomType::Fixed);
    EXPECT_EQ(host::avPageViewPointToDevice(pageView, point), middle);
    EXPECT_TRUE(drewNow(host::avPageViewDrawLog(pageView)));

    // Keep zoom: a view at zoom 2 only scrolls.
    host::driver::zoom(view, host::ZoomType::Fixed, 0x20000);
    libacro::centerOnPagePoint(pageView, true, 40, 380);
    EXPECT_EQ(host::avPageViewGetZoom(pageView), 0x20000);
    EXPECT_EQ(host::avPageViewPointToDevice(pageView, host::FixedPoint{40 * 0x10000, 380 * 0x10000}), middle);

    libacro::centerOnPagePoint(host::AVPageView(), false, 1, 1);  // ignored
}

TEST_F(ViewNavigationTest, RedrawInvalidatesTheWholeApertureAndDraws) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::avPageViewClearDrawLog(pageView);
    libacro::redrawPageView(pageView);
    const std::vector<host::DrawRecord>& log = host::avPageViewDrawLog(pageView);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, host::DrawKind::Invalidate);
    EXPECT_EQ(log.front().rect, host::avPageViewGetAperture(pageView));
    EXPECT_TRUE(drewNow(log));
    EXPECT_FALSE(host::avPageViewHasInvalidRegion(pageView));
    libacro::redrawPageView(host::AVPageView());  // ignored
}

} // namespace
