#pragma once
// The page view of a document view: one page shown at a zoom and a scroll
// position, the conversions between page and device space, and drawing.
//
// Device space is the page view's window in pixels, origin at the top-left
// of the aperture (the visible part), y downward; the aperture is
// (0, 0, width, height). A page point p (user space) sits at
//     zoom x D(p) - scroll
// where D is pdPageDefaultMatrix of the page shown (72 dpi device space of
// the page, rotation and crop box applied) and scroll is the view's scroll
// position in device pixels. Scrolling is not limited to the page: any
// position is allowed, so that a point near the page's edge can still be
// centred.
//
// Drawing. Every drawing call enters the view's drawing log, which tests
// and the host's runner read and clear. With a window module installed
// (host/ViewWindows.h) each drawing call is also painted on screen at once,
// over the page, until that part is invalidated (host/PageViewPainter.h
// says how each figure looks). Drawing calls need no operation or draw in
// progress.
//
// Every call raises errors::BadParameter for the null page view and
// errors::ViewClosed once its document view closed (host/AVDoc.h).
// Thread: the user-interface thread only.

#include "host/AVTools.h"
#include "host/AVTypes.h"
#include "host/Cos.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <vector>

namespace host {

struct AVDevPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(AVDevPoint a, AVDevPoint b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(AVDevPoint a, AVDevPoint b) { return !(a == b); }
};

AVDoc avPageViewGetAVDoc(AVPageView view);
// The native handle of the page view's drawing area; null without windows.
void* avPageViewGetNativeWindow(AVPageView view);

// ---- Page, zoom and scroll ---------------------------------------------------
// The page shown. When the page shown was deleted, the view shows the page
// that took its number (the last page when none did).
PDPage avPageViewGetPage(AVPageView view);  // owned by the view: do not release
int avPageViewGetPageNum(AVPageView view);
// One page is shown, so both answer the page shown.
int avPageViewGetFirstVisiblePageNum(AVPageView view);
int avPageViewGetLastVisiblePageNum(AVPageView view);
// Shows another page (0-based), scroll position kept; invalidates the whole
// aperture. Raises errors::PageRange.
void avPageViewGoTo(AVPageView view, int pageNum);
// Makes another page (0-based) the view's current page for the conversions
// and drawing calls below, without showing it: nothing is invalidated, the
// zoom is not refitted, the scroll position is kept. Callers that only draw
// on that page put the page shown back the same way before the view next
// repaints. Raises errors::PageRange, the current page then unchanged.
void avPageViewSetPageNum(AVPageView view, int pageNum);

enum class ZoomType { Fixed, FitPage, FitWidth };
// Fixed uses the zoom given (raises errors::BadParameter unless it is
// positive); FitPage and FitWidth ignore it and fit the page shown, as
// rotated, into the aperture (whole, or by width), now and after every
// resize and page change. The scroll position is kept; the whole aperture is
// invalidated.
void avPageViewZoomTo(AVPageView view, ZoomType type, Fixed zoom);
Fixed avPageViewGetZoom(AVPageView view);
ZoomType avPageViewGetZoomType(AVPageView view);

// Makes device point (x, y) the aperture's top-left: the scroll position
// grows by (x, y). So scrolling to "device point - half the aperture"
// centres that point. Invalidates the whole aperture. The position stays
// within the int range (it saturates), as do the device coordinates that
// the conversions below answer.
void avPageViewScrollTo(AVPageView view, int x, int y);
AVDevPoint avPageViewGetScroll(AVPageView view);

// The aperture, (0, 0, width, height).
AVDevRect avPageViewGetAperture(AVPageView view);
// Resizes the page view (and its document view's window). Raises
// errors::BadParameter below 1 x 1.
void avPageViewResize(AVPageView view, int width, int height);

// ---- Conversions -------------------------------------------------------------
// User space of the page shown to device space: zoom x D, moved by -scroll.
FixedMatrix avPageViewPageToDeviceMatrix(AVPageView view);
// Points are rounded to the nearest pixel.
AVDevPoint avPageViewPointToDevice(AVPageView view, FixedPoint point);
FixedPoint avPageViewDevicePointToPage(AVPageView view, AVDevPoint point);
// The smallest device rectangle of rounded corners holding the mapped
// rectangle; the page rectangle of a device rectangle, normalised (left <
// right, bottom < top).
AVDevRect avPageViewRectToDevice(AVPageView view, const FixedRect& rect);
FixedRect avPageViewDeviceRectToPage(AVPageView view, const AVDevRect& rect);

// The annotation of the page shown whose rectangle holds the device point;
// the topmost (the last in /Annots) when several do; the invalid annotation
// when none does.
PDAnnot avPageViewGetAnnotAtPoint(AVPageView view, AVDevPoint point);

// A yes/no state of the view that tool buttons consult; no until set.
void avPageViewSetButtonFlag(AVPageView view, bool on);
bool avPageViewGetButtonFlag(AVPageView view);

// The annotation that has the view's focus (the one the user works on);
// the invalid annotation until one is set. Setting the invalid annotation
// clears the focus.
void avPageViewSetFocusAnnot(AVPageView view, PDAnnot annot);
PDAnnot avPageViewGetFocusAnnot(AVPageView view);

// ---- Drawing -----------------------------------------------------------------
// A colour in device RGB, each component in 0..1.
struct AVColor {
    Fixed red = 0;
    Fixed green = 0;
    Fixed blue = 0;
    friend bool operator==(const AVColor& a, const AVColor& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    }
};

enum class DrawKind {
    Invalidate,         // rect: the part made invalid
    Draw,               // rect: the update region drawn (page, then drawing procedures)
    BeginOperation,
    EndOperation,
    SuspendOffscreen,
    ResumeOffscreen,
    SetColor,           // color
    DrawForm,           // form, rect
    Line,               // points: the two ends; inverted
    Rect,               // rect; inverted: an inverted rectangle outline
    Polygon,            // points; inverted, else open and drawn in color
    FilledRect,         // rect, color
    FramedRect,         // rect, color
};

// One entry of the drawing log. Fields a kind does not use stay at their
// defaults; color is the view's colour when the call was made.
struct DrawRecord {
    DrawKind kind = DrawKind::Draw;
    AVDevRect rect;
    std::vector<AVDevPoint> points;
    AVColor color;
    CosObj form;
    bool inverted = false;
    // Made while the view draws its invalid region (avPageViewDrawNow):
    // the screen takes it only within that region, as a window's paint is
    // clipped to what it repaints.
    bool withinUpdate = false;
    AVDevRect update;
};

// Adds the rectangle (clipped to the aperture) to the invalid region.
void avPageViewInvalidateRect(AVPageView view, const AVDevRect& rect);
// Makes the whole aperture invalid.
void avPageViewInvalidateAll(AVPageView view);
// Whether part of the view is invalid, and the smallest rectangle holding it.
bool avPageViewHasInvalidRegion(AVPageView view);
AVDevRect avPageViewGetInvalidRect(AVPageView view);
// Draws the invalid region now: notify::PageViewWillDraw, the page, the
// drawing procedures (avRunPageViewDrawing with the region), then
// notify::PageViewDidDraw; the region is then valid. Nothing happens while
// nothing is invalid.
void avPageViewDrawNow(AVPageView view);

// Operations nest; ending one that did not begin raises errors::BadParameter.
void avPageViewBeginOperation(AVPageView view);
void avPageViewEndOperation(AVPageView view);
int avPageViewOperationDepth(AVPageView view);
// Offscreen drawing suspended and resumed; nests like operations.
void avPageViewSuspendOffscreenDrawing(AVPageView view);
void avPageViewResumeOffscreenDrawing(AVPageView view);
bool avPageViewOffscreenSuspended(AVPageView view);

// The colour of the filled and framed rectangles; black at first. A
// component above 1 is drawn as 1: the view takes the colour so saturated,
// and its log records it so. Raises errors::BadParameter for a negative
// component.
void avPageViewSetColor(AVPageView view, const AVColor& color);
AVColor avPageViewGetColor(AVPageView view);

// Draws a form XObject (a stream whose /Subtype is /Form) into a device
// rectangle. Raises errors::ObjectKind for an object that is no stream and
// errors::WrongObjectKind for a stream that is no form.
void avPageViewDrawCosObj(AVPageView view, CosObj form, const AVDevRect& rect);
// Inverted lines, rectangles and polygons (drawn twice, they vanish). A
// polygon needs two points at least (errors::BadParameter).
void avPageViewInvertLine(AVPageView view, AVDevPoint from, AVDevPoint to);
void avPageViewInvertRect(AVPageView view, const AVDevRect& rect);
void avPageViewInvertPolygon(AVPageView view, const std::vector<AVDevPoint>& points);
// An open polygon (a polyline) in the view's colour through the points
// (x[i], y[i]). Raises errors::BadParameter for arrays of different lengths
// or of fewer than two points.
void avPageViewDrawOpenPolygon(AVPageView view, const std::vector<int>& x, const std::vector<int>& y);
// Rectangles in the view's colour.
void avPageViewDrawRect(AVPageView view, const AVDevRect& rect);      // filled
void avPageViewDrawRectOutline(AVPageView view, const AVDevRect& rect);  // framed

const std::vector<DrawRecord>& avPageViewDrawLog(AVPageView view);
void avPageViewClearDrawLog(AVPageView view);

} // namespace host
