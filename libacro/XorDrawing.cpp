/*
 * Draws temporary marks over a page view. Page points are first converted to device pixels through
 * the view, and the host calls then work on those pixels alone, so a box keeps its pixel size
 * whatever the zoom. Two of the functions invert outlines, while the vertex box only marks an area
 * for repainting. Nothing is kept between calls.
 */
#include "libacro/XorDrawing.h"

#include "host/AVPageView.h"

#include <vector>

namespace vantorel::libacro {

namespace {

constexpr int kVertexBoxHalf = 4;
constexpr int kPolylineBoxHalf = 3;

host::AVColor rgb(double red, double green, double blue) {
    return host::AVColor{host::fixedFromDouble(red), host::fixedFromDouble(green), host::fixedFromDouble(blue)};
}

// With half 4, the point (10, 20) gives the corners (6, 16) and (14, 24).
host::AVDevRect boxAround(host::AVDevPoint point, int half) {
    return host::AVDevRect{point.x - half, point.y - half, point.x + half, point.y + half};
}

} // namespace

void drawXorSegment(int index, host::AVPageView view, const host::FixedPoint* points) {
    // The segment starts at points[index - 1], so index 0 has no start. The array's length is not
    // known here: the caller must keep index inside it.
    if (index < 1 || !view || !points)
        return;
    const std::vector<host::AVDevPoint> ends{host::avPageViewPointToDevice(view, points[index - 1]),
                                             host::avPageViewPointToDevice(view, points[index])};
    host::avPageViewSuspendOffscreenDrawing(view);
    host::avPageViewInvertPolygon(view, ends);
    host::avPageViewResumeOffscreenDrawing(view);
}

void drawVertexBox(int index, host::AVPageView view, const host::FixedPoint* points) {
    if (index < 0 || !view || !points)
        return;
    const host::AVDevPoint centre = host::avPageViewPointToDevice(view, points[index]);
    host::avPageViewInvalidateRect(view, boxAround(centre, kVertexBoxHalf));
}

void drawXorPolyline(const host::FixedPoint* points, int count, host::AVPageView view, bool plain, int closed) {
    if (!view || !points || count < 1)
        return;
    std::vector<host::AVDevPoint> device;
    device.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        device.push_back(host::avPageViewPointToDevice(view, points[i]));
    if (!plain) {
        for (int i = 0; i < count; ++i) {
            // The first vertex is tested before the last, so a single point gets a green box even
            // when closed is 1.
            if (i == 0)
                host::avPageViewSetColor(view, rgb(0, 1, 0));
            else if (i == count - 1 && closed == 1)
                host::avPageViewSetColor(view, rgb(1, 0, 0));
            else
                host::avPageViewSetColor(view, rgb(0, 0, 0));
            host::avPageViewDrawRect(view, boxAround(device[static_cast<std::size_t>(i)], kPolylineBoxHalf));
        }
        host::avPageViewSetColor(view, rgb(0, 0, 1));
    }
    if (device.size() >= 2)
        host::avPageViewInvertPolygon(view, device);
}

} // namespace vantorel::libacro
