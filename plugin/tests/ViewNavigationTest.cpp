// Centring a page view on a page point, scrolling a device rectangle into
// view and redrawing it: the zoom, the scroll, and the drawing log.
#include "libacro/ViewNavigation.h"

#include "host/AVPageView.h"
#include "plugin/tests/support/MapViewFixture.h"

#include <gtest/gtest.h>

namespace {

namespace libacro = vantorel::libacro;

using ViewNavigationTest = plugin_test::MapViewTest;

// Tells whether anything was really drawn. The log also holds Invalidate records, which only mark
// an area as out of date and do not count here.
bool drewNow(const std::vector<host::DrawRecord>& log) {
    for (const host::DrawRecord& record : log)
        if (record.kind == host::DrawKind::Draw)
            return true;
    return false;
}

// Centring is checked by mapping the page point back to device coordinates and expecting the
// middle of the view. With the keep flag false the zoom also becomes the fixed kCenterZoom.
TEST_F(ViewNavigationTest, CentreZoomsUnlessToldToKeepIt) {
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // Fixed-point numbers carry sixteen fraction bits, so 1.0 is 0x10000. Both 250.5 and 123.25
    // fit exactly, and no rounding disturbs the comparison.
    const host::FixedPoint point{host::fixedFromDouble(250.5), host::fixedFromDouble(123.25)};
    const host::AVDevPoint middle{kViewWidth / 2, kViewHeight / 2};

    // Emptied first, so that a draw found below belongs to the centring and not to opening the
    // map.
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
    // Stops here on an empty log, because front() on an empty vector is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().kind, host::DrawKind::Invalidate);
    EXPECT_EQ(log.front().rect, host::avPageViewGetAperture(pageView));
    EXPECT_TRUE(drewNow(log));
    // The redraw must be finished when the call returns, with no invalid area left waiting.
    EXPECT_FALSE(host::avPageViewHasInvalidRegion(pageView));
    libacro::redrawPageView(host::AVPageView());  // ignored
}

// The 400 x 300 aperture with a margin of 5: how far each rectangle makes
// the view scroll.
TEST_F(ViewNavigationTest, ScrollRectIntoViewMovesOnlyAsFarAsTheMarginNeeds) {
    struct Case {
        const char* name;
        host::AVDevRect rect;
        // These matter only on an axis where the rectangle is too big to fit; they name the edge
        // that stays in view.
        bool favorLeft, favorTop;
        host::AVDevPoint scroll;
    };
    // With the margin, x may run from 5 to 395 and y from 5 to 295. A left edge at -20 needs -20 -
    // 5 = -25, and a right edge at 398 needs 398 - 395 = 3. The 700 wide rectangle cannot fit:
    // keeping its left edge gives -100 - 5 = -105, keeping its right one 600 - 395 = 205.
    const Case cases[] = {
        {"inside", {10, 10, 390, 290}, true, true, {0, 0}},
        {"touching the margin", {5, 5, 395, 295}, true, true, {0, 0}},
        {"left and above", {-20, -1, 30, 40}, true, true, {-25, -6}},
        {"right and below", {350, 280, 398, 320}, true, true, {3, 25}},
        {"too wide, left kept", {-100, 10, 600, 50}, true, true, {-105, 0}},
        {"too wide, right kept", {-100, 10, 600, 50}, false, true, {205, 0}},
        {"too tall, top kept", {10, -100, 50, 500}, true, true, {0, -105}},
        {"too tall, bottom kept", {10, -100, 50, 500}, true, false, {0, 205}},
    };
    const host::AVDoc view = openMap();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    for (const Case& c : cases) {
        // Draws whatever the previous row left invalid, so that the check at the end of the loop
        // speaks only of this row's scroll.
        host::avPageViewDrawNow(pageView);
        // The view is not scrolled back between rows, so each row measures the difference. The
        // rectangles are in device coordinates and do not depend on where the view stands.
        const host::AVDevPoint before = host::avPageViewGetScroll(pageView);
        libacro::scrollRectIntoView(pageView, c.rect, c.favorLeft, c.favorTop, 5);
        const host::AVDevPoint after = host::avPageViewGetScroll(pageView);
        EXPECT_EQ(after.x - before.x, c.scroll.x) << c.name;
        EXPECT_EQ(after.y - before.y, c.scroll.y) << c.name;
        // A rectangle in view leaves the view as it was.
        EXPECT_EQ(host::avPageViewHasInvalidRegion(pageView), c.scroll != host::AVDevPoint{}) << c.name;
    }
    libacro::scrollRectIntoView(host::AVPageView(), {0, 0, 1, 1}, true, true, 5);  // ignored
}

} // namespace
