#include "toolkit/graphics/CanvasW32.h"

#include "toolkit/graphics/JpegWriter.h"

#include "toolkit/Exception.h"
#include "toolkit/String.h"
#include "toolkit/Translate.h"
#include "toolkit/files/ReplaceFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::graphics {

namespace {

[[noreturn]] void fail(const char* text) { throw common::AdHocException(toolkit::translate(text)); }

// The largest pixel array the bitmap's 32-bit size fields can describe.
constexpr uint64_t kMaxImageBytes = INT32_MAX;

// Copies pixels between the external layout (red, green, blue, rows of
// width x 3 bytes) and the bitmap's (blue, green, red, rows padded to 4
// bytes); swapping the first and third byte works both ways.
void swapRedBlueRows(const unsigned char* from, size_t fromStride, unsigned char* to, size_t toStride,
                     int32_t width, int32_t height) {
    for (int32_t row = 0; row < height; ++row) {
        const unsigned char* source = from + fromStride * row;
        unsigned char* target = to + toStride * row;
        for (int32_t column = 0; column < width; ++column, source += 3, target += 3) {
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
        }
    }
}

} // namespace

CanvasW32::CanvasW32(int32_t width, int32_t height) : width_(width), height_(height) {
    const char* const cannotCreate =
        "CanvasW32::CanvasW32 : The application is unable to create the bitmap at the specified dimensions.";
    if (width <= 0 || height <= 0 || DibBitmap::rowStride(width) * static_cast<uint64_t>(height) > kMaxImageBytes)
        fail(cannotCreate);
    try {
        bitmap_ = std::make_unique<DibBitmap>();
        bitmap_->bits.resize(DibBitmap::rowStride(width) * height);
    } catch (const std::bad_alloc&) {
        fail(cannotCreate);
    }
    bitmap_->header.width = width;
    bitmap_->header.height = -height;
    clear();
}

CanvasW32::~CanvasW32() = default;

int32_t CanvasW32::width() const { return bitmap_ ? width_ : -1; }

int32_t CanvasW32::height() const { return height_; }

void CanvasW32::size(int32_t& width, int32_t& height) const {
    if (!bitmap_)
        return;
    width = width_;
    height = height_;
}

void CanvasW32::clear() {
    if (bitmap_)
        std::memset(bitmap_->bits.data(), 0xFF, bitmap_->bits.size());
}

void CanvasW32::setRGBData(const unsigned char* rgb) {
    if (!bitmap_)
        fail("CanvasW32::setRGBData : bitmap not initialized.");
    if (!rgb)
        fail("CanvasW32::setRGBData : failed to set DI bits.");
    swapRedBlueRows(rgb, static_cast<size_t>(width_) * 3, bitmap_->bits.data(), DibBitmap::rowStride(width_), width_,
                    height_);
}

// No window can be attached on this platform, so the bitmap is the only
// source; without it there is nothing to read.
void CanvasW32::fillRasterStack(common::RasterStack<unsigned char>& stack) {
    if (!bitmap_)
        fail("CanvasW32::fillRasterStack :There is no window or bitmap associated with the canvas.");
    if (stack.interleave != common::kInterleaveBip)
        fail(":FIXME: CanvasW32::fillRasterStack : Only BIP raster stacks are currently supported.");
    if (bitmap_->header.bitCount != 24)
        fail("CanvasW32::fillRasterStack : The current Bit Depth is not supported.");

    const int32_t rowBytes = width_ * 3;
    if (stack.blocks.empty() || !stack.blocks.front())
        stack.blocks.insert(stack.blocks.begin(), std::make_unique<common::RasterBlock<unsigned char>>());
    common::RasterBlock<unsigned char>& block = *stack.blocks.front();
    // A block of another size is resized rather than written past its end.
    if (!block.samples || block.columns != rowBytes || std::llabs(block.rows) != height_ || block.bands != 1)
        block.allocate(rowBytes, height_, 1);
    block.interleave = common::kInterleaveBip;
    swapRedBlueRows(bitmap_->bits.data(), DibBitmap::rowStride(width_), block.samples.get(), rowBytes, width_,
                    height_);
}

std::vector<unsigned char> CanvasW32::rgbData() {
    const auto stack = fillRasterStack();
    const common::RasterBlock<unsigned char>& block = *stack->blocks.front();
    return std::vector<unsigned char>(block.samples.get(), block.samples.get() + block.sampleCount());
}

std::unique_ptr<DibBitmap> CanvasW32::getBitmap() const {
    if (!bitmap_)
        fail("CanvasW32::getBitmap :The bitmap is not initialized.");
    try {
        return std::make_unique<DibBitmap>(*bitmap_);
    } catch (const std::bad_alloc&) {
        fail("CanvasW32::getBitmap : The application is unable to create the bitmap.");
    }
}

namespace {

// Writes the JPEG so that it replaces the target only once whole: a failed
// save never leaves a truncated image behind.
bool replaceWithJpeg(const DibBitmap& bitmap, const std::string& path, int quality) {
    try {
        toolkit::replaceFileWhenWhole(toolkit::String(path), [&](const toolkit::String& temporary) {
            FILE* file = std::fopen(temporary.c_str(), "wbe");
            if (!file)
                throw toolkit::FileReplaceError(("Cannot write " + path).c_str());
            bool written = writeJpeg(bitmap, file, quality);
            written = std::fclose(file) == 0 && written;
            if (!written)
                throw toolkit::FileReplaceError(("Cannot write " + path).c_str());
        });
    } catch (const toolkit::FileReplaceError&) {
        return false;
    }
    return true;
}

} // namespace

bool CanvasW32::save(const CanvasW32& canvas, const char16_t* path, int32_t quality) {
    if (!path || !canvas.bitmap_)
        return false;
    const toolkit::String utf8Path(path);
    if (utf8Path.isEmpty())
        return false;
    const int clampedQuality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    return replaceWithJpeg(*canvas.bitmap_, utf8Path.toStdString(), clampedQuality);
}

} // namespace vantorel::graphics
