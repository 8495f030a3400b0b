#pragma once
// The point marker: the one mark that shows a picked or selected
// registration point on the registration page. It is drawn straight into a
// page view as the location mark's appearance (libacro/Marks.h) in a
// square of 19 device pixels (9 left of and above the point, 10 right of and
// below it) and erased by invalidating that square and drawing the view at
// once, so that the host paints the page over it.
//
// The state is process-wide (one marker): the document the marked point
// lies in, the point in 16.16 page units, whether it is shown, and the page
// rectangle of its last drawing (kept in page units so that it can be
// erased after a scroll). The shell's page-view drawing notice asks
// markedPointIn for a view's document and draws the location mark there
// again, then calls trackRedrawnMarker so that the next erase covers what
// it drew at the view's current zoom.
//
// Failure: host errors raised while drawing or erasing pass through to the
// caller (the tool callbacks and windows that call these guard them).
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

namespace vantorel::georeg {

// Pixels of the marker square left of and above the point, and right of and
// below it.
constexpr int kMarkerBefore = 9;
constexpr int kMarkerAfter = 10;

struct PointMarkerState {
    host::AVDoc markedDocument;  // none until a point is marked
    host::FixedPoint markedPoint;
    bool shown = false;
    host::FixedRect markerRect;  // page units
};
PointMarkerState& pointMarkerState();

// Draws the marker at the 16.16 page point in the view, keeps the square
// (in page units) as the marker rectangle and sets shown. The document and
// point marked are the caller's to record.
void drawSelectedPointMarker(host::AVPageView view, host::Fixed x, host::Fixed y);
// Only for a page view of the front document (others are left alone):
// clears shown, invalidates the marker rectangle and draws the view now.
void eraseSelectedPointMarker(host::AVPageView view);

// The marked point while it is shown and lies in the document; false
// otherwise (also for the null document).
bool markedPointIn(host::PDDoc document, host::FixedPoint& point);
// After the view was drawn with the mark at the marked point: while shown
// in the view's document, the marker rectangle becomes the square around
// the marked point at the view's current matrix. Draws nothing.
void trackRedrawnMarker(host::AVPageView view);

} // namespace vantorel::georeg
