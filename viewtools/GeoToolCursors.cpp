#include "viewtools/GeoToolCursors.h"

#include "viewtools/FeatureSelectionTool.h"
#include "viewtools/MeasureMode.h"

#include <cstdlib>
#include <map>
#include <optional>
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

std::uint32_t& cursorPixel(host::AVCursorPicture& picture, int x, int y) { return picture.argb[y * kSide + x]; }

// Black lines through the hot spot, from first to last along each axis but
// not within gap of the hot spot, edged in white so that they show on dark
// and light maps alike; on a clear picture with the hot spot at the centre.
host::AVCursorPicture crossHairLines(int first, int last, int gap) {
    host::AVCursorPicture picture;
    picture.width = kSide;
    picture.height = kSide;
    picture.hotX = kCentre;
    picture.hotY = kCentre;
    picture.argb.assign(kSide * kSide, kClear);
    for (int i = first; i <= last; ++i) {
        if (std::abs(i - kCentre) <= gap)
            continue;
        cursorPixel(picture, i, kCentre) = kBlack;
        cursorPixel(picture, kCentre, i) = kBlack;
        for (int side : {-1, 1}) {
            if (cursorPixel(picture, i, kCentre + side) == kClear)
                cursorPixel(picture, i, kCentre + side) = kWhite;
            if (cursorPixel(picture, kCentre + side, i) == kClear)
                cursorPixel(picture, kCentre + side, i) = kWhite;
        }
    }
    return picture;
}

// The geo tool's cross-hair has an open centre (the point itself stays
// visible). The frozen cursor closes the centre with a red square, the pin.
host::AVCursorPicture crossHair(bool pinned) {
    host::AVCursorPicture picture = crossHairLines(1, kSide - 2, 3);
    if (pinned) {
        for (int y = kCentre - 2; y <= kCentre + 2; ++y)
            for (int x = kCentre - 2; x <= kCentre + 2; ++x)
                cursorPixel(picture, x, y) = (std::abs(x - kCentre) == 2 || std::abs(y - kCentre) == 2) ? kBlack : kRed;
    }
    return picture;
}

// The FeatureSelection tool's cross-hair: a black pick box of the click's
// tolerance around the open centre.
host::AVCursorPicture pickBoxCrossHair() {
    host::AVCursorPicture picture = crossHairLines(1, kSide - 2, 6);
    for (int i = kCentre - 5; i <= kCentre + 5; ++i) {
        cursorPixel(picture, i, kCentre - 5) = kBlack;
        cursorPixel(picture, i, kCentre + 5) = kBlack;
        cursorPixel(picture, kCentre - 5, i) = kBlack;
        cursorPixel(picture, kCentre + 5, i) = kBlack;
    }
    return picture;
}

// What the measure mode's cross-hair carries below right of the hot spot,
// clear of the lines: nothing, a ring (a click closes the area) or an
// exclamation mark (the rubber band crosses the area's outline).
enum class MeasureBadge { None, Ring, Warning };

// The measure mode's cross-hair runs across the whole picture, so that the
// measured point lies exactly under the crossing.
host::AVCursorPicture measureCrossHair(MeasureBadge badge) {
    host::AVCursorPicture picture = crossHairLines(0, kSide - 1, -1);
    const int badgeX = kCentre + 8;
    const int badgeY = kCentre + 8;
    if (badge == MeasureBadge::Ring) {
        for (int y = badgeY - 4; y <= badgeY + 4; ++y)
            for (int x = badgeX - 4; x <= badgeX + 4; ++x) {
                const int d2 = (x - badgeX) * (x - badgeX) + (y - badgeY) * (y - badgeY);
                if (d2 >= 9 && d2 <= 16)
                    cursorPixel(picture, x, y) = kBlack;
            }
    } else if (badge == MeasureBadge::Warning) {
        for (int y = badgeY - 5; y <= badgeY + 5; ++y)
            for (int x = badgeX - 1; x <= badgeX + 1; ++x)
                cursorPixel(picture, x, y) = (y == badgeY + 2) ? kClear : kRed;
    }
    return picture;
}

// The picture of a cursor number; none for a number the tools do not use.
std::optional<host::AVCursorPicture> cursorPicture(std::int16_t id) {
    switch (id) {
    case kTrackingCursorId: return crossHair(false);
    case kFrozenCursorId: return crossHair(true);
    case kMeasureCursorId: return measureCrossHair(MeasureBadge::None);
    case kCloseRingCursorId: return measureCrossHair(MeasureBadge::Ring);
    case kCrossingCursorId: return measureCrossHair(MeasureBadge::Warning);
    case kFeatureSelectionCursorId: return pickBoxCrossHair();
    default: return std::nullopt;
    }
}

} // namespace

host::AVCursor geoToolCursor(std::int16_t id) {
    // The host answers a name made before with the cursor made first; the
    // cursors are kept so that each picture is built only once.
    static std::map<std::int16_t, host::AVCursor> made;
    if (const auto found = made.find(id); found != made.end())
        return found->second;
    const std::optional<host::AVCursorPicture> picture = cursorPicture(id);
    if (!picture)
        return host::AVCursor();
    return made.emplace(id, host::avSysMakeCursor(std::to_string(id), *picture)).first->second;
}

} // namespace vantorel::viewtools
