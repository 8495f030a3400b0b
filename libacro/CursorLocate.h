#pragma once
// Locating the point under the cursor: from a page view's device point to
// the page, the map frame under it, its own system and WGS 84.
//
// The record is filled in place. Failure: a null or closed page view, a
// page without geo page, a point outside every map frame (or, for
// locateCursor, over a 3-D map frame) clear the three flags and answer
// false; coordinates are then left from an earlier point and mean nothing.
// The record keeps a pointer to the map frame, owned by its geo document:
// it dangles once that document leaves the cache unless clearMapframe is
// called then. The document manager used is AVDocManager::instance(), which
// may cache the view's document. User-interface thread only.

#include "libacro/CursorLocation.h"
#include "toolkit/String.h"

namespace vantorel::libacro {

// Fills the record for the device point of the page view: view, document,
// page and device point; the page point (fixed and doubles); the first map
// frame of the view's geo page whose outline holds the point. Inside a
// map frame that is not 3-D: inMapframe; geographic (and both other flags)
// when the map frame's system reaches WGS 84, else hasWorldCoordinates
// unless the system is a local one; mapframePoint always. Before anything,
// the z of pagePoint3, geographic and mapframePoint is reset to HUGE_VAL for
// each whose coordinates are all finite. Answers inMapframe.
bool locateCursor(CursorLocation& record, host::AVPageView pageView, int deviceX, int deviceY);

// As locateCursor for a point of a 3-D view: the device point is truncated
// toward zero; the map frame is the page's map frame of that identifier
// text, 3-D or not; the model position stands for the page point in the
// conversions (geographic, mapframePoint) and is kept in modelPoint; no z is
// reset.
bool locateCursor3D(CursorLocation& record, host::AVPageView pageView, double deviceX, double deviceY,
                    const toolkit::String& mapframeId, double modelX, double modelY, double modelZ);

// The cursor left the record's view: it lies in no map frame any more (no
// map frame, the three flags cleared); the rest is kept.
void leaveCursorLocation(CursorLocation& record);

// locateCursor and locateCursor3D into sharedCursorLocation(), which they
// return.
CursorLocation& updateCursorLocation(host::AVPageView pageView, int deviceX, int deviceY);
CursorLocation& updateCursorLocation3D(host::AVPageView pageView, double deviceX, double deviceY,
                                       const toolkit::String& mapframeId, double modelX, double modelY,
                                       double modelZ);

} // namespace vantorel::libacro
