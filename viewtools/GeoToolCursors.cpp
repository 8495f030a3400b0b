#include "viewtools/GeoToolCursors.h"

#include <cstdlib>
#include <string>

namespace vantorel::viewtools {

std::int16_t frozenCursorId = kFrozenCursorId;

namespace {

constexpr int kSide = 32;
constexpr int kCentre = 15;
constexpr std::uint32_t kClear = 0x00000000;
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kRed = 0xFFD01010;

// A cross-hair through the hot spot with an open centre (the point itself
// stays visible), black lines edged in white so that it shows on dark and
// light maps alike. The frozen cursor closes the centre with a red square,
// the pin.
host::AVCursorPicture crossHair(bool pinned) {
    host::AVCursorPicture picture;
    picture.width = kSide;
    picture.height = kSide;
    picture.hotX = kCentre;
    picture.hotY = kCentre;
    picture.argb.assign(kSide * kSide, kClear);
    auto at = [&](int x, int y) -> std::uint32_t& { return picture.argb[y * kSide + x]; };
    const int gap = 3;
    for (int i = 1; i < kSide - 1; ++i) {
        if (std::abs(i - kCentre) <= gap)
            continue;
        at(i, kCentre) = kBlack;
        at(kCentre, i) = kBlack;
        for (int side : {-1, 1}) {
            if (at(i, kCentre + side) == kClear)
                at(i, kCentre + side) = kWhite;
            if (at(kCentre + side, i) == kClear)
                at(kCentre + side, i) = kWhite;
        }
    }
    if (pinned) {
        for (int y = kCentre - 2; y <= kCentre + 2; ++y)
            for (int x = kCentre - 2; x <= kCentre + 2; ++x)
                at(x, y) = (std::abs(x - kCentre) == 2 || std::abs(y - kCentre) == 2) ? kBlack : kRed;
    }
    return picture;
}

} // namespace

host::AVCursor geoToolCursor(std::int16_t id) {
    if (id != kTrackingCursorId && id != kFrozenCursorId)
        return host::AVCursor();
    // The host answers a name made before with the cursor made first, so
    // the picture is built only once per name.
    static const host::AVCursor tracking = host::avSysMakeCursor(std::to_string(kTrackingCursorId), crossHair(false));
    static const host::AVCursor frozen = host::avSysMakeCursor(std::to_string(kFrozenCursorId), crossHair(true));
    return id == kTrackingCursorId ? tracking : frozen;
}

} // namespace vantorel::viewtools
