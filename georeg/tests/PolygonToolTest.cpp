// The polygon tool driven through the host as a user would: clicks, double
// clicks, right clicks and moves in device points of the page view; the
// finished neatline read from a recording owner and the tool's drawing from
// the page view's drawing log.
#include "georeg/tests/PolygonToolFixture.h"

#include "host/Atom.h"

#include <functional>

namespace georeg_test {
namespace {

using host::DrawKind;
using host::DrawRecord;

// A position in page coordinates, y growing upwards. It is kept apart from device points so that
// the table doesn't depend on zoom or scroll.
struct PagePoint {
    double x = 0, y = 0;
};
enum class Action { Click, Double, Right };
struct Step {
    Action action;
    PagePoint at;
};

// With the fixture's zoom of 2 and the page corner at device (40, 30), kA lands at (80, 70) and kB
// at (280, 90). Whole page units fall on whole pixels here, so a click converts back to exactly
// the same page point. kOffPage lands at x = 20, in the grey left of the page but still in view.
constexpr PagePoint kA{20, 380};
constexpr PagePoint kB{120, 370};
constexpr PagePoint kC{60, 300};
constexpr PagePoint kD{150, 280};
constexpr PagePoint kOffPage{-10, 350};
constexpr PagePoint kLeftBorder{0, 350};

// One row of the click table: the steps to play and what must hold after the last one.
struct ClickCase {
    const char* name;
    std::vector<Step> steps;
    int count;                       // vertices afterwards
    std::vector<PagePoint> neatline;  // handed to the owner; empty: not finished
    bool lastAnswer;                 // the last step handled
    int boxes;                       // message boxes shown
};

// A double click finishes only when two vertices were there before it, and its point is then
// stored twice: two clicks and a double click on kC leave kA, kB, kC, kC, a count of 4. With fewer
// vertices it adds one, like a click. A right click removes the last vertex wherever it falls, so
// kC in that row is not a vertex.
const ClickCase kClickCases[] = {
    {"two clicks and a double click", {{Action::Click, kA}, {Action::Click, kB}, {Action::Double, kC}}, 4,
     {kA, kB, kC, kC}, true, 0},
    {"three clicks and a double click",
     {{Action::Click, kA}, {Action::Click, kB}, {Action::Click, kC}, {Action::Double, kD}}, 5, {kA, kB, kC, kD, kD},
     true, 0},
    {"a double click after one vertex only adds", {{Action::Click, kA}, {Action::Double, kB}}, 2, {}, true, 0},
    {"a double click alone only adds", {{Action::Double, kA}}, 1, {}, true, 0},
    {"a right click with no vertex", {{Action::Right, kA}}, 0, {}, true, 0},
    {"a right click removes the last vertex", {{Action::Click, kA}, {Action::Click, kB}, {Action::Right, kC}}, 1, {},
     true, 0},
    {"a click off the page drops the last vertex",
     {{Action::Click, kA}, {Action::Click, kB}, {Action::Click, kOffPage}}, 1, {}, false, 1},
    {"a click off the page with no vertex", {{Action::Click, kOffPage}}, 0, {}, false, 1},
    {"a click on the page's border is on the page", {{Action::Click, kLeftBorder}}, 1, {}, true, 0},
};

class PolygonToolClicks : public PolygonToolTest {
protected:
    // Plays one step through the host and returns whether the host reports it handled. The device
    // point is computed at the time of the step, from the view's current matrix.
    bool run(const Step& step) {
        const host::AVDevPoint at = device(step.at.x, step.at.y);
        switch (step.action) {
        case Action::Click: return host::driver::click(doc, at.x, at.y);
        case Action::Double: return host::driver::doubleClick(doc, at.x, at.y);
        case Action::Right: return host::driver::rightClick(doc, at.x, at.y);
        }
        // Each enumerator returns above; this line only gives the function a result for a value
        // outside them.
        return false;
    }
};

// The rows share one host, document and view, so tool state, owner and recorded boxes are emptied
// before each row.
TEST_F(PolygonToolClicks, EachSequenceLeavesItsVerticesAndNeatline) {
    for (const ClickCase& c : kClickCases) {
        SCOPED_TRACE(c.name);
        // Starting the tool keeps the vertices it already has, so without this reset a row would
        // begin with those of the row before.
        georeg::resetPolygonTool();
        // Assigned in place: the object keeps its address, which startTool hands to the tool.
        owner = RecordingOwner();
        answerer.clear();
        startTool();
        bool answer = false;
        // Each step overwrites the answer, so only the last one is compared with the row.
        for (const Step& step : c.steps)
            answer = run(step);
        const georeg::PolygonToolState& state = georeg::polygonToolState();
        EXPECT_EQ(state.count, c.count);
        EXPECT_EQ(answer, c.lastAnswer);
        // An assertion rather than an expectation, because back() below needs a box to exist. A
        // failure here ends the whole test, not just the row.
        ASSERT_EQ(answerer.boxes().size(), static_cast<size_t>(c.boxes));
        if (c.boxes > 0) {
            EXPECT_EQ(answerer.boxes().back().text, georeg::kNotOnRegistrationPage);
        }
        // An unfinished row must leave the owner untouched and the tool active and still drawing,
        // ready for the next click.
        if (c.neatline.empty()) {
            EXPECT_TRUE(owner.calls.empty());
            EXPECT_TRUE(georeg::polygonToolIsActive());
            EXPECT_TRUE(state.drawing);
            continue;
        }
        // The order matters as well as the set: the owner receives the neatline before it is told
        // to highlight it, and its buttons are enabled last.
        EXPECT_EQ(owner.calls,
                  (std::vector<std::string>{"setNeatline", "highlightNeatline", "enableClear", "enableOk"}));
        ASSERT_EQ(owner.neatline.size(), c.neatline.size());
        for (size_t i = 0; i < c.neatline.size(); ++i) {
            EXPECT_DOUBLE_EQ(owner.neatline[i].x, c.neatline[i].x) << i;
            EXPECT_DOUBLE_EQ(owner.neatline[i].y, c.neatline[i].y) << i;
        }
        EXPECT_FALSE(state.drawing);
        EXPECT_EQ(host::avAppGetActiveTool(), host::avAppGetDefaultTool());
        // The repaint after finishing removes the tool's drawing.
        EXPECT_FALSE(host::avPageViewHasInvalidRegion(view));
    }
}

// Switching to another tool ends the drawing but not the polygon: the vertex clicked before the
// switch is still there after the restart.
TEST_F(PolygonToolTest, StartingMakesTheToolActiveAndPersistentWithoutEmptyingTheVertices) {
    startTool();
    const host::AVDevPoint a = device(kA.x, kA.y);
    host::driver::click(doc, a.x, a.y);
    host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    EXPECT_FALSE(georeg::polygonToolState().drawing);  // deactivated
    startTool();
    EXPECT_TRUE(georeg::polygonToolIsActive());
    EXPECT_TRUE(host::avAppActiveToolIsPersistent());
    EXPECT_TRUE(georeg::polygonToolState().drawing);
    EXPECT_EQ(georeg::polygonToolState().count, 1);
}

TEST_F(PolygonToolTest, TheToolIsEnabledOnlyWithAFrontDocument) {
    const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(georeg::kPolygonToolType));
    ASSERT_TRUE(tool);
    EXPECT_TRUE(host::avToolIsEnabled(tool));
    host::driver::close(doc);
    EXPECT_FALSE(host::avToolIsEnabled(tool));
}

// The slot at index count holds the rubber band's loose end, so at most capacity - 1 vertices fit.
// The count is set directly instead of clicking that often; the click must then be answered as
// handled while storing and drawing nothing.
TEST_F(PolygonToolTest, AClickBeyondTheLastSlotIsIgnoredButHandled) {
    startTool();
    georeg::PolygonToolState& state = georeg::polygonToolState();
    state.count = georeg::kPolygonToolCapacity - 1;
    host::avPageViewClearDrawLog(view);
    const host::AVDevPoint a = device(kA.x, kA.y);
    EXPECT_TRUE(host::driver::click(doc, a.x, a.y));
    EXPECT_EQ(state.count, georeg::kPolygonToolCapacity - 1);
    EXPECT_TRUE(host::avPageViewDrawLog(view).empty());
}

// The click gives the tool a vertex from which a band could start, so the empty log comes from the
// drawing flag and not from a lack of vertices.
TEST_F(PolygonToolTest, AMoveWhileNotDrawingLeavesTheCursorAlone) {
    startTool();
    const host::AVDevPoint a = device(kA.x, kA.y);
    host::driver::click(doc, a.x, a.y);
    // A known cursor other than the cross-hair, so that any change by the tool would show.
    const host::AVCursor before = host::avSysGetStdCursor(host::kStdCursorArrow);
    host::avSysSetCursor(before);
    georeg::polygonToolState().drawing = false;
    host::avPageViewClearDrawLog(view);
    // Called directly to see the tool's own answer: false, with neither cursor nor band touched.
    EXPECT_FALSE(georeg::polygonToolAdjustCursor(georeg::polygonToolState().tool, view, a.x + 5, a.y + 5, nullptr));
    EXPECT_EQ(host::avSysGetCursor(), before);
    EXPECT_TRUE(host::avPageViewDrawLog(view).empty());
    // Drawing, the move shows the cross-hair.
    georeg::polygonToolState().drawing = true;
    EXPECT_TRUE(host::driver::moveCursor(doc, a.x + 5, a.y + 5));
    EXPECT_EQ(host::avCursorName(host::avSysGetCursor()), "standard 1000");
}

// ---- The drawing log ---------------------------------------------------------

constexpr host::AVColor kToolColour{0, 0, host::FixedOne};  // blue 40.0 as drawn
// Colour components are fixed-point, FixedOne being full intensity. The first vertex is marked
// green, the last one red when the tool is not drawing, and those between black.
constexpr host::AVColor kGreen{0, host::FixedOne, 0};
constexpr host::AVColor kRed{host::FixedOne, 0, 0};
constexpr host::AVColor kBlack{0, 0, 0};
constexpr host::AVColor kBlue{0, 0, host::FixedOne};

// The square reaching half pixels to each side of a device point, as left, top, right, bottom. For
// (80, 70) and 3 it is {77, 67, 83, 73}.
host::AVDevRect box(host::AVDevPoint at, int half) {
    return host::AVDevRect{at.x - half, at.y - half, at.x + half, at.y + half};
}

// The records of the wanted kinds in their logged order, which the tests rely on when they index
// the result. A kind listed twice would give its records twice.
std::vector<DrawRecord> kinds(const std::vector<DrawRecord>& log, std::initializer_list<DrawKind> wanted) {
    std::vector<DrawRecord> kept;
    for (const DrawRecord& record : log)
        for (DrawKind kind : wanted)
            if (record.kind == kind)
                kept.push_back(record);
    return kept;
}

TEST_F(PolygonToolTest, AClickDrawsTheMarksAndThePolylineInverted) {
    startTool();
    const host::AVDevPoint a = device(kA.x, kA.y);
    const host::AVDevPoint b = device(kB.x, kB.y);
    host::driver::click(doc, a.x, a.y);
    // Drops what the first click drew. The second click redraws the marks of both vertices, so the
    // log below holds a whole picture.
    host::avPageViewClearDrawLog(view);
    host::driver::click(doc, b.x, b.y);
    const std::vector<DrawRecord> log = kinds(host::avPageViewDrawLog(view),
                                              {DrawKind::SetColor, DrawKind::FilledRect, DrawKind::Polygon});
    // Index 0 is the tool's colour, 2 and 4 are the marks of a and b, and 6 is the polyline; the
    // odd places between them are the colour settings.
    ASSERT_EQ(log.size(), 7u);  // each mark's colour set before it
    EXPECT_EQ(log[0].kind, DrawKind::SetColor);
    EXPECT_EQ(log[0].color, kToolColour);
    EXPECT_EQ(log[2].kind, DrawKind::FilledRect);
    EXPECT_EQ(log[2].rect, box(a, 3));
    EXPECT_EQ(log[2].color, kGreen);
    EXPECT_EQ(log[4].kind, DrawKind::FilledRect);
    EXPECT_EQ(log[4].rect, box(b, 3));
    EXPECT_EQ(log[4].color, kBlack);  // last, while drawing: not red
    EXPECT_EQ(log[6].kind, DrawKind::Polygon);
    EXPECT_TRUE(log[6].inverted);
    EXPECT_EQ(log[6].color, kBlue);
    EXPECT_EQ(log[6].points, (std::vector<host::AVDevPoint>{a, b}));

    // A click reaching the tool while it is not drawing marks the last vertex red.
    georeg::polygonToolState().drawing = false;
    host::avPageViewClearDrawLog(view);
    const host::AVDevPoint c = device(kC.x, kC.y);
    // The direct call bypasses the host. The click still adds its vertex while drawing is off,
    // hence three marks, and b stays black because it is no longer the last.
    georeg::polygonToolDoClick(georeg::polygonToolState().tool, view, c.x, c.y, 0, 1, nullptr);
    const std::vector<DrawRecord> marks = kinds(host::avPageViewDrawLog(view), {DrawKind::FilledRect});
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].color, kGreen);
    EXPECT_EQ(marks[1].color, kBlack);
    EXPECT_EQ(marks[2].color, kRed);
    EXPECT_EQ(marks[2].rect, box(c, 3));
}

// Bands are drawn inverted, so drawing the same band a second time restores the pixels. Three
// moves and a leave therefore give six records: band 1, band 1, band 2, band 2, band 3, band 3.
TEST_F(PolygonToolTest, EachRubberBandIsDrawnAndErasedInPairs) {
    startTool();
    const host::AVDevPoint a = device(kA.x, kA.y);
    host::driver::click(doc, a.x, a.y);
    host::avPageViewClearDrawLog(view);
    const std::vector<host::AVDevPoint> moves{{a.x + 10, a.y + 4}, {a.x + 20, a.y + 9}, {a.x + 31, a.y + 2}};
    for (const host::AVDevPoint& at : moves)
        host::driver::moveCursor(doc, at.x, at.y);
    // No further move follows to erase the third band, so leaving the view has to do it.
    host::driver::leave(doc);
    const std::vector<DrawRecord> bands = kinds(host::avPageViewDrawLog(view), {DrawKind::Polygon});
    // A band from the vertex to each position, each drawn once and erased
    // once: by the next move, and the last by the cursor leaving the view.
    ASSERT_EQ(bands.size(), 2 * moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        const std::vector<host::AVDevPoint> band{a, moves[i]};
        EXPECT_EQ(bands[2 * i].points, band) << i;
        EXPECT_EQ(bands[2 * i + 1].points, band) << i;
        // Both records of a pair must be inverted; a plain drawing in either place would leave the
        // line on the page.
        EXPECT_TRUE(bands[2 * i].inverted && bands[2 * i + 1].inverted);
    }
    // The band's end went back to the vertex: the next move erases nothing.
    host::avPageViewClearDrawLog(view);
    host::driver::moveCursor(doc, a.x + 7, a.y + 7);
    const std::vector<DrawRecord> after = kinds(host::avPageViewDrawLog(view), {DrawKind::Polygon});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].points, (std::vector<host::AVDevPoint>{a, {a.x + 7, a.y + 7}}));
}

TEST_F(PolygonToolTest, ARightClickInvalidatesTheBandTheMarkAndTheRemovedSegment) {
    startTool();
    const host::AVDevPoint a = device(kA.x, kA.y);
    const host::AVDevPoint b = device(kB.x, kB.y);
    // Right of and above b, so the band's rectangle takes its left and bottom from b and its top
    // and right from the cursor: b at (280, 90) and the cursor at (292, 70) give {279, 69, 293,
    // 91} with the one-pixel margin.
    const host::AVDevPoint moved{b.x + 12, b.y - 20};
    host::driver::click(doc, a.x, a.y);
    host::driver::click(doc, b.x, b.y);
    host::driver::moveCursor(doc, moved.x, moved.y);
    host::avPageViewClearDrawLog(view);
    EXPECT_TRUE(host::driver::rightClick(doc, moved.x, moved.y));
    const std::vector<DrawRecord> log = kinds(host::avPageViewDrawLog(view), {DrawKind::Invalidate});
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rect, (host::AVDevRect{b.x - 1, moved.y - 1, moved.x + 1, b.y + 1}));  // the band
    // The mark is drawn with a half-width of 3 and invalidated with 4, one pixel more on each
    // side.
    EXPECT_EQ(log[1].rect, box(b, 4));                                                      // the mark
    EXPECT_EQ(log[2].rect, (host::AVDevRect{a.x - 1, a.y - 1, b.x + 1, b.y + 1}));          // the segment
    const georeg::PolygonToolState& state = georeg::polygonToolState();
    // Asserted first because index 1 below is the band's end only while a single vertex remains.
    ASSERT_EQ(state.count, 1);
    // The band's end is the remaining vertex again.
    EXPECT_EQ(state.pagePoints[1].h, state.pagePoints[0].h);
    EXPECT_EQ(state.pagePoints[1].v, state.pagePoints[0].v);
    // The device copy of the band's end must follow the page copy, or the next move would erase a
    // band that was never drawn.
    EXPECT_EQ(state.devX[1], a.x);
    EXPECT_EQ(state.devY[1], a.y);
}

} // namespace
} // namespace georeg_test
