#include "host/PDRender.h"

#include "host/DocImpl.h"

#include <qpdf/QPDFWriter.hh>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

namespace host {

namespace {

// The document as last written for drawing, kept until it changes.
struct DrawingCache {
    std::uint64_t changeCount = 0;
    std::string bytes;  // read by document; declared first so it outlives it
    std::unique_ptr<poppler::document> document;
};

void quiet(const std::string&, void*) {}

poppler::document& drawable(DocImpl& doc) {
    static std::once_flag silenced;
    std::call_once(silenced, [] { poppler::set_debug_error_function(quiet, nullptr); });
    auto cache = std::static_pointer_cast<DrawingCache>(doc.drawingCache);
    if (cache && cache->changeCount == doc.changeCount)
        return *cache->document;
    cache = std::make_shared<DrawingCache>();
    cache->changeCount = doc.changeCount;
    cache->bytes = translated([&] {
        QPDFWriter writer(*doc.pdf);
        writer.setOutputMemory();
        writer.write();
        std::unique_ptr<Buffer> buffer(writer.getBuffer());
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    });
    cache->document.reset(poppler::document::load_from_raw_data(cache->bytes.data(), static_cast<int>(cache->bytes.size())));
    if (!cache->document || cache->document->is_locked())
        raiseError(errors::DrawFailed, "(document)");
    doc.drawingCache = cache;
    return *cache->document;
}

struct Placement {
    double xres, yres;  // dots per inch
    int x, y;           // the raster's origin in the page's device pixels
};

// The matrix as the default matrix followed by a scale and a move.
Placement placementOf(PDPage page, const FixedMatrix& m) {
    FixedMatrix toDevice = pdPageDefaultMatrix(page), fromDevice;
    if (!matrixInvert(toDevice, fromDevice))
        raiseError(errors::DrawFailed, "(page box)");
    const FixedMatrix rest = matrixConcat(fromDevice, m);
    const double kx = fixedToDouble(rest.a), ky = fixedToDouble(rest.d);
    const double tolerance = 1.0 / 1024;
    if (std::fabs(fixedToDouble(rest.b)) > tolerance || std::fabs(fixedToDouble(rest.c)) > tolerance || kx <= 0 ||
        ky <= 0)
        raiseError(errors::NotSupported, "(drawing matrix)");
    return Placement{72.0 * kx, 72.0 * ky, static_cast<int>(std::lround(-fixedToDouble(rest.h))),
                     static_cast<int>(std::lround(-fixedToDouble(rest.v)))};
}

} // namespace

void pdPageDrawToRaster(PDPage page, const FixedMatrix& matrix, RgbRaster& raster, PDOCContext) {
    PageImpl& p = pageImpl(page);
    if (raster.width <= 0 || raster.height <= 0 ||
        raster.pixels.size() != static_cast<std::size_t>(raster.width) * raster.height * 3)
        raiseError(errors::BadParameter, "(raster)");
    const int number = pdPageNumber(page);
    if (number < 0)
        raiseError(errors::PageRange);
    const Placement at = placementOf(page, matrix);
    poppler::document& document = drawable(*p.doc);
    std::unique_ptr<poppler::page> drawn(document.create_page(number));
    if (!drawn)
        raiseError(errors::DrawFailed, "(page)");
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    const poppler::image image =
        renderer.render_page(drawn.get(), at.xres, at.yres, at.x, at.y, raster.width, raster.height);
    if (!image.is_valid() || image.width() != raster.width || image.height() != raster.height)
        raiseError(errors::DrawFailed);
    for (int y = 0; y < raster.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(image.const_data() + y * image.bytes_per_row());
        std::uint8_t* out = &raster.pixels[static_cast<std::size_t>(y) * raster.width * 3];
        for (int x = 0; x < raster.width; ++x) {
            std::uint32_t argb;  // 0xAARRGGBB in the machine's byte order
            std::memcpy(&argb, row + 4 * x, 4);
            out[3 * x] = static_cast<std::uint8_t>(argb >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(argb >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(argb);
        }
    }
}

} // namespace host
