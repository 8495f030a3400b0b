// Page views: where page points land in device space (checked against
// pdftoppm's pixels), zoom types, pages shown, the annotation under a point,
// the drawing log, and calls on closed views.
#include "PdfFixtures.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace host;
using namespace hosttest;

namespace {

// The expected values below are worked out from this 400 x 300 aperture: the fit zooms, the
// clipped invalid rectangle and the centred point all change if it does.
constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;
// A zoom that is no whole number, so that the position of a page point has to be rounded to a
// pixel and errors in that rounding can show.
constexpr Fixed GoldenZoom = 0x19E37;  // 1.6180267

// Starts the host with the view size that the tests count on; the other settings keep their
// defaults.
void startApp() {
    AppConfig config;
    config.viewWidth = ViewWidth;
    config.viewHeight = ViewHeight;
    avAppInitialize(config);
}

// A page of 200 x 100 points with a black square of 6 points centred on
// (60, 40); cropBox is the text of a /CropBox array or empty.
std::string markedPagePdf(const std::string& name, const std::string& cropBox, int rotate) {
    // The square runs from 57 to 63 across and from 37 to 43 up, which puts its centre at (60,
    // 40), three points from each side.
    const std::string content = "0 g 57 37 6 6 re f\n";
    // The stream's /Length is taken from the content string itself, so the content can be edited
    // without recounting its bytes.
    return writePdf(name, "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] " +
                              (cropBox.empty() ? "" : "/CropBox [" + cropBox + "] ") + "/Rotate " +
                              std::to_string(rotate) +
                              " /Contents 4 0 R >> endobj\n"
                              "4 0 obj << /Length " +
                              std::to_string(content.size()) + " >> stream\n" + content + "endstream endobj\n");
}

// The RGB values of the pixels of a PNG, read by gdallocationinfo.
std::vector<std::vector<int>> pixelsOf(const std::string& png, const std::vector<AVDevPoint>& points) {
    // One "x y" line goes to the tool's standard input for each point; the answers come back in
    // the same order, which is how pixels are matched to points below.
    std::string input;
    for (const AVDevPoint& p : points)
        input += std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
    const vantorel::testing::CommandResult result =
        vantorel::testing::runCommand("gdallocationinfo -valonly " + vantorel::testing::shellQuoted(png), input);
    // A failed run is reported but does not stop the function: the pixels without output then keep
    // their -1 and the callers' colour checks fail as well.
    EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("gdallocationinfo");
    std::istringstream values(result.output);
    std::vector<std::vector<int>> pixels;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Starting at -1 marks a value as missing, since a read at the end of the output leaves
        // the variable as it was.
        std::vector<int> rgb(3, -1);
        for (int& v : rgb)
            values >> v;
        pixels.push_back(rgb);
    }
    return pixels;
}

// The check for rgb[0] >= 0 turns away pixels that were never read: their -1 would otherwise pass
// as darker than 80. The limits here and in white leave room for smoothed edges.
bool dark(const std::vector<int>& rgb) { return rgb[0] >= 0 && rgb[0] < 80 && rgb[1] < 80 && rgb[2] < 80; }
bool white(const std::vector<int>& rgb) { return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200; }

// Each test starts with a host set to the fixed view size, and the host is initialised again with
// a default configuration afterwards, so that size does not carry over into other tests.
class PageViewTest : public ::testing::Test {
protected:
    void SetUp() override { startApp(); }
    void TearDown() override { avAppInitialize(AppConfig{}); }
};

// One setting of the page and the view. An empty cropBox leaves the entry out of the page, and the
// scroll is in device pixels.
struct GeometryCase {
    const char* name;
    const char* cropBox;
    int rotate;
    Fixed zoom;
    int scrollX, scrollY;
};

// Converts the mark's centre to a device point, then looks for the black square at that place in
// an image drawn by another program. With zoom 1 and no rotation, (60, 40) on a page 100 points
// high lands at (60, 60), because device y grows downward. Rotated by 90 degrees it lands at (40,
// 60).
TEST_F(PageViewTest, PagePointsLandWherePdftoppmDrawsThem) {
    const GeometryCase cases[] = {
        {"zoom1", "", 0, FixedOne, 0, 0},
        {"zoom2scrolled", "", 0, 2 * FixedOne, 15, -10},
        {"golden", "", 0, GoldenZoom, 7, 5},
        {"rotate90", "", 90, FixedOne, 0, 0},
        {"rotate270", "", 270, 2 * FixedOne, -20, 12},
        {"crop", "20 10 180 90", 0, GoldenZoom, 3, 9},
        {"cropRotate90", "20 10 180 90", 90, 2 * FixedOne, 0, 0},
    };
    const FixedPoint mark{fixedFromInt(60), fixedFromInt(40)};
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = markedPagePdf(std::string("geometry-") + c.name + ".pdf", c.cropBox, c.rotate);
        const AVDoc doc = driver::open(pdf);
        const AVPageView view = avDocGetPageView(doc);
        avPageViewZoomTo(view, ZoomType::Fixed, c.zoom);
        // The view has just been opened and is unscrolled, so this scroll is the whole offset that
        // has to be added back when the image is sampled.
        avPageViewScrollTo(view, c.scrollX, c.scrollY);
        const AVDevPoint d = avPageViewPointToDevice(view, mark);

        // The oracle: pdftoppm at 72 x zoom dpi draws the crop box unscrolled.
        const double zoom = fixedToDouble(c.zoom);
        std::ostringstream dpi;
        // The default of six digits would shorten the golden zoom's 116.4979248 dpi to 116.498, so
        // the image would be drawn at a slightly different scale from the view.
        dpi.precision(10);
        dpi << 72 * zoom;
        const std::string png = scratchPath(std::string("geometry-") + c.name);
        bool ok = false;
        // With -cropbox the image starts at the corner of the crop box, as the view does, and
        // -singlefile keeps a page number out of the file name, so the result is exactly the given
        // name plus ".png".
        const std::string out = tool("pdftoppm -r " + dpi.str() + " -cropbox -png -singlefile " + pdf + " " + png, ok);
        ASSERT_TRUE(ok) << out << vantorel::testing::missingTool("pdftoppm");
        // Half the square is 3 x zoom pixels and the other 3 pixels clear its smoothed edge. At
        // zoom 2 the square reaches 6 pixels from its centre and the samples are taken at 9.
        const int off = static_cast<int>(3 * zoom) + 3;  // just outside the square
        // The image knows nothing of scrolling, so the scroll is added back. In the zoom2scrolled
        // case the mark is at (105, 130) in the view, and (105 + 15, 130 - 10) gives (120, 120) in
        // the image.
        const AVDevPoint at{d.x + c.scrollX, d.y + c.scrollY};
        // The centre comes first, then the points left, right, above and below. A dark centre with
        // four white sides pins the position to within a few pixels; a dark centre alone would
        // accept any pixel of the square.
        const auto pixels = pixelsOf(png + ".png", {at, {at.x - off, at.y}, {at.x + off, at.y},
                                                    {at.x, at.y - off}, {at.x, at.y + off}});
        EXPECT_TRUE(dark(pixels[0])) << pixels[0][0];
        for (std::size_t i = 1; i < pixels.size(); ++i)
            EXPECT_TRUE(white(pixels[i])) << "side " << i;

        // Round trips: device points exactly, page points within half a pixel.
        for (const AVDevPoint p : {AVDevPoint{0, 0}, AVDevPoint{123, 45}, AVDevPoint{-7, 301}})
            EXPECT_EQ(avPageViewPointToDevice(view, avPageViewDevicePointToPage(view, p)), p);
        // A device pixel covers 1 / zoom points, so rounding to the nearest one loses up to 0.5 /
        // zoom, about 0.31 points at the golden zoom. The extra 1e-3 allows for the limited
        // precision of fixed numbers.
        const FixedPoint back = avPageViewDevicePointToPage(view, d);
        EXPECT_NEAR(fixedToDouble(back.h), 60, 0.5 / zoom + 1e-3);
        EXPECT_NEAR(fixedToDouble(back.v), 40, 0.5 / zoom + 1e-3);
        // Page rectangles have their top above their bottom in value, here 43 and 37, because page
        // y grows upward. In device rectangles the bottom is the larger number, as the size checks
        // below expect.
        const FixedRect square{fixedFromInt(57), fixedFromInt(43), fixedFromInt(63), fixedFromInt(37)};
        const AVDevRect squareDev = avPageViewRectToDevice(view, square);
        // The marked shape is a square, so its width and height stay 6 x zoom in rotated cases
        // too; a pixel of difference is allowed because both edges are rounded.
        EXPECT_NEAR(squareDev.right - squareDev.left, 6 * zoom, 1);
        EXPECT_NEAR(squareDev.bottom - squareDev.top, 6 * zoom, 1);
        EXPECT_NEAR((squareDev.left + squareDev.right) / 2.0, d.x, 1);
        const FixedRect squareBack = avPageViewDeviceRectToPage(view, squareDev);
        EXPECT_NEAR(fixedToDouble(squareBack.left), 57, 1 / zoom);
        EXPECT_NEAR(fixedToDouble(squareBack.top), 43, 1 / zoom);
        // The way back must restore the page's own order of top and bottom, not keep the device
        // order.
        EXPECT_LT(squareBack.bottom, squareBack.top);

        // "device point - half the aperture" centres the point.
        const AVDevRect aperture = avPageViewGetAperture(view);
        // The aperture is given in device space and starts at (0, 0) even though the view is
        // scrolled at this point.
        EXPECT_EQ(aperture, (AVDevRect{0, 0, ViewWidth, ViewHeight}));
        // Scrolling is relative: the device point passed becomes the view's new top left corner,
        // added to the scroll already there. In the zoom2scrolled case (105 - 200, 130 - 150) is
        // (-95, -20), which takes the scroll from (15, -10) to (-80, -30) and moves the mark from
        // (105, 130) to (200, 150).
        avPageViewScrollTo(view, d.x - ViewWidth / 2, d.y - ViewHeight / 2);
        EXPECT_EQ(avPageViewPointToDevice(view, mark), (AVDevPoint{ViewWidth / 2, ViewHeight / 2}));
        driver::close(doc);
    }
}

// Scrolling and converting far out, as a script or a plug-in may ask,
// hold the device coordinates within the int range, as fixed numbers
// saturate, rather than overflowing.
TEST_F(PageViewTest, FarScrollsAndConversionsSaturateAtTheIntRange) {
    const AVDoc doc = driver::open(markedPagePdf("far.pdf", "", 0));
    const AVPageView view = avDocGetPageView(doc);
    // Since scrolls add up, this small one makes the next overflow: 20 + INT32_MAX and -20 +
    // INT32_MIN both lie outside the int range and have to stop at its ends.
    avPageViewScrollTo(view, 20, -20);
    avPageViewScrollTo(view, INT32_MAX, INT32_MIN);
    EXPECT_EQ(avPageViewGetScroll(view), (AVDevPoint{INT32_MAX, INT32_MIN}));
    // A saturated scroll can still be moved back: one pixel the other way changes it by exactly
    // one.
    avPageViewScrollTo(view, -1, 1);
    EXPECT_EQ(avPageViewGetScroll(view), (AVDevPoint{INT32_MAX - 1, INT32_MIN + 1}));
    // A page point far out at the largest zoom, so scrolled, lies beyond
    // the int range.
    avPageViewZoomTo(view, ZoomType::Fixed, fixedFromInt(32767));
    // Zoomed alone, 32767 x 32767 is about 1.07e9 and still fits an int. The scroll, which the
    // zoom change must leave in place, adds about 2.15e9 in the same direction, and the sum of
    // some 3.2e9 is past the end of the range on both axes.
    const AVDevPoint far = avPageViewPointToDevice(view, FixedPoint{fixedFromInt(-32767), fixedFromInt(-32767)});
    EXPECT_EQ(far, (AVDevPoint{INT32_MIN, INT32_MAX}));
    driver::close(doc);
}

// Fitting the page takes the smaller of the two ratios of aperture to page, fitting the width just
// the horizontal one. Turned by 90 degrees the page is shown as 100 x 200, so in a 400 x 300
// aperture the page fits at min(4, 1.5) = 1.5 and its width at 4. In 100 x 300 both become 1.
TEST_F(PageViewTest, FitZoomsFollowThePageAsShownAndTheAperture) {
    struct FitCase {
        int rotate;
        ZoomType type;
        double zoom;  // 400 x 300 aperture, 200 x 100 page
        double afterResize;  // 100 x 300 aperture
    } cases[] = {
        {0, ZoomType::FitPage, 2, 0.5},
        {0, ZoomType::FitWidth, 2, 0.5},
        {90, ZoomType::FitPage, 1.5, 1},
        {90, ZoomType::FitWidth, 4, 1},
    };
    for (const FitCase& c : cases) {
        const AVDoc doc = driver::open(markedPagePdf("fit.pdf", "", c.rotate));
        const AVPageView view = avDocGetPageView(doc);
        // The zoom argument of 0 is accepted here because the fit types work out their own value;
        // with ZoomType::Fixed the same 0 is refused, as checked at the end.
        avPageViewZoomTo(view, c.type, 0);
        EXPECT_EQ(avPageViewGetZoomType(view), c.type);
        EXPECT_NEAR(fixedToDouble(avPageViewGetZoom(view)), c.zoom, 1e-4) << c.rotate;
        driver::resize(doc, 100, 300);
        EXPECT_NEAR(fixedToDouble(avPageViewGetZoom(view)), c.afterResize, 1e-4) << c.rotate;
        // A fixed zoom must survive a resize, unlike the fitted ones just checked.
        avPageViewZoomTo(view, ZoomType::Fixed, 3 * FixedOne);
        driver::resize(doc, 400, 300);
        EXPECT_EQ(avPageViewGetZoom(view), 3 * FixedOne);
        driver::close(doc);
    }
    const AVDoc doc = driver::open(markedPagePdf("fit.pdf", "", 0));
    EXPECT_EQ(raisedCode([&] { avPageViewZoomTo(avDocGetPageView(doc), ZoomType::Fixed, 0); }),
              errors::BadParameter);
    // An aperture without width is refused.
    EXPECT_EQ(raisedCode([&] { driver::resize(doc, 0, 10); }), errors::BadParameter);
}

// Page numbers count from 0, and a view shows a single page, so its first and last visible page
// are the current one.
TEST_F(PageViewTest, GoToAndDeletedPagesKeepAPageShown) {
    const AVDoc doc = driver::open(writePagesPdf("three.pdf", 3));
    const AVPageView view = avDocGetPageView(doc);
    EXPECT_EQ(avPageViewGetPageNum(view), 0);
    avPageViewGoTo(view, 2);
    EXPECT_EQ(avPageViewGetPageNum(view), 2);
    EXPECT_EQ(avPageViewGetFirstVisiblePageNum(view), 2);
    EXPECT_EQ(avPageViewGetLastVisiblePageNum(view), 2);
    EXPECT_EQ(pdPageNumber(avPageViewGetPage(view)), 2);
    // For three pages the valid numbers are 0 to 2. A refused call must leave the shown page as it
    // was, which is checked after both attempts.
    EXPECT_EQ(raisedCode([&] { avPageViewGoTo(view, 3); }), errors::PageRange);
    EXPECT_EQ(raisedCode([&] { avPageViewGoTo(view, -1); }), errors::PageRange);
    EXPECT_EQ(avPageViewGetPageNum(view), 2);

    driver::deletePages(doc, 2, 2);  // the page shown goes: the last page takes over
    EXPECT_EQ(avPageViewGetPageNum(view), 1);
    // Two pages are left after the deletion. The view is put on the first of them, and after the
    // move it reports 1: it holds on to the page itself and not to the page's number.
    avPageViewGoTo(view, 0);
    driver::movePages(doc, 1, 0, 0);  // the page shown follows its move
    EXPECT_EQ(avPageViewGetPageNum(view), 1);
}

TEST_F(PageViewTest, SetPageNumMakesAPageCurrentWithoutShowingIt) {
    // Two pages of different size and rotation, so that a page point lands
    // elsewhere on each.
    const AVDoc doc = driver::open(
        writePdf("two-sizes.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                  "2 0 obj << /Type /Pages /Count 2 /Kids [3 0 R 4 0 R] >> endobj\n"
                                  "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n"
                                  "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 100 400] /Rotate 90 >> endobj\n"));
    const AVPageView view = avDocGetPageView(doc);
    avPageViewZoomTo(view, ZoomType::FitPage, 0);
    // Drawing empties the invalid region and clearing empties the log, so whatever turns up in
    // either later must come from the call that changes the page.
    avPageViewDrawNow(view);
    avPageViewClearDrawLog(view);
    // The first page, 200 x 100, fits at zoom 2. The second is shown turned, as 400 x 100, and
    // would fit at 1, so an unchanged zoom further down shows that no refit took place.
    const Fixed zoom = avPageViewGetZoom(view);
    const FixedPoint point{fixedFromInt(30), fixedFromInt(70)};
    // At zoom 2 and unscrolled, (30, 70) lands at (60, 60) on the first page and at (140, 60) on
    // the turned second one.
    const AVDevPoint onFirst = avPageViewPointToDevice(view, point);

    avPageViewSetPageNum(view, 1);
    EXPECT_EQ(avPageViewGetPageNum(view), 1);
    EXPECT_EQ(pdPageNumber(avPageViewGetPage(view)), 1);
    const AVDevPoint onSecond = avPageViewPointToDevice(view, point);
    EXPECT_NE(onSecond, onFirst);
    // Nothing to repaint, no refit of the fitted zoom.
    EXPECT_FALSE(avPageViewHasInvalidRegion(view));
    EXPECT_TRUE(avPageViewDrawLog(view).empty());
    EXPECT_EQ(avPageViewGetZoom(view), zoom);

    EXPECT_EQ(raisedCode([&] { avPageViewSetPageNum(view, 2); }), errors::PageRange);
    EXPECT_EQ(raisedCode([&] { avPageViewSetPageNum(view, -1); }), errors::PageRange);
    EXPECT_EQ(avPageViewGetPageNum(view), 1);

    avPageViewSetPageNum(view, 0);
    EXPECT_EQ(avPageViewPointToDevice(view, point), onFirst);
    // Showing the second page at the same zoom converts as making it current did.
    avPageViewZoomTo(view, ZoomType::Fixed, zoom);
    avPageViewGoTo(view, 1);
    EXPECT_EQ(avPageViewPointToDevice(view, point), onSecond);
    driver::close(doc);
}

TEST_F(PageViewTest, TheTopmostAnnotationUnderAPointIsFound) {
    const std::string pdf =
        writePdf("annots.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                               "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                               "/Annots [4 0 R 5 0 R] >> endobj\n"
                               "4 0 obj << /Type /Annot /Subtype /Square /Rect [10 10 100 90] >> endobj\n"
                               "5 0 obj << /Type /Annot /Subtype /Circle /Rect [150 80 50 20] >> endobj\n");
    const AVDoc doc = driver::open(pdf);
    const AVPageView view = avDocGetPageView(doc);
    avPageViewZoomTo(view, ZoomType::Fixed, 2 * FixedOne);
    // Takes a place in page coordinates and sends it through the view's own conversion, so the
    // lookup is tested with device points as a mouse click would give them.
    const auto at = [&](int x, int y) {
        return avPageViewGetAnnotAtPoint(view, avPageViewPointToDevice(view, {fixedFromInt(x), fixedFromInt(y)}));
    };
    // The square covers 10 to 100 across and 10 to 90 up. The circle's corners, put in order,
    // cover 50 to 150 and 20 to 80. So (60, 40) lies in both, (20, 20) in the square alone and
    // (140, 30) in the circle alone.
    EXPECT_EQ(pdAnnotSubtype(at(60, 40)), atomFromString("Circle"));  // both: the last in /Annots
    EXPECT_EQ(pdAnnotSubtype(at(20, 20)), atomFromString("Square"));
    EXPECT_EQ(pdAnnotSubtype(at(140, 30)), atomFromString("Circle"));  // a rectangle given upside down
    // A point that hits nothing gives an invalid annotation and raises no error.
    EXPECT_FALSE(pdAnnotIsValid(at(180, 50)));
    // Index 1 is the circle; without it the square beneath is found at the same point.
    driver::removeAnnot(doc, 1);
    EXPECT_EQ(pdAnnotSubtype(at(60, 40)), atomFromString("Square"));

    // The focus annotation: none at first, set, and cleared with the invalid one.
    EXPECT_FALSE(pdAnnotIsValid(avPageViewGetFocusAnnot(view)));
    avPageViewSetFocusAnnot(view, at(20, 20));
    EXPECT_EQ(pdAnnotSubtype(avPageViewGetFocusAnnot(view)), atomFromString("Square"));
    avPageViewSetFocusAnnot(view, PDAnnot{});
    EXPECT_FALSE(pdAnnotIsValid(avPageViewGetFocusAnnot(view)));
}

// A drawing procedure that draws a mark: a colour, a form and a rectangle.
struct MarkDrawer {
    CosObj form;
    std::vector<AVDevRect> updates;
    // The procedure is registered as a plain function together with a pointer, which comes back as
    // self. The drawer therefore has to stay alive until it is unregistered.
    static void draw(AVPageView view, const AVDevRect& update, void* self) {
        auto* drawer = static_cast<MarkDrawer*>(self);
        drawer->updates.push_back(update);
        // The colour is set first because the rectangle drawn last is logged with the view's
        // current colour.
        avPageViewSetColor(view, AVColor{FixedOne, 0, FixedOne / 2});
        avPageViewDrawCosObj(view, drawer->form, AVDevRect{10, 20, 30, 40});
        avPageViewDrawRect(view, AVDevRect{11, 21, 29, 39});
    }
};

std::string formPdf() {
    // The form hangs off the catalog's /Mark entry, where tests can fetch it without going through
    // a page. The page's own content is an ordinary stream and no form, which the test of refused
    // drawing calls makes use of.
    return writePdf("form.pdf", "1 0 obj << /Type /Catalog /Pages 2 0 R /Mark 5 0 R >> endobj\n"
                                "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                                "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] "
                                "/Contents 4 0 R >> endobj\n"
                                "4 0 obj << /Length 0 >> stream\n\nendstream endobj\n"
                                "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 >> "
                                "stream\n\nendstream endobj\n");
}

TEST_F(PageViewTest, DrawingLogOfADrawAndOfAMark) {
    const AVDoc doc = driver::open(formPdf());
    const AVPageView view = avDocGetPageView(doc);
    const CosObj root = cosDocRoot(pdDocCosDoc(avDocGetPDDoc(doc)));
    MarkDrawer drawer{cosDictGet(root, CosKey("Mark")), {}};
    avAppRegisterForPageViewDrawing(&MarkDrawer::draw, &drawer);
    // Drops whatever opening the document has logged, so that the counts and indexes below start
    // from zero.
    avPageViewClearDrawLog(view);

    driver::draw(doc);
    const AVDevRect all{0, 0, ViewWidth, ViewHeight};
    const AVColor magenta{FixedOne, 0, FixedOne / 2};
    const std::vector<DrawRecord>& log = avPageViewDrawLog(view);
    // Two records come from the view itself, invalidating and then drawing, followed by one for
    // each of the three calls in MarkDrawer::draw.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].kind, DrawKind::Invalidate);
    EXPECT_EQ(log[0].rect, all);
    EXPECT_EQ(log[1].kind, DrawKind::Draw);
    EXPECT_EQ(log[1].rect, all);
    EXPECT_EQ(log[2].kind, DrawKind::SetColor);
    EXPECT_EQ(log[2].color, magenta);
    EXPECT_EQ(log[3].kind, DrawKind::DrawForm);
    EXPECT_EQ(log[3].form, drawer.form);
    EXPECT_EQ(log[3].rect, (AVDevRect{10, 20, 30, 40}));
    EXPECT_EQ(log[4].kind, DrawKind::FilledRect);
    EXPECT_EQ(log[4].rect, (AVDevRect{11, 21, 29, 39}));
    EXPECT_EQ(log[4].color, magenta);
    EXPECT_FALSE(avPageViewHasInvalidRegion(view));
    EXPECT_EQ(drawer.updates.back(), all);

    // Two invalid rectangles, one partly outside, are drawn as one region.
    avPageViewClearDrawLog(view);
    avPageViewInvalidateRect(view, AVDevRect{10, 10, 20, 20});
    avPageViewInvalidateRect(view, AVDevRect{350, 250, 450, 350});
    // The second rectangle is cut off at the view's edge, giving {350, 250, 400, 300}; the
    // smallest rectangle around both is then {10, 10, 400, 300}.
    EXPECT_EQ(avPageViewGetInvalidRect(view), (AVDevRect{10, 10, ViewWidth, ViewHeight}));
    avPageViewDrawNow(view);
    EXPECT_EQ(drawer.updates.back(), (AVDevRect{10, 10, ViewWidth, ViewHeight}));
    // The two invalidations take up indexes 0 and 1, which puts the draw record at 2.
    EXPECT_EQ(avPageViewDrawLog(view)[2].rect, (AVDevRect{10, 10, ViewWidth, ViewHeight}));
    // Nothing invalid: nothing drawn.
    avPageViewClearDrawLog(view);
    avPageViewDrawNow(view);
    EXPECT_TRUE(avPageViewDrawLog(view).empty());
    // The same function and pointer as at registration identify the entry to remove. It has to go
    // before the local drawer does.
    avAppUnregisterForPageViewDrawing(&MarkDrawer::draw, &drawer);

    // Inverted marks, framed rectangles, operations and offscreen drawing.
    avPageViewInvertLine(view, {1, 2}, {3, 4});
    avPageViewInvertRect(view, AVDevRect{5, 6, 7, 8});
    avPageViewInvertPolygon(view, {{0, 0}, {9, 0}, {9, 9}});
    avPageViewDrawRectOutline(view, AVDevRect{1, 1, 5, 5});
    avPageViewBeginOperation(view);
    avPageViewSuspendOffscreenDrawing(view);
    EXPECT_TRUE(avPageViewOffscreenSuspended(view));
    avPageViewResumeOffscreenDrawing(view);
    avPageViewEndOperation(view);
    // The log was empty after the last check, so these records match the calls above one for one
    // and in the same order.
    const std::vector<DrawRecord>& marks = avPageViewDrawLog(view);
    const DrawKind kinds[] = {DrawKind::Line,           DrawKind::Rect,           DrawKind::Polygon,
                              DrawKind::FramedRect,     DrawKind::BeginOperation, DrawKind::SuspendOffscreen,
                              DrawKind::ResumeOffscreen, DrawKind::EndOperation};
    ASSERT_EQ(marks.size(), std::size(kinds));
    for (std::size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(marks[i].kind, kinds[i]) << i;
    EXPECT_EQ(marks[0].points, (std::vector<AVDevPoint>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(marks[0].inverted && marks[1].inverted && marks[2].inverted);
    EXPECT_FALSE(marks[3].inverted);
    EXPECT_EQ(marks[2].points.size(), 3u);
    // Each begin was matched by an end, so the nesting count is back at zero.
    EXPECT_EQ(avPageViewOperationDepth(view), 0);

    // An open polygon is drawn, not inverted, in the view's colour.
    avPageViewClearDrawLog(view);
    avPageViewSetColor(view, AVColor{FixedOne, 0, 0});
    avPageViewDrawOpenPolygon(view, {1, 5, 9}, {2, 6, 2});
    // Setting the colour is logged too, so the polygon is the second of two records.
    ASSERT_EQ(avPageViewDrawLog(view).size(), 2u);
    const DrawRecord& open = avPageViewDrawLog(view).back();
    EXPECT_EQ(open.kind, DrawKind::Polygon);
    EXPECT_FALSE(open.inverted);
    // The x and y values arrive as two lists and are paired by position: 1 with 2, 5 with 6, 9
    // with 2.
    EXPECT_EQ(open.points, (std::vector<AVDevPoint>{{1, 2}, {5, 6}, {9, 2}}));
    EXPECT_EQ(open.color, (AVColor{FixedOne, 0, 0}));
}

// The rectangles a view invalidated since its log was cleared.
std::vector<AVDevRect> repainted(AVPageView view) {
    std::vector<AVDevRect> rects;
    for (const DrawRecord& record : avPageViewDrawLog(view))
        if (record.kind == DrawKind::Invalidate)
            rects.push_back(record.rect);
    return rects;
}

// Every view showing the page invalidates an annotation's place as it is
// added, changed or removed; a view of another page or document does not.
TEST_F(PageViewTest, AnAnnotationsChangesArePaintedInEveryViewOfItsPage) {
    const std::string pdf = writePagesPdf("annot-repaint.pdf", 2);
    const AVDoc first = driver::open(pdf);
    // The twin shares the document object with the first view and must follow its changes, while
    // the file opened once more below has a document of its own and must not.
    const AVDoc twin = avDocOpenFromPDDoc(avDocGetPDDoc(first));  // the same document's page 1
    const AVDoc other = driver::open(pdf);                         // another document
    const AVPageView view = avDocGetPageView(first);
    // The twin keeps the zoom it was opened with, so each view's expected rectangle has to be
    // computed from that view's own conversion.
    avPageViewZoomTo(view, ZoomType::Fixed, 2 * FixedOne);
    const PDPage page = avPageViewGetPage(view);
    const CosDoc cos = pdDocCosDoc(pdPageDoc(page));
    const CosObj dict = cosNewDict(cos, true);
    cosDictPut(dict, "Type", cosNewName(cos, false, atomFromString("Annot")));
    cosDictPut(dict, "Subtype", cosNewName(cos, false, atomFromString("Square")));
    const CosObj rect = cosNewArray(cos, false);
    for (const int v : {10, 20, 60, 40})
        cosArrayAppend(rect, cosNewInteger(cos, false, v));
    cosDictPut(dict, "Rect", rect);
    const PDAnnot annot = pdAnnotFromCosObj(dict);
    // Each view's device rectangle of the annotation, two pixels around it.
    const auto area = [&](AVDoc doc) {
        const AVDevRect d = avPageViewRectToDevice(avDocGetPageView(doc), pdAnnotRect(annot));
        return std::vector<AVDevRect>{AVDevRect{d.left - 2, d.top - 2, d.right + 2, d.bottom + 2}};
    };
    const std::vector<AVDevRect> all{AVDevRect{0, 0, ViewWidth, ViewHeight}}, none;
    // The steps depend on their order, as each starts from the state the one before has left.
    // Adding and removing repaint just the annotation's surroundings, whereas a reported change
    // repaints the whole view.
    const struct {
        const char* step;
        std::function<void()> call;
        std::vector<AVDevRect> painted, twinPainted;
    } steps[] = {
        {"added", [&] { pdPageAddAnnot(page, AnnotsEnd, annot); }, area(first), area(twin)},
        {"changed", [&] { pdAnnotNotifyDidChange(annot, atomFromString("C")); }, all, all},
        {"removed", [&] { pdPageRemoveAnnot(page, 0); }, area(first), area(twin)},
        // Taken off the page, its changes are no page's.
        {"changed off the page", [&] { pdAnnotNotifyDidChange(annot, atomFromString("C")); }, none, none},
        {"added while the view shows another page", [&] {
             // Going to another page invalidates the view by itself. Drawing and clearing the log
             // here keep that out of the result, so any record left would come from adding the
             // annotation.
             avPageViewGoTo(view, 1);
             avPageViewDrawNow(view);
             avPageViewClearDrawLog(view);
             pdPageAddAnnot(page, AnnotsEnd, annot);
         }, none, area(twin)},
    };
    for (const auto& s : steps) {
        // The logs of all three views are emptied before each step, so a repaint is counted for
        // the step that caused it.
        for (const AVDoc doc : {first, twin, other})
            avPageViewClearDrawLog(avDocGetPageView(doc));
        s.call();
        EXPECT_EQ(repainted(view), s.painted) << s.step;
        EXPECT_EQ(repainted(avDocGetPageView(twin)), s.twinPainted) << s.step;
        EXPECT_EQ(repainted(avDocGetPageView(other)), none) << s.step;
    }
    driver::close(other);
    driver::close(twin);
    driver::close(first);
}

TEST_F(PageViewTest, ColourComponentsAboveOneAreDrawnAsOne) {
    const AVDoc doc = driver::open(formPdf());
    const AVPageView view = avDocGetPageView(doc);
    avPageViewClearDrawLog(view);
    // A component of 40 is cut to 1 while 0 and one half pass unchanged, both in the stored colour
    // and in the log. A negative component, by contrast, is refused with an error.
    avPageViewSetColor(view, AVColor{0, FixedOne / 2, 40 * FixedOne});
    const AVColor drawn{0, FixedOne / 2, FixedOne};
    EXPECT_EQ(avPageViewGetColor(view), drawn);
    ASSERT_EQ(avPageViewDrawLog(view).size(), 1u);
    EXPECT_EQ(avPageViewDrawLog(view)[0].color, drawn);
}

TEST_F(PageViewTest, DrawingCallsRejectWhatTheyCannotDraw) {
    const AVDoc doc = driver::open(formPdf());
    const AVPageView view = avDocGetPageView(doc);
    const CosObj page = pdPageCosObj(avPageViewGetPage(view));
    const CosObj contents = cosDictGet(page, CosKey("Contents"));
    // On this fresh view nothing has been begun or suspended, so the first two calls have nothing
    // to end or resume. A polygon needs at least two points, and its x and y lists must be equally
    // long.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"end without begin", [&] { avPageViewEndOperation(view); }},
        {"resume without suspend", [&] { avPageViewResumeOffscreenDrawing(view); }},
        {"negative colour", [&] { avPageViewSetColor(view, AVColor{0, -1, 0}); }},
        {"one-point polygon", [&] { avPageViewInvertPolygon(view, {{1, 1}}); }},
        {"one-point open polygon", [&] { avPageViewDrawOpenPolygon(view, {1}, {1}); }},
        {"more x than y", [&] { avPageViewDrawOpenPolygon(view, {1, 2, 3}, {1, 2}); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(raisedCode(call), errors::BadParameter) << name;
    // Two different errors are expected: a page dictionary is not a stream at all, whereas the
    // page's contents are a stream but not a form.
    EXPECT_EQ(raisedCode([&] { avPageViewDrawCosObj(view, page, AVDevRect{}); }), errors::ObjectKind);
    EXPECT_EQ(raisedCode([&] { avPageViewDrawCosObj(view, contents, AVDevRect{}); }), errors::WrongObjectKind);
}

// Views opened while others are open get their windows a step right of and
// below the places taken: the first corner of the steps from the screen's
// corner that no open window's corner lies near, a closed view's place
// given again; a window moved a little (by a window manager's frame) still
// holds its step.
TEST_F(PageViewTest, ViewsOpenedTogetherStandAStepApart) {
    const PDDoc doc = openDoc(formPdf());
    // Returns the window's top left corner as text, and checks on the way that the window has kept
    // the configured size.
    const auto corner = [](AVDoc view) {
        const AVDevRect frame = avWindowGetFrame(avDocGetWindow(view));
        EXPECT_EQ(frame.right - frame.left, ViewWidth);
        EXPECT_EQ(frame.bottom - frame.top, ViewHeight);
        return std::to_string(frame.left) + "," + std::to_string(frame.top);
    };
    const AVDoc first = avDocOpenFromPDDoc(doc);
    const AVDoc second = avDocOpenFromPDDoc(doc);
    const AVDoc third = avDocOpenFromPDDoc(doc);
    EXPECT_EQ(corner(first) + " " + corner(second) + " " + corner(third), "0,0 32,32 64,64");
    // Closing the second view frees the step at (32, 32), and the next view takes it instead of
    // going on to (96, 96).
    avDocClose(second);
    const AVDoc again = avDocOpenFromPDDoc(doc);
    EXPECT_EQ(corner(again), "32,32");
    // A corner at (1, 20) still counts as near (0, 0). With (32, 32) and (64, 64) taken as well,
    // the next free step is (96, 96).
    avWindowSetFrame(avDocGetWindow(first), AVDevRect{1, 20, 1 + ViewWidth, 20 + ViewHeight});
    const AVDoc fourth = avDocOpenFromPDDoc(doc);
    EXPECT_EQ(corner(fourth), "96,96");
    for (const AVDoc view : {first, third, again, fourth})
        avDocClose(view);
    // The document was opened apart from its views, so it is closed separately, after the last of
    // them.
    pdDocClose(doc);
}

// The flag belongs to one view: a second view of the same document, and a
// view opened after the flagged one closed, start without it.
TEST_F(PageViewTest, TheRestrictedFlagIsPerViewAndOffForEveryNewView) {
    const PDDoc doc = openDoc(formPdf());
    const AVDoc first = avDocOpenFromPDDoc(doc);
    const AVDoc second = avDocOpenFromPDDoc(doc);
    EXPECT_FALSE(avDocIsRestricted(first));
    avDocSetRestricted(first, true);
    EXPECT_TRUE(avDocIsRestricted(first));
    EXPECT_FALSE(avDocIsRestricted(second));
    avDocClose(first);
    const AVDoc third = avDocOpenFromPDDoc(doc);
    EXPECT_FALSE(avDocIsRestricted(third));
    avDocSetRestricted(second, true);
    avDocSetRestricted(second, false);
    EXPECT_FALSE(avDocIsRestricted(second));
    avDocClose(second);
    avDocClose(third);
    pdDocClose(doc);
}

TEST_F(PageViewTest, CallsOnAClosedOrNullViewRaise) {
    const AVDoc doc = driver::open(formPdf());
    // The handles are fetched while the document is open and used after it has closed, so each
    // call has to notice that its target is gone.
    const AVPageView view = avDocGetPageView(doc);
    const AVWindow window = avDocGetWindow(doc);
    driver::close(doc);
    // Asking whether a document is open is allowed on a closed one and answers false; the calls
    // listed below raise instead.
    EXPECT_FALSE(avDocIsOpen(doc));
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"page", [&] { avPageViewGetPage(view); }},
        {"zoom", [&] { avPageViewZoomTo(view, ZoomType::Fixed, FixedOne); }},
        {"scroll", [&] { avPageViewScrollTo(view, 1, 1); }},
        {"set page", [&] { avPageViewSetPageNum(view, 0); }},
        {"convert", [&] { avPageViewPointToDevice(view, {}); }},
        {"annot", [&] { avPageViewGetAnnotAtPoint(view, {}); }},
        {"invalidate", [&] { avPageViewInvalidateAll(view); }},
        {"draw now", [&] { avPageViewDrawNow(view); }},
        {"log", [&] { avPageViewDrawLog(view); }},
        {"document", [&] { avDocGetPDDoc(doc); }},
        {"activate", [&] { avDocActivate(doc); }},
        {"close again", [&] { avDocClose(doc); }},
        {"window", [&] { avWindowSetTitle(window, "x"); }},
        {"driver click", [&] { driver::click(doc, 1, 1); }},
        {"driver save", [&] { driver::save(doc); }},
        {"set restricted", [&] { avDocSetRestricted(doc, true); }},
        {"is restricted", [&] { avDocIsRestricted(doc); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(raisedCode(call), errors::ViewClosed) << name;
    // A null handle never referred to a view, so it is reported as a bad parameter and not as a
    // closed view.
    EXPECT_EQ(raisedCode([] { avPageViewGetPage(AVPageView{}); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([] { avDocGetPDDoc(AVDoc{}); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([] { avWindowIsEnabled(AVWindow{}); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([] { avDocSetRestricted(AVDoc{}, true); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([] { avDocIsRestricted(AVDoc{}); }), errors::BadParameter);
    EXPECT_EQ(raisedCode([] { driver::close(AVDoc{}); }), errors::BadParameter);
    // A page view handle does not pass for its document view.
    EXPECT_EQ(raisedCode([&] { avDocGetPDDoc(AVDoc{view.impl}); }), errors::BadParameter);
    // Closing null does nothing, while closing an already closed document raises, as does
    // driver::close with null.
    avDocClose(AVDoc{});  // null is ignored
}

} // namespace
