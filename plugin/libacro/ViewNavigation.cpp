/*
 * Scrolls a page view so that a given page point lies at the centre of the visible area, or
 * repaints a view as it stands; both paths ignore a null view.
 */
#include "plugin/libacro/ViewNavigation.h"

#include "host/AVPageView.h"
#include "host/Fixed.h"

namespace vantorel::libacro {

void centerOnPagePoint(host::AVPageView pageView, bool keepZoom, double x, double y) {
    if (!pageView)
        return;
    if (!keepZoom)
        host::avPageViewZoomTo(pageView, host::ZoomType::Fixed, kCenterZoom);
    // Taken after any zoom, because the point's device position depends on the scale.
    const host::AVDevPoint point =
        host::avPageViewPointToDevice(pageView, host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
    // With an 800 by 600 aperture, a point at device (1000, 700) scrolls to (600, 400).
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
    // The aperture's left and top are 0: these are minus half its size.
    host::avPageViewScrollTo(pageView, point.x + (aperture.left - aperture.right) / 2,
                             point.y + (aperture.top - aperture.bottom) / 2);
    host::avPageViewDrawNow(pageView);
}

void redrawPageView(host::AVPageView pageView) {
    if (!pageView)
        return;
    host::avPageViewInvalidateAll(pageView);
    host::avPageViewDrawNow(pageView);
}

} // namespace vantorel::libacro
