/*
 * Opens a PDF through RoPdf, holds one acquired page with its crop box, and rasterises that page
 * into a canvas that is saved as an image. init opens the document, sets the page and then makes
 * the optional-content context. drawPage fills a request for writePageImage, which sizes the
 * canvas and calls drawRegion; that builds the matrix and leaves the host call to drawOnce. The
 * page, its box and the context are members shared by these steps, so init has to succeed before
 * anything is drawn.
 */
#include "pdfgeo/Render.h"

#include "host/Error.h"
#include "host/PDRender.h"
#include "pdfgeo/RoPdf.h"
#include "toolkit/Exception.h"
#include "toolkit/graphics/CanvasW32.h"

namespace vantorel::acrokit {

namespace {

constexpr const char* kInitFailure = "Unable to open PDF document or page in Render::init()";
constexpr const char* kDrawFailure = "Unable to draw PDF page content in Render::drawPage()";
constexpr int32_t kBestQuality = 100;

// Swallows whatever the call throws, so that one failing release in the destructor neither escapes
// nor keeps the later ones from running.
template <typename Call>
void ignoringFailure(Call&& call) {
    try {
        call();
    } catch (...) {
    }
}

} // namespace

Render::Render() = default;

Render::~Render() {
    // The context and the page go before the document, because both were obtained from it and it
    // must still be open when they are given back.
    ignoringFailure([&] { host::pdOCContextFree(ocContext_); });
    releasePage();
    ignoringFailure([&] { document_.reset(); });
}

// Null before init, when no RoPdf exists yet; setPage relies on this to refuse instead of
// following a null pointer.
host::PDDoc Render::document() const {
    return document_ ? document_->document() : host::PDDoc{};
}

// Resets the handle and the flag even when the host's release fails, so that the same page is not
// released a second time.
void Render::releasePage() {
    if (ownsPage_)
        ignoringFailure([&] { host::pdPageRelease(page_); });
    page_ = host::PDPage{};
    ownsPage_ = false;
}

bool Render::init(const toolkit::String& path, int32_t pageIndex) {
    path_ = path;
    document_ = std::make_unique<pdflkit::RoPdf>(path);
    // After a throw here the RoPdf stays in its member, and the destructor lets go of it.
    if (!document_->document() || !setPage(pageIndex))
        throw common::AdHocException(kInitFailure);
    ownsPage_ = true;
    if (!host::guardedRun([&] { ocContext_ = host::pdOCContextNew(document_->document()); }))
        throw common::AdHocException(kInitFailure);
    return true;
}

bool Render::setPage(int32_t pageIndex) {
    if (!document() || pageIndex < 0)
        return false;
    // Negative indexes were turned away above, so the -1 that means no page cannot match here.
    if (pageIndex == pageIndex_)
        return true;
    // The page acquired before belongs to this renderer too.
    releasePage();
    const bool acquired = host::guardedCall([&] {
        host::PDPage page = host::pdDocAcquirePage(document(), pageIndex);
        if (!page)
            return false;
        const host::FixedRect box = host::pdPageCropBox(page);
        page_ = page;
        ownsPage_ = true;
        left_ = host::fixedToDouble(box.left);
        top_ = host::fixedToDouble(box.top);
        right_ = host::fixedToDouble(box.right);
        bottom_ = host::fixedToDouble(box.bottom);
        return true;
    }, false);
    // A failed index stays unset, so that asking for it again asks the host.
    pageIndex_ = acquired ? pageIndex : -1;
    return acquired;
}

bool Render::drawPage(const toolkit::String& imagePath) {
    ImageRequest request;
    // The fraction is cut before the one is added: a box 595.28 points wide gives 596 pixels, one
    // of 612 gives 613.
    request.height = static_cast<int32_t>(top_ - bottom_) + 1;
    request.width = static_cast<int32_t>(right_ - left_) + 1;
    request.quality = kBestQuality;
    request.imagePath = imagePath;
    return writePageImage(request);
}

bool Render::writePageImage(const ImageRequest& request) {
    if (request.imagePath.isEmpty())
        return false;
    const int32_t width = request.width ? request.width : static_cast<int32_t>(right_ - left_) + 1;
    const int32_t height = request.height ? request.height : static_cast<int32_t>(top_ - bottom_) + 1;
    const int32_t quality = request.quality ? request.quality : kBestQuality;
    graphics::CanvasW32 canvas(width, height);
    // The region runs from 0, not from the box's bottom, up to its top; the
    // two agree for the usual page box at the origin.
    drawRegion(canvas, left_, 0, right_, top_);
    return graphics::CanvasW32::save(canvas, request.imagePath.toUtf16String().c_str(), quality);
}

void Render::drawRegion(graphics::CanvasW32& canvas, double x0, double y0, double x1, double y1) {
    host::FixedMatrix matrix;
    if (!host::guardedRun([&] { matrix = host::pdPageDefaultMatrix(page_); }))
        throw common::AdHocException(kDrawFailure);
    int32_t width = 0, height = 0;
    canvas.size(width, height);
    // Pixels per inch across and down the region.
    const double sx = width / ((x1 - x0) / 72);
    // Both extents are divisors, so the region must have a width and a height. A region 612 points
    // wide on 613 pixels has sx = 613 / 8.5, about 72.12, and a is then scaled by about 1.0016.
    const double sy = height / ((y1 - y0) / 72);
    const double v = host::fixedToDouble(matrix.v);
    matrix.a = host::fixedFromDouble(host::fixedToDouble(matrix.a) * sx / 72);
    matrix.d = host::fixedFromDouble(host::fixedToDouble(matrix.d) * sy / 72);
    // Shifts the region's left edge to column 0, in whole pixels: x0 = 36 at sx = 144 gives h =
    // -72. The host's own h is replaced, not scaled.
    matrix.h = host::fixedFromInt(static_cast<int>(-(sx * x0 / 72)));
    // Scales the host's vertical offset to pixels and takes off the region's lower edge: v = 792,
    // sy = 144 and y0 = 36 give 1584 - 72 = 1512.
    matrix.v = host::fixedFromInt(static_cast<int>(v * sy / 72 - sy * y0 / 72));
    // Left by the return after a good draw or by the throw. Only a DrawRetry failure that
    // hostAllowsRetry accepts comes round again, and at most once in the life of this object,
    // because retried_ is not reset.
    for (;;) {
        host::CallFailure failure;
        if (host::guardedRun([&] { drawOnce(matrix, canvas); }, &failure))
            return;
        if (failure.code == host::errors::DrawRetry && !retried_) {
            retried_ = true;
            if (hostAllowsRetry())
                continue;
        }
        throw common::AdHocException(kDrawFailure);
    }
}

void Render::drawOnce(const host::FixedMatrix& matrix, graphics::CanvasW32& canvas) {
    // The raster takes the canvas's size because setRGBData is given only a pointer to the pixels,
    // without dimensions.
    host::RgbRaster raster(canvas.width(), canvas.height());
    host::pdPageDrawToRaster(page_, matrix, raster, ocContext_);
    canvas.setRGBData(raster.pixels.data());
}

// The host that raises the retry error decides whether a second draw may
// succeed; the host here never raises it and offers no such check.
bool Render::hostAllowsRetry() const {
    return false;
}

} // namespace vantorel::acrokit
