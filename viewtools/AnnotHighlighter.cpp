#include "viewtools/AnnotHighlighter.h"

#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Error.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "toolkit/yanal/Polygon.h"

namespace vantorel::viewtools {

namespace {

// Full blue: the host takes colour components up to 1.0 only.
const host::AVColor kHighlightColor{0, 0, host::FixedOne};

// Makes a page the page view's current page until the scope ends, then
// puts the page it had back, also when drawing raised a host error.
class CurrentPageForDraw {
public:
    CurrentPageForDraw(host::AVPageView view, int32_t page)
        : view_(view), previous_(host::avPageViewGetPageNum(view)) {
        if (page != -1 && page != previous_) {
            host::avPageViewSetPageNum(view, page);  // raises errors::PageRange
            changed_ = true;
        }
    }
    ~CurrentPageForDraw() {
        if (changed_)
            host::guardedRun([&] { host::avPageViewSetPageNum(view_, previous_); });
    }
    CurrentPageForDraw(const CurrentPageForDraw&) = delete;
    CurrentPageForDraw& operator=(const CurrentPageForDraw&) = delete;

private:
    host::AVPageView view_;
    int previous_;
    bool changed_ = false;
};

// The front page view to draw the points on; null when there are no
// points or no front page view.
host::AVPageView highlighterTargetView(const std::vector<host::FixedPoint>& points) {
    return points.empty() ? host::AVPageView{} : libacro::activePageView();
}

} // namespace

AnnotHighlighter::AnnotHighlighter(bool outlineOnly) : outlineOnly_(outlineOnly) {
    host::avAppRegisterForPageViewDrawing(&AnnotHighlighter::drawProc, this);
}

AnnotHighlighter::~AnnotHighlighter() {
    host::avAppUnregisterForPageViewDrawing(&AnnotHighlighter::drawProc, this);
    // The repaint runs the other highlighters' procedures, not this one's.
    host::guardedRun([] { libacro::redrawPageView(libacro::activePageView()); });
}

void AnnotHighlighter::setPolygon(int32_t page, const yanal::Polygon& outline) {
    page_ = page;
    if (!points_.empty())
        redraw();
    if (outline.isEmpty())
        return;
    copyOutline(outline);
    draw();
}

void AnnotHighlighter::redraw() {
    if (const host::AVPageView view = highlighterTargetView(points_))
        invertStoredOutline(view);
}

void AnnotHighlighter::drawProc(host::AVPageView, const host::AVDevRect&, void* clientData) {
    // Runs inside the host's repaint: a host error must not reach it.
    host::guardedRun([&] { static_cast<AnnotHighlighter*>(clientData)->draw(); });
}

void AnnotHighlighter::copyOutline(const yanal::Polygon& outline) {
    points_.clear();
    points_.reserve(outline.count());
    for (const yanal::Point& point : outline.points())
        points_.push_back(host::FixedPoint{host::fixedFromDouble(point.x), host::fixedFromDouble(point.y)});
}

void AnnotHighlighter::draw() {
    const host::AVPageView view = highlighterTargetView(points_);
    if (!view)
        return;
    const CurrentPageForDraw current(view, page_);
    host::avPageViewSetColor(view, kHighlightColor);
    invertStoredOutline(view);
}

void AnnotHighlighter::invertStoredOutline(host::AVPageView view) const {
    // A single point makes neither an area nor a line.
    if (points_.size() < 2)
        return;
    std::vector<host::AVDevPoint> device;
    device.reserve(points_.size());
    for (const host::FixedPoint& point : points_)
        device.push_back(host::avPageViewPointToDevice(view, point));
    if (!outlineOnly_) {
        host::avPageViewInvertPolygon(view, device);
        return;
    }
    for (size_t i = 0; i + 1 < device.size(); ++i)
        host::avPageViewInvertLine(view, device[i], device[i + 1]);
    // Close the outline unless its last point already repeats the first
    // (a line of no length would only toggle one pixel).
    if (points_.back().h != points_.front().h || points_.back().v != points_.front().v)
        host::avPageViewInvertLine(view, device.back(), device.front());
}

} // namespace vantorel::viewtools
