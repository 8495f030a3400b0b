#pragma once
// The icons of the stamp menu's items: a prepared bitmap beside the stamp
// library ("<library path without its last 4 characters>_Page_<n>.bmp", n
// the stamp's page index plus 1) or the stamp's page drawn small on the
// colour 0xF0F0F0 and handed to the host as a 32-bit BMP.
//
// Failure: a prepared file that is missing or not a picture, or a library
// that cannot be opened, gives no icon; a page that cannot be drawn gives
// the plain 0xF0F0F0 icon. Nothing throws. Thread: the host's
// user-interface thread only.

#include "host/AVMenu.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::acrokit {
struct StampCatalogEntry;
}

namespace vantorel::pinlore {

inline constexpr int kStampIconSize = 20;
inline constexpr std::uint32_t kStampIconBackground = 0xF0F0F0;

// Where an icon of the page is drawn: its size in pixels and the matrix from
// the page's user space onto the icon.
struct IconFit {
    int width = kStampIconSize;
    int height = kStampIconSize;
    double scale = 1.0;
    host::FixedMatrix matrix;
};

// The prepared icon's path of a stamp.
std::string preparedStampIconPath(const acrokit::StampCatalogEntry& entry);
// With loadAll: the prepared icon when its file exists, else the drawn page.
// Without: no icon when preparedIconsPresent (the folder has prepared
// icons, loaded on request only), else the drawn page.
host::AVIcon stampIcon(const acrokit::StampCatalogEntry& entry, bool loadAll, bool preparedIconsPresent);
// The page drawn into an icon of the requested size (a size below 1 or
// above 1024 becomes 20), keeping the page's proportions.
host::AVIcon renderPageIcon(host::PDPage page, int width = kStampIconSize, int height = kStampIconSize);
// The icon's size and matrix for a page whose crop box is pageWidth by
// pageHeight points and whose default matrix is given. A page without area
// keeps the requested size at scale 1.
IconFit fitPageIntoIcon(double pageWidth, double pageHeight, const host::FixedMatrix& defaultMatrix, int width,
                        int height);
// A 32-bit bottom-up BMP file of the pixels (three bytes a pixel, red,
// green, blue, rows top down).
std::vector<std::uint8_t> encodeBmp32(int width, int height, const std::vector<std::uint8_t>& rgb);

} // namespace vantorel::pinlore
