#include "host/AnnotTools.h"

#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

namespace host {

namespace {

enum class AnnotShape { Note, Box, Segment, OpenPath, ClosedPath };

// A figure of successive clicks in progress: the page view it is drawn on,
// the page points so far, and the rubber band from the last of them to the
// pointer while it is shown (at bandEnd).
struct PendingFigure {
    AVPageView view;
    std::vector<FixedPoint> points;
    bool bandShown = false;
    AVDevPoint bandEnd;
};

struct AnnotToolKind {
    const char* type;
    AnnotShape shape;
    PendingFigure pending;
};

AnnotToolKind annotToolKinds[] = {
    {"Text", AnnotShape::Note, {}},           {"Square", AnnotShape::Box, {}},
    {"Line", AnnotShape::Segment, {}},        {"PolyLine", AnnotShape::OpenPath, {}},
    {"Polygon", AnnotShape::ClosedPath, {}},
};

constexpr double annotNoteSize = 20;
constexpr double annotBoxWidth = 72;
constexpr double annotBoxHeight = 48;
constexpr double annotLineLength = 72;
constexpr double annotFigureMargin = 2;

AnnotToolKind& annotKindOf(void* clientData) { return *static_cast<AnnotToolKind*>(clientData); }

CosObj annotNumbers(CosDoc cos, const std::vector<double>& values) {
    const CosObj array = cosNewArray(cos, false, values.size());
    for (double value : values)
        cosArrayAppend(array, cosNewReal(cos, false, value));
    return array;
}

std::vector<double> annotFlatten(const std::vector<FixedPoint>& points) {
    std::vector<double> values;
    for (const FixedPoint& p : points) {
        values.push_back(fixedToDouble(p.h));
        values.push_back(fixedToDouble(p.v));
    }
    return values;
}

// Left, bottom, right, top of the points' bounding box grown by the margin.
std::vector<double> annotBounds(const std::vector<FixedPoint>& points) {
    double left = fixedToDouble(points.front().h), right = left;
    double bottom = fixedToDouble(points.front().v), top = bottom;
    for (const FixedPoint& p : points) {
        left = std::min(left, fixedToDouble(p.h));
        right = std::max(right, fixedToDouble(p.h));
        bottom = std::min(bottom, fixedToDouble(p.v));
        top = std::max(top, fixedToDouble(p.v));
    }
    return {left - annotFigureMargin, bottom - annotFigureMargin, right + annotFigureMargin, top + annotFigureMargin};
}

// The rectangle whose upper-left corner is the point.
std::vector<double> annotBoxBelowRight(FixedPoint corner, double width, double height) {
    const double h = fixedToDouble(corner.h), v = fixedToDouble(corner.v);
    return {h, v - height, h + width, v};
}

void putAnnotation(AVPageView view, const char* subtype, const std::vector<double>& rect, const char* pointsKey,
                   const std::vector<FixedPoint>& points) {
    const PDPage page = avPageViewGetPage(view);
    const CosDoc cos = pdDocCosDoc(pdPageDoc(page));
    const CosObj dict = cosNewDict(cos, true, 6);
    cosDictPut(dict, "Type", cosNewName(cos, false, atomFromString("Annot")));
    cosDictPut(dict, "Subtype", cosNewName(cos, false, atomFromString(subtype)));
    cosDictPut(dict, "Rect", annotNumbers(cos, rect));
    cosDictPut(dict, "F", cosNewInteger(cos, false, 4));
    cosDictPut(dict, "P", pdPageCosObj(page));
    if (pointsKey)
        cosDictPut(dict, pointsKey, annotNumbers(cos, annotFlatten(points)));
    pdPageAddAnnot(page, AnnotsEnd, pdAnnotFromCosObj(dict));
}

void putShape(AnnotToolKind& kind, AVPageView view, const std::vector<FixedPoint>& points) {
    switch (kind.shape) {
    case AnnotShape::Note:
        putAnnotation(view, kind.type, annotBoxBelowRight(points.front(), annotNoteSize, annotNoteSize), nullptr, {});
        break;
    case AnnotShape::Box:
        putAnnotation(view, kind.type, annotBoxBelowRight(points.front(), annotBoxWidth, annotBoxHeight), nullptr, {});
        break;
    case AnnotShape::Segment: {
        const FixedPoint end{fixedFromDouble(fixedToDouble(points.front().h) + annotLineLength), points.front().v};
        const std::vector<FixedPoint> line{points.front(), end};
        putAnnotation(view, kind.type, annotBounds(line), "L", line);
        break;
    }
    case AnnotShape::OpenPath:
    case AnnotShape::ClosedPath:
        putAnnotation(view, kind.type, annotBounds(points), "Vertices", points);
        break;
    }
}

// ---- The figure drawn while its vertices are placed ----------------------------
// The segments placed so far and the rubber band are inverted lines on the
// page view: the band is erased by drawing it again as the pointer moves,
// and the whole figure by painting its area again once it ends.

AVDevPoint deviceOf(AVPageView view, FixedPoint point) { return avPageViewPointToDevice(view, point); }

void invertBand(PendingFigure& pending) {
    avPageViewInvertLine(pending.view, deviceOf(pending.view, pending.points.back()), pending.bandEnd);
}

void hideBand(PendingFigure& pending) {
    if (pending.bandShown)
        invertBand(pending);
    pending.bandShown = false;
}

void showBandTo(PendingFigure& pending, AVDevPoint end) {
    hideBand(pending);
    pending.bandEnd = end;
    pending.bandShown = true;
    invertBand(pending);
}

// The segment to the vertex just placed.
void drawLastSegment(const PendingFigure& pending) {
    const std::size_t n = pending.points.size();
    if (n >= 2)
        avPageViewInvertLine(pending.view, deviceOf(pending.view, pending.points[n - 2]),
                             deviceOf(pending.view, pending.points[n - 1]));
}

// Paints the figure's area again (the page and what is drawn over it), so
// that neither its segments nor its band stay; a view closed meanwhile has
// nothing to paint.
void eraseFigure(const PendingFigure& pending) {
    if (pending.points.empty())
        return;
    guardedRun([&] {
        AVDevPoint first = deviceOf(pending.view, pending.points.front());
        AVDevRect area{first.x, first.y, first.x, first.y};
        const auto take = [&](AVDevPoint p) {
            area = AVDevRect{std::min(area.left, p.x), std::min(area.top, p.y), std::max(area.right, p.x),
                             std::max(area.bottom, p.y)};
        };
        for (const FixedPoint& point : pending.points)
            take(deviceOf(pending.view, point));
        if (pending.bandShown)
            take(pending.bandEnd);
        // Right and bottom are exclusive; a pixel more on every side.
        avPageViewInvalidateRect(pending.view, AVDevRect{area.left - 1, area.top - 1, area.right + 2, area.bottom + 2});
        avPageViewDrawNow(pending.view);
    });
}

bool isPolygonal(const AnnotToolKind& kind) {
    return kind.shape == AnnotShape::OpenPath || kind.shape == AnnotShape::ClosedPath;
}

// The vertices of the figure the click adds to or ends; empty while the
// figure goes on (or when a double click ends one too short).
std::vector<FixedPoint> takeFigure(AnnotToolKind& kind, AVPageView view, FixedPoint point, int clicks) {
    PendingFigure& pending = kind.pending;
    if (pending.view != view) {
        eraseFigure(pending);
        pending = PendingFigure{};
        pending.view = view;
    }
    if (clicks < 2) {
        // A double click's first half places the vertex, and its second
        // press, at the same pixel, places none again.
        if (!pending.points.empty() && pending.points.back().h == point.h && pending.points.back().v == point.v)
            return {};
        hideBand(pending);
        pending.points.push_back(point);
        drawLastSegment(pending);
        return {};
    }
    eraseFigure(pending);
    std::vector<FixedPoint> points = std::move(pending.points);
    pending = PendingFigure{};
    const std::size_t needed = kind.shape == AnnotShape::ClosedPath ? 3 : 2;
    return points.size() >= needed ? points : std::vector<FixedPoint>{};
}

Atom annotToolType(AVTool, void* clientData) { return atomFromString(annotKindOf(clientData).type); }

void annotToolDeactivate(AVTool, void* clientData) {
    PendingFigure& pending = annotKindOf(clientData).pending;
    eraseFigure(pending);
    pending = PendingFigure{};
}

// The rubber band follows the pointer over the view the figure is drawn
// on; the cursor stays the viewer's (not handled).
bool annotToolAdjustCursor(AVTool, AVPageView view, int x, int y, void* clientData) {
    PendingFigure& pending = annotKindOf(clientData).pending;
    if (pending.view == view && !pending.points.empty())
        guardedRun([&] { showBandTo(pending, AVDevPoint{x, y}); });
    return false;
}

bool annotToolClick(AVTool, AVPageView view, int x, int y, std::uint32_t, int clicks, void* clientData) {
    AnnotToolKind& kind = annotKindOf(clientData);
    const FixedPoint point = avPageViewDevicePointToPage(view, AVDevPoint{x, y});
    std::vector<FixedPoint> points;
    if (isPolygonal(kind))
        points = takeFigure(kind, view, point, clicks);
    else if (clicks < 2)  // the second half of a double click puts nothing more
        points.push_back(point);
    if (points.empty())
        return true;
    putShape(kind, view, points);
    if (!avAppActiveToolIsPersistent())
        avAppSetActiveTool(avAppGetDefaultTool(), true);
    return true;
}

} // namespace

std::vector<AVToolProcs> detail::annotToolProcs() {
    std::vector<AVToolProcs> tools;
    for (AnnotToolKind& kind : annotToolKinds) {
        kind.pending = PendingFigure{};
        AVToolProcs procs;
        procs.type = annotToolType;
        procs.deactivate = annotToolDeactivate;
        procs.click = annotToolClick;
        if (isPolygonal(kind))
            procs.adjustCursor = annotToolAdjustCursor;
        procs.clientData = &kind;
        tools.push_back(procs);
    }
    return tools;
}

} // namespace host
