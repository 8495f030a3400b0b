#pragma once
// The map tools' cursors, 32 x 32 pictures of our own made into host
// cursors by name, hot spot at the centre. The geo tool's: "1072" while the
// coordinate displays follow the cursor and "1080" while they are frozen.
// The measure mode's (their numbers in viewtools/MeasureMode.h): "1078"
// measuring, "1073" a click closes the area, "1074" the rubber band crosses
// the area. The FeatureSelection tool's: "2098" (its number in
// viewtools/FeatureSelectionTool.h), a cross-hair with a pick box. Made on
// first use and kept for the process (host cursors outlive avAppInitialize).
//
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTools.h"

#include <cstdint>

namespace vantorel::viewtools {

constexpr std::int16_t kTrackingCursorId = 1072;
constexpr std::int16_t kFrozenCursorId = 1080;

// The cursor shown over a map frame while the displays are frozen; starts
// at kFrozenCursorId and freezing sets it to that number again.
extern std::int16_t frozenCursorId;

// The cursor of that number; the null cursor (the standard arrow) for a
// number other than the six above.
host::AVCursor geoToolCursor(std::int16_t id);

} // namespace vantorel::viewtools
