/*
 * Makes a feature record the selection of a page view and keeps its outlines drawn while it is
 * selected. registerFeatureAnnotHandler gives the host the procedures and must run before
 * selections of this type can work. selectFeatures then computes the record's rectangle and hands
 * the record over, after which the host's calls drive it: gaining the selection registers the
 * drawing procedure and repaints, losing it unregisters, repaints and deletes the record. The same
 * record pointer serves as selection data and as drawing client data. Only a record's first group
 * is measured and drawn.
 */
#include "viewtools/FeatureSelection.h"

#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Error.h"
#include "libacro/HostCallGuard.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "libacro/XorDrawing.h"

#include <algorithm>
#include <limits>

namespace vantorel::viewtools {

namespace {

using libacro::guarded;

const host::AVColor kSelectedFeatureColor{host::FixedOne, 0, 0};
// Device pixels kept between a shown selection and the aperture's edge.
constexpr int kShowSelectionMargin = 5;
// How far the location mark reaches beyond its point, in device pixels
// (libacro/Marks.h): a one-point outline's mark is larger than the
// margin of the selection's rectangle at ordinary zooms.
constexpr int kLocationMarkReach = 10;

host::FixedPoint featurePagePoint(const yanal::Point& point) {
    return host::FixedPoint{host::fixedFromDouble(point.x), host::fixedFromDouble(point.y)};
}

// Draws one outline entry: a polyline for two points or more, the location
// mark for one.
void drawFeatureOutline(host::AVPageView view, const acrokit::FeatureOutlineEntry& entry) {
    if (entry.points.empty())
        return;
    // One point makes no line, so it would stay invisible as a polyline.
    if (entry.points.size() == 1) {
        libacro::drawLocationMark(featurePagePoint(entry.points.front()), view);
        return;
    }
    std::vector<host::FixedPoint> points;
    points.reserve(entry.points.size());
    for (const yanal::Point& point : entry.points)
        points.push_back(featurePagePoint(point));
    libacro::drawXorPolyline(points.data(), static_cast<int>(points.size()), view, true, 0);
}

// Whether the view's selection is this feature record and the view shows
// the record's page.
bool viewShowsFeatureSelection(host::AVPageView view, const FeatureSelectionRecord* record) {
    // The drawing procedure can be called for views that hold another selection. The type and the
    // pointer are compared first, so the record's page is read only once the view confirms that it
    // holds this record.
    return record && host::avViewSelectionType(view) == featureSelectionType() &&
           host::avViewSelectionData(view) == record && host::avPageViewGetPage(view) == record->page;
}

host::Atom featureSelectionTypeProc(void*) { return featureSelectionType(); }


// Device coordinates sit anywhere in the int range.
int saturatedShift(int value, int shift) {
    // The sum is made in a wider type because int overflow is undefined: 2147483647 shifted by 10
    // stays at 2147483647.
    const long long shifted = static_cast<long long>(value) + shift;
    return static_cast<int>(std::clamp<long long>(shifted, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

bool drawsLocationMark(const FeatureSelectionRecord& record) {
    if (record.groups.empty())
        return false;
    const std::vector<acrokit::FeatureOutlineEntry>& outlines = record.groups.front().outlines;
    return std::any_of(outlines.begin(), outlines.end(),
                       [](const acrokit::FeatureOutlineEntry& entry) { return entry.points.size() == 1; });
}

// Repaints the record's rectangle, grown to hold the location marks of
// one-point outlines, when the view shows its page.
void repaintFeatureSelection(host::AVPageView view, const FeatureSelectionRecord& record) {
    const int pageNum = host::pdPageNumber(record.page);
    if (pageNum < host::avPageViewGetFirstVisiblePageNum(view) || pageNum > host::avPageViewGetLastVisiblePageNum(view))
        return;
    // The page rectangle is converted at each repaint, so it follows the current zoom and scroll
    // position. The growth comes after the conversion because the mark's reach is in device
    // pixels: edges at 100 and 106 become 90 and 116.
    host::AVDevRect rect = host::avPageViewRectToDevice(view, record.pageRect);
    if (drawsLocationMark(record))
        rect = host::AVDevRect{saturatedShift(rect.left, -kLocationMarkReach),
                               saturatedShift(rect.top, -kLocationMarkReach),
                               saturatedShift(rect.right, kLocationMarkReach),
                               saturatedShift(rect.bottom, kLocationMarkReach)};
    host::avPageViewInvalidateRect(view, rect);
    // Invalidating only marks the area; this call repaints it at once and runs the drawing
    // procedures registered at that moment. Callers therefore change the registration before they
    // repaint.
    host::avPageViewDrawNow(view);
}

// The outline is drawn as soon as the selection is made, where it lies.
void gettingFeatureSelection(host::AVPageView view, void* data, bool highlight, void*) {
    // Registered before the repaint, which would otherwise show no outline. Losing the selection
    // must unregister with the same procedure and the same data pointer.
    host::avAppRegisterForPageViewDrawing(guarded<drawSelectedFeatures>.get(), data);
    if (auto* record = static_cast<FeatureSelectionRecord*>(data); record && highlight)
        host::guardedRun([&] { repaintFeatureSelection(view, *record); });
}

void losingFeatureSelection(host::AVPageView view, void* data, bool highlight, void*) {
    auto* record = static_cast<FeatureSelectionRecord*>(data);
    // The order matters: unregistering first lets the repaint wipe the outline, and the record is
    // deleted last because the repaint still reads its page and rectangle.
    host::avAppUnregisterForPageViewDrawing(guarded<drawSelectedFeatures>.get(), data);
    if (record && highlight)
        host::guardedRun([&] { repaintFeatureSelection(view, *record); });
    deleteFeatureSelectionRecord(record);
}

void showFeatureSelection(host::AVPageView view, void* data, void*) {
    const auto* record = static_cast<const FeatureSelectionRecord*>(data);
    if (!record)
        return;
    host::guardedRun([&] {
        host::avPageViewBeginOperation(view);
        // The inner guard swallows errors from the navigation, so the operation begun above is
        // still ended; the outer one covers the begin and end calls themselves.
        host::guardedRun([&] {
            // The page is changed first because the device rectangle on the next line depends on
            // what the view shows.
            host::avPageViewGoTo(view, host::pdPageNumber(record->page));
            libacro::scrollRectIntoView(view, host::avPageViewRectToDevice(view, record->pageRect), true, true,
                                        kShowSelectionMargin);
        });
        host::avPageViewEndOperation(view);
    });
}

} // namespace

FeatureSelectionRecord* newFeatureSelectionRecord() { return new FeatureSelectionRecord(); }

// The record holds the acquired page until deleteFeatureSelectionRecord releases it.
FeatureSelectionRecord* newFeatureSelectionRecord(host::PDDoc document, int pageNum) {
    FeatureSelectionRecord* record = newFeatureSelectionRecord();
    try {
        record->page = host::pdDocAcquirePage(document, pageNum);
    } catch (...) {
        // The caller gets no pointer when acquiring fails, so the record is freed here before the
        // error goes on.
        deleteFeatureSelectionRecord(record);
        throw;
    }
    return record;
}

void deleteFeatureSelectionRecord(FeatureSelectionRecord* record) {
    if (!record)
        return;
    // The page's document may have closed already: the release then fails
    // and there is nothing left to release.
    host::guardedRun([&] { host::pdPageRelease(record->page); });
    record->cursor.clearMapframe();
    delete record;
}

host::FixedRect featureSelectionRect(const FeatureSelectionRecord& record) {
    if (record.groups.empty())
        return host::FixedRect{};
    // Starting from reversed infinities lets the first point set all four edges. Points (10, 20)
    // and (30, 5) give left 10, right 30, bottom 5 and top 20 before the margin.
    double left = std::numeric_limits<double>::infinity();
    double bottom = left;
    double right = -left;
    double top = -left;
    for (const acrokit::FeatureOutlineEntry& entry : record.groups.front().outlines) {
        for (const yanal::Point& point : entry.points) {
            left = std::min(left, point.x);
            right = std::max(right, point.x);
            bottom = std::min(bottom, point.y);
            top = std::max(top, point.y);
        }
    }
    // Still reversed means that no outline had a point. A single point gives left equal to right,
    // passes, and yields a square of twice the margin.
    if (left > right)
        return host::FixedRect{};
    // Page y grows upwards, so the margin is added to the top and taken from the bottom.
    return host::FixedRect{host::fixedFromDouble(left - kFeatureSelectionMargin),
                           host::fixedFromDouble(top + kFeatureSelectionMargin),
                           host::fixedFromDouble(right + kFeatureSelectionMargin),
                           host::fixedFromDouble(bottom - kFeatureSelectionMargin)};
}

host::Atom featureSelectionType() {
    // The atom is looked up on the first call and reused, so later comparisons cost no string
    // lookup.
    static const host::Atom type = host::atomFromString(kFeatureSelectionType);
    return type;
}

void registerFeatureAnnotHandler() {
    host::AVSelectionServer server;
    server.type = guarded<featureSelectionTypeProc>.get();
    server.gettingSelection = guarded<gettingFeatureSelection>.get();
    server.losingSelection = guarded<losingFeatureSelection>.get();
    server.showSelection = guarded<showFeatureSelection>.get();
    host::avAppRegisterSelectionServer(server);
}

// Takes over the record. Once selected it belongs to the view and is freed by
// losingFeatureSelection; if an error keeps it out of the selection it is freed here. The caller
// must not delete it in either case.
void selectFeatures(host::AVPageView view, FeatureSelectionRecord* record) {
    if (!record)
        host::raiseError(host::errors::BadParameter, "(no feature selection record)");
    try {
        // Must be set before the handover, because gaining the selection repaints this rectangle.
        record->pageRect = featureSelectionRect(*record);
        // Clearing runs the losing procedure of the old selection, which deletes an old feature
        // record, so the record passed in must not be the one already selected.
        host::avViewClearSelection(view, true);
        host::avViewSetSelection(view, featureSelectionType(), record, true);
    } catch (...) {
        // Not handed over: no losing procedure will free it.
        if (host::avViewSelectionData(view) != record)
            deleteFeatureSelectionRecord(record);
        throw;
    }
}

// Clearing a feature selection also deletes its record, so pointers to it must be dropped.
void clearFeatureSelection(host::AVPageView view) {
    if (view)
        host::avViewClearSelection(view, true);
}

void drawSelectedFeatures(host::AVPageView view, const host::AVDevRect&, void* record) {
    host::guardedRun([&] {
        const auto* selected = static_cast<const FeatureSelectionRecord*>(record);
        // Without a group there is nothing to draw, and front() below needs at least one.
        if (!viewShowsFeatureSelection(view, selected) || selected->groups.empty())
            return;
        host::avPageViewSetColor(view, kSelectedFeatureColor);
        for (const acrokit::FeatureOutlineEntry& entry : selected->groups.front().outlines)
            drawFeatureOutline(view, entry);
    });
}

} // namespace vantorel::viewtools
