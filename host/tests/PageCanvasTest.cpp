// What each drawing call paints on a page view's canvas: the pixels a figure
// covers, inverted figures undone by drawing them again, forms over what lies
// below where they are transparent.
#include "PdfFixtures.h"

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "host/PageCanvas.h"
#include "host/PageViewPainter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

using namespace host;
using namespace hosttest;

namespace {

constexpr int CanvasWidth = 40;
constexpr int CanvasHeight = 30;

// A canvas whose every pixel differs from its neighbours, so that a pixel
// painted or inverted by mistake shows.
PageCanvas patternedCanvas() {
    std::vector<std::uint8_t> raster(CanvasWidth * CanvasHeight * 3);
    // Stepping by 37 per byte and wrapping at 256, a channel differs by 111 from the pixel to its
    // left and by 88 from the one above. The first pixel is 0x0B3055.
    for (std::size_t i = 0; i < raster.size(); ++i)
        raster[i] = static_cast<std::uint8_t>(i * 37 + 11);
    PageCanvas canvas;
    canvas.reset(CanvasWidth, CanvasHeight);
    canvas.put(raster.data(), CanvasWidth, CanvasHeight, 3, 0, 0);
    return canvas;
}

// Copies the pixels so that whole canvases can be compared. The length is taken from the
// constants, so the canvas must have the size patternedCanvas gives it.
std::vector<std::uint32_t> canvasPixels(const PageCanvas& canvas) {
    return std::vector<std::uint32_t>(canvas.pixels(), canvas.pixels() + CanvasWidth * CanvasHeight);
}

// Figures made of points leave rect empty, and those made of a rectangle leave points empty. The
// colour is set for inverted figures as well, though their expected pixels don't depend on it.
DrawRecord figure(DrawKind kind, std::vector<AVDevPoint> points, bool inverted, AVDevRect rect = {}) {
    DrawRecord record;
    record.kind = kind;
    record.points = std::move(points);
    record.inverted = inverted;
    record.rect = rect;
    record.color = AVColor{FixedOne, 0, FixedOne / 2};  // 0xFF0080
    return record;
}

// A 10 × 10 form whose left half is red and right half transparent.
std::string halfRedFormPdf() {
    // Kept in a string of its own so that /Length can be taken from it: 22 bytes here, without the
    // line break before endstream.
    const std::string content = "1 0 0 rg 0 0 5 10 re f";
    return writePdf("canvas-form.pdf",
                    "1 0 obj << /Type /Catalog /Pages 2 0 R /Mark 5 0 R >> endobj\n"
                    "2 0 obj << /Type /Pages /Count 1 /Kids [3 0 R] >> endobj\n"
                    "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >> endobj\n"
                    "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " +
                        std::to_string(content.size()) + " >> stream\n" + content + "\nendstream endobj\n");
}

struct PaintCase {
    const char* name;
    DrawRecord record;
    std::vector<AVDevPoint> painted;  // in the colour, or inverted for inverted figures
    std::vector<AVDevPoint> kept;     // as they were
    // Used for figures that are not inverted. The default is the colour figure() sets; the form
    // case replaces it with the form's own red.
    std::uint32_t colour = 0xFF0080;
};

TEST(PageCanvasPainting, FiguresCoverTheirPixelsAndInvertedOnesVanishWhenDrawnAgain) {
    // The document stays open until all cases have run, because the form record refers to an
    // object in it.
    const PDDoc doc = openDoc(halfRedFormPdf());
    // The 10 × 10 form is stretched to 20 × 20 pixels, so red covers columns 10 to 19 and columns
    // 20 to 29 stay as they were.
    DrawRecord form = figure(DrawKind::DrawForm, {}, false, AVDevRect{10, 10, 30, 30});
    form.form = cosDictGet(cosDocRoot(pdDocCosDoc(doc)), CosKey("Mark"));
    // The ends are 4294967295 apart, more than an int can hold, so the painter can't take their
    // difference in int or walk the line pixel by pixel.
    const AVDevPoint far[] = {{INT_MIN, 5}, {INT_MAX, 5}};
    // A rectangle's right and bottom edges are not covered: {2, 3, 6, 5} paints columns 2 to 5 and
    // rows 3 and 4. The framed one has its corners swapped and must come out as {2, 3, 6, 7}.
    // Lines include both ends. From (0, 0) to (8, 2) the row rises by a quarter per column, so
    // column 2 lies at 0.5 and takes row 1, column 6 at 1.5 and takes row 2, whichever end the
    // line starts from.
    const PaintCase cases[] = {
        {"filled rect", figure(DrawKind::FilledRect, {}, false, {2, 3, 6, 5}),
         {{2, 3}, {5, 4}},
         {{6, 4}, {5, 5}, {1, 3}}},
        {"framed rect", figure(DrawKind::FramedRect, {}, false, {6, 7, 2, 3}),
         {{2, 3}, {5, 3}, {2, 6}, {5, 6}, {3, 6}},
         {{3, 4}, {6, 3}, {2, 7}}},
        {"inverted rect", figure(DrawKind::Rect, {}, true, {2, 3, 6, 7}),
         {{2, 3}, {5, 6}, {4, 3}},
         {{3, 4}, {6, 7}}},
        // Each column takes the row nearest the line.
        {"inverted line", figure(DrawKind::Line, {{0, 0}, {8, 2}}, true),
         {{0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {8, 2}},
         {{2, 0}, {6, 1}, {9, 2}}},
        {"the same line drawn from its other end", figure(DrawKind::Line, {{8, 2}, {0, 0}}, true),
         {{0, 0}, {1, 0}, {2, 1}, {5, 1}, {6, 2}, {8, 2}},
         {{2, 0}, {6, 1}}},
        {"steep inverted line", figure(DrawKind::Line, {{3, 20}, {3, 29}}, true),
         {{3, 20}, {3, 29}},
         {{3, 19}, {4, 25}}},
        // A segment drawn as a polygon of two points, and a ring whose first
        // point closes it: each pixel is inverted once.
        {"two-point inverted polygon", figure(DrawKind::Polygon, {{0, 10}, {10, 10}}, true),
         {{0, 10}, {5, 10}, {10, 10}},
         {{11, 10}}},
        {"closed inverted ring", figure(DrawKind::Polygon, {{20, 0}, {30, 0}, {30, 5}, {20, 0}}, true),
         {{20, 0}, {30, 0}, {30, 5}, {25, 0}},
         {{21, 4}}},
        {"open polygon in colour", figure(DrawKind::Polygon, {{0, 15}, {4, 15}, {4, 19}}, false),
         {{0, 15}, {4, 15}, {4, 17}, {4, 19}},
         {{0, 19}, {5, 15}}},
        {"line from far outside", figure(DrawKind::Line, {far[0], far[1]}, true),
         {{0, 5}, {39, 5}},
         {{0, 4}}},
        {"form, red where painted and transparent elsewhere", form,
         {{10, 10}, {19, 29}},
         {{20, 10}, {29, 29}, {30, 20}},
         0xFF0000},
    };
    for (const PaintCase& c : cases) {
        PageCanvas canvas = patternedCanvas();
        const PageCanvas before = patternedCanvas();
        paintDrawRecord(canvas, c.record);
        for (const AVDevPoint& p : c.painted) {
            // Inverting flips all 24 colour bits, so 0x0B3055 becomes 0xF4CFAA.
            const std::uint32_t expected = c.record.inverted ? before.pixel(p.x, p.y) ^ 0xFFFFFF : c.colour;
            EXPECT_EQ(canvas.pixel(p.x, p.y), expected) << c.name << " at " << p.x << "," << p.y;
        }
        for (const AVDevPoint& p : c.kept)
            EXPECT_EQ(canvas.pixel(p.x, p.y), before.pixel(p.x, p.y)) << c.name << " at " << p.x << "," << p.y;
        // Comparing the whole canvas finds stray pixels that neither list names. It can't find a
        // pixel inverted twice within one drawing, as that one never changes; the painted list
        // catches those.
        if (c.record.inverted) {
            paintDrawRecord(canvas, c.record);
            EXPECT_EQ(canvasPixels(canvas), canvasPixels(before)) << c.name << " drawn twice";
        }
    }
    pdDocClose(doc);
}

TEST(PageCanvasPainting, FarPicturesAndHugeSizesStayWithinTheCanvas) {
    PageCanvas canvas;
    canvas.reset(100000, 2);
    EXPECT_EQ(canvas.width(), MaxCanvasSide);
    // The second reset gives a small canvas filled with the background, against which the far
    // pictures are checked.
    canvas.reset(4, 3);
    const std::vector<std::uint8_t> white(2 * 2 * 3, 0xFF);
    // Adding the picture's size of 2 to a position at INT_MAX overflows an int, so the clipping
    // has to work without that sum.
    for (int at : {INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1})
        canvas.put(white.data(), 2, 2, 3, at, at);
    canvas.composite(white.data(), white.data(), 2, 2, INT_MAX, INT_MIN);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(canvas.pixel(x, y), PageViewBackground) << x << "," << y;
    canvas.put(white.data(), 2, 2, 3, 3, 2);  // its top-left pixel only lands
    EXPECT_EQ(canvas.pixel(3, 2), 0xFFFFFFu);
    // The corners are swapped and lie at the ends of the int range. Put in order and clipped, they
    // cover the whole canvas, as its two opposite corners show.
    canvas.fill(AVDevRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, 0x123456);
    EXPECT_EQ(canvas.pixel(0, 0), 0x123456u);
    EXPECT_EQ(canvas.pixel(3, 2), 0x123456u);
    // Column 4 is one past the last, so nothing is filled, and the nearest pixel, (3, 2), keeps
    // its colour.
    canvas.fill(AVDevRect{4, 0, INT_MAX, 3}, 0);  // beyond the right edge: nothing
    EXPECT_EQ(canvas.pixel(3, 2), 0x123456u);
}

} // namespace
