#include "libacro/ViewNavigation.h"

#include "host/AVPageView.h"
#include "host/Fixed.h"

#include <algorithm>
#include <climits>

namespace vantorel::libacro {

namespace {

// The scroll along one axis that brings low..high (grown by the margin)
// inside 0..extent: none when it is inside already; the favoured side at
// the edge when it cannot fit.
int scrollAlongAxis(int low, int high, int extent, bool favorLow, int margin) {
    const long long from = static_cast<long long>(low) - margin;
    const long long to = static_cast<long long>(high) + margin;
    long long shift = 0;
    if (to - from > extent)
        shift = favorLow ? from : to - extent;
    else if (from < 0)
        shift = from;
    else if (to > extent)
        shift = to - extent;
    return static_cast<int>(std::clamp<long long>(shift, INT_MIN, INT_MAX));
}

} // namespace

void centerOnPagePoint(host::AVPageView pageView, bool keepZoom, double x, double y) {
    if (!pageView)
        return;
    if (!keepZoom)
        host::avPageViewZoomTo(pageView, host::ZoomType::Fixed, kCenterZoom);
    const host::AVDevPoint point =
        host::avPageViewPointToDevice(pageView, host::FixedPoint{host::fixedFromDouble(x), host::fixedFromDouble(y)});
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

void scrollRectIntoView(host::AVPageView pageView, const host::AVDevRect& rect, bool favorLeft, bool favorTop,
                        int margin) {
    if (!pageView)
        return;
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
    const int dx = scrollAlongAxis(rect.left - aperture.left, rect.right - aperture.left,
                                   aperture.right - aperture.left, favorLeft, margin);
    const int dy = scrollAlongAxis(rect.top - aperture.top, rect.bottom - aperture.top,
                                   aperture.bottom - aperture.top, favorTop, margin);
    if (dx != 0 || dy != 0)
        host::avPageViewScrollTo(pageView, dx, dy);
}

} // namespace vantorel::libacro
