// The point-select tool driven through the host as a user would: starts and
// stops, clicks in device points of the page view, the picked point read
// from a recording picking window, the marker from the page view's drawing
// log, and its redraw by the shell's page drawing.
#include "georeg/tests/PointSelectFixture.h"

#include "host/Atom.h"

namespace georeg_test {
namespace {

using host::AVDevRect;
using host::DrawKind;

// A picking window that records what the tool tells it.
struct RecordingWindow : georeg::PointPickingWindow {
    std::vector<std::string> calls;
    void enableSelectPoint(bool enable) override { calls.push_back(enable ? "enable" : "disable"); }
    void pointPicked() override { calls.push_back("picked"); }
};

class PointSelectToolTest : public PointSelectTest {
protected:
    void start() { georeg::startPointSelectTool(picked, &window); }

    double picked[3] = {0, 0, 7};
    RecordingWindow window;
};

TEST_F(PointSelectToolTest, TheRegisteredToolHasItsTypeCursorAndEnabling) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString("PXRW:pointSelectTool"));
    ASSERT_TRUE(tool);
    EXPECT_TRUE(host::avToolIsEnabled(tool));
    start();
    const host::AVDevPoint at = device(100, 300);
    host::driver::moveCursor(doc, at.x, at.y);
    EXPECT_EQ(host::avCursorName(host::avSysGetCursor()), "standard 1000");

    // A second registration is refused by the host; the first stays.
    georeg::registerPointSelectTool();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Error initializing Point Select tool!"});
    EXPECT_EQ(host::avAppGetToolByType(host::atomFromString("PXRW:pointSelectTool")), tool);

    georeg::stopPointSelectTool();
    host::driver::close(doc);
    EXPECT_FALSE(host::avToolIsEnabled(tool));
}

// "Select Point" pressed twice: the second start gives the default tool back.
TEST_F(PointSelectToolTest, StartingTogglesTheToolInTheMarkedDocument) {
    start();
    EXPECT_TRUE(activeToolIsPointSelect());
    EXPECT_EQ(georeg::pointMarkerState().markedDocument, doc);
    EXPECT_EQ(window.calls, std::vector<std::string>{"disable"});
    start();
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"disable", "enable"}));
    start();
    georeg::stopPointSelectTool();
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
    EXPECT_FALSE(georeg::pointMarkerState().markedDocument);
    EXPECT_TRUE(answerer.boxes().empty());
}

TEST_F(PointSelectToolTest, StartingWithoutADocumentShowsTheError) {
    host::driver::close(doc);
    start();
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"There was an error starting the UTM display tool!"});
    EXPECT_FALSE(activeToolIsPointSelect());
}

// Each click hands the page point to the window (its z untouched) and moves
// the marker: the old square is invalidated, the new one drawn 9 pixels
// left of and above the point to 10 right of and below it.
TEST_F(PointSelectToolTest, AClickPicksThePagePointAndMovesTheMarker) {
    start();
    ASSERT_TRUE(clickAt(150.5, 220));
    EXPECT_DOUBLE_EQ(picked[0], 150.5);
    EXPECT_DOUBLE_EQ(picked[1], 220);
    EXPECT_DOUBLE_EQ(picked[2], 7);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"disable", "picked"}));
    const std::vector<host::DrawRecord> first = logged(DrawKind::DrawForm);
    ASSERT_EQ(first.size(), 1u);
    // Device point (40 + 2 x, 30 + 2 (400 - y)).
    EXPECT_EQ(first[0].rect, (AVDevRect{332, 381, 351, 400}));
    EXPECT_TRUE(georeg::pointMarkerState().shown);
    EXPECT_EQ(georeg::pointMarkerState().markedPoint.h, host::fixedFromDouble(150.5));

    host::avPageViewClearDrawLog(view);
    ASSERT_TRUE(clickAt(20, 390));
    EXPECT_DOUBLE_EQ(picked[0], 20);
    EXPECT_DOUBLE_EQ(picked[1], 390);
    const std::vector<host::DrawRecord> invalidated = logged(DrawKind::Invalidate);
    ASSERT_FALSE(invalidated.empty());
    EXPECT_EQ(invalidated.front().rect, (AVDevRect{332, 381, 351, 400}));
    const std::vector<host::DrawRecord> second = logged(DrawKind::DrawForm);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].rect, (AVDevRect{71, 41, 90, 60}));
    EXPECT_TRUE(answerer.boxes().empty());
}

// The page's border counts as inside; a pixel beyond it is off the page:
// the message shows, the click is left to the host, and neither the picked
// point nor the marker moves.
TEST_F(PointSelectToolTest, ClicksOnTheBorderCountAndClicksBeyondAreRefused) {
    // At zoom 1/2 the whole page is in view: (40, 30) to (340, 230).
    showAt(host::FixedOne / 2, kPageLeftX, kPageTopY);
    struct Case {
        const char* name;
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {"left border", 0, 200, true},        {"right border", 600, 200, true},
        {"top border", 300, 400, true},       {"bottom border", 300, 0, true},
        {"left of the page", -2, 200, false}, {"right of the page", 602, 200, false},
        {"above the page", 300, 402, false},  {"below the page", 300, -2, false},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerer.clear();
        window.calls.clear();
        picked[0] = picked[1] = -1;
        georeg::pointMarkerState().markedPoint = host::FixedPoint{};
        host::avPageViewClearDrawLog(view);
        EXPECT_EQ(clickAt(c.x, c.y), c.inside);
        if (c.inside) {
            EXPECT_DOUBLE_EQ(picked[0], c.x);
            EXPECT_DOUBLE_EQ(picked[1], c.y);
            EXPECT_EQ(logged(DrawKind::DrawForm).size(), 1u);
            EXPECT_TRUE(answerer.boxes().empty());
        } else {
            EXPECT_DOUBLE_EQ(picked[0], -1);
            EXPECT_TRUE(window.calls.empty());
            EXPECT_TRUE(logged(DrawKind::DrawForm).empty());
            EXPECT_EQ(georeg::pointMarkerState().markedPoint.h, 0);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{"The mouse click was not on the registration page."});
        }
    }
}

// A view that does not show the front document's page is not the
// registration page, even where its own page lies.
TEST_F(PointSelectToolTest, AClickInAnotherDocumentsViewIsRefused) {
    start();
    ASSERT_TRUE(clickAt(150.5, 220));
    openCopy("other.pdf");
    host::avPageViewClearDrawLog(view);
    answerer.clear();
    EXPECT_FALSE(clickAt(100, 100, doc));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"The mouse click was not on the registration page."});
    EXPECT_DOUBLE_EQ(picked[0], 150.5);
    EXPECT_TRUE(logged(DrawKind::DrawForm).empty());
}

// After a zoom the shell draws the mark again around the marked point, and
// the marker's next erase cleans that square, not the one drawn before.
// Once stopped, the marker is no longer drawn.
TEST_F(PointSelectToolTest, TheShellRedrawsTheMarkerAndItsEraseCoversTheRedrawnSquare) {
    start();
    ASSERT_TRUE(clickAt(150.5, 220));
    showAt(host::FixedOne, 10, 10);
    host::avPageViewInvalidateAll(view);
    host::driver::draw(doc);
    const std::vector<host::DrawRecord> redrawn = logged(DrawKind::DrawForm);
    ASSERT_EQ(redrawn.size(), 1u);
    EXPECT_EQ(redrawn[0].rect, square(150.5, 220));

    host::avPageViewClearDrawLog(view);
    georeg::eraseSelectedPointMarker(view);
    const std::vector<host::DrawRecord> erased = logged(DrawKind::Invalidate);
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0].rect, square(150.5, 220));

    georeg::pointMarkerState().shown = true;
    georeg::stopPointSelectTool();
    host::avPageViewInvalidateAll(view);
    host::avPageViewClearDrawLog(view);
    host::driver::draw(doc);
    EXPECT_TRUE(logged(DrawKind::DrawForm).empty());
    EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
}

// The slot answers the marked point only for the marked document while it
// is shown.
TEST_F(PointSelectToolTest, TheMarkedPointIsAnsweredForItsOwnDocumentOnly) {
    const auto& location = vantorel::plugin::ShellServices::instance().pointSelectLocation;
    host::FixedPoint point{};
    EXPECT_FALSE(location(host::avDocGetPDDoc(doc), point));
    start();
    ASSERT_TRUE(clickAt(150.5, 220));
    ASSERT_TRUE(location(host::avDocGetPDDoc(doc), point));
    EXPECT_EQ(point.h, host::fixedFromDouble(150.5));
    EXPECT_EQ(point.v, host::fixedFromDouble(220));
    const host::AVDoc other = openCopy("other.pdf");
    EXPECT_FALSE(location(host::avDocGetPDDoc(other), point));
}

} // namespace
} // namespace georeg_test
