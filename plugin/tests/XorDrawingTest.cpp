// Rubber bands and vertex boxes over a page view, as the view's drawing log
// records them.
#include "libacro/XorDrawing.h"

#include "plugin/RubberRect.h"
#include "plugin/ShellServices.h"
#include "plugin/tests/support/MapViewFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vantorel::libacro;
using vantorel::plugin::drawRubberRect;
using host::AVDevPoint;
using host::AVDevRect;
using host::DrawKind;

// Calls the XOR drawing helpers on the page view of an opened map and compares what the view's log
// recorded: the kinds in order, then points, rectangles and colours. SetUp draws the map once and
// then empties the log, so the records a test sees come from the helper it called. Points are
// written in device pixels and turned into page points by atDevice. TearDown resets the
// drawPointList hook, which sits in a singleton and would otherwise carry over into the next test.
class XorDrawingTest : public plugin_test::MapViewTest {
protected:
    void SetUp() override {
        MapViewTest::SetUp();
        view_ = openMap();
        pageView_ = host::avDocGetPageView(view_);
        host::driver::draw(view_);
        host::avPageViewClearDrawLog(pageView_);
    }
    void TearDown() override {
        vantorel::plugin::ShellServices::instance().drawPointList = nullptr;
        MapViewTest::TearDown();
    }
    const std::vector<host::DrawRecord>& log() const { return host::avPageViewDrawLog(pageView_); }
    std::vector<DrawKind> kinds() const {
        std::vector<DrawKind> out;
        for (const host::DrawRecord& record : log())
            out.push_back(record.kind);
        return out;
    }
    // Page point (x, 400 - y) lies at device (x, y) in the fixture's view.
    static host::FixedPoint atDevice(int x, int y) { return {host::fixedFromInt(x), host::fixedFromInt(400 - y)}; }

    host::AVDoc view_;
    host::AVPageView pageView_;
};

TEST_F(XorDrawingTest, ASegmentJoinsThePointBeforeTheIndexToIt) {
    const host::FixedPoint points[] = {atDevice(10, 20), atDevice(30, 40), atDevice(50, 25)};
    drawXorSegment(0, pageView_, points);  // no point before the first
    EXPECT_TRUE(log().empty());

    drawXorSegment(2, pageView_, points);
    // Suspend and resume must enclose the polygon, which is why it is record 1 below. The inner
    // parentheses keep the macro from splitting the list at its commas.
    ASSERT_EQ(kinds(), (std::vector<DrawKind>{DrawKind::SuspendOffscreen, DrawKind::Polygon, DrawKind::ResumeOffscreen}));
    EXPECT_EQ(log()[1].points, (std::vector<AVDevPoint>{{30, 40}, {50, 25}}));
    EXPECT_TRUE(log()[1].inverted);
    EXPECT_FALSE(host::avPageViewOffscreenSuspended(pageView_));
}

TEST_F(XorDrawingTest, AVertexBoxInvalidatesEightPixelsAroundThePoint) {
    const host::FixedPoint points[] = {atDevice(10, 20), atDevice(30, 40)};
    drawVertexBox(1, pageView_, points);
    ASSERT_EQ(kinds(), std::vector<DrawKind>{DrawKind::Invalidate});
    // The box reaches 4 pixels to each side: for (30, 40) that is 26 to 34 across and 36 to 44
    // down.
    EXPECT_EQ(log()[0].rect, (AVDevRect{26, 36, 34, 44}));
}

TEST_F(XorDrawingTest, TheRubberRectangleSpansTheLastFixedAndTheMovingPoint) {
    drawRubberRect(pageView_);  // no drawing tool fills the list yet
    EXPECT_TRUE(log().empty());

    // The moving point lies left of and above the fixed one.
    vantorel::plugin::ShellServices::instance().drawPointList = [](int& lastH, int& lastV, int& movingH,
                                                                     int& movingV) {
        const host::FixedPoint last = atDevice(120, 90);
        const host::FixedPoint moving = atDevice(40, 30);
        lastH = last.h;
        lastV = last.v;
        movingH = moving.h;
        movingV = moving.v;
        return true;
    };
    drawRubberRect(pageView_);
    ASSERT_EQ(kinds(), std::vector<DrawKind>{DrawKind::Invalidate});
    // The corners are put in order first and the result grows by one pixel on each side: 40 - 1
    // and 30 - 1 up to 120 + 1 and 90 + 1.
    EXPECT_EQ(log()[0].rect, (AVDevRect{39, 29, 121, 91}));
}

TEST_F(XorDrawingTest, APolylineMarksItsVerticesThenDrawsItsOutline) {
    const host::FixedPoint points[] = {atDevice(10, 20), atDevice(30, 40), atDevice(50, 25)};
    const host::AVColor green{0, 0x10000, 0}, red{0x10000, 0, 0}, black{0, 0, 0}, blue{0, 0, 0x10000};
    struct Case {
        bool plain;
        int closed;
        std::vector<host::AVColor> boxColours;
    };
    // The first box is green either way. The last one is red only with closed set, otherwise black
    // like the middle one, and plain leaves the boxes out.
    const std::vector<Case> cases{
        {false, 1, {green, black, red}},
        {false, 0, {green, black, black}},
        {true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closed + 10 * c.plain);
        // A case that draws boxes leaves blue as the current colour, so the next one has to start
        // from black again.
        host::avPageViewSetColor(pageView_, black);
        host::avPageViewClearDrawLog(pageView_);
        drawXorPolyline(points, 3, pageView_, c.plain, c.closed);
        std::vector<host::AVColor> boxColours;
        std::vector<AVDevRect> boxes;
        for (const host::DrawRecord& record : log()) {
            if (record.kind == DrawKind::FilledRect) {
                boxColours.push_back(record.color);
                boxes.push_back(record.rect);
            }
        }
        EXPECT_EQ(boxColours, c.boxColours);
        if (!c.plain) {
            // Filled boxes reach 3 pixels to each side, one less than the invalidated vertex box:
            // 10 - 3 = 7 to 13.
            EXPECT_EQ(boxes, (std::vector<AVDevRect>{{7, 17, 13, 23}, {27, 37, 33, 43}, {47, 22, 53, 28}}));
            EXPECT_EQ(host::avPageViewGetColor(pageView_), blue);
        }
        ASSERT_FALSE(log().empty());
        EXPECT_EQ(log().back().kind, DrawKind::Polygon);
        // Setting closed adds no closing point: the outline has the same three points in all
        // cases.
        EXPECT_EQ(log().back().points, (std::vector<AVDevPoint>{{10, 20}, {30, 40}, {50, 25}}));
    }
}

TEST_F(XorDrawingTest, ASinglePointGetsItsBoxButNoOutline) {
    const host::FixedPoint point[] = {atDevice(10, 20)};
    drawXorPolyline(point, 1, pageView_, false, 1);
    // One vertex makes no line, so no polygon follows; the colour is set for the box and once more
    // after it.
    EXPECT_EQ(kinds(), (std::vector<DrawKind>{DrawKind::SetColor, DrawKind::FilledRect, DrawKind::SetColor}));
}

} // namespace
