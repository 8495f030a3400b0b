// The geo tool's clicks on the GDAL-made map, through the host's driver and
// the shell's page-view procedures: one run through the freeze state
// machine, each step read back from the tool's record, the cursor, the
// view's drawing log and the shared cursor record the readouts show.
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/Cos.h"
#include "host/PDDoc.h"
#include "libacro/Annotations.h"
#include "libacro/CursorLocate.h"
#include "plugin/tests/support/MapHalves.h"
#include "testsupport/Command.h"
#include "viewtools/tests/GeoToolFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

using host::AVDevPoint;
using host::AVDevRect;
using host::DrawKind;
using vantorel::libacro::AVDocManager;

// The location mark's rectangle around its device point.
AVDevRect markRect(AVDevPoint at) { return {at.x - 9, at.y - 9, at.x + 10, at.y + 10}; }

bool logged(host::AVPageView pageView, DrawKind kind, const AVDevRect& rect) {
    for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView))
        if (record.kind == kind && record.rect == rect)
            return true;
    return false;
}

std::optional<AVDevRect> lastForm(host::AVPageView pageView) {
    std::optional<AVDevRect> last;
    for (const host::DrawRecord& record : host::avPageViewDrawLog(pageView))
        if (record.kind == DrawKind::DrawForm)
            last = record.rect;
    return last;
}

// An annotation of that subtype over the page rectangle (left, bottom,
// right, top), with the note markups' key when asked.
void addAnnotation(host::AVDoc view, const char* subtype, double left, double bottom, double right, double top,
                   bool noteKey) {
    host::FixedRect rect;
    rect.left = host::fixedFromDouble(left);
    rect.bottom = host::fixedFromDouble(bottom);
    rect.right = host::fixedFromDouble(right);
    rect.top = host::fixedFromDouble(top);
    const host::PDPage page = host::avPageViewGetPage(host::avDocGetPageView(view));
    const host::PDAnnot annot = vantorel::libacro::newAnnotation(page, host::atomFromString(subtype), rect);
    if (noteKey) {
        const host::CosObj dict = host::pdAnnotCosObj(annot);
        host::cosDictPut(dict, "RovUder", host::cosNewBoolean(host::cosDocOf(dict), false, true));
    }
}

class GeoToolClickTest : public viewtools_test::GeoToolTest {};

TEST_F(GeoToolClickTest, ClicksFreezeMarkReleaseAndCentreAsTheStateMachineSays) {
    const host::AVDoc view = openWithGeoTool();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    // The map frame ends at page x 360, so the view's right edge lies
    // outside every map frame.
    AVDocManager::instance().geoDocForAVDoc(view)->page(0)->mapframe(0).setNeatline(
        plugin_test::pageRectangle(0, 0, 360, 400));
    // Over the map, in the band page y 250..270: a popup, a note markup (its
    // key) and a plain square.
    addAnnotation(view, "Popup", 150, 250, 170, 270, false);
    addAnnotation(view, "Square", 180, 250, 200, 270, true);
    addAnnotation(view, "Square", 220, 250, 240, 270, false);

    vantorel::plugin::GeoToolInfo* info = toolOf(view);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->tracking, 1);
    EXPECT_FALSE(info->avDoc);
    host::driver::moveCursor(view, 100, 100);
    EXPECT_EQ(info->avDoc, view) << "a tracking record takes the view the cursor is over";
    EXPECT_EQ(cursorName(), "1072");
    const host::Fixed zoom = host::avPageViewGetZoom(pageView);

    enum class Action { Click, DoubleClick, ClickBehind };
    struct Step {
        const char* what;
        Action action;
        int x, y;
        int tracking, marked;
        const char* cursor;
        std::optional<AVDevPoint> markAt;    // the mark drawn there (last drawn)
        std::optional<AVDevPoint> erasedAt;  // the mark there invalidated for repainting
        bool readoutAtClick;                 // the shared record shows the clicked point
    };
    // After the double click the view is scrolled by (100, 100): device (x, y)
    // is page (x + 100, 300 - y), and the annotations' band is device y 30..50.
    const std::vector<Step> steps{
        {"single click on the map", Action::Click, 100, 100, 0, 1, "1080", AVDevPoint{100, 100}, {}, false},
        {"next single click", Action::Click, 150, 120, 1, 0, "1072", {}, AVDevPoint{100, 100}, true},
        {"click outside every map frame", Action::Click, 380, 50, 1, 0, "arrow", {}, {}, false},
        {"single click again", Action::Click, 100, 100, 0, 1, "1080", AVDevPoint{100, 100}, {}, false},
        {"double click while frozen", Action::DoubleClick, 300, 250, 0, 1, "1080", AVDevPoint{200, 150},
         AVDevPoint{100, 100}, false},
        {"click on a popup", Action::Click, 60, 40, 0, 1, "1080", {}, {}, false},
        {"click on a note markup", Action::Click, 90, 40, 0, 1, "1080", {}, {}, false},
        {"click on a plain annotation", Action::Click, 130, 40, 1, 0, "1072", {}, AVDevPoint{200, 150}, true},
        {"click in a view not in front", Action::ClickBehind, 100, 200, 1, 0, "1072", {}, {}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        host::avPageViewClearDrawLog(pageView);
        const host::FixedPoint clicked = host::avPageViewDevicePointToPage(pageView, {step.x, step.y});
        switch (step.action) {
        case Action::Click:
            host::driver::moveCursor(view, step.x, step.y);
            EXPECT_TRUE(host::driver::click(view, step.x, step.y));
            break;
        case Action::DoubleClick:
            host::driver::moveCursor(view, step.x, step.y);
            EXPECT_TRUE(host::driver::doubleClick(view, step.x, step.y));
            break;
        case Action::ClickBehind:
            openMap();  // in front now
            EXPECT_TRUE(host::driver::click(view, step.x, step.y));
            break;
        }
        EXPECT_EQ(info->tracking, step.tracking);
        EXPECT_EQ(info->marked, step.marked);
        EXPECT_EQ(cursorName(), step.cursor);
        if (step.markAt) {
            EXPECT_EQ(lastForm(pageView), markRect(*step.markAt));
            const AVDevPoint pinned =
                host::avPageViewPointToDevice(pageView, host::FixedPoint{info->pageX, info->pageY});
            EXPECT_EQ(pinned.x, step.markAt->x);
            EXPECT_EQ(pinned.y, step.markAt->y);
            EXPECT_EQ(info->avDoc, view);
            EXPECT_EQ(info->pageNum, 0);
        } else {
            EXPECT_EQ(lastForm(pageView), std::nullopt);
        }
        if (step.erasedAt) {
            EXPECT_TRUE(logged(pageView, DrawKind::Invalidate, markRect(*step.erasedAt)));
        }
        EXPECT_EQ(host::avPageViewGetZoom(pageView), zoom);
        if (step.readoutAtClick) {
            const vantorel::libacro::CursorLocation& shared = vantorel::libacro::sharedCursorLocation();
            EXPECT_EQ(shared.avDoc, view);
            EXPECT_EQ(shared.pagePointFixed.h, clicked.h);
            EXPECT_EQ(shared.pagePointFixed.v, clicked.v);
            const yanal::Point expected = plugin_test::cs2csWgs84OfMapPoint(shared.pageX, shared.pageY);
            ASSERT_TRUE(shared.hasGeographic);
            EXPECT_NEAR(shared.geographic.x, expected.x, 1e-7);
            EXPECT_NEAR(shared.geographic.y, expected.y, 1e-7);
        }
    }
}

// A frozen point's mark comes back with every repaint of its page; once
// released, a repaint draws no mark.
TEST_F(GeoToolClickTest, TheShellsRepaintKeepsTheMarkOnlyWhileFrozen) {
    const host::AVDoc view = openWithGeoTool();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::driver::moveCursor(view, 100, 100);
    host::driver::click(view, 100, 100);
    host::avPageViewClearDrawLog(pageView);
    host::driver::draw(view);
    EXPECT_EQ(lastForm(pageView), markRect({100, 100}));

    host::driver::click(view, 100, 100);
    host::avPageViewClearDrawLog(pageView);
    host::driver::draw(view);
    EXPECT_EQ(lastForm(pageView), std::nullopt);
}

} // namespace

namespace {

// A point pinned on the second page stays marked on that page, and on no
// other, after another tool is chosen: the repaint finds the mark by its
// page.
TEST_F(GeoToolClickTest, APinnedMarkStaysOnItsOwnPageWhenAnotherToolIsChosen) {
    const std::string twoPages = folder().pathOf("two-pages.pdf");
    const vantorel::testing::CommandResult made = vantorel::testing::runCommand(
        "qpdf --empty --pages '" + mapPath() + "' '" + mapPath() + "' -- '" + twoPages + "'");
    ASSERT_TRUE(made.ok()) << made.output;
    const host::AVDoc view = openWithGeoTool(twoPages);
    const host::AVPageView pageView = host::avDocGetPageView(view);
    host::driver::goToPage(view, 1);
    host::driver::moveCursor(view, 100, 100);
    host::driver::click(view, 100, 100);
    ASSERT_EQ(toolOf(view)->marked, 1);
    ASSERT_EQ(toolOf(view)->pageNum, 1);

    host::avAppSetActiveTool(host::avAppGetDefaultTool(), true);
    host::driver::goToPage(view, 0);
    host::avPageViewClearDrawLog(pageView);
    host::driver::draw(view);
    EXPECT_EQ(lastForm(pageView), std::nullopt) << "no mark on a page where nothing was pinned";

    host::driver::goToPage(view, 1);
    host::avPageViewClearDrawLog(pageView);
    host::driver::draw(view);
    EXPECT_NE(lastForm(pageView), std::nullopt) << "the mark on its own page";
}

} // namespace
