#pragma once
// A device-independent bitmap in memory: the standard 40-byte information
// header and the pixel rows, blue, green, red, each padded to 4 bytes.

#include <cstdint>
#include <vector>

namespace vantorel::graphics {

struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    // Negative: rows run top-down.
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 10000;
    int32_t yPelsPerMeter = 10000;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};

struct DibBitmap {
    // Bytes of one 24-bit row of that many pixels, padded to a multiple of 4.
    static uint64_t rowStride(int32_t width) { return (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t(3); }

    BitmapInfoHeader header;
    std::vector<unsigned char> bits;
};

} // namespace vantorel::graphics
