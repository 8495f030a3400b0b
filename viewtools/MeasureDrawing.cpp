// The measure mode's drawing: the vertices and segments inverted on the
// page view, or the segments as lines in the 3-D view while a 3-D
// measurement runs.

#include "viewtools/MeasureMode.h"

#include "geokit/Mapframe.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/ViewNavigation.h"
#include "libacro/XorDrawing.h"
#include "toolkit/yanal/Segments.h"
#include "viewtools/AcroInterface3D.h"

#include <algorithm>
#include <vector>

namespace vantorel::viewtools {

namespace {

// The 3-D view keeps at most this many segments that a removal takes back.
constexpr int kRemovable3dSegments = 100;
// How far a vertex's box and mark reach beyond it, in device pixels
// (libacro/XorDrawing.h), with a pixel to spare.
constexpr int kVertexMarkReach = 5;

yanal::Point measuredPagePoint(const host::FixedPoint& point) {
    return yanal::Point(host::fixedToDouble(point.h), host::fixedToDouble(point.v), 0);
}

// The rubber band on the page view: from the last vertex to the band's end.
// Drawn twice, it vanishes.
void invertBandLine(host::AVPageView view) {
    const MeasureState& state = measureState();
    const int end = state.count;
    const host::AVDevPoint from = host::avPageViewPointToDevice(view, state.pagePoints[end - 1]);
    host::avPageViewInvertLine(view, from, host::AVDevPoint{state.devX[end], state.devY[end]});
}

} // namespace

void drawRubberBand(host::AVPageView view) {
    MeasureState& state = measureState();
    if (state.count < 1)
        return;
    if (state.is3dMeasurement)
        drawMeasurePolyline(state.count + 1, view, state.pagePoints.data(), false);
    else
        invertBandLine(view);
}

void eraseRubberBand(host::AVPageView view) {
    MeasureState& state = measureState();
    if (state.is3dMeasurement) {
        if (state.drawn3dSegments > 0 && state.drawn3dSegments < kRemovable3dSegments) {
            removeLastSegment3D(state.annotation3dName);
            --state.drawn3dSegments;
        }
        return;
    }
    if (state.count >= 1)
        invertBandLine(view);
}

bool rubberBandShown() {
    const MeasureState& state = measureState();
    return !state.is3dMeasurement && state.measuring && state.count >= 1 && !state.justRemoved && !state.crossing;
}

void takeBackMeasurePolyline(int n, host::AVPageView view) {
    if (!measureState().is3dMeasurement && n >= 2)
        libacro::drawXorPolyline(measureState().pagePoints.data(), n, view, true, 0);
}

void takeBackLastVertex(host::AVPageView view) {
    MeasureState& state = measureState();
    if (state.count < 1)
        return;
    const int last = state.count - 1;
    // The removed vertex, the one before it and the band's end, as the
    // page view shows them now.
    std::vector<host::AVDevPoint> reached{host::avPageViewPointToDevice(view, state.pagePoints[last]),
                                          host::avPageViewPointToDevice(view, state.pagePoints[last + 1]),
                                          host::AVDevPoint{state.devX[last + 1], state.devY[last + 1]}};
    if (last > 0)
        reached.push_back(host::avPageViewPointToDevice(view, state.pagePoints[last - 1]));
    host::AVDevRect area{reached.front().x, reached.front().y, reached.front().x, reached.front().y};
    for (const host::AVDevPoint& p : reached)
        area = host::AVDevRect{std::min(area.left, p.x), std::min(area.top, p.y), std::max(area.right, p.x),
                               std::max(area.bottom, p.y)};
    --state.count;
    state.justRemoved = true;
    host::avPageViewInvalidateRect(view, host::AVDevRect{area.left - kVertexMarkReach, area.top - kVertexMarkReach,
                                                         area.right + kVertexMarkReach + 1,
                                                         area.bottom + kVertexMarkReach + 1});
    host::avPageViewDrawNow(view);
}

void clearMeasureDrawing() {
    MeasureState& state = measureState();
    if (state.is3dMeasurement) {
        if (state.drawn3dSegments > 0) {
            removeAllSegments3D(state.annotation3dName);
            state.drawn3dSegments = 0;
        }
        return;
    }
    if (state.measureAVDoc)
        libacro::redrawPageView(host::avDocGetPageView(state.measureAVDoc));
}

bool rubberBandCrosses(bool skipFirst) {
    const MeasureState& state = measureState();
    const int count = state.count;
    if (count < 1)
        return false;
    const yanal::Point from = measuredPagePoint(state.pagePoints[count - 1]);
    const yanal::Point to = measuredPagePoint(state.pagePoints[count]);
    for (int i = skipFirst ? 1 : 0; i < count - 2; ++i) {
        const yanal::Point sideFrom = measuredPagePoint(state.pagePoints[i]);
        const yanal::Point sideTo = measuredPagePoint(state.pagePoints[i + 1]);
        // The side goes first: its start vertex does not count as a
        // crossing, so a band that ends on the first vertex (the user closing
        // the ring there) does not cross the first side it meets.
        if (yanal::intersectSegments(sideFrom, sideTo, from, to) == yanal::kSegmentsCross)
            return true;
    }
    return false;
}

void drawMeasurePolyline(int n, host::AVPageView view, const host::FixedPoint* points, bool final) {
    MeasureState& state = measureState();
    if (!state.is3dMeasurement) {
        libacro::drawXorPolyline(points, n, view, false, final ? 1 : 0);
        return;
    }
    if (n < 2) {
        removeAllSegments3D(state.annotation3dName);
        state.drawn3dSegments = 0;
        return;
    }
    for (int i = state.drawn3dSegments; i <= n - 2; ++i) {
        const yanal::Point& from = state.located[i].modelPoint;
        const yanal::Point& to = state.located[i + 1].modelPoint;
        segmentStart3D(state.annotation3dName, from.x, from.y, from.z);
        segmentEnd3D(state.annotation3dName, to.x, to.y, to.z);
        ++state.drawn3dSegments;
    }
}

void drawMeasureOnPageView(host::AVPageView view, void*) {
    MeasureState& state = measureState();
    if (state.count <= 0 || !state.measureAVDoc || host::avPageViewGetAVDoc(view) != state.measureAVDoc)
        return;
    const host::FixedPoint* points = state.pagePoints.data();
    if (state.measuring) {
        drawMeasurePolyline(state.count, view, points, false);
        // The band too, so that a part of the view painted again shows it
        // as the rest does, and its erasure later leaves nothing there.
        if (rubberBandShown())
            invertBandLine(view);
    }
    else if (state.mode == kMeasureLength)
        drawMeasurePolyline(state.count, view, points, true);
    else
        drawMeasurePolyline(state.count + 1, view, points, false);
}

} // namespace vantorel::viewtools
