// What a person sees of the drawing calls on a page view (on a virtual
// display): each is painted in the view's window at once, over the page, and
// stays until that part of the view is invalidated; and annotations, painted
// as they are added and removed. The pictures are taken
// from the screen, as the host's snapshot takes them.
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"
#include "host/tests/PdfFixtures.h"
#include "host/tests/ServeWindowEvents.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

using hosttest::waitUntil;

constexpr std::uint32_t PagePaper = 0x3399CC;  // the page's fill: 0.2 0.6 0.8

// One page of 200 × 100 points filled with PagePaper, and a 10 × 10 form
// (the catalog's /Mark) whose left half is red and right half transparent.
std::string paintedPagePdf() {
    const std::string page = "0.2 0.6 0.8 rg 0 0 200 100 re f";
    const std::string form = "1 0 0 rg 0 0 5 10 re f";
    return hosttest::writePdf(
        "painting.pdf",
        "1 0 obj << /Type /Catalog /Pages 2 0 R /Mark 5 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >> endobj\n"
        "4 0 obj << /Length " + std::to_string(page.size()) + " >> stream\n" + page + "\nendstream endobj\n"
        "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(form.size()) +
        " >> stream\n" + form + "\nendstream endobj\n");
}

struct PaintedSample {
    int x, y;
    std::uint32_t rgb;
};

// A step of a painting test: what it does, then the screen's colour at
// some of the view's points once the view painted it.
struct PaintStep {
    const char* name;
    std::function<void()> step;
    std::vector<PaintedSample> samples;
};

class PageViewPainting : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(hosttest::startWithWindows());
        doc = driver::open(paintedPagePdf());
        view = avDocGetPageView(doc);
        area = static_cast<GtkWidget*>(avPageViewGetNativeWindow(view));
        waitUntil([&] { return gtk_widget_get_mapped(area) != 0; });
        avPageViewZoomTo(view, ZoomType::Fixed, FixedOne);
        driver::draw(doc);
        // The page lies at the view's top-left, grey beyond it.
        ASSERT_EQ(avPageViewRectToDevice(view, pdPageCropBox(avPageViewGetPage(view))), (AVDevRect{0, 0, 200, 100}));
        mark = cosDictGet(cosDocRoot(pdDocCosDoc(avDocGetPDDoc(doc))), CosKey("Mark"));
    }
    void TearDown() override {
        driver::close(doc);
        avAppInitialize(AppConfig{});
    }

    // The screen over the page view once the view painted what it has: the
    // 0xRRGGBB of each pixel, row by row.
    std::vector<std::uint32_t> screen() {
        hosttest::waitForRepaint(area);
        int x = 0, y = 0;
        EXPECT_TRUE(avPageViewGetScreenOrigin(view, x, y));
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 300, 200);
        std::vector<std::uint32_t> pixels;
        if (!shot)
            return pixels;
        for (int row = 0; row < 200; ++row)
            for (int column = 0; column < 300; ++column) {
                const guchar* p = gdk_pixbuf_get_pixels(shot) + row * gdk_pixbuf_get_rowstride(shot) +
                                  column * gdk_pixbuf_get_n_channels(shot);
                pixels.push_back((std::uint32_t{p[0]} << 16) | (p[1] << 8) | p[2]);
            }
        g_object_unref(shot);
        return pixels;
    }

    static std::uint32_t at(const std::vector<std::uint32_t>& shot, int x, int y) {
        return shot.empty() ? 0xDEAD : shot[static_cast<std::size_t>(y) * 300 + x];
    }

    // Runs the steps in order, checking the screen after each.
    void expectPaintedAfterEach(const std::vector<PaintStep>& steps) {
        for (const PaintStep& s : steps) {
            s.step();
            const std::vector<std::uint32_t> shot = screen();
            for (const PaintedSample& sample : s.samples)
                EXPECT_EQ(at(shot, sample.x, sample.y), sample.rgb)
                    << s.name << " at " << sample.x << "," << sample.y << std::hex << ": "
                    << at(shot, sample.x, sample.y);
        }
    }

    AVDoc doc;
    AVPageView view;
    GtkWidget* area = nullptr;
    CosObj mark;
};

constexpr std::uint32_t Inverted = PagePaper ^ 0xFFFFFF;

TEST_F(PageViewPainting, EachDrawingCallShowsOnScreenAtOnce) {
    const std::vector<std::uint32_t> page = screen();
    ASSERT_EQ(at(page, 100, 50), PagePaper);
    expectPaintedAfterEach({
        {"filled rect in green",
         [&] {
             avPageViewSetColor(view, AVColor{0, FixedOne, 0});
             avPageViewDrawRect(view, AVDevRect{50, 10, 60, 20});
         },
         {{50, 10, 0x00FF00}, {59, 19, 0x00FF00}, {60, 15, PagePaper}}},
        {"inverted line", [&] { avPageViewInvertLine(view, {10, 60}, {100, 60}); },
         {{10, 60, Inverted}, {100, 60, Inverted}, {50, 61, PagePaper}}},
        {"the same inverted line again", [&] { avPageViewInvertLine(view, {10, 60}, {100, 60}); },
         {{10, 60, PagePaper}, {50, 60, PagePaper}, {100, 60, PagePaper}}},
        {"form", [&] { avPageViewDrawCosObj(view, mark, AVDevRect{20, 20, 40, 40}); },
         {{20, 20, 0xFF0000}, {29, 39, 0xFF0000}, {30, 30, PagePaper}, {39, 39, PagePaper}}},
        {"open polygon in blue",
         [&] {
             avPageViewSetColor(view, AVColor{0, 0, FixedOne});
             avPageViewDrawOpenPolygon(view, {120, 160, 160}, {70, 70, 90});
         },
         {{120, 70, 0x0000FF}, {160, 80, 0x0000FF}, {140, 71, PagePaper}, {150, 80, PagePaper}}},
    });
}

// A drawing procedure that paints a green square at (70, 70) whenever the
// view is drawn.
void drawGreenSquare(AVPageView view, const AVDevRect&, void*) {
    avPageViewSetColor(view, AVColor{0, FixedOne, 0});
    avPageViewDrawRect(view, AVDevRect{70, 70, 80, 80});
}

TEST_F(PageViewPainting, InvalidatingPaintsThePageAgainThereOnly) {
    avAppRegisterForPageViewDrawing(&drawGreenSquare, nullptr);
    avPageViewInvalidateAll(view);
    avPageViewDrawNow(view);
    avPageViewSetColor(view, AVColor{FixedOne, 0, 0});
    avPageViewDrawRect(view, AVDevRect{60, 60, 65, 65});    // inside the part invalidated below
    avPageViewDrawRect(view, AVDevRect{150, 20, 155, 25});  // outside it
    const AVDevRect invalid{50, 50, 100, 100};
    expectPaintedAfterEach({
        {"drawn", [] {}, {{60, 60, 0xFF0000}, {150, 20, 0xFF0000}, {75, 75, 0x00FF00}}},
        {"invalidated", [&] { avPageViewInvalidateRect(view, invalid); },
         {{60, 60, PagePaper}, {75, 75, PagePaper}, {150, 20, 0xFF0000}}},
        {"drawn now", [&] { avPageViewDrawNow(view); }, {{60, 60, PagePaper}, {75, 75, 0x00FF00}, {150, 20, 0xFF0000}}},
        {"scrolled and drawn", [&] {
             avPageViewScrollTo(view, 0, 0);
             avPageViewDrawNow(view);
         },
         {{150, 20, PagePaper}, {75, 75, 0x00FF00}}},
        // The page is painted later, but what is drawn meanwhile lands
        // on it and stays.
        {"invalidated and drawn over before the window painted", [&] {
             avPageViewInvalidateRect(view, invalid);
             avPageViewSetColor(view, AVColor{0, 0, FixedOne});
             avPageViewDrawRect(view, AVDevRect{60, 60, 65, 65});
         },
         {{60, 60, 0x0000FF}, {75, 75, PagePaper}}},
    });
    avAppUnregisterForPageViewDrawing(&drawGreenSquare, nullptr);
}

// Inverts a line across the view, as a procedure that draws an inverted
// figure on every repaint does.
void invertAcross(AVPageView view, const AVDevRect&, void*) {
    avPageViewInvertLine(view, AVDevPoint{0, 30}, AVDevPoint{199, 30});
}

TEST_F(PageViewPainting, WhatARepaintDrawsLandsWithinTheRepaintedPartOnly) {
    avAppRegisterForPageViewDrawing(&invertAcross, nullptr);
    avPageViewInvalidateAll(view);
    avPageViewDrawNow(view);
    // A small part repainted: the line is drawn again there and, as a
    // window's paint is clipped, nowhere else (else it would vanish there).
    avPageViewInvalidateRect(view, AVDevRect{10, 20, 20, 40});
    avPageViewDrawNow(view);
    const std::vector<std::uint32_t> shot = screen();
    for (const int x : {15, 100, 180})
        EXPECT_EQ(at(shot, x, 30), Inverted) << "at " << x << std::hex << ": " << at(shot, x, 30);
    avPageViewInvertLine(view, AVDevPoint{0, 30}, AVDevPoint{199, 30});
    EXPECT_EQ(at(screen(), 100, 30), PagePaper) << "drawn outside a repaint, it is not clipped";
    avAppUnregisterForPageViewDrawing(&invertAcross, nullptr);
}

// An annotation shows as soon as it is put on the page, and goes as soon as
// it is taken off, with no other repaint: here one whose appearance is the
// half-red form, over the page's rectangle (20, 20)-(40, 40).
TEST_F(PageViewPainting, AnAnnotationShowsOnScreenAsSoonAsItIsAddedOrRemoved) {
    const PDPage page = avPageViewGetPage(view);
    const CosDoc cos = pdDocCosDoc(avDocGetPDDoc(doc));
    const CosObj dict = cosNewDict(cos, true);
    cosDictPut(dict, "Type", cosNewName(cos, false, atomFromString("Annot")));
    cosDictPut(dict, "Subtype", cosNewName(cos, false, atomFromString("Square")));
    const CosObj rect = cosNewArray(cos, false);
    for (const int v : {20, 20, 40, 40})
        cosArrayAppend(rect, cosNewInteger(cos, false, v));
    cosDictPut(dict, "Rect", rect);
    const CosObj appearance = cosNewDict(cos, false);
    cosDictPut(appearance, "N", mark);
    cosDictPut(dict, "AP", appearance);
    expectPaintedAfterEach({
        {"added", [&] { pdPageAddAnnot(page, AnnotsEnd, pdAnnotFromCosObj(dict)); },
         {{25, 70, 0xFF0000}, {21, 61, 0xFF0000}, {35, 70, PagePaper}, {45, 70, PagePaper}}},
        {"removed", [&] { pdPageRemoveAnnot(page, 0); }, {{25, 70, PagePaper}, {21, 61, PagePaper}}},
    });
}

} // namespace
