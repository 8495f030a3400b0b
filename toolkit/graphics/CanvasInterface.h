#pragma once
// An off-screen raster that callers fill with pixels and read back as RGB
// samples.

#include "toolkit/graphics/RasterBlock.h"

#include <cstdint>
#include <memory>

namespace vantorel::graphics {

// A native window a canvas may be attached to.
using WindowHandle = void*;

class CanvasInterface {
public:
    virtual ~CanvasInterface();

    // Writes the pixels as red, green, blue samples, rows unpadded, into the
    // stack's first block (made or resized to width x 3 samples by height
    // rows). Throws vantorel::common::AdHocException.
    virtual void fillRasterStack(common::RasterStack<unsigned char>& stack) = 0;
    // A new BIP stack holding one such block.
    std::unique_ptr<common::RasterStack<unsigned char>> fillRasterStack();

    // The attached window, or none.
    virtual WindowHandle window() const = 0;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual void size(int32_t& width, int32_t& height) const = 0;
    // Fills the raster with white.
    virtual void clear() = 0;
};

} // namespace vantorel::graphics
