/*
 * Keeps the state of a page view: which page it shows, its zoom and scroll, the region awaiting
 * repaint and a log of drawing calls. Calls look the view's record up by handle, and those that
 * need the page go through currentPage, which replaces a page that has left the document.
 * Coordinates pass through one mapping built from the page matrix, zoom and scroll. Changes to
 * what is shown merge into a single invalid rectangle, which avPageViewDrawNow takes, clears and
 * hands to the drawing procedures. Drawing calls first append a log entry, complete it, and then
 * pass that last entry to the window module when there is a window.
 */
#include "host/AVPageView.h"

#include "host/AnnotRepaintImpl.h"
#include "host/Error.h"
#include "host/Notify.h"
#include "host/ViewsImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

using namespace detail;

namespace {

// The page-to-device mapping in doubles, so that conversions round once.
struct Mapping {
    // A page point (x, y) lands at (a*x + c*y + h, b*x + d*y + v), the order of terms used by
    // toDevice and undone by toPage.
    double a, b, c, d, h, v;
};

// Fetches the page before reading the zoom, because currentPage may swap in another page and refit
// the zoom to it.
Mapping mappingOf(DocViewRecord& r) {
    const FixedMatrix m = pdPageDefaultMatrix(currentPage(r));
    const double z = fixedToDouble(r.pageView.zoom);
    // Zoom scales the translation too, while scroll is subtracted afterwards and so counts device
    // pixels. With a = 1, c = 0, h = 0, zoom 2 and scrollX 10, page x 50 lands at 2 * 50 - 10 =
    // 90.
    return Mapping{z * fixedToDouble(m.a), z * fixedToDouble(m.b), z * fixedToDouble(m.c),
                   z * fixedToDouble(m.d), z * fixedToDouble(m.h) - r.pageView.scrollX,
                   z * fixedToDouble(m.v) - r.pageView.scrollY};
}

// Device coordinates are ints: beyond their range they saturate, as fixed
// numbers do, rather than overflow.
int saturatedPixel(double value) {
    // NaN fails both comparisons below and would reach the cast, whose result would be undefined.
    if (std::isnan(value))
        return 0;
    // The limits are compared as doubles before the cast, since casting a double outside the range
    // of int is undefined.
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int>(value);
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. Pixel steps therefore stay
// even when scrolling takes coordinates below zero.
int roundToPixel(double value) { return saturatedPixel(std::floor(value + 0.5)); }

AVDevPoint toDevice(const Mapping& m, double x, double y) {
    return AVDevPoint{roundToPixel(m.a * x + m.c * y + m.h), roundToPixel(m.b * x + m.d * y + m.v)};
}

// Device to user space; the mapping is never singular (a positive zoom of a
// rotation), but a degenerate page matrix answers the origin.
void toPage(const Mapping& m, double x, double y, double& px, double& py) {
    const double det = m.a * m.d - m.b * m.c;
    if (det == 0) {
        px = py = 0;
        return;
    }
    // Undoes the translation first, then applies the inverse of the 2x2 part. With a = 2, d = -2,
    // b = c = 0, h = 0 and v = 1584, device (100, 84) gives dx = 100, dy = -1500, det = -4, hence
    // page (50, 750).
    const double dx = x - m.h, dy = y - m.v;
    px = (m.d * dx - m.c * dy) / det;
    py = (m.a * dy - m.b * dx) / det;
}

// The aperture starts at (0, 0) whatever the scroll, because scrolling moves the page in mappingOf
// and not the aperture.
AVDevRect aperture(const PageViewRecord& pv) { return AVDevRect{0, 0, pv.width, pv.height}; }

// Right and bottom are exclusive here, so a rectangle of zero width is empty, and so is an
// inverted one.
bool isEmpty(const AVDevRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Rectangles that do not meet give an inverted result, which isEmpty recognises: spans 0..10 and
// 20..30 give left 20 and right 10.
AVDevRect intersection(const AVDevRect& a, const AVDevRect& b) {
    return AVDevRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
}

// The smallest rectangle around both, gaps included. Pass only rectangles that are not empty,
// since an empty one would still stretch the result.
AVDevRect unionOf(const AVDevRect& a, const AVDevRect& b) {
    return AVDevRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

// Copies the colour and the update region as they are now, so later changes leave old entries
// alone. Callers add form, points or inversion through log.back() and must do so before anything
// else is logged.
void log(PageViewRecord& pv, DrawKind kind, const AVDevRect& rect = AVDevRect{}) {
    DrawRecord entry;
    entry.kind = kind;
    entry.rect = rect;
    entry.color = pv.color;
    entry.withinUpdate = pv.drawing;
    entry.update = pv.drawingRect;
    pv.log.push_back(std::move(entry));
}

void invalidate(DocViewRecord& r, const AVDevRect& rect) {
    PageViewRecord& pv = r.pageView;
    // Logs the rectangle as requested, before clipping, so a request wholly outside the aperture
    // still leaves an entry.
    log(pv, DrawKind::Invalidate, rect);
    const AVDevRect clipped = intersection(rect, aperture(pv));
    if (isEmpty(clipped))
        return;
    // Only one rectangle is kept: (0,0,10,10) followed by (50,50,60,60) becomes (0,0,60,60). The
    // old rectangle counts only while invalid is set, as it is not erased when the flag is
    // cleared.
    pv.invalidRect = pv.invalid ? unionOf(pv.invalidRect, clipped) : clipped;
    pv.invalid = true;
    ViewsState& s = views();
    // The window module gets just the newly clipped part, not the merged region.
    if (s.module && r.window.native.window)
        s.module->invalidate(r.window.native, clipped, s.module->clientData);
}

void invalidateAll(DocViewRecord& r) { invalidate(r, aperture(r.pageView)); }

// Hands the drawing call just logged to the window module, which paints it.
void paintLogged(DocViewRecord& r) {
    // Paints log.back(), so the caller must have completed its entry and logged nothing after it.
    ViewsState& s = views();
    if (s.module && r.window.native.window)
        s.module->draw(r.window.native, r.pageView.log.back(), s.module->clientData);
}

// Ends the view's repaint when the outermost avPageViewDrawNow returns or
// raises; a view a procedure closed meanwhile has nothing left to end.
struct DrawingEnd {
    AVPageView view;
    bool outer = false;
    ~DrawingEnd() {
        if (!outer)
            return;
        // The view is looked up again by handle because its record may be gone. An Error must not
        // leave a destructor, as that would end the program.
        try {
            docViewRecord(view).pageView.drawing = false;
        } catch (const Error&) {
        }
    }
};

// Caps the upper end only; avPageViewSetColor refuses negative components before calling this.
Fixed saturated(Fixed component) { return component > FixedOne ? FixedOne : component; }

} // namespace

// ---- Records shared with the document views --------------------------------

PDPage detail::currentPage(DocViewRecord& r) {
    PageViewRecord& pv = r.pageView;
    const int number = pdPageNumber(pv.page);
    if (number >= 0) {
        // Pages added or removed ahead of this one shift its number, so the stored number is
        // refreshed on each call.
        pv.pageNum = number;
        return pv.page;
    }
    const int count = pdDocPageCount(r.doc);
    // The page now at the old number takes over, or the last page when the document became
    // shorter: old number 7 with 5 pages left gives min(7, 4) = 4. It is acquired before the old
    // one is released, so a raise leaves the view holding what it had.
    const PDPage replacement = pdDocAcquirePage(r.doc, std::min(pv.pageNum, count - 1));
    pdPageRelease(pv.page);
    pv.page = replacement;
    pv.pageNum = pdPageNumber(replacement);
    // The replacement may differ in size, so a fitted zoom is worked out again.
    refitZoom(r);
    return pv.page;
}

void detail::refitZoom(DocViewRecord& r) {
    // Works on pv.page directly instead of calling currentPage, which itself calls this function.
    PageViewRecord& pv = r.pageView;
    if (pv.zoomType == ZoomType::Fixed)
        return;
    // The crop box is measured after the page matrix is applied, so a page rotated by a quarter
    // turn is fitted with its width and height exchanged.
    const FixedRect shown =
        rectNormalized(matrixTransformRect(pdPageDefaultMatrix(pv.page), pdPageCropBox(pv.page)));
    const double pageWidth = fixedToDouble(shown.right - shown.left);
    const double pageHeight = fixedToDouble(shown.top - shown.bottom);
    // A page without area keeps the previous zoom, which also avoids dividing by zero.
    if (pageWidth <= 0 || pageHeight <= 0)
        return;
    // Fits the width unless the type is FitPage, which takes the smaller ratio. A 612 x 792 page
    // in a 1224 x 792 view gets 1224 / 612 = 2 for the width, but min(2, 1) = 1 for the whole
    // page.
    double zoom = pv.width / pageWidth;
    if (pv.zoomType == ZoomType::FitPage)
        zoom = std::min(zoom, pv.height / pageHeight);
    pv.zoom = fixedFromDouble(zoom);
}

void detail::resizePageView(DocViewRecord& r, int width, int height) {
    r.pageView.width = width;
    r.pageView.height = height;
    // Clearing the flag keeps the old region from being merged in, since it may reach beyond a
    // view that has become smaller.
    r.pageView.invalid = false;  // the whole new aperture is invalidated below
    refitZoom(r);
    invalidateAll(r);
}

// ---- Annotations painted as they change -------------------------------------------

namespace {

// Device pixels around an annotation's rectangle that its border may reach.
constexpr int AnnotPaintMargin = 2;
// A note ("Text") is drawn as an icon of this many points a side from its
// rectangle's upper-left corner, whatever the rectangle's size.
constexpr double NoteIconSide = 24;

// The page rectangle an annotation is drawn within.
FixedRect paintedRect(PDAnnot annot) {
    FixedRect rect = rectNormalized(pdAnnotRect(annot));
    if (pdAnnotSubtype(annot) == atomFromString("Text")) {
        // The rectangle only grows. A note with left 100, top 700, right 110 and bottom 690
        // becomes right 124 and bottom 676, as page y runs upwards.
        rect.right = std::max(rect.right, fixedFromDouble(fixedToDouble(rect.left) + NoteIconSide));
        rect.bottom = std::min(rect.bottom, fixedFromDouble(fixedToDouble(rect.top) - NoteIconSide));
    }
    return rect;
}

// Page handles are values of their document: the same page's dictionary
// tells them apart from another document's.
bool showsPage(DocViewRecord& r, PDPage page) { return pdPageCosObj(currentPage(r)) == pdPageCosObj(page); }

// Invalidates the part of every view that the choice picks (nothing where
// it answers an empty rectangle): the window paints the page there when its
// loop runs (host/ViewWindows.h);
// the drawing procedures draw at the view's next draw, not from inside the
// document's call (a procedure may itself change annotations). The views are listed first: a drawing
// procedure may open or close views.
template <typename Part>
void repaintViews(Part part) {
    // Handles are collected instead of record pointers, so a view closed during the loop is found
    // missing when looked up and not reached through a stale pointer.
    std::vector<AVPageView> shown;
    for (const auto& entry : views().open)
        if (!entry.second->closing)
            shown.push_back(pageViewHandle(*entry.second));
    // Each view runs in its own guardedRun, so that an error in one does not keep the others from
    // being repainted.
    for (const AVPageView view : shown)
        guardedRun([&] {
            DocViewRecord& r = docViewRecord(view);
            const AVDevRect rect = part(r);
            if (isEmpty(rect))
                return;
            invalidate(r, rect);
        });
}

} // namespace

void detail::repaintAnnotArea(PDPage page, PDAnnot annot) {
    // The area is read once in page coordinates; an annotation whose rectangle cannot be read ends
    // the call without touching a view.
    FixedRect area;
    if (!guardedRun([&] { area = paintedRect(annot); }))
        return;
    repaintViews([&](DocViewRecord& r) {
        if (!showsPage(r, page))
            return AVDevRect{};
        // Converted per view, since each has its own zoom and scroll.
        const AVDevRect rect = avPageViewRectToDevice(pageViewHandle(r), area);
        // The margin is added in doubles because a side may already be saturated: INT32_MIN - 2
        // would overflow as an int.
        return AVDevRect{saturatedPixel(static_cast<double>(rect.left) - AnnotPaintMargin),
                         saturatedPixel(static_cast<double>(rect.top) - AnnotPaintMargin),
                         saturatedPixel(static_cast<double>(rect.right) + AnnotPaintMargin),
                         saturatedPixel(static_cast<double>(rect.bottom) + AnnotPaintMargin)};
    });
}

// Needs no annotation rectangle: a view whose page holds the annotation is invalidated whole.
void detail::repaintAnnotPage(PDAnnot annot) {
    repaintViews([&](DocViewRecord& r) {
        return pageHoldsAnnot(currentPage(r), annot) ? aperture(r.pageView) : AVDevRect{};
    });
}

// ---- The page view ---------------------------------------------------------------

AVDoc avPageViewGetAVDoc(AVPageView view) { return docViewHandle(docViewRecord(view)); }
void* avPageViewGetNativeWindow(AVPageView view) { return docViewRecord(view).window.native.pageView; }

PDPage avPageViewGetPage(AVPageView view) { return currentPage(docViewRecord(view)); }

int avPageViewGetPageNum(AVPageView view) {
    DocViewRecord& r = docViewRecord(view);
    // Called for its side effect: it brings pageNum up to date or replaces a page that is gone.
    currentPage(r);
    return r.pageView.pageNum;
}

// The view shows one page at a time, so the first and the last visible page are the same.
int avPageViewGetFirstVisiblePageNum(AVPageView view) { return avPageViewGetPageNum(view); }
int avPageViewGetLastVisiblePageNum(AVPageView view) { return avPageViewGetPageNum(view); }

void avPageViewGoTo(AVPageView view, int pageNum) {
    // Setting the number changes only the page; the refit and the invalidation that make the
    // change visible follow here.
    avPageViewSetPageNum(view, pageNum);
    DocViewRecord& r = docViewRecord(view);
    refitZoom(r);
    invalidateAll(r);
}

void avPageViewSetPageNum(AVPageView view, int pageNum) {
    DocViewRecord& r = docViewRecord(view);
    // Acquired before the old page is released, so a number out of range raises with the view
    // unchanged. Nothing is refitted or invalidated here, which is left to the caller.
    const PDPage page = pdDocAcquirePage(r.doc, pageNum);  // raises errors::PageRange
    pdPageRelease(r.pageView.page);
    r.pageView.page = page;
    r.pageView.pageNum = pageNum;
}

void avPageViewZoomTo(AVPageView view, ZoomType type, Fixed zoom) {
    DocViewRecord& r = docViewRecord(view);
    // Checked before anything is stored. The zoom argument matters only for the Fixed type and is
    // ignored for the fitting ones.
    if (type == ZoomType::Fixed && zoom <= 0)
        raiseError(errors::BadParameter, "(zoom)");
    r.pageView.zoomType = type;
    if (type == ZoomType::Fixed)
        r.pageView.zoom = zoom;
    // Makes sure the page is still in the document, because refitZoom measures pv.page as it
    // stands.
    currentPage(r);
    refitZoom(r);
    invalidateAll(r);
}

Fixed avPageViewGetZoom(AVPageView view) { return docViewRecord(view).pageView.zoom; }
ZoomType avPageViewGetZoomType(AVPageView view) { return docViewRecord(view).pageView.zoomType; }

void avPageViewScrollTo(AVPageView view, int x, int y) {
    DocViewRecord& r = docViewRecord(view);
    // x and y are added to the scroll already held: from 100, an x of 30 gives 130. The sum is
    // made in doubles so that it saturates instead of overflowing, and it is not limited to the
    // page's extent.
    r.pageView.scrollX = saturatedPixel(static_cast<double>(r.pageView.scrollX) + x);
    r.pageView.scrollY = saturatedPixel(static_cast<double>(r.pageView.scrollY) + y);
    invalidateAll(r);
}

AVDevPoint avPageViewGetScroll(AVPageView view) {
    const PageViewRecord& pv = docViewRecord(view).pageView;
    return AVDevPoint{pv.scrollX, pv.scrollY};
}

AVDevRect avPageViewGetAperture(AVPageView view) { return aperture(docViewRecord(view).pageView); }

void avPageViewResize(AVPageView view, int width, int height) {
    DocViewRecord& r = docViewRecord(view);
    if (width < 1 || height < 1)
        raiseError(errors::BadParameter, "(page view size)");
    resizeViewWindow(r, width, height);
}

// ---- Conversions -------------------------------------------------------------

FixedMatrix avPageViewPageToDeviceMatrix(AVPageView view) {
    // The components are rounded to fixed numbers only for the caller; the point and rectangle
    // conversions below use the unrounded doubles.
    const Mapping m = mappingOf(docViewRecord(view));
    return FixedMatrix{fixedFromDouble(m.a), fixedFromDouble(m.b), fixedFromDouble(m.c),
                       fixedFromDouble(m.d), fixedFromDouble(m.h), fixedFromDouble(m.v)};
}

AVDevPoint avPageViewPointToDevice(AVPageView view, FixedPoint point) {
    return toDevice(mappingOf(docViewRecord(view)), fixedToDouble(point.h), fixedToDouble(point.v));
}

FixedPoint avPageViewDevicePointToPage(AVPageView view, AVDevPoint point) {
    double x, y;
    toPage(mappingOf(docViewRecord(view)), point.x, point.y, x, y);
    return FixedPoint{fixedFromDouble(x), fixedFromDouble(y)};
}

AVDevRect avPageViewRectToDevice(AVPageView view, const FixedRect& rect) {
    const Mapping m = mappingOf(docViewRecord(view));
    // All four corners are mapped and their extremes taken, because a rotation or a flipped axis
    // can turn any corner into the upper left one.
    const double xs[2] = {fixedToDouble(rect.left), fixedToDouble(rect.right)};
    const double ys[2] = {fixedToDouble(rect.bottom), fixedToDouble(rect.top)};
    // Starts inverted, so the first corner replaces all four sides.
    AVDevRect out{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (double x : xs)
        for (double y : ys) {
            const AVDevPoint p = toDevice(m, x, y);
            out = AVDevRect{std::min(out.left, p.x), std::min(out.top, p.y), std::max(out.right, p.x),
                            std::max(out.bottom, p.y)};
        }
    return out;
}

FixedRect avPageViewDeviceRectToPage(AVPageView view, const AVDevRect& rect) {
    const Mapping m = mappingOf(docViewRecord(view));
    double left = 0, right = 0, bottom = 0, top = 0;
    bool first = true;
    for (int x : {rect.left, rect.right})
        for (int y : {rect.top, rect.bottom}) {
            double px, py;
            toPage(m, x, y, px, py);
            // The first corner sets all four sides; starting from the zeros would wrongly draw the
            // origin into the result.
            left = first ? px : std::min(left, px);
            right = first ? px : std::max(right, px);
            bottom = first ? py : std::min(bottom, py);
            top = first ? py : std::max(top, py);
            first = false;
        }
    // In page space top is the larger y, the reverse of device space, and FixedRect takes its
    // sides in the order left, top, right, bottom.
    return FixedRect{fixedFromDouble(left), fixedFromDouble(top), fixedFromDouble(right), fixedFromDouble(bottom)};
}

PDAnnot avPageViewGetAnnotAtPoint(AVPageView view, AVDevPoint point) {
    DocViewRecord& r = docViewRecord(view);
    const PDPage page = currentPage(r);
    double x, y;
    toPage(mappingOf(r), point.x, point.y, x, y);
    // Goes from the last annotation to the first, so where several overlap the one latest in the
    // page's list is answered.
    for (int i = pdPageAnnotCount(page) - 1; i >= 0; --i) {
        const PDAnnot annot = pdPageAnnot(page, i);
        if (!pdAnnotIsValid(annot))
            continue;
        const FixedRect box = rectNormalized(pdAnnotRect(annot));
        // Compared in page space with unrounded coordinates, and a point exactly on an edge counts
        // as inside.
        if (x >= fixedToDouble(box.left) && x <= fixedToDouble(box.right) && y >= fixedToDouble(box.bottom) &&
            y <= fixedToDouble(box.top))
            return annot;
    }
    return PDAnnot{};
}

void avPageViewSetButtonFlag(AVPageView view, bool on) { docViewRecord(view).pageView.buttonFlag = on; }
bool avPageViewGetButtonFlag(AVPageView view) { return docViewRecord(view).pageView.buttonFlag; }

void avPageViewSetFocusAnnot(AVPageView view, PDAnnot annot) { docViewRecord(view).pageView.focusAnnot = annot; }
PDAnnot avPageViewGetFocusAnnot(AVPageView view) { return docViewRecord(view).pageView.focusAnnot; }

// ---- Drawing -----------------------------------------------------------------

void avPageViewInvalidateRect(AVPageView view, const AVDevRect& rect) { invalidate(docViewRecord(view), rect); }
void avPageViewInvalidateAll(AVPageView view) { invalidateAll(docViewRecord(view)); }
bool avPageViewHasInvalidRegion(AVPageView view) { return docViewRecord(view).pageView.invalid; }

AVDevRect avPageViewGetInvalidRect(AVPageView view) {
    const PageViewRecord& pv = docViewRecord(view).pageView;
    // invalidRect keeps its old value after a draw, so the flag decides whether it means anything.
    return pv.invalid ? pv.invalidRect : AVDevRect{};
}

void avPageViewDrawNow(AVPageView view) {
    DocViewRecord& r = docViewRecord(view);
    if (!r.pageView.invalid)
        return;
    // Taken before drawing: what the procedures invalidate is drawn next time.
    const AVDevRect update = r.pageView.invalidRect;
    r.pageView.invalid = false;
    // Logged before drawing is set, so the outermost Draw entry is not marked as within an update,
    // whereas a nested one is.
    log(r.pageView, DrawKind::Draw, update);
    Notification willDraw;
    willDraw.selector = notify::PageViewWillDraw;
    willDraw.pageView = view;
    // What is drawn from here on lands within the region; a nested
    // repaint keeps the outer one's.
    const bool outer = !r.pageView.drawing;
    // If a procedure draws region B while region A is being drawn, entries made meanwhile still
    // carry A, and only the outer call clears the flag.
    if (outer) {
        r.pageView.drawing = true;
        r.pageView.drawingRect = update;
    }
    // Must exist before the first broadcast, so that a raise from a listener or a drawing
    // procedure still ends the repaint. It ends after the did-draw broadcast, so entries logged by
    // those listeners count as within the update. From here on only the handle is used, as a
    // listener may close the view.
    const DrawingEnd end{view, outer};
    notifyBroadcast(willDraw);
    avRunPageViewDrawing(view, update);
    Notification didDraw;
    didDraw.selector = notify::PageViewDidDraw;
    didDraw.pageView = view;
    notifyBroadcast(didDraw);
}

void avPageViewBeginOperation(AVPageView view) {
    PageViewRecord& pv = docViewRecord(view).pageView;
    // Operations nest and are merely counted and logged; beginning one does not hold back drawing
    // here.
    ++pv.operations;
    log(pv, DrawKind::BeginOperation);
}

void avPageViewEndOperation(AVPageView view) {
    PageViewRecord& pv = docViewRecord(view).pageView;
    // Raised before the count is lowered, so an unmatched end leaves the depth at 0 and logs
    // nothing.
    if (pv.operations == 0)
        raiseError(errors::BadParameter, "(no operation to end)");
    --pv.operations;
    log(pv, DrawKind::EndOperation);
}

int avPageViewOperationDepth(AVPageView view) { return docViewRecord(view).pageView.operations; }

void avPageViewSuspendOffscreenDrawing(AVPageView view) {
    PageViewRecord& pv = docViewRecord(view).pageView;
    // Counted, so offscreen drawing stays suspended until each suspension has been resumed.
    ++pv.offscreenSuspended;
    log(pv, DrawKind::SuspendOffscreen);
}

void avPageViewResumeOffscreenDrawing(AVPageView view) {
    PageViewRecord& pv = docViewRecord(view).pageView;
    if (pv.offscreenSuspended == 0)
        raiseError(errors::BadParameter, "(offscreen drawing not suspended)");
    --pv.offscreenSuspended;
    log(pv, DrawKind::ResumeOffscreen);
}

bool avPageViewOffscreenSuspended(AVPageView view) { return docViewRecord(view).pageView.offscreenSuspended > 0; }

void avPageViewSetColor(AVPageView view, const AVColor& color) {
    PageViewRecord& pv = docViewRecord(view).pageView;
    // All three components are checked before the colour is stored, so a refused call keeps the
    // old one.
    if (color.red < 0 || color.green < 0 || color.blue < 0)
        raiseError(errors::BadParameter, "(colour component)");
    // Components above FixedOne are lowered to it, 1.5 becoming 1. The new colour applies to
    // entries logged from now on, this one included.
    pv.color = AVColor{saturated(color.red), saturated(color.green), saturated(color.blue)};
    log(pv, DrawKind::SetColor);
}

AVColor avPageViewGetColor(AVPageView view) { return docViewRecord(view).pageView.color; }

void avPageViewDrawCosObj(AVPageView view, CosObj form, const AVDevRect& rect) {
    DocViewRecord& r = docViewRecord(view);
    // The type is checked first because the stream's dictionary is read next; a refused object is
    // neither logged nor painted.
    if (cosType(form) != CosType::Stream)
        raiseError(errors::ObjectKind, "(a form XObject is a stream)");
    const CosObj subtype = cosDictGet(cosStreamDict(form), CosKey("Subtype"));
    if (cosType(subtype) != CosType::Name || cosNameValue(subtype) != atomFromString("Form"))
        raiseError(errors::WrongObjectKind, "(not a form XObject)");
    log(r.pageView, DrawKind::DrawForm, rect);
    // Set between logging and painting, since paintLogged passes on the entry as it stands.
    r.pageView.log.back().form = form;
    paintLogged(r);
}

void avPageViewInvertLine(AVPageView view, AVDevPoint from, AVDevPoint to) {
    DocViewRecord& r = docViewRecord(view);
    log(r.pageView, DrawKind::Line);
    r.pageView.log.back().points = {from, to};
    r.pageView.log.back().inverted = true;
    paintLogged(r);
}

void avPageViewInvertRect(AVPageView view, const AVDevRect& rect) {
    DocViewRecord& r = docViewRecord(view);
    log(r.pageView, DrawKind::Rect, rect);
    r.pageView.log.back().inverted = true;
    paintLogged(r);
}

void avPageViewInvertPolygon(AVPageView view, const std::vector<AVDevPoint>& points) {
    DocViewRecord& r = docViewRecord(view);
    // Refused before logging, so a polygon with too few points leaves no entry behind.
    if (points.size() < 2)
        raiseError(errors::BadParameter, "(polygon of fewer than two points)");
    log(r.pageView, DrawKind::Polygon);
    r.pageView.log.back().points = points;
    r.pageView.log.back().inverted = true;
    paintLogged(r);
}

void avPageViewDrawOpenPolygon(AVPageView view, const std::vector<int>& x, const std::vector<int>& y) {
    DocViewRecord& r = docViewRecord(view);
    // x and y are parallel lists, so unequal lengths would make the loop below read past the end
    // of the shorter one.
    if (x.size() != y.size() || x.size() < 2)
        raiseError(errors::BadParameter, "(open polygon needs two points or more, as many x as y)");
    // Shares its kind with avPageViewInvertPolygon, but leaves inverted untouched where that one
    // sets it.
    log(r.pageView, DrawKind::Polygon);
    for (std::size_t i = 0; i < x.size(); ++i)
        r.pageView.log.back().points.push_back(AVDevPoint{x[i], y[i]});
    paintLogged(r);
}

void avPageViewDrawRect(AVPageView view, const AVDevRect& rect) {
    DocViewRecord& r = docViewRecord(view);
    // The colour is not a parameter: log copies the view's current one into the entry.
    log(r.pageView, DrawKind::FilledRect, rect);
    paintLogged(r);
}

void avPageViewDrawRectOutline(AVPageView view, const AVDevRect& rect) {
    DocViewRecord& r = docViewRecord(view);
    log(r.pageView, DrawKind::FramedRect, rect);
    paintLogged(r);
}

// Refers to the live log, not a copy: a later drawing call may move its entries, so do not keep
// references to them across calls.
const std::vector<DrawRecord>& avPageViewDrawLog(AVPageView view) { return docViewRecord(view).pageView.log; }
// Empties the log only; the invalid region, the colour and the nesting counts stay as they are.
void avPageViewClearDrawLog(AVPageView view) { docViewRecord(view).pageView.log.clear(); }

} // namespace host
