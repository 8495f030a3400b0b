/*
 * Lets the user pick one page point with a click and passes it to the window that asked for it.
 * Starting records that window and its target array, then switches the document's tool; the
 * activate and deactivate callbacks turn the window's button off and on, and a click writes the
 * point and moves the marker. The document the tool runs in is kept in the marker's state, not in
 * the tool's own, so starting and stopping depend on both records.
 */
#include "georeg/PointSelectTool.h"

#include "georeg/PointMarker.h"
#include "georeg/PolygonTool.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "libacro/HostLookups.h"

#include <wx/intl.h>

namespace vantorel::georeg {

namespace {

host::Atom pointSelectToolAtom() { return host::atomFromString(kPointSelectToolType); }

bool isPointSelectTool(host::AVTool tool) { return tool && host::avToolType(tool) == pointSelectToolAtom(); }

// Whether the view shows the registration page: the page the front
// document's page view shows, of the same document.
bool showsRegistrationPage(host::AVPageView view) {
    const host::AVPageView front = libacro::frontPageView();
    if (!front || !view)
        return false;
    // Document and page number are compared, not the views themselves, so a second view showing
    // the same page of the same document is accepted too.
    return host::avDocGetPDDoc(host::avPageViewGetAVDoc(view)) == host::avDocGetPDDoc(host::avPageViewGetAVDoc(front)) &&
           host::avPageViewGetPageNum(view) == host::avPageViewGetPageNum(front);
}

// Whether the page point lies in the crop box of the registration page (its
// border counts as inside).
bool insideRegistrationPage(const host::FixedPoint& point) {
    const host::PDPage page = libacro::currentPDPage();
    if (!page)
        return false;
    const host::FixedRect box = host::pdPageCropBox(page);
    // Both sides are 16.16 values: with a right edge of 612.0 (40108032) a point at 40108032 is
    // inside and one at 40108033 is not.
    return box.left <= point.h && point.h <= box.right && box.bottom <= point.v && point.v <= box.top;
}

void giveDefaultTool(host::AVDoc document) {
    const host::AVTool defaultTool = host::avAppGetDefaultTool();
    host::avDocSetActiveTool(document, defaultTool, host::avToolIsPersistent(defaultTool));
}

// The document the tool is started in: the marked one, else the front one,
// which is marked from now on. Raises when there is none.
host::AVDoc documentToStartIn() {
    PointMarkerState& marker = pointMarkerState();
    if (!host::avDocIsOpen(marker.markedDocument))
        marker.markedDocument = host::avAppGetActiveDoc();
    if (!marker.markedDocument)
        host::raiseError(host::errors::BadParameter, "(no document to start the point-select tool in)");
    return marker.markedDocument;
}

// The page point goes to the picking window, which is told of it.
void handToPickingWindow(const host::FixedPoint& point) {
    PointSelectToolState& state = pointSelectToolState();
    if (!state.pickedPoint)
        return;
    // Only x and y are written, as doubles in page units; the array's third element keeps its
    // value. Both are in place before pointPicked, so the window can read them there.
    state.pickedPoint[0] = host::fixedToDouble(point.h);
    state.pickedPoint[1] = host::fixedToDouble(point.v);
    if (state.pickingWindow)
        state.pickingWindow->pointPicked();
}

} // namespace

PointSelectToolState& pointSelectToolState() {
    static PointSelectToolState state;
    return state;
}

void registerPointSelectTool() {
    PointSelectToolState& state = pointSelectToolState();
    try {
        state.toolRecord = host::AVToolProcs{};
        state.toolRecord.activate = &pointSelectToolActivate;
        state.toolRecord.deactivate = &pointSelectToolDeactivate;
        state.toolRecord.click = &pointSelectToolDoClick;
        state.toolRecord.adjustCursor = &pointSelectToolAdjustCursor;
        state.toolRecord.type = &pointSelectToolGetType;
        state.toolRecord.computeEnabled = &toolIsEnabledWhenDocOpen;
        state.tool = host::avAppRegisterTool(state.toolRecord);
        pointMarkerState().shown = false;
    } catch (const host::Error&) {
        guikit::translatedMessageBox(kPointSelectInitFailed);
    }
}

void startPointSelectTool(double* pickedPoint, PointPickingWindow* window) {
    PointSelectToolState& state = pointSelectToolState();
    // Recorded before the tool changes, because the activate and deactivate callbacks look up the
    // window here; in the toggle case it is this window whose button is enabled again.
    state.pickedPoint = pickedPoint;
    state.pickingWindow = window;
    try {
        const host::AVDoc document = documentToStartIn();
        if (isPointSelectTool(host::avDocGetActiveTool(document))) {
            giveDefaultTool(document);
            return;
        }
        const host::AVTool tool = host::avAppGetToolByType(pointSelectToolAtom());
        if (!tool)
            host::raiseError(host::errors::BadParameter, kPointSelectToolType);
        host::avDocSetActiveTool(document, tool, true);
    } catch (const host::Error&) {
        guikit::translatedMessageBox(kPointSelectStartFailed);
    }
}

void stopPointSelectTool() {
    PointMarkerState& marker = pointMarkerState();
    // A marked view closed meanwhile has no tool to give back.
    if (host::avDocIsOpen(marker.markedDocument) && isPointSelectTool(host::avDocGetActiveTool(marker.markedDocument)))
        giveDefaultTool(marker.markedDocument);
    // Only the flag is cleared. Nothing is repainted here, so a mark still on the page stays until
    // that area is painted again.
    marker.shown = false;
    marker.markedDocument = host::AVDoc();
}

void forgetPickingWindow(const PointPickingWindow* window) {
    PointSelectToolState& state = pointSelectToolState();
    // A window that is no longer the current one changes nothing, so its late departure cannot cut
    // off a newer window that has started the tool since.
    if (!window || state.pickingWindow != window)
        return;
    state.pickingWindow = nullptr;
    state.pickedPoint = nullptr;
}

host::Atom pointSelectToolGetType(host::AVTool, void*) { return pointSelectToolAtom(); }

void pointSelectToolActivate(host::AVTool, bool, void*) {
    if (PointPickingWindow* window = pointSelectToolState().pickingWindow)
        window->enableSelectPoint(false);
}

void pointSelectToolDeactivate(host::AVTool, void*) {
    const PointSelectToolState& state = pointSelectToolState();
    if (state.pickedPoint && state.pickingWindow)
        state.pickingWindow->enableSelectPoint(true);
}

bool pointSelectToolDoClick(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t, int, void*) {
    if (!showsRegistrationPage(view)) {
        guikit::translatedMessageBox(kNotOnRegistrationPage);
        return false;
    }
    const host::FixedPoint point = host::avPageViewDevicePointToPage(view, host::AVDevPoint{x, y});
    if (!insideRegistrationPage(point)) {
        guikit::translatedMessageBox(kNotOnRegistrationPage);
        return false;
    }
    PointMarkerState& marker = pointMarkerState();
    if (marker.shown && marker.markedDocument) {
        // The old mark is erased first, while markerRect still covers it; with shown false the
        // redraw does not bring it back.
        marker.shown = false;
        eraseSelectedPointMarker(view);
    }
    // The window hears of the click before the marker's record changes, so during pointPicked
    // markedPoint still holds the previous point.
    handToPickingWindow(point);
    // The marked point now lies in the clicked view's document.
    marker.markedDocument = host::avPageViewGetAVDoc(view);
    marker.markedPoint = point;
    marker.shown = true;
    // In the front view this clears shown again, so the repaint leaves the new point unmarked;
    // drawSelectedPointMarker then draws the mark on the fresh page, stores its square and sets
    // shown.
    eraseSelectedPointMarker(view);
    drawSelectedPointMarker(view, point.h, point.v);
    return true;
}

bool pointSelectToolAdjustCursor(host::AVTool, host::AVPageView, int, int, void*) {
    host::avSysSetCursor(host::avSysGetStdCursor(host::kStdCursorCrossHair));
    return true;
}

} // namespace vantorel::georeg
