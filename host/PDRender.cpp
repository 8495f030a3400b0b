/*
 * Draws pages into RGB rasters with Poppler, which reads a written copy of the document instead of
 * the live qpdf objects. pdPageDrawToRaster turns the matrix into a resolution and an origin,
 * drawable() supplies the Poppler document, and renderInto renders and copies the pixels. The copy
 * is cached on the document and written anew when the change count or the context's group states
 * differ. A second entry point draws the first page of a PDF held in memory, without the cache.
 */
#include "host/PDRender.h"

#include "host/DocImpl.h"
#include "host/NoteAppearances.h"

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
    std::string groupStates;  // the context the copy was written for
    std::string bytes;  // read by document; declared first so it outlives it
    std::unique_ptr<poppler::document> document;
};

void quiet(const std::string&, void*) {}

// The context's states as one text ("1" on, "0" off, in /OCGs order), and
// the default configuration that sets them.
std::string statesOf(DocImpl& doc, PDOCContext context, QPDFObjectHandle* config) {
    // Without a context the text is empty. It then serves as the cache key for plain drawing and
    // tells writtenForDrawing to leave /D alone.
    if (!context)
        return std::string();
    // For three groups that are on, off and on, the text becomes "101", /ON lists the first and
    // third group and /OFF the second.
    std::string states;
    QPDFObjectHandle on = QPDFObjectHandle::newArray(), off = QPDFObjectHandle::newArray();
    for (PDOCG group : pdDocOCGs(docHandle(doc))) {
        const bool state = pdOCGGetState(group, context);
        states += state ? '1' : '0';
        (state ? on : off).appendItem(unwrap(pdOCGCosObj(group)));
    }
    if (config && !states.empty()) {
        // Works on a shallow copy, so replacing the three state entries does not alter the
        // document's own configuration, while its other entries carry over. Non-empty states mean
        // /OCGs was found, so /OCProperties is a dictionary here.
        QPDFObjectHandle old = doc.pdf->getRoot().getKey("/OCProperties").getKey("/D");
        *config = old.isDictionary() ? old.shallowCopy() : QPDFObjectHandle::newDictionary();
        config->replaceKey("/BaseState", QPDFObjectHandle::newName("/ON"));
        config->replaceKey("/ON", on);
        config->replaceKey("/OFF", off);
    }
    return states;
}

// Writes the document for drawing, with the context's states as the default
// configuration of the copy and a picture for each note the renderer would
// not draw; the document itself is left as it was.
std::string writtenForDrawing(DocImpl& doc, PDOCContext context) {
    return translated([&] {
        QPDFObjectHandle config;
        const std::string states = statesOf(doc, context, &config);
        QPDFObjectHandle properties = doc.pdf->getRoot().getKey("/OCProperties");
        // Null when there was no /D; putting null back is fine, as a null dictionary value means
        // an absent entry in PDF.
        QPDFObjectHandle saved = properties.isDictionary() ? properties.getKey("/D") : QPDFObjectHandle::newNull();
        const bool swap = !states.empty() && properties.isDictionary();
        // The live document carries the context's states only during the write. Both the normal
        // and the failing path put the saved /D back; otherwise a later save would store the
        // context's states as the document's defaults. The swap itself calls no markChanged.
        if (swap)
            properties.replaceKey("/D", config);
        try {
            // Has to live until writeDocument has returned. It is destroyed on leaving the try
            // block, so before the handler below runs.
            const NoteAppearances notes(doc);
            std::string written = writeDocument(doc);
            if (swap)
                properties.replaceKey("/D", saved);
            return written;
        } catch (...) {
            if (swap)
                properties.replaceKey("/D", saved);
            throw;
        }
    });
}

// Poppler's complaints about damaged files are not the host's output.
void silencePoppler() {
    // The error function is one setting for the whole process, so it is installed once, even when
    // several threads draw.
    static std::once_flag silenced;
    std::call_once(silenced, [] { poppler::set_debug_error_function(quiet, nullptr); });
}

// The returned document belongs to the cache in doc. A later call that replaces the cache can
// destroy it, so the reference should not be kept across draws.
poppler::document& drawable(DocImpl& doc, PDOCContext context) {
    silencePoppler();
    const std::string states = translated([&] { return statesOf(doc, context, nullptr); });
    auto cache = std::static_pointer_cast<DrawingCache>(doc.drawingCache);
    // Only the latest copy is kept: drawing in turn with contexts whose states are "10" and "01"
    // writes the document each time.
    if (cache && cache->changeCount == doc.changeCount && cache->groupStates == states)
        return *cache->document;
    cache = std::make_shared<DrawingCache>();
    cache->changeCount = doc.changeCount;
    cache->groupStates = states;
    cache->bytes = writtenForDrawing(doc, context);
    // Loads from the string inside the cache, not from a local one, because Poppler goes on
    // reading those bytes. The cache is stored in the document only after loading succeeded, so a
    // failure leaves the previous one in place.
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
    // Undoing the default matrix leaves what the caller added to it. A doubled scale gives kx = 2,
    // so 144 dpi; a move of -100 gives x = 100, so the raster starts 100 pixels into the page.
    const FixedMatrix rest = matrixConcat(fromDevice, m);
    const double kx = fixedToDouble(rest.a), ky = fixedToDouble(rest.d);
    const double tolerance = 1.0 / 1024;
    // Placement can hold just two resolutions and an origin, so further rotation, skew, mirroring
    // or a zero scale is refused. The tolerance lets small fixed-point rounding errors pass.
    if (std::fabs(fixedToDouble(rest.b)) > tolerance || std::fabs(fixedToDouble(rest.c)) > tolerance || kx <= 0 ||
        ky <= 0)
        raiseError(errors::NotSupported, "(drawing matrix)");
    return Placement{72.0 * kx, 72.0 * ky, static_cast<int>(std::lround(-fixedToDouble(rest.h))),
                     static_cast<int>(std::lround(-fixedToDouble(rest.v)))};
}

void checkRaster(const RgbRaster& raster) {
    // Pixels are packed as 3 bytes each without row padding: a raster of 4 by 2 needs exactly 24
    // bytes. The cast makes the product size_t, so large sizes do not overflow int.
    if (raster.width <= 0 || raster.height <= 0 ||
        raster.pixels.size() != static_cast<std::size_t>(raster.width) * raster.height * 3)
        raiseError(errors::BadParameter, "(raster)");
}

void renderInto(poppler::page& page, const Placement& at, RgbRaster& raster) {
    poppler::page_renderer renderer;
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    renderer.set_image_format(poppler::image::format_argb32);
    // Forces the alpha byte to opaque, whatever the top byte of paper holds.
    renderer.set_paper_color(0xFF000000u | (raster.paper & 0xFFFFFFu));
    const poppler::image image = renderer.render_page(&page, at.xres, at.yres, at.x, at.y, raster.width, raster.height);
    if (!image.is_valid() || image.width() != raster.width || image.height() != raster.height)
        raiseError(errors::DrawFailed);
    for (int y = 0; y < raster.height; ++y) {
        // Source rows are stepped by bytes_per_row, which may include padding, while the raster's
        // rows follow each other directly.
        const auto* row = reinterpret_cast<const std::uint8_t*>(image.const_data() + y * image.bytes_per_row());
        std::uint8_t* out = &raster.pixels[static_cast<std::size_t>(y) * raster.width * 3];
        for (int x = 0; x < raster.width; ++x) {
            std::uint32_t argb;  // 0xAARRGGBB in the machine's byte order
            // Copied rather than read through a cast pointer, which would break aliasing rules. A
            // pixel 0xFF112233 comes out as the bytes 0x11, 0x22, 0x33.
            std::memcpy(&argb, row + 4 * x, 4);
            out[3 * x] = static_cast<std::uint8_t>(argb >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(argb >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(argb);
        }
    }
}

} // namespace

void pdPageDrawToRaster(PDPage page, const FixedMatrix& matrix, RgbRaster& raster, PDOCContext context) {
    PageImpl& p = pageImpl(page);
    checkRaster(raster);
    // States are keyed by the objects of the context's own document; with a foreign context no
    // group here would be found and all would count as on.
    if (context && contextImpl(context).doc != p.doc)
        raiseError(errors::BadParameter, "(context of another document)");
    // The number is 0-based like Poppler's page index, and negative once the page was deleted.
    const int number = pdPageNumber(page);
    if (number < 0)
        raiseError(errors::PageRange);
    const Placement at = placementOf(page, matrix);
    poppler::document& document = drawable(*p.doc, context);
    std::unique_ptr<poppler::page> drawn(document.create_page(number));
    if (!drawn)
        raiseError(errors::DrawFailed, "(page)");
    renderInto(*drawn, at, raster);
}

// Checks each raster before parsing, so a bad one raises before anything is drawn. At 72 dpi one
// pixel is one point, and x, y is the origin shared by the rasters.
void detail::drawFirstPageOfPdf(const std::string& pdf, int x, int y, const std::vector<RgbRaster*>& rasters) {
    for (const RgbRaster* raster : rasters)
        checkRaster(*raster);
    silencePoppler();
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(pdf.data(), static_cast<int>(pdf.size())));
    if (!document || document->is_locked() || document->pages() < 1)
        raiseError(errors::DrawFailed, "(in-memory PDF)");
    std::unique_ptr<poppler::page> page(document->create_page(0));
    if (!page)
        raiseError(errors::DrawFailed, "(page)");
    for (RgbRaster* raster : rasters)
        renderInto(*page, Placement{72.0, 72.0, x, y}, *raster);
}

} // namespace host
