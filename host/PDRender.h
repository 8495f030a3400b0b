#pragma once
// Drawing a page into an RGB raster.

#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "host/PDOptionalContent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Row-major, three bytes (red, green, blue) a pixel, no padding.
struct RgbRaster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    // The colour (0xRRGGBB) pdPageDrawToRaster draws the page on.
    std::uint32_t paper = 0xFFFFFF;

    RgbRaster() = default;
    RgbRaster(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0xFF) {}
    const std::uint8_t* at(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Draws the page as it stands in memory (unsaved changes included) on the
// raster's paper colour into the raster, through the matrix that maps user space onto raster
// pixels. The matrix must be the page's default matrix scaled (by positive
// factors) and moved; others raise errors::NotSupported. What falls outside
// the raster is cut off. Optional content is drawn as the context's group
// states say; without a context, as the document's default configuration
// says. Raises errors::DrawFailed when the page cannot be drawn.
void pdPageDrawToRaster(PDPage page, const FixedMatrix& matrix, RgbRaster& raster, PDOCContext context = {});

namespace detail {
// Draws the first page of a PDF held in memory at 72 dpi (a point a pixel)
// into each raster, on that raster's paper colour, the raster's top-left at
// page pixel (x, y), as pdPageDrawToRaster draws a page. Raises
// errors::DrawFailed when the PDF or its page cannot be drawn, and
// errors::BadParameter for an empty raster or one whose pixel count
// disagrees with its size.
void drawFirstPageOfPdf(const std::string& pdf, int x, int y, const std::vector<RgbRaster*>& rasters);
} // namespace detail

} // namespace host
