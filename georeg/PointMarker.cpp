/*
 * Draws and erases the single point marker and answers whether it is visible in a given document.
 * Drawing stores the marker's square in page units, and erasing converts it back with the view's
 * matrix of that moment, so the right spot is still found after a scroll. Both work on one
 * process-wide state, whose document and point the caller has to record itself.
 */
#include "georeg/PointMarker.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Cos.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"

namespace vantorel::georeg {

namespace {

host::AVDevRect markerSquare(host::AVPageView view, host::FixedPoint point) {
    // A point at device (100, 200) gives the square (91, 191, 110, 210), 19 pixels each way.
    const host::AVDevPoint centre = host::avPageViewPointToDevice(view, point);
    return host::AVDevRect{centre.x - kMarkerBefore, centre.y - kMarkerBefore, centre.x + kMarkerAfter,
                           centre.y + kMarkerAfter};
}

// The open check comes before avDocGetPDDoc, so the handle of a closed document is not queried.
bool shownInDocument(const PointMarkerState& state, host::PDDoc document) {
    // A marked view closed meanwhile shows nothing any more.
    return state.shown && document && host::avDocIsOpen(state.markedDocument) &&
           host::avDocGetPDDoc(state.markedDocument) == document;
}

} // namespace

PointMarkerState& pointMarkerState() {
    static PointMarkerState state;
    return state;
}

void drawSelectedPointMarker(host::AVPageView view, host::Fixed x, host::Fixed y) {
    const host::AVDevRect square = markerSquare(view, host::FixedPoint{x, y});
    // Without the install folder's template there is no appearance to draw;
    // the square is still kept, so that an erase cleans where it would be.
    const host::CosObj appearance = libacro::locationMarkAppearance();
    if (!host::cosIsNull(appearance))
        host::avPageViewDrawCosObj(view, appearance, square);
    PointMarkerState& state = pointMarkerState();
    state.markerRect = host::avPageViewDeviceRectToPage(view, square);
    state.shown = true;
}

void eraseSelectedPointMarker(host::AVPageView view) {
    if (!libacro::isFrontPageView(view))
        return;
    PointMarkerState& state = pointMarkerState();
    // Cleared before the view is drawn: a drawing notice that asks markedPointIn during
    // avPageViewDrawNow gets false and does not paint the mark back.
    state.shown = false;
    host::avPageViewInvalidateRect(view, host::avPageViewRectToDevice(view, state.markerRect));
    host::avPageViewDrawNow(view);
}

bool markedPointIn(host::PDDoc document, host::FixedPoint& point) {
    const PointMarkerState& state = pointMarkerState();
    if (!shownInDocument(state, document))
        return false;
    point = state.markedPoint;
    return true;
}

void trackRedrawnMarker(host::AVPageView view) {
    PointMarkerState& state = pointMarkerState();
    if (!view || !shownInDocument(state, host::avDocGetPDDoc(host::avPageViewGetAVDoc(view))))
        return;
    state.markerRect = host::avPageViewDeviceRectToPage(view, markerSquare(view, state.markedPoint));
}

} // namespace vantorel::georeg
