#pragma once
// The GPS tracking state of one cached geo document, kept in the document's
// property map under kTrackDockKey. The map viewing tools create it when the
// shell caches the document (attachTrackDock) and delete it when the
// document leaves the cache (detachTrackDock): the property map deletes
// nothing itself. The GPS button replaces it. The shell's page drawing reads
// it to redraw the position flag. The shell and the tools share this one
// definition.
//
// A plain record: no lock (user-interface thread only); it owns nothing.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <cstdint>

namespace vantorel::plugin {

inline constexpr const char* kTrackDockKey = "track_dock";

struct TrackDock {
    // The document view that shows the tracked position; the flag is
    // redrawn only for this document.
    host::AVDoc avDoc;
    // The page view in which tracking was started.
    host::AVPageView pageView;
    // The page that shows the tracked position.
    host::PDPage page;
    // Page point of the flag in a 2-D map frame.
    host::Fixed pageX = 0;
    host::Fixed pageY = 0;
    // Position of the flag in a 3-D map frame's model space.
    double modelX = 0.0;
    double modelY = 0.0;
    double modelZ = 0.0;
    // Non-zero: the flag is drawn.
    int16_t flagShown = 0;
};

} // namespace vantorel::plugin
