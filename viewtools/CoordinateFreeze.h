#pragma once
// The geo tool's per-document state (plugin/GeoToolInfo.h, kept under
// "geotool_info" in the geo document's property map) from caching to
// uncaching, and the two operations that switch a document's coordinate
// displays between following the cursor (tracking) and frozen at a pinned
// location. Freeze and unfreeze reach the mini displays through the shell's
// controller factory and the locate window through IGeoLocatorWindow
// (skipped when the document has none).
//
// A null document, or one without GeoToolInfo, changes no record; the
// displays that exist are still switched. Host errors pass to the caller
// (the shell's slots run inside its guarded calls).
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"

namespace vantorel::geokit {
class GeoDoc;
}
namespace vantorel::plugin {
struct GeoToolInfo;
}

namespace vantorel::viewtools {

class IGeoLocatorWindow;

// The document's locate window; null when it has none.
IGeoLocatorWindow* geoLocatorWindowOf(geokit::GeoDoc* document);

// The document was cached: any record it had is deleted and a new one (the
// record's creation values) stored. The shell unfreezes right after, so the
// new record starts tracking.
void attachGeoToolInfo(geokit::GeoDoc* document);
// The document leaves the cache: when the host's active tool is the geo
// tool, the default tool becomes active (persistent); the record is deleted;
// the geo tool's click locations that lie in this document forget their map
// frame and flags, since the map frames go with the document.
void detachGeoToolInfo(geokit::GeoDoc* document);

// The displays stop following the cursor: the locate window and the mini
// displays freeze; over the geo tool the frozen cursor is shown; the record
// becomes frozen and marked, on the front view (else the view showing the
// document), taking the locate window's map frame when it has one.
void freezeCoordinateDisplay(geokit::GeoDoc* document);
// The displays follow the cursor again; a pinned location's mark goes (the
// 3-D view's marker for a 3-D map frame, else the page's location mark);
// over the geo tool the tracking cursor is shown.
void unfreezeCoordinateDisplay(geokit::GeoDoc* document);

// The cursor is over the view (page-view and 3-D moves): a tracking record
// of the view's cached document that has no view yet takes this one.
void geoToolFollowView(host::AVDoc view);

} // namespace vantorel::viewtools
