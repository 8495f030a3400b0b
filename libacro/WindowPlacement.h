#pragma once
// Where the plug-in's floating windows come up (the locate, measure and
// Identify windows, the markup editor, the help book, the filter and the
// map-frame windows): beside the viewer window that holds their document's
// page view, never over its menu bar and toolbars nor over another floating
// window of the process, so that one window never hides another or the
// menus a person needs.
//
// The place is asked of the window manager, when one runs, as a position
// the program chose (the window's size hints) for a window transient for the
// viewer window; without one the window simply lands there. Screen places
// are those of the windows' frames, title bars included: a window without a
// frame yet is taken to get one as large as the viewer window's.
//
// Thread: the user-interface thread, with wx running (nothing happens
// otherwise).

#include "host/AVTypes.h"

#include <optional>
#include <vector>

class wxTopLevelWindow;

namespace vantorel::libacro {

// A rectangle on screen, in pixels; touching rectangles do not overlap.
struct PlaceRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool overlaps(const PlaceRect& other) const;
    bool contains(const PlaceRect& other) const;
};

// What lies on screen when a window is to be placed: the screen's usable
// area, the viewer window (frame included) with its page view, and what the
// window must keep clear of (the viewer's bars, the other floating windows).
struct PlacementScene {
    PlaceRect screen;
    PlaceRect viewer;
    PlaceRect pageView;
    std::vector<PlaceRect> taken;
};

struct PlacePoint {
    int x = 0;
    int y = 0;
};

// The top-left for a window of that size (frame included), in this order:
// the preferred point when the window lies there on the screen clear of
// everything taken; else the first clear place beside the viewer window
// (right of it, then left of it, then below it), from the page view's top
// down; else the first clear place over the page view, then anywhere on the
// screen, top rows first. When nothing is clear (a screen too small for
// every window): of those places, the one clear of the bars that covers the
// least of the other windows; else the preferred point (or 100 pixels into
// the page view) kept below the bars and on the screen. The viewer's bars
// are the part of the viewer above the page view.
PlacePoint chooseFloatingPlace(const PlacementScene& scene, int width, int height,
                               const std::optional<PlacePoint>& preferred);

// Places the window (a frame or modeless dialog about to be shown) for the
// view's page view (the active view when null) by chooseFloatingPlace, its
// preferred point the page view's top-left plus offset when one is given
// (a remembered place), and asks the window manager to keep it there and
// above the viewer window. Nothing without the view's page view on screen
// or while wx does not run.
void placeFloatingWindow(wxTopLevelWindow* window, host::AVDoc view,
                         const std::optional<PlacePoint>& offset = std::nullopt);

// A window's place kept in the preferences as an offset from the page
// view's top-left; none while it holds the preferences' default (0, 0), so
// that a window the person never moved comes up beside the viewer.
std::optional<PlacePoint> rememberedOffset(int left, int top);

// The same for a window placed before (shown again after it was hidden):
// it stays where it stands when that is clear, else it moves as above.
void keepFloatingWindowClear(wxTopLevelWindow* window, host::AVDoc view);

} // namespace vantorel::libacro
