/*
 * Collects the clicked vertices of a polygon, shows them with inverted drawing and hands the
 * finished polygon to the owner window. The callbacks share one process-wide record, in which
 * slots 0 to count - 1 are vertices and slot count is the moving end of the rubber band. A cursor
 * move erases the old band, stores the new end and draws again; a click fixes that end as a
 * vertex, and a double click finishes. Because inverted lines vanish when drawn twice, the stored
 * points have to agree with what is on the screen.
 */
#include "georeg/PolygonTool.h"

#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/XorDrawing.h"
#include "toolkit/yanal/Polygon.h"

#include <wx/intl.h>

#include <algorithm>

namespace vantorel::georeg {

namespace {

std::size_t slot(int index) { return static_cast<std::size_t>(index); }

host::Atom polygonToolAtom() { return host::atomFromString(kPolygonToolType); }

// Slot index takes the device point and its page point in the view.
void setSlot(int index, host::AVPageView view, int x, int y) {
    PolygonToolState& state = polygonToolState();
    state.devX[slot(index)] = x;
    state.devY[slot(index)] = y;
    state.pagePoints[slot(index)] = host::avPageViewDevicePointToPage(view, host::AVDevPoint{x, y});
}

void setDrawingColour(host::AVPageView view) { host::avPageViewSetColor(view, polygonToolState().drawingColour); }

// Whether the page point lies in the crop box of the page the front view
// shows (its border counts as inside).
bool onRegistrationPage(const host::FixedPoint& point) {
    const host::PDPage page = libacro::currentPDPage();
    if (!page)
        return false;
    const host::FixedRect crop = host::pdPageCropBox(page);
    return crop.left <= point.h && point.h <= crop.right && crop.bottom <= point.v && point.v <= crop.top;
}

yanal::Polygon pagePolygon(int count) {
    const PolygonToolState& state = polygonToolState();
    yanal::Polygon polygon;
    for (int i = 0; i < count; ++i) {
        const host::FixedPoint& point = state.pagePoints[slot(i)];
        polygon.add(host::fixedToDouble(point.h), host::fixedToDouble(point.v));
    }
    return polygon;
}

// Removes the last vertex: its rubber band and mark are cleaned, the
// remaining polygon drawn again, and the rubber band's end put back on the
// new last vertex.
void removeLastVertex(host::AVPageView view) {
    PolygonToolState& state = polygonToolState();
    if (state.count <= 0)
        return;
    // With count 3 this covers the band from slot 2 to slot 3. After the decrement the same call
    // covers slots 1 and 2, the edge to the removed vertex, which now sits in the band's end slot.
    invalidateSegmentBox(view);
    libacro::drawVertexBox(state.count - 1, view, state.pagePoints.data());
    --state.count;
    setDrawingColour(view);
    invalidateSegmentBox(view);
    libacro::drawXorPolyline(state.pagePoints.data(), state.count, view, false, 0);
    if (state.count > 0) {
        const int last = state.count - 1;
        setSlot(state.count, view, state.devX[slot(last)], state.devY[slot(last)]);
    }
}

// The rubber band from the last vertex to its end, inverted: drawn, or
// erased when drawn before. A band of no length is neither drawn nor
// erased, so that bands always come in pairs (a click leaves its band's end
// on the new vertex).
void invertRubberBand(host::AVPageView view) {
    const PolygonToolState& state = polygonToolState();
    if (state.count < 1)
        return;
    // The ends are compared in device pixels, since two different page points can fall on the same
    // pixel.
    const host::AVDevPoint from = host::avPageViewPointToDevice(view, state.pagePoints[slot(state.count - 1)]);
    const host::AVDevPoint to = host::avPageViewPointToDevice(view, state.pagePoints[slot(state.count)]);
    if (from == to)
        return;
    libacro::drawXorSegment(state.count, view, state.pagePoints.data());
}

} // namespace

PolygonToolState& polygonToolState() {
    static PolygonToolState state;
    return state;
}

void registerPolygonTool() {
    PolygonToolState& state = polygonToolState();
    try {
        state.toolRecord = host::AVToolProcs{};
        state.toolRecord.activate = &polygonToolActivate;
        state.toolRecord.deactivate = &polygonToolDeactivate;
        state.toolRecord.click = &polygonToolDoClick;
        state.toolRecord.adjustCursor = &polygonToolAdjustCursor;
        state.toolRecord.type = &polygonToolGetType;
        state.toolRecord.computeEnabled = &toolIsEnabledWhenDocOpen;
        state.toolRecord.leave = &polygonToolDoLeave;
        state.toolRecord.rightClick = &polygonToolDoRightClick;
        state.drawingColour = host::AVColor{0, 0, kPolygonToolBlue};
        state.tool = host::avAppRegisterTool(state.toolRecord);
    } catch (const host::Error&) {
        guikit::translatedMessageBox(kPolygonToolInitFailed);
    }
}

void startPolygonTool(PolygonToolOwner* owner) {
    PolygonToolState& state = polygonToolState();
    state.owner = owner;
    try {
        const host::AVTool tool = host::avAppGetToolByType(polygonToolAtom());
        if (!tool)
            host::raiseError(host::errors::BadParameter, kPolygonToolType);
        host::avAppSetActiveTool(tool, true);
        state.drawing = true;
    } catch (const host::Error&) {
        guikit::translatedMessageBox(kPolygonToolStartFailed);
    }
}

void finishPolygonTool(host::AVPageView view) {
    PolygonToolState& state = polygonToolState();
    // The band's end becomes the last vertex, so slot count must still exist afterwards: 8190
    // vertices may grow to 8191, but 8191 may not grow to 8192.
    if (state.count >= kPolygonToolCapacity - 1)
        return;
    ++state.count;
    state.drawing = false;
    setDrawingColour(view);
    libacro::drawXorPolyline(state.pagePoints.data(), state.count, view, true, 0);
    // The default tool comes back before the owner is called, because highlightNeatline expects
    // the host to be on it. polygonToolDeactivate only clears drawing, so the vertices are still
    // there for pagePolygon.
    returnHostToDefaultTool();
    if (PolygonToolOwner* owner = state.owner) {
        owner->setNeatline(pagePolygon(state.count));
        owner->highlightNeatline();
        owner->enableClear();
        owner->enableOk();
    }
    libacro::redrawPageView(view);
}

void returnHostToDefaultTool() {
    const host::AVTool defaultTool = host::avAppGetDefaultTool();
    if (defaultTool)
        host::avAppSetActiveTool(defaultTool, host::avToolIsPersistent(defaultTool));
}

void resetPolygonTool() {
    PolygonToolState& state = polygonToolState();
    // The arrays keep their old values: with count 0 the band helpers and polygonToolDrawPoints
    // return early, and the first click overwrites slots 0 and 1. The owner stays recorded as
    // well.
    state.drawing = false;
    state.count = 0;
}

bool polygonToolIsActive() {
    const host::AVTool active = host::avAppGetActiveTool();
    return active && host::avToolType(active) == polygonToolAtom();
}

bool polygonToolDrawPoints(int& lastH, int& lastV, int& movingH, int& movingV) {
    const PolygonToolState& state = polygonToolState();
    if (state.count < 1)
        return false;
    const host::FixedPoint& last = state.pagePoints[slot(state.count - 1)];
    const host::FixedPoint& moving = state.pagePoints[slot(state.count)];
    lastH = last.h;
    lastV = last.v;
    movingH = moving.h;
    movingV = moving.v;
    return true;
}

host::Atom polygonToolGetType(host::AVTool, void*) { return polygonToolAtom(); }

void polygonToolActivate(host::AVTool, bool, void*) { polygonToolState().drawing = true; }

void polygonToolDeactivate(host::AVTool, void*) { polygonToolState().drawing = false; }

bool polygonToolDoClick(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t, int clicks, void*) {
    PolygonToolState& state = polygonToolState();
    // Slot count + 1 is written below, so the last click accepted has count 8190 and fills slots
    // 8190 and 8191, the end of the arrays.
    if (state.count >= kPolygonToolCapacity - 1)
        return true;
    const host::FixedPoint point = host::avPageViewDevicePointToPage(view, host::AVDevPoint{x, y});
    if (!onRegistrationPage(point)) {
        guikit::translatedMessageBox(kNotOnRegistrationPage);
        removeLastVertex(view);
        return false;
    }
    // A double click places no vertex here. From count 3 on, finishPolygonTool adds the band's
    // end, so the polygon handed over has at least four points; with fewer vertices the double
    // click does nothing and drawing goes on.
    if (clicks == 2) {
        if (state.count > 2)
            finishPolygonTool(view);
        return true;
    }
    // The same position goes into the vertex slot and, after the increment, into the band's end.
    // The new band has no length, so the next cursor move finds nothing to erase.
    setSlot(state.count, view, x, y);
    ++state.count;
    setSlot(state.count, view, x, y);
    setDrawingColour(view);
    libacro::drawXorPolyline(state.pagePoints.data(), state.count, view, false, state.drawing ? 0 : 1);
    return true;
}

bool polygonToolAdjustCursor(host::AVTool, host::AVPageView view, int x, int y, void*) {
    PolygonToolState& state = polygonToolState();
    if (!state.drawing)
        return false;
    if (state.count > 0) {
        // The old band must be inverted away before setSlot overwrites its end; afterwards its
        // position would be lost and the line would stay on the page.
        invertRubberBand(view);
        setSlot(state.count, view, x, y);
        setDrawingColour(view);
        invertRubberBand(view);
    }
    host::avSysSetCursor(host::avSysGetStdCursor(kPolygonToolCursorId));
    return true;
}

bool polygonToolDoRightClick(host::AVTool, host::AVPageView view, int, int, std::uint32_t, int, void*) {
    removeLastVertex(view);
    return true;
}

void polygonToolDoLeave(host::AVTool, host::AVPageView view, void*) {
    PolygonToolState& state = polygonToolState();
    invertRubberBand(view);
    // The end returns to the last vertex, so a cursor that comes back starts with a band of no
    // length. The stored page point is copied, not computed again from the device pair, so it
    // stays exact if the view has scrolled.
    if (state.count > 0) {
        const int last = state.count - 1;
        state.devX[slot(state.count)] = state.devX[slot(last)];
        state.devY[slot(state.count)] = state.devY[slot(last)];
        state.pagePoints[slot(state.count)] = state.pagePoints[slot(last)];
    }
}

bool toolIsEnabledWhenDocOpen(host::AVTool, void*) { return static_cast<bool>(host::avAppGetActiveDoc()); }

void invalidateSegmentBox(host::AVPageView view) {
    const PolygonToolState& state = polygonToolState();
    if (!view || state.count < 1)
        return;
    const host::AVDevPoint a = host::avPageViewPointToDevice(view, state.pagePoints[slot(state.count - 1)]);
    const host::AVDevPoint b = host::avPageViewPointToDevice(view, state.pagePoints[slot(state.count)]);
    // The band can run in any direction, hence min and max: ends (100, 50) and (80, 90) give the
    // rectangle (79, 49, 101, 91).
    host::avPageViewInvalidateRect(view, host::AVDevRect{std::min(a.x, b.x) - 1, std::min(a.y, b.y) - 1,
                                                         std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1});
}

} // namespace vantorel::georeg
