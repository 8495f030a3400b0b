// The page outline highlighter on the front page view's drawing log: what
// each call inverts, in which colour and on which page, across repaints and
// with several highlighters alive.

#include "viewtools/AnnotHighlighter.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/tests/RaisedErrors.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "pdfgeo/PdflGeoPage.h"
#include "toolkit/yanal/Polygon.h"
#include "viewtools/tests/ThreeFrameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace libacro = vantorel::libacro;
using vantorel::viewtools::AnnotHighlighter;
using Points = std::vector<host::AVDevPoint>;

const host::AVColor kFullBlue{0, 0, host::FixedOne};

// What the highlighters left in a drawing log, one entry per call.
struct Drawn {
    enum Kind { Color, Polygon, Line } kind;
    Points points;
    host::AVColor color;
    friend bool operator==(const Drawn& a, const Drawn& b) {
        return a.kind == b.kind && a.points == b.points && (a.kind != Color || a.color == b.color);
    }
};

std::ostream& operator<<(std::ostream& out, const Drawn& drawn) {
    static const char* const kNames[] = {"colour", "polygon", "line"};
    out << kNames[drawn.kind];
    for (const host::AVDevPoint& p : drawn.points)
        out << " (" << p.x << ", " << p.y << ")";
    return out;
}

Drawn polygon(const Points& points) { return {Drawn::Polygon, points, {}}; }
Drawn line(host::AVDevPoint from, host::AVDevPoint to) { return {Drawn::Line, {from, to}, {}}; }
Drawn blue() { return {Drawn::Color, {}, kFullBlue}; }

// The colours, inverted polygons and inverted lines of the log; fails the
// test on a polygon or line that is not inverted.
std::vector<Drawn> drawnOn(host::AVPageView view) {
    std::vector<Drawn> drawn;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(view)) {
        if (record.kind == host::DrawKind::SetColor)
            drawn.push_back({Drawn::Color, {}, record.color});
        if (record.kind == host::DrawKind::Polygon || record.kind == host::DrawKind::Line) {
            EXPECT_TRUE(record.inverted);
            drawn.push_back({record.kind == host::DrawKind::Polygon ? Drawn::Polygon : Drawn::Line, record.points,
                             {}});
        }
    }
    return drawn;
}

// The drawing log since the last call, then cleared.
std::vector<Drawn> takeDrawn(host::AVPageView view) {
    std::vector<Drawn> drawn = drawnOn(view);
    host::avPageViewClearDrawLog(view);
    return drawn;
}

yanal::Polygon square(double left, double bottom, double size) {
    yanal::Polygon outline;
    outline.add(left, bottom);
    outline.add(left + size, bottom);
    outline.add(left + size, bottom + size);
    outline.add(left, bottom + size);
    return outline;
}

class AnnotHighlighterTest : public viewtools_test::ThreeFrameTest {
protected:
    static constexpr double kTallPageHeight = 500;

    static void SetUpTestSuite() {
        ThreeFrameTest::SetUpTestSuite();
        // A page as the three-frame one, then a taller and narrower one.
        twoPagesPath_ = folder().pathOf("two-sizes.pdf");
        const vantorel::testing::CommandResult made = vantorel::testing::makeComposedGeoPdf(
            twoPagesPath_, "<PDFComposition>"
                           "<Page><DPI>72</DPI><Width>600</Width><Height>400</Height><Content/></Page>"
                           "<Page><DPI>72</DPI><Width>300</Width><Height>500</Height><Content/></Page>"
                           "</PDFComposition>");
        ASSERT_TRUE(made.ok()) << made.output;
    }

    // The document opened in front and drawn; its page view with an empty
    // log.
    static host::AVPageView openInFront(const std::string& path) {
        const host::AVPageView view = host::avDocGetPageView(openMap(path));
        host::avPageViewDrawNow(view);
        host::avPageViewClearDrawLog(view);
        return view;
    }

    // Device point of a page point on the 400 point high first page: the
    // view is at zoom 1, scrolled to the page's top-left.
    static host::AVDevPoint onFirstPage(double x, double y) {
        return {static_cast<int>(x), static_cast<int>(kPageHeight - y)};
    }
    static Points squareOnFirstPage(double left, double bottom, double size) {
        return {onFirstPage(left, bottom), onFirstPage(left + size, bottom), onFirstPage(left + size, bottom + size),
                onFirstPage(left, bottom + size)};
    }

    static inline std::string twoPagesPath_;
};

TEST_F(AnnotHighlighterTest, AFrameNeatlineIsInvertedInBlueAndASecondDrawErasesIt) {
    const host::AVPageView view = openInFront(threeFramePath());
    vantorel::acrokit::PdflGeoPage* page = libacro::activeGeoPage(libacro::AVDocManager::instance());
    ASSERT_NE(page, nullptr);
    const yanal::Polygon& neatline = page->mapframe(kMercatorFrame).neatline();
    host::avPageViewClearDrawLog(view);

    AnnotHighlighter highlighter(false);
    EXPECT_EQ(highlighter.count(), 0);
    highlighter.setPolygon(-1, neatline);
    ASSERT_EQ(highlighter.count(), static_cast<int32_t>(neatline.count()));
    const std::vector<Drawn> shown = takeDrawn(view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], blue());
    ASSERT_EQ(shown[1].kind, Drawn::Polygon);
    // Each vertex of the neatline on a corner of the frame's box.
    const PageBox& box = kFrameBoxes[kMercatorFrame];
    const Points corners = {onFirstPage(box.left, box.bottom), onFirstPage(box.right, box.bottom),
                            onFirstPage(box.right, box.top), onFirstPage(box.left, box.top)};
    for (const host::AVDevPoint& vertex : shown[1].points)
        EXPECT_NE(std::find(corners.begin(), corners.end(), vertex), corners.end()) << vertex.x << ", " << vertex.y;
    for (const host::AVDevPoint& corner : corners)
        EXPECT_NE(std::find(shown[1].points.begin(), shown[1].points.end(), corner), shown[1].points.end());

    // The same inverted polygon again, without a colour: the two cancel.
    highlighter.redraw();
    EXPECT_EQ(takeDrawn(view), std::vector<Drawn>{shown[1]});
    EXPECT_EQ(host::avPageViewGetPageNum(view), 0);
}

TEST_F(AnnotHighlighterTest, SetPolygonErasesTheOutlineShownFirst) {
    const host::AVPageView view = openInFront(threeFramePath());
    AnnotHighlighter highlighter(false);
    const Points first = squareOnFirstPage(100, 100, 50);
    const Points second = squareOnFirstPage(300, 200, 20);
    highlighter.setPolygon(-1, square(100, 100, 50));
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{blue(), polygon(first)}));

    // The same polygon again: erased, then drawn.
    highlighter.setPolygon(-1, square(100, 100, 50));
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{polygon(first), blue(), polygon(first)}));
    highlighter.setPolygon(-1, square(300, 200, 20));
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{polygon(first), blue(), polygon(second)}));

    // An empty outline only erases; the points stay for the next repaint.
    highlighter.setPolygon(-1, yanal::Polygon());
    EXPECT_EQ(takeDrawn(view), std::vector<Drawn>{polygon(second)});
    EXPECT_EQ(highlighter.count(), 4);
    libacro::redrawPageView(view);
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{blue(), polygon(second)}));
}

TEST_F(AnnotHighlighterTest, ARepaintEndsWithTheOutlineShownOnce) {
    struct Case {
        const char* name;
        bool outlineOnly;
        bool closedRing;  // the last point repeats the first
    } const cases[] = {{"filled", false, false}, {"outline", true, false}, {"outline of a closed ring", true, true}};
    const host::AVPageView view = openInFront(threeFramePath());
    const Points corners = squareOnFirstPage(100, 100, 50);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        yanal::Polygon outline = square(100, 100, 50);
        if (c.closedRing)
            outline.add(100, 100);
        AnnotHighlighter highlighter(c.outlineOnly);
        highlighter.setPolygon(-1, outline);
        host::avPageViewClearDrawLog(view);
        libacro::redrawPageView(view);
        std::vector<Drawn> expected{blue()};
        if (!c.outlineOnly) {
            expected.push_back(polygon(corners));
        } else {
            // Four edges, the closing one included, none of no length.
            for (size_t i = 0; i < corners.size(); ++i)
                expected.push_back(line(corners[i], corners[(i + 1) % corners.size()]));
        }
        EXPECT_EQ(takeDrawn(view), expected);
        highlighter.redraw();
        host::avPageViewClearDrawLog(view);
    }
}

TEST_F(AnnotHighlighterTest, AnotherPageIsCurrentOnlyForTheDraw) {
    const host::AVPageView view = openInFront(twoPagesPath_);
    AnnotHighlighter highlighter(false);
    // On the taller second page, the square lands lower in the view.
    const Points onSecondPage = {{100, 400}, {150, 400}, {150, 350}, {100, 350}};
    ASSERT_EQ(static_cast<int>(kTallPageHeight) - 100, 400);
    highlighter.setPolygon(1, square(100, 100, 50));
    EXPECT_EQ(highlighter.page(), 1);
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{blue(), polygon(onSecondPage)}));
    EXPECT_EQ(host::avPageViewGetPageNum(view), 0);
    EXPECT_FALSE(host::avPageViewHasInvalidRegion(view));

    // A repaint of the first page draws on the second page too.
    libacro::redrawPageView(view);
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{blue(), polygon(onSecondPage)}));
    EXPECT_EQ(host::avPageViewGetPageNum(view), 0);

    // redraw keeps the page shown: the first page's geometry.
    highlighter.redraw();
    EXPECT_EQ(takeDrawn(view), std::vector<Drawn>{polygon(squareOnFirstPage(100, 100, 50))});
}

TEST_F(AnnotHighlighterTest, APageOutsideTheDocumentFailsTheCallButNotARepaint) {
    const host::AVPageView view = openInFront(twoPagesPath_);
    AnnotHighlighter highlighter(false);
    EXPECT_EQ(hosttest::raisedCode([&] { highlighter.setPolygon(2, square(100, 100, 50)); }),
              host::errors::PageRange);
    EXPECT_EQ(host::avPageViewGetPageNum(view), 0);
    host::avPageViewClearDrawLog(view);
    EXPECT_NO_THROW(libacro::redrawPageView(view));
    EXPECT_TRUE(drawnOn(view).empty());
    EXPECT_EQ(host::avPageViewGetPageNum(view), 0);
}

TEST_F(AnnotHighlighterTest, WithoutFrontPageViewNothingIsDrawnUntilAViewRepaints) {
    AnnotHighlighter highlighter(false);
    EXPECT_NO_THROW(highlighter.setPolygon(-1, square(100, 100, 50)));
    EXPECT_EQ(highlighter.count(), 4);
    EXPECT_NO_THROW(highlighter.redraw());

    const host::AVPageView view = openInFront(threeFramePath());
    libacro::redrawPageView(view);
    EXPECT_EQ(takeDrawn(view), (std::vector<Drawn>{blue(), polygon(squareOnFirstPage(100, 100, 50))}));
}

TEST_F(AnnotHighlighterTest, DeletingOneHighlighterLeavesTheOtherRedrawn) {
    const host::AVPageView view = openInFront(threeFramePath());
    auto filled = std::make_unique<AnnotHighlighter>(false);
    AnnotHighlighter outlined(true);
    filled->setPolygon(-1, square(100, 100, 50));
    outlined.setPolygon(-1, square(300, 200, 20));
    host::avPageViewClearDrawLog(view);

    filled->redraw();
    filled.reset();
    const Points kept = squareOnFirstPage(300, 200, 20);
    std::vector<Drawn> expected{polygon(squareOnFirstPage(100, 100, 50)), blue()};
    for (size_t i = 0; i < kept.size(); ++i)
        expected.push_back(line(kept[i], kept[(i + 1) % kept.size()]));
    EXPECT_EQ(takeDrawn(view), expected);
    // The whole view was repainted.
    EXPECT_FALSE(host::avPageViewHasInvalidRegion(view));
}

} // namespace
