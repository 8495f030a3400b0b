#pragma once
// Moving and repainting a page view from the plug-in: centring it on a
// page point, scrolling a device rectangle into view and redrawing it
// whole. A null page view is ignored; a closed
// one raises the host's error (errors::ViewClosed) to the caller. User-
// interface thread only.

#include "host/AVTools.h"
#include "host/AVTypes.h"

namespace vantorel::libacro {

// The zoom centerOnPagePoint sets unless asked to keep the view's: 0x19E37
// (1.6180267) with the fixed-zoom type.
constexpr int kCenterZoom = 0x19E37;

// Unless keepZoom, zooms the view to kCenterZoom; then scrolls so that the
// page point (x, y) lies in the middle of the aperture (halves truncated
// toward zero) and draws the view at once.
void centerOnPagePoint(host::AVPageView pageView, bool keepZoom, double x, double y);
// Invalidates the whole aperture and draws the view at once.
void redrawPageView(host::AVPageView pageView);
// Scrolls the view as little as needed so that the device rectangle, grown
// by margin pixels on every side, lies inside the aperture. Along an axis
// where it does not fit, its left (favorLeft) or top (favorTop) side is
// put at the aperture's edge, otherwise its right or bottom side. A
// rectangle already in view scrolls nothing (and invalidates nothing).
void scrollRectIntoView(host::AVPageView pageView, const host::AVDevRect& rect, bool favorLeft, bool favorTop,
                        int margin);

} // namespace vantorel::libacro
