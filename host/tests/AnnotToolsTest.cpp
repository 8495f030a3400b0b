// The viewer's annotation tools: what a tool and a series of clicks put on
// the page, the notification that tells of it, and the figure drawn while
// its vertices are placed.
#include "PdfFixtures.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/Driver.h"
#include "host/Notify.h"
#include "host/PDDoc.h"
#include "host/tests/NotificationLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace host;
using namespace hosttest;

namespace {

// A click at a device offset from the first click; double: a double click.
struct ToolClick {
    int dx = 0;
    // Device y grows downward and page v upward. That is why, in the cases, the click with dy 30
    // gives a figure's bottom and the one with dy -10 its top.
    int dy = 0;
    bool isDouble = false;
};

// Which page points an expected number is taken from: the clicks' points in
// order, plus an offset in points.
struct Coordinate {
    int click;     // index into the clicks
    bool vertical;  // the point's v, else its h
    double offset;
};

// One tool and its clicks, with what they should leave behind. When nothing is made, the rectangle
// and the points stay empty and are not looked at.
struct AnnotToolCase {
    const char* tool;
    bool persistent;
    std::vector<ToolClick> clicks;
    int made;  // annotations put (0 or 1)
    std::vector<Coordinate> rect;   // left, bottom, right, top
    const char* pointsKey;          // "L", "Vertices" or null
    std::vector<Coordinate> points;
    const char* activeAfter;
};

// Names a position relative to a click: H(0, 72) is the first click's h plus 72 points.
Coordinate H(int click, double offset = 0) { return {click, false, offset}; }
Coordinate V(int click, double offset = 0) { return {click, true, offset}; }

// Turns a whole Cos array into plain numbers, so that one comparison covers its length, order and
// values.
std::vector<double> annotTestNumbers(CosObj array) {
    std::vector<double> values;
    for (std::size_t i = 0; i < cosArrayLength(array); ++i)
        values.push_back(cosRealValue(cosArrayGet(array, i)));
    return values;
}

class AnnotToolsTest : public ::testing::Test {
protected:
    // Fixes the view's size for these tests; the teardown starts the host again with the default
    // configuration, so the size does not carry over to other tests.
    void SetUp() override {
        AppConfig config;
        config.viewWidth = 400;
        config.viewHeight = 300;
        avAppInitialize(config);
    }
    void TearDown() override { avAppInitialize(AppConfig{}); }
};

TEST_F(AnnotToolsTest, EachToolPutsItsAnnotationAndTellsOfItOnce) {
    // A single click places a figure of fixed size: 20 by 20 points for Text and 72 by 48 for
    // Square, both hanging down and to the right from the click, and a level line of 72 points for
    // Line. The line and the clicked figures have a Rect 2 points wider on each side than their
    // points, so the line's runs from -2 to 74. For the three-click figures, the first click gives
    // the left edge, the second the bottom, and the third the right and top.
    const std::vector<AnnotToolCase> cases = {
        {"Text", true, {{0, 0}}, 1, {H(0), V(0, -20), H(0, 20), V(0)}, nullptr, {}, "Text"},
        // Without persistence the tool gives way after one annotation.
        {"Text", false, {{0, 0}}, 1, {H(0), V(0, -20), H(0, 20), V(0)}, nullptr, {}, "Hand"},
        // A double click's second half puts nothing more.
        {"Text", true, {{0, 0, true}}, 1, {H(0), V(0, -20), H(0, 20), V(0)}, nullptr, {}, "Text"},
        {"Square", true, {{0, 0}}, 1, {H(0), V(0, -48), H(0, 72), V(0)}, nullptr, {}, "Square"},
        {"Line", true, {{0, 0}}, 1, {H(0, -2), V(0, -2), H(0, 74), V(0, 2)}, "L", {H(0), V(0), H(0, 72), V(0)}, "Line"},
        {"PolyLine", true, {{0, 0}, {40, 30}, {80, -10, true}}, 1, {H(0, -2), V(1, -2), H(2, 2), V(2, 2)}, "Vertices",
         {H(0), V(0), H(1), V(1), H(2), V(2)}, "PolyLine"},
        {"Polygon", false, {{0, 0}, {40, 30}, {80, -10, true}}, 1, {H(0, -2), V(1, -2), H(2, 2), V(2, 2)}, "Vertices",
         {H(0), V(0), H(1), V(1), H(2), V(2)}, "Hand"},
        // Too few vertices: the double click ends the figure without a trace.
        {"Polygon", true, {{0, 0}, {40, 30, true}}, 0, {}, nullptr, {}, "Polygon"},
        {"PolyLine", true, {{0, 0, true}}, 0, {}, nullptr, {}, "PolyLine"},
    };
    const std::string pdf = writePagesPdf("annot-tools.pdf", 1);
    for (const AnnotToolCase& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.persistent ? " persistent" : "") + " clicks " +
                     std::to_string(c.clicks.size()));
        const AVDoc view = driver::open(pdf);
        const AVPageView pageView = avDocGetPageView(view);
        const PDPage page = avPageViewGetPage(pageView);
        const AVTool tool = avAppGetToolByType(atomFromString(c.tool));
        ASSERT_TRUE(tool);
        avAppSetActiveTool(tool, c.persistent);

        // Starts from a page point and converts it, so the clicks land at a known place on the
        // page however the view maps it to the device.
        const AVDevPoint start = avPageViewPointToDevice(pageView, FixedPoint{fixedFromInt(40), fixedFromInt(80)});
        std::vector<FixedPoint> pagePoints;
        // Made anew for each case and before the clicks, so it counts only this case's additions.
        NotificationLog log({notify::AnnotAdded});
        for (const ToolClick& click : c.clicks) {
            const AVDevPoint at{start.x + click.dx, start.y + click.dy};
            // The expected numbers come from the clicked device point mapped back to the page, not
            // from 40 and 80, so any rounding in the conversion is the same on both sides.
            pagePoints.push_back(avPageViewDevicePointToPage(pageView, at));
            // The view must take every click, including those that put nothing on the page.
            EXPECT_TRUE(click.isDouble ? driver::doubleClick(view, at.x, at.y) : driver::click(view, at.x, at.y));
        }
        const auto value = [&](const Coordinate& k) {
            const FixedPoint p = pagePoints.at(static_cast<std::size_t>(k.click));
            return fixedToDouble(k.vertical ? p.v : p.h) + k.offset;
        };
        const auto expected = [&](const std::vector<Coordinate>& ks) {
            std::vector<double> out;
            for (const Coordinate& k : ks)
                out.push_back(value(k));
            return out;
        };

        // These two stop the test on a mismatch, because the checks below read the first
        // annotation and the first log entry. With 0 expected, they also show that an unfinished
        // figure leaves neither an annotation nor a notification.
        ASSERT_EQ(pdPageAnnotCount(page), c.made);
        ASSERT_EQ(log.seen.size(), static_cast<std::size_t>(c.made));
        // A persistent tool stays active, even after a figure with too few vertices; one that is
        // not gives way to Hand once its annotation is put.
        EXPECT_EQ(avToolType(avAppGetActiveTool()), atomFromString(c.activeAfter));
        if (c.made) {
            const PDAnnot annot = pdPageAnnot(page, 0);
            EXPECT_EQ(log.seen[0].annot, annot);
            EXPECT_EQ(log.seen[0].page, page);
            EXPECT_EQ(pdAnnotSubtype(annot), atomFromString(c.tool));
            const CosObj dict = pdAnnotCosObj(annot);
            EXPECT_TRUE(cosIsIndirect(dict));
            EXPECT_EQ(annotTestNumbers(cosDictGet(dict, "Rect")), expected(c.rect));
            EXPECT_EQ(cosIntegerValue(cosDictGet(dict, "F")), 4);
            // Both keys are checked every time, so a tool that writes the wrong one, or writes one
            // where none belongs, fails as well.
            for (const char* key : {"L", "Vertices"}) {
                const bool wanted = c.pointsKey && std::string(c.pointsKey) == key;
                EXPECT_EQ(cosDictKnown(dict, key), wanted) << key;
                if (wanted) {
                    EXPECT_EQ(annotTestNumbers(cosDictGet(dict, key)), expected(c.points));
                }
            }
        }
        // Done before closing, so that a persistent tool is not still active when the next case
        // opens its view.
        avAppSetActiveTool(avAppGetDefaultTool(), true);
        driver::close(view);
    }
}

// Leaves a polygon half drawn, draws another with the same tool, then checks the saved copy with a
// separate PDF reader.
TEST_F(AnnotToolsTest, AFigureStartsAfreshOnDeactivationAndTheSavedFileHoldsIt) {
    const AVDoc view = driver::open(writePagesPdf("annot-figure.pdf", 1));
    const PDPage page = avPageViewGetPage(avDocGetPageView(view));
    const AVTool polygon = avAppGetToolByType(atomFromString("Polygon"));
    avAppSetActiveTool(polygon, true);
    driver::click(view, 100, 100);
    driver::click(view, 140, 100);
    avAppSetActiveTool(avAppGetDefaultTool(), true);  // the two vertices are forgotten
    avAppSetActiveTool(polygon, true);
    driver::click(view, 100, 120);
    driver::click(view, 140, 120);
    driver::doubleClick(view, 120, 160);
    ASSERT_EQ(pdPageAnnotCount(page), 1);
    // Three vertices of two numbers each, the double click's included. Had the two earlier clicks
    // survived, there would be ten.
    EXPECT_EQ(cosArrayLength(cosDictGet(pdAnnotCosObj(pdPageAnnot(page, 0)), "Vertices")), 6u);

    const std::string copy = scratchPath("annot-figure-saved.pdf");
    driver::saveAs(view, copy);
    bool ok = false;
    // qpdf's output also serves as the failure message, both when the command fails and when the
    // subtype is not found in it.
    const std::string json = tool("qpdf --json " + copy, ok);
    ASSERT_TRUE(ok) << json;
    EXPECT_NE(json.find("\"/Subtype\": \"/Polygon\""), std::string::npos) << json;
    driver::close(view);
}

// What a polyline's clicks and the pointer's moves draw on the view: each
// step's inverted lines (from, to), and the rectangles painted again.
TEST_F(AnnotToolsTest, AFiguresSegmentsAndRubberBandShowWhileItIsDrawn) {
    const AVDoc view = driver::open(writePagesPdf("annot-band.pdf", 1));
    const AVPageView pageView = avDocGetPageView(view);
    avAppSetActiveTool(avAppGetToolByType(atomFromString("PolyLine")), true);
    using Line = std::vector<AVDevPoint>;
    // The steps build on one another: each starts from the figure and the band the one before it
    // left, so they cannot be reordered or run alone. Inverting the same line twice restores the
    // view, so a moving band shows as the old line again, then the new one. When a vertex is
    // placed, the same line appears twice: once to erase the band, once to draw the segment. At
    // the end, the points span 100 to 170 across and 90 to 130 down; the figure's area reaches 1
    // pixel beyond them at the left and top and 2 at the right and bottom, the annotation's 4 on
    // every side.
    const struct {
        const char* step;
        std::function<void()> act;
        std::vector<Line> inverted;
        std::vector<AVDevRect> invalidated;
    } steps[] = {
        {"a move before the first vertex", [&] { driver::moveCursor(view, 150, 150); }, {}, {}},
        {"the first vertex", [&] { driver::click(view, 100, 100); }, {}, {}},
        {"the band follows the pointer", [&] { driver::moveCursor(view, 150, 120); }, {{{100, 100}, {150, 120}}}, {}},
        {"and is erased where it was", [&] { driver::moveCursor(view, 160, 130); },
         {{{100, 100}, {150, 120}}, {{100, 100}, {160, 130}}}, {}},
        {"the second vertex: the band gives way to the segment", [&] { driver::click(view, 160, 130); },
         {{{100, 100}, {160, 130}}, {{100, 100}, {160, 130}}}, {}},
        {"a click on the last vertex places nothing", [&] { driver::click(view, 160, 130); }, {}, {}},
        {"a new band", [&] { driver::moveCursor(view, 170, 90); }, {{{160, 130}, {170, 90}}}, {}},
        // The figure's area, band included, then the annotation's.
        {"the double click ends the figure", [&] { driver::doubleClick(view, 170, 90); },
         {{{160, 130}, {170, 90}}, {{160, 130}, {170, 90}}},
         {AVDevRect{99, 89, 172, 132}, AVDevRect{96, 86, 174, 134}}},
        {"no band once it ended", [&] { driver::moveCursor(view, 120, 120); }, {}, {}},
    };
    for (const auto& s : steps) {
        // Without this, a step would also be credited with the drawing of those before it.
        avPageViewClearDrawLog(pageView);
        s.act();
        std::vector<Line> inverted;
        std::vector<AVDevRect> invalidated;
        // Only inverted lines and repaint requests are compared; other records in the log are
        // passed over.
        for (const DrawRecord& r : avPageViewDrawLog(pageView)) {
            if (r.kind == DrawKind::Line && r.inverted)
                inverted.push_back(r.points);
            if (r.kind == DrawKind::Invalidate)
                invalidated.push_back(r.rect);
        }
        EXPECT_EQ(inverted, s.inverted) << s.step;
        EXPECT_EQ(invalidated, s.invalidated) << s.step;
    }
    const PDPage page = avPageViewGetPage(pageView);
    ASSERT_EQ(pdPageAnnotCount(page), 1);
    // The vertices are (100, 100), (160, 130) and (170, 90) in device terms. The repeated click on
    // the second one added nothing, or there would be eight numbers.
    EXPECT_EQ(cosArrayLength(cosDictGet(pdAnnotCosObj(pdPageAnnot(page, 0)), "Vertices")), 6u);
    avAppSetActiveTool(avAppGetDefaultTool(), true);
    driver::close(view);
}

} // namespace
