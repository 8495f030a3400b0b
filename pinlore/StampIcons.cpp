/*
 * Produces menu icons for stamps, either from a bitmap file beside the library or by drawing the
 * stamp's page. Drawing opens the library, fits the crop box into the icon size, paints onto a
 * pre-filled RGB raster, encodes that as a BMP in memory and passes the bytes to the host. Both
 * routes end in the same conversion, which turns a host refusal into an empty icon. Host errors
 * are caught at each stage, so one bad stamp does not stop the menu from being built.
 */
#include "pinlore/StampIcons.h"

#include "host/Error.h"
#include "host/PDRender.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/StampCatalog.h"

#include <fstream>
#include <iterator>

namespace vantorel::pinlore {

namespace {

constexpr int kMaxIconSide = 1024;
// The 14-byte BMP file header plus the 40-byte info header; pixels start at offset 54.
constexpr std::size_t kBmpHeaderBytes = 14 + 40;

// Writes the low byte first, as BMP requires: 1654 (0x0676) in four bytes becomes 76 06 00 00. The
// caller must keep at + bytes within the buffer.
void putBmpField(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

host::AVIcon stampIconFromBytes(const std::vector<std::uint8_t>& bytes) {
    try {
        return host::avIconFromBytes(bytes.data(), bytes.size());
    } catch (const host::Error&) {
        return host::AVIcon();
    }
}

host::AVIcon preparedIcon(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return host::AVIcon();
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return stampIconFromBytes(bytes);
}

bool preparedIconExists(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

// The page belongs to the library's document, so it is released before the local library object
// goes out of scope.
host::AVIcon drawnStampIcon(const acrokit::StampCatalogEntry& entry) {
    pdflkit::RoPdf library(entry.path);
    if (!library.document())
        return host::AVIcon();
    host::PDPage page;
    try {
        page = host::pdDocAcquirePage(library.document(), entry.page);
    } catch (const host::Error&) {
        return host::AVIcon();
    }
    const host::AVIcon icon = renderPageIcon(page);
    host::pdPageRelease(page);
    return icon;
}

} // namespace

// "Flags.pdf" with page 0 gives "Flags_Page_1.bmp". A path shorter than four characters leaves an
// empty base. The page is widened to 64 bits before 1 is added, so the sum cannot overflow.
std::string preparedStampIconPath(const acrokit::StampCatalogEntry& entry) {
    std::string base = entry.path.toStdString();
    base.resize(base.size() >= 4 ? base.size() - 4 : 0);
    return base + "_Page_" + std::to_string(static_cast<std::int64_t>(entry.page) + 1) + ".bmp";
}

host::AVIcon stampIcon(const acrokit::StampCatalogEntry& entry, bool loadAll, bool preparedIconsPresent) {
    if (loadAll) {
        const std::string prepared = preparedStampIconPath(entry);
        // Existence alone decides: a prepared file the host cannot read gives an empty icon and
        // does not fall back to drawing the page.
        if (preparedIconExists(prepared))
            return preparedIcon(prepared);
        return drawnStampIcon(entry);
    }
    return preparedIconsPresent ? host::AVIcon() : drawnStampIcon(entry);
}

// At 20 by 20, a 200 by 100 page fills the width: height 100 * 20 / 200 = 10, raised to 11, scale
// 0.1. A 100 by 200 page fills the height: width 10 + 0.7 truncates to 10, raised to 11, scale
// again 0.1. A 50 by 50 page takes the second branch and stays 20 by 20 at scale 0.4.
IconFit fitPageIntoIcon(double pageWidth, double pageHeight, const host::FixedMatrix& defaultMatrix, int width,
                        int height) {
    IconFit fit;
    // One side out of range resets both, so 2000 by 30 becomes 20 by 20.
    if (width < 1 || width > kMaxIconSide || height < 1 || height > kMaxIconSide)
        width = height = kStampIconSize;
    fit.width = width;
    fit.height = height;
    if (pageWidth > 0 && pageHeight > 0) {
        // The integer ratio decides which side the page fills.
        const int ratio = height / width;
        if (ratio * pageWidth > pageHeight) {
            fit.height = static_cast<int>(pageHeight * width / pageWidth);
            // The extra pixel also keeps a very flat page from getting no rows: 1000 by 1
            // truncates to height 0 and becomes 1.
            if (fit.height < kStampIconSize)
                ++fit.height;
            fit.scale = width / pageWidth;
        } else {
            fit.width = static_cast<int>(pageWidth * height / pageHeight + 0.7);
            if (fit.width < kStampIconSize)
                ++fit.width;
            fit.scale = height / pageHeight;
        }
    }
    host::FixedMatrix scale;
    // The same factor on both axes keeps the page undistorted.
    scale.a = scale.d = host::fixedFromDouble(fit.scale);
    fit.matrix = host::matrixConcat(defaultMatrix, scale);
    return fit;
}

host::AVIcon renderPageIcon(host::PDPage page, int width, int height) {
    IconFit fit;
    try {
        const host::FixedRect box = host::pdPageCropBox(page);
        fit = fitPageIntoIcon(host::fixedToDouble(box.right) - host::fixedToDouble(box.left),
                              host::fixedToDouble(box.top) - host::fixedToDouble(box.bottom),
                              host::pdPageDefaultMatrix(page), width, height);
    } catch (const host::Error&) {
        // Without a readable crop box or matrix, the zero page size keeps the requested icon size
        // at scale 1, and drawing is still attempted.
        fit = fitPageIntoIcon(0, 0, host::FixedMatrix(), width, height);
    }
    host::RgbRaster raster(fit.width, fit.height);
    raster.paper = kStampIconBackground;
    // Filled before drawing, so the background is already there if the draw call fails at once.
    for (std::size_t i = 0; i < raster.pixels.size(); i += 3) {
        raster.pixels[i] = static_cast<std::uint8_t>(kStampIconBackground >> 16);
        raster.pixels[i + 1] = static_cast<std::uint8_t>(kStampIconBackground >> 8);
        raster.pixels[i + 2] = static_cast<std::uint8_t>(kStampIconBackground);
    }
    try {
        host::pdPageDrawToRaster(page, fit.matrix, raster);
    } catch (const host::Error&) {
        // The icon keeps its background: a stamp without a picture is still
        // a stamp that can be chosen.
    }
    return stampIconFromBytes(encodeBmp32(raster.width, raster.height, raster.pixels));
}

// rgb must hold at least width * height * 3 bytes. Four-byte pixels need no row padding, so a 20
// by 20 icon takes 1600 pixel bytes and 1654 in all. Header fields not written below, such as
// compression, keep the zero fill, which means uncompressed.
std::vector<std::uint8_t> encodeBmp32(int width, int height, const std::vector<std::uint8_t>& rgb) {
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * height * 4;
    std::vector<std::uint8_t> out(kBmpHeaderBytes + pixelBytes, 0);
    out[0] = 'B';
    out[1] = 'M';
    putBmpField(out, 2, static_cast<std::uint32_t>(out.size()), 4);
    putBmpField(out, 10, kBmpHeaderBytes, 4);
    putBmpField(out, 14, 40, 4);
    putBmpField(out, 18, static_cast<std::uint32_t>(width), 4);
    // A positive height is what declares the rows as bottom up, matching the row order written
    // below.
    putBmpField(out, 22, static_cast<std::uint32_t>(height), 4);
    putBmpField(out, 26, 1, 2);
    putBmpField(out, 28, 32, 2);
    putBmpField(out, 34, static_cast<std::uint32_t>(pixelBytes), 4);
    for (int y = 0; y < height; ++y) {
        // BMP rows run bottom up, pixels as blue, green, red, reserved.
        std::uint8_t* row = &out[kBmpHeaderBytes + static_cast<std::size_t>(height - 1 - y) * width * 4];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Red and blue trade places; the fourth byte keeps its initial 0.
            row[4 * x] = pixel[2];
            row[4 * x + 1] = pixel[1];
            row[4 * x + 2] = pixel[0];
        }
    }
    return out;
}

} // namespace vantorel::pinlore
