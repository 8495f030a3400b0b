#include "libacro/WindowPlacement.h"

#include "host/AVDoc.h"
#include "host/GtkWindows.h"
#include "libacro/WindowHelpers.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace vantorel::libacro {

namespace {

// Room left between a placed window and its neighbours.
constexpr int kGap = 8;
// How far into the page view a window goes when no place is clear.
constexpr int kFallbackInset = 100;

bool clearAt(const PlacementScene& scene, const PlaceRect& rect) {
    return scene.screen.contains(rect) &&
           std::none_of(scene.taken.begin(), scene.taken.end(), [&](const PlaceRect& t) { return t.overlaps(rect); });
}

// The base values, then each taken rectangle's far edge plus the gap, in
// ascending order without repeats.
std::vector<int> edgesAfter(std::vector<int> values, const std::vector<PlaceRect>& taken, bool horizontal) {
    for (const PlaceRect& t : taken)
        values.push_back((horizontal ? t.right() : t.bottom()) + kGap);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::optional<PlacePoint> firstClear(const PlacementScene& scene, const std::vector<PlacePoint>& points, int width,
                                     int height) {
    for (const PlacePoint& p : points)
        if (clearAt(scene, PlaceRect{p.x, p.y, width, height}))
            return p;
    return std::nullopt;
}

// Beside the viewer window: right of it (in columns, the next one right of
// the windows already there), then left of it, from the page view's top
// down (then from the screen's top); then below it.
std::vector<PlacePoint> besideViewer(const PlacementScene& scene, int width) {
    const std::vector<int> ys = edgesAfter({scene.pageView.y, scene.screen.y}, scene.taken, false);
    std::vector<int> ordered;
    std::copy_if(ys.begin(), ys.end(), std::back_inserter(ordered), [&](int y) { return y >= scene.pageView.y; });
    std::copy_if(ys.begin(), ys.end(), std::back_inserter(ordered), [&](int y) { return y < scene.pageView.y; });
    std::vector<PlaceRect> right;
    std::copy_if(scene.taken.begin(), scene.taken.end(), std::back_inserter(right),
                 [&](const PlaceRect& t) { return t.x >= scene.viewer.right(); });
    std::vector<int> xs = edgesAfter({scene.viewer.right() + kGap}, right, true);
    xs.push_back(scene.viewer.x - kGap - width);
    std::vector<PlacePoint> points;
    for (const int x : xs)
        for (const int y : ordered)
            points.push_back({x, y});
    for (const int x : edgesAfter({scene.viewer.x}, scene.taken, true))
        points.push_back({x, scene.viewer.bottom() + kGap});
    return points;
}

// Over the page view first, then anywhere on the screen; top rows first.
std::vector<PlacePoint> overThePage(const PlacementScene& scene, int width, int height) {
    const std::vector<int> xs = edgesAfter({scene.pageView.x + kGap, scene.screen.x}, scene.taken, true);
    const std::vector<int> ys = edgesAfter({scene.pageView.y + kGap, scene.screen.y}, scene.taken, false);
    std::vector<PlacePoint> inside;
    std::vector<PlacePoint> elsewhere;
    for (const int y : ys)
        for (const int x : xs)
            (scene.pageView.contains(PlaceRect{x, y, width, height}) ? inside : elsewhere).push_back({x, y});
    inside.insert(inside.end(), elsewhere.begin(), elsewhere.end());
    return inside;
}

PlaceRect barsOf(const PlacementScene& scene) {
    return PlaceRect{scene.viewer.x, scene.viewer.y, scene.viewer.width, std::max(0, scene.pageView.y - scene.viewer.y)};
}

long long overlapArea(const PlaceRect& a, const PlaceRect& b) {
    if (!a.overlaps(b))
        return 0;
    const long long w = std::min(a.right(), b.right()) - std::max(a.x, b.x);
    const long long h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w * h;
}

// Where a window's left edge (or top) may stand so that it meets an edge of
// what is on screen: against each taken rectangle on either side (touching
// it or a gap away), flush with its edges, flush with the screen's and the
// page view's edges, and just beside the bars. The area a window covers of
// the others changes linearly between two such places and the bars' and
// screen's edges bound where it may stand, so the least covering place is
// one of them. In ascending order without repeats.
std::vector<int> meetingEdges(const PlacementScene& scene, int size, bool horizontal) {
    const auto start = [horizontal](const PlaceRect& r) { return horizontal ? r.x : r.y; };
    const auto end = [horizontal](const PlaceRect& r) { return horizontal ? r.right() : r.bottom(); };
    std::vector<int> values{start(scene.screen), end(scene.screen) - size, start(scene.pageView) + kGap,
                            end(scene.pageView) - kGap - size};
    for (const PlaceRect& t : scene.taken) {
        for (const int value : {start(t) - size, start(t), end(t) - size, end(t), end(t) + kGap,
                                start(t) - kGap - size})
            values.push_back(value);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Every place whose edges meet the edges above, top rows first.
std::vector<PlacePoint> meetingPlaces(const PlacementScene& scene, int width, int height) {
    const std::vector<int> xs = meetingEdges(scene, width, true);
    const std::vector<int> ys = meetingEdges(scene, height, false);
    std::vector<PlacePoint> points;
    points.reserve(xs.size() * ys.size());
    for (const int y : ys)
        for (const int x : xs)
            points.push_back({x, y});
    return points;
}

// With no clear place: of the places on the screen clear of the bars, the
// one that covers the least of the other windows (the preferred point and
// the places searched for a clear one first when several cover as little);
// else the preferred point (or 100 pixels into the page view) kept below
// the bars and on the screen.
PlacePoint fallbackPlace(const PlacementScene& scene, int width, int height,
                         const std::optional<PlacePoint>& preferred) {
    std::vector<PlacePoint> points;
    if (preferred)
        points.push_back(*preferred);
    for (const auto& more : {besideViewer(scene, width), overThePage(scene, width, height),
                             meetingPlaces(scene, width, height)})
        points.insert(points.end(), more.begin(), more.end());
    const PlaceRect bars = barsOf(scene);
    std::optional<PlacePoint> least;
    long long leastCovered = 0;
    for (const PlacePoint& p : points) {
        const PlaceRect rect{p.x, p.y, width, height};
        if (!scene.screen.contains(rect) || rect.overlaps(bars))
            continue;
        long long covered = 0;
        for (const PlaceRect& t : scene.taken)
            covered += overlapArea(rect, t);
        if (!least || covered < leastCovered) {
            least = p;
            leastCovered = covered;
        }
    }
    if (least)
        return *least;
    PlacePoint p = preferred.value_or(PlacePoint{scene.pageView.x + kFallbackInset, scene.pageView.y + kFallbackInset});
    const PlaceRect& s = scene.screen;
    p.x = std::clamp(p.x, s.x, std::max(s.x, s.right() - width));
    p.y = std::clamp(p.y, s.y, std::max(s.y, s.bottom() - height));
    // Never over the bars, even when the window then runs off the screen.
    p.y = std::max(p.y, scene.pageView.y);
    return p;
}

// ---- The windows on screen ----------------------------------------------------

PlaceRect frameRect(GdkWindow* window) {
    GdkRectangle r{};
    gdk_window_get_frame_extents(window, &r);
    return PlaceRect{r.x, r.y, r.width, r.height};
}

// How much the window manager's frame adds around the window's own area.
struct FrameExtents {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

FrameExtents frameExtents(GdkWindow* window) {
    const PlaceRect frame = frameRect(window);
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int width = gdk_window_get_width(window);
    const int height = gdk_window_get_height(window);
    FrameExtents e;
    e.left = std::max(0, x - frame.x);
    e.top = std::max(0, y - frame.y);
    e.right = std::max(0, frame.right() - (x + width));
    e.bottom = std::max(0, frame.bottom() - (y + height));
    return e;
}

// The frames of the process's other shown floating windows: toplevels that
// are not the host's, not menus or tooltips, and stand on the root window
// (wx's hidden containers sit inside host windows); wx's 1 x 1 helper and
// the hidden parent frame are no windows a person sees.
std::vector<PlaceRect> floatingFrames(GtkWidget* except) {
    std::vector<PlaceRect> frames;
    GdkWindow* root = gdk_get_default_root_window();
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        auto* widget = GTK_WIDGET(item->data);
        GdkWindow* native = gtk_widget_get_window(widget);
        if (widget == except || !native || !gtk_widget_get_mapped(widget) ||
            gtk_window_get_window_type(GTK_WINDOW(widget)) == GTK_WINDOW_POPUP ||
            host::windowIsHostToplevel(widget) || gdk_window_get_parent(native) != root)
            continue;
        const PlaceRect frame = frameRect(native);
        if (frame.width > 2 && frame.height > 2)
            frames.push_back(frame);
    }
    g_list_free(toplevels);
    return frames;
}

struct SceneOnScreen {
    PlacementScene scene;
    GdkWindow* viewer = nullptr;
    FrameExtents viewerExtents;
};

// The scene around the view's page view; false without it on screen.
bool sceneFor(host::AVDoc view, GtkWidget* except, SceneOnScreen& found) {
    host::AVDevRect page{};
    if (!hostFrameOfView(view, page))
        return false;
    auto* viewer = static_cast<GdkWindow*>(hostWindowForDoc(view));
    if (!viewer || gdk_window_is_destroyed(viewer))
        return false;
    PlacementScene& scene = found.scene;
    scene.pageView = PlaceRect{page.left, page.top, page.right - page.left, page.bottom - page.top};
    scene.viewer = frameRect(viewer);
    const int display = wxDisplay::GetFromPoint(wxPoint(scene.pageView.x, scene.pageView.y));
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    scene.screen = PlaceRect{area.x, area.y, area.width, area.height};
    scene.taken = floatingFrames(except);
    scene.taken.push_back(barsOf(scene));
    found.viewer = viewer;
    found.viewerExtents = frameExtents(viewer);
    return true;
}

// Moves the window there (its frame's top-left, as the window manager
// reads a program's position with the default gravity) and makes it
// transient for the viewer window, so that a window manager keeps it above
// the viewer.
void moveAndAsk(wxTopLevelWindow* window, const SceneOnScreen& on, PlacePoint place) {
    window->Move(place.x, place.y, wxSIZE_ALLOW_MINUS_ONE);
    setTransientForHostWindow(window, on.viewer);
}

void place(wxTopLevelWindow* window, host::AVDoc view, const std::function<std::optional<PlacePoint>(
                                                            const PlacementScene&)>& preferredOf) {
    if (!window || !wxTheApp)
        return;
    if (!view)
        view = host::avAppGetActiveDoc();
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    SceneOnScreen on;
    if (!view || !sceneFor(view, widget, on))
        return;
    fitOnScreen(window);
    // The frame the window will have: its own area and, under a window
    // manager, a frame like the viewer's (wx knows it only once shown).
    const wxSize size = window->GetSize();
    const wxSize client = window->GetClientSize();
    const FrameExtents& e = on.viewerExtents;
    const int width = std::max(size.x, client.x + e.left + e.right);
    const int height = std::max(size.y, client.y + e.top + e.bottom);
    const std::optional<PlacePoint> preferred = preferredOf(on.scene);
    moveAndAsk(window, on, chooseFloatingPlace(on.scene, width, height, preferred));
}

// Some contents take their size only later (texts filled in before the
// window shows, an expander's pane that GTK measures once shown): a window
// that grows after it was placed is placed again once the loop is idle,
// when where it stands is no longer clear. Only until it was so looked at
// while shown: later the person sizes it.
void placeAgainOnceGrown(wxTopLevelWindow* window, host::AVDoc view) {
    struct Watch {
        wxSize placed;
        bool done = false;
        bool pending = false;
        bool moveSeen = false;
    };
    auto watch = std::make_shared<Watch>();
    watch->placed = window->GetSize();
    window->Bind(wxEVT_SIZE, [window, view, watch](wxSizeEvent& event) {
        event.Skip();
        const wxSize size = event.GetSize();
        if (watch->done || watch->pending || (size.x <= watch->placed.x && size.y <= watch->placed.y))
            return;
        watch->pending = true;
        window->CallAfter([window, view, watch] {
            watch->pending = false;
            watch->placed = window->GetSize();
            watch->done = window->IsShown();
            keepFloatingWindowClear(window, view);
        });
    });
    // A window manager that places the window by its own rules rather than
    // where it was asked (the screen's corner, over the viewer's menus)
    // moves it once it maps: that first move is answered once.
    window->Bind(wxEVT_MOVE, [window, view, watch](wxMoveEvent& event) {
        event.Skip();
        if (watch->moveSeen || !window->IsShown())
            return;
        watch->moveSeen = true;
        window->CallAfter([window, view] { keepFloatingWindowClear(window, view); });
    });
}

} // namespace

bool PlaceRect::overlaps(const PlaceRect& o) const {
    return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom() && width > 0 && height > 0 &&
           o.width > 0 && o.height > 0;
}

bool PlaceRect::contains(const PlaceRect& o) const {
    return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
}

PlacePoint chooseFloatingPlace(const PlacementScene& scene, int width, int height,
                               const std::optional<PlacePoint>& preferred) {
    if (preferred && clearAt(scene, PlaceRect{preferred->x, preferred->y, width, height}))
        return *preferred;
    if (const auto p = firstClear(scene, besideViewer(scene, width), width, height))
        return *p;
    if (const auto p = firstClear(scene, overThePage(scene, width, height), width, height))
        return *p;
    return fallbackPlace(scene, width, height, preferred);
}

void placeFloatingWindow(wxTopLevelWindow* window, host::AVDoc view, const std::optional<PlacePoint>& offset) {
    place(window, view, [&](const PlacementScene& scene) -> std::optional<PlacePoint> {
        if (!offset)
            return std::nullopt;
        return PlacePoint{scene.pageView.x + offset->x, scene.pageView.y + offset->y};
    });
    if (window && wxTheApp)
        placeAgainOnceGrown(window, view);
}

std::optional<PlacePoint> rememberedOffset(int left, int top) {
    if (left == 0 && top == 0)
        return std::nullopt;
    return PlacePoint{left, top};
}

void keepFloatingWindowClear(wxTopLevelWindow* window, host::AVDoc view) {
    if (!window)
        return;
    const wxPoint now = window->GetPosition();
    place(window, view, [&](const PlacementScene&) -> std::optional<PlacePoint> {
        if (now == wxDefaultPosition)
            return std::nullopt;
        return PlacePoint{now.x, now.y};
    });
}

} // namespace vantorel::libacro
