#pragma once
// The record of the point under the cursor: where it lies on the page, in
// the map frame under it and on the earth. The host helpers fill one
// process-wide record on every cursor movement over a page view or a 3-D
// view; the readouts and tools read it afterwards. User-interface thread
// only. The record does not own its map frame (the geo document does).

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "toolkit/yanal/Point.h"

#include <cstdint>

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::libacro {

struct CursorLocation {
    // Three flags false, every double 0 except pagePoint3.z (HUGE_VAL: no
    // elevation), no map frame, view or document.
    CursorLocation();

    // Forgets the map frame only.
    void clearMapframe() { mapframe = nullptr; }

    // The map frame's system is not a local one (geographic coordinates
    // exist, or it is a real-world projection).
    bool hasWorldCoordinates = false;
    // The point lies inside a map frame.
    bool inMapframe = false;
    // geographic holds WGS 84 coordinates of this point. Only then: the
    // helpers leave the previous point there when they clear the flag.
    bool hasGeographic = false;
    // The page point as the host gives it.
    host::FixedPoint pagePointFixed{};
    double pageX = 0;
    double pageY = 0;
    // WGS 84 longitude, latitude and elevation.
    yanal::Point geographic{0, 0, 0};
    // The page point through the map frame's page-to-world matrix only, in
    // the map frame's own system.
    yanal::Point mapframePoint{0, 0, 0};
    // The 3-D model position, for 3-D views.
    yanal::Point modelPoint{0, 0, 0};
    // The page point; z is HUGE_VAL.
    yanal::Point pagePoint3{0, 0, HUGE_VAL};
    // The map frame under the point, or null.
    const geokit::Mapframe* mapframe = nullptr;
    host::AVDoc avDoc;
    host::PDDoc pdDoc;
    host::PDPage page;
    int32_t deviceX = 0;
    int32_t deviceY = 0;
};

// The process-wide record that the cursor helpers fill
// (libacro/CursorLocate.h) and the readouts and tools read. Made when
// the library loads; its map frame is forgotten at process exit.
CursorLocation& sharedCursorLocation();

} // namespace vantorel::libacro
