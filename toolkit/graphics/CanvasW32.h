#pragma once
// The canvas on a 24-bit top-down bitmap in memory, saved as JPEG.

#include "toolkit/graphics/CanvasInterface.h"
#include "toolkit/graphics/DibBitmap.h"

#include <memory>
#include <vector>

namespace vantorel::graphics {

class CanvasW32 : public CanvasInterface {
public:
    // A white canvas of that size. Throws vantorel::common::AdHocException
    // when the bitmap cannot be made at that size.
    CanvasW32(int32_t width, int32_t height);
    CanvasW32(const CanvasW32&) = delete;
    CanvasW32& operator=(const CanvasW32&) = delete;
    ~CanvasW32() override;

    using CanvasInterface::fillRasterStack;
    void fillRasterStack(common::RasterStack<unsigned char>& stack) override;
    // No window can be attached here: always none.
    WindowHandle window() const override { return nullptr; }
    // The size given at construction; width is -1 without a bitmap.
    int32_t width() const override;
    int32_t height() const override;
    // Leaves the outputs untouched without a bitmap.
    void size(int32_t& width, int32_t& height) const override;
    void clear() override;

    // A copy of the bitmap (header and pixels).
    std::unique_ptr<DibBitmap> getBitmap() const;
    // width x 3 x height bytes, red, green, blue, rows unpadded.
    std::vector<unsigned char> rgbData();
    // Takes width x height x 3 bytes in that layout.
    void setRGBData(const unsigned char* rgb);

    const BitmapInfoHeader& header() const { return bitmap_->header; }
    // The pixel rows: blue, green, red, each row padded to 4 bytes.
    const unsigned char* bits() const { return bitmap_ ? bitmap_->bits.data() : nullptr; }

    // Writes the canvas as a JPEG file of that quality (clamped to 1..100),
    // replacing the file through a temporary one in the same folder. False
    // without a path or when the file cannot be written.
    static bool save(const CanvasW32& canvas, const char16_t* path, int32_t quality);

private:
    std::unique_ptr<DibBitmap> bitmap_;
    int32_t width_;
    int32_t height_;
};

} // namespace vantorel::graphics
