#pragma once
// A stand-in for the install folder's "resource.zip" in tests: one 1×1 BMP
// per bitmap resource 2044 … 2097 ("<number>.bmp"), each carrying its own
// number in the file header's reserved field so that a test can tell which
// picture an icon shows.

#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipWriter.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantorel::plugintest {

inline std::vector<std::uint8_t> bitmapFor(int resource) {
    std::vector<std::uint8_t> bmp(58, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = std::uint8_t(value >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 58);                        // file size
    put32(6, std::uint32_t(resource));   // reserved: the resource number
    put32(10, 54);                       // pixel data offset
    put32(14, 40);                       // info header size
    put32(18, 1);                        // width
    put32(22, 1);                        // height
    bmp[26] = 1;                         // planes
    bmp[28] = 24;                        // bits per pixel
    put32(34, 4);                        // image size: one padded row
    bmp[54] = std::uint8_t(resource);    // blue
    bmp[55] = std::uint8_t(resource >> 8);
    return bmp;
}

// The resource number a picture of bitmapFor carries; 0 for other bytes.
inline int resourceOfBitmap(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != 58 || bytes[0] != 'B' || bytes[1] != 'M')
        return 0;
    return bytes[6] | (bytes[7] << 8);
}

// Writes the archive; throws when it cannot (the tests cannot do without it).
inline void writeResourceArchive(const std::string& path) {
    toolkit::ZipWriter writer{toolkit::String(path), nullptr};
    bool ok = true;
    for (int resource = 2044; resource <= 2097; ++resource) {
        const std::vector<std::uint8_t> bmp = bitmapFor(resource);
        auto* data = new unsigned char[bmp.size()];
        std::memcpy(data, bmp.data(), bmp.size());
        const toolkit::ZipEntry entry(toolkit::String(std::to_string(resource) + ".bmp"), nullptr, data,
                                      std::uint32_t(bmp.size()));
        ok = writer.writeEntry(entry) && ok;
    }
    if (!writer.close() || !ok)
        throw std::runtime_error("cannot write " + path);
}

} // namespace vantorel::plugintest
