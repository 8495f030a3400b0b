/*
 * Brings a canvas up to date in two ways: by drawing the page afresh in one part, and by laying a
 * single drawing record over what is there. The page goes through a temporary raster just as large
 * as its visible part. Repainting wipes the records drawn in that part, so records must follow the
 * page. Page painting sets no clip and obeys any in force, which is why each record's clip is
 * lifted again.
 */
#include "host/PageViewPainter.h"

#include "host/FormRaster.h"
#include "host/PDRender.h"

#include <algorithm>

namespace host {

namespace {

void paintForm(PageCanvas& canvas, const DrawRecord& record) {
    const AVDevRect rect = normalisedRect(record.rect);
    const AVDevRect shown = overlapOf(rect, AVDevRect{0, 0, canvas.width(), canvas.height()});
    if (coversNothing(shown))
        return;
    // In 64 bits, since the difference of two far-apart ints can overflow; the limit below makes
    // the later casts to int fit.
    const std::int64_t width = static_cast<std::int64_t>(rect.right) - rect.left;
    const std::int64_t height = static_cast<std::int64_t>(rect.bottom) - rect.top;
    if (width > MaxFormSide || height > MaxFormSide)
        return;
    // The visible part in the form's own pixels: a rectangle starting at -30 and shown from 0
    // gives a left of 30.
    const AVDevRect part{shown.left - rect.left, shown.top - rect.top, shown.right - rect.left,
                         shown.bottom - rect.top};
    const auto picture = formPicture(record.form, static_cast<int>(width), static_cast<int>(height), part);
    if (picture)
        canvas.composite(picture->overBlack.pixels.data(), picture->overWhite.pixels.data(),
                         picture->overBlack.width, picture->overBlack.height, shown.left, shown.top);
}

// The record's figure on the canvas, as the clip (if any) lets it.
void paintRecordShape(PageCanvas& canvas, const DrawRecord& record) {
    const int w = canvas.width(), h = canvas.height();
    const std::uint32_t colour = rgbOf(record.color);
    switch (record.kind) {
    case DrawKind::DrawForm:
        paintForm(canvas, record);
        break;
    case DrawKind::Line:
    case DrawKind::Polygon:
        if (record.inverted)
            canvas.invert(polylinePixels(record.points, w, h));
        else
            canvas.paint(polylinePixels(record.points, w, h), colour);
        break;
    case DrawKind::Rect:
        // Inverted whatever record.inverted says.
        canvas.invert(outlinePixels(record.rect, w, h));
        break;
    case DrawKind::FilledRect:
        canvas.fill(record.rect, colour);
        break;
    case DrawKind::FramedRect:
        canvas.paint(outlinePixels(record.rect, w, h), colour);
        break;
    default:
        break;
    }
}

} // namespace

void paintPageOnCanvas(PageCanvas& canvas, AVPageView view, const AVDevRect& rect) {
    const AVDevRect aperture = avPageViewGetAperture(view);
    // Cut as reset() cuts it; otherwise an aperture over MaxCanvasSide would never match the
    // canvas and would be repainted whole every time.
    const AVDevRect covered{0, 0, std::min(aperture.right, MaxCanvasSide), std::min(aperture.bottom, MaxCanvasSide)};
    AVDevRect update = overlapOf(normalisedRect(rect), covered);
    if (canvas.width() != covered.right || canvas.height() != covered.bottom) {
        canvas.reset(covered.right, covered.bottom);
        update = covered;
    }
    canvas.fill(update, PageViewBackground);
    const PDPage page = avPageViewGetPage(view);
    const AVDevRect shown = overlapOf(avPageViewRectToDevice(view, pdPageCropBox(page)), update);
    // Must precede the raster, whose size may not be negative.
    if (coversNothing(shown))
        return;
    FixedMatrix matrix = avPageViewPageToDeviceMatrix(view);
    // Raster pixel (0, 0) stands for the canvas pixel at shown's corner: with shown.left at 100,
    // device x 130 falls in raster column 30. put() adds the offset back.
    matrix.h -= fixedFromInt(shown.left);
    matrix.v -= fixedFromInt(shown.top);
    RgbRaster raster(shown.right - shown.left, shown.bottom - shown.top);
    pdPageDrawToRaster(page, matrix, raster);
    canvas.put(raster.pixels.data(), raster.width, raster.height, 3, shown.left, shown.top);
}

void paintDrawRecord(PageCanvas& canvas, const DrawRecord& record) {
    if (record.withinUpdate)
        canvas.setClip(record.update);
    try {
        paintRecordShape(canvas, record);
    } catch (...) {
        // A clip left behind would hold back later painting of the page.
        canvas.clearClip();
        throw;
    }
    canvas.clearClip();
}

} // namespace host
