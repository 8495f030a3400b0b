#pragma once
// The host's windows on screen: the application window and, per document
// view, a window whose page view is a drawing area showing the page as a
// raster. With a display they are GTK 3 toplevels; without one the same
// calls keep a record of title, rectangle and enabled state and hand out
// null native handles, so that the views code runs the same either way.
//
// Native handles come out as void*: the toplevel's GtkWidget* and its
// GdkWindow* (the GdkWindow is what wx's native container adopts), and the
// page view's GtkWidget* and GdkWindow*. This header includes no GTK.
//
// Everything here belongs to the user-interface thread: nothing is locked.
// Calls given the null handle or a destroyed one raise errors::BadParameter,
// except windowDestroy, which accepts the null handle and does nothing.

#include "host/AVTools.h"
#include "host/Handle.h"
#include "host/PDRender.h"

#include <cstdint>
#include <functional>
#include <string>

namespace host {

using HostWindow = Handle<struct HostWindowTag>;

class PageCanvas;  // host/PageCanvas.h

// Starts GTK when a display is present (tried once per process; later calls
// answer the first outcome) and answers whether windows are available.
// GTK applies the user's locale when it starts; this call then sets
// LC_NUMERIC back to "C", so that numbers the process prints and parses
// keep '.' as decimal point. Call it before other threads run, since it
// changes the process locale (and sets NO_AT_BRIDGE=1 unless the
// environment holds it: the host's windows need no accessibility bridge).
bool windowsStart();
// Whether windowsStart succeeded. False before it was called.
bool windowsAvailable();

// Serves the pending events of the default GLib context (the host's window
// events, and the timers and events of plug-in windows) until none is left,
// after making the display deliver what it has for us. Does nothing when
// windows are not available.
void windowsServeEvents();
// Whether the display has delivered events that the loop has not served yet.
bool windowsEventsPending();
// Waits until every viewable toplevel has been through one more frame of
// its frame clock, that is laid out and painted what it had queued (serving
// events leaves that to the clocks); a second at the most, so that a frozen
// window does not stop the caller. Runs the default GLib loop meanwhile.
// Does nothing when windows are not available.
void windowsWaitForPaints();

// Makes a realised, shown toplevel at the screen rectangle. A view window
// holds a page view of the rectangle's size, which takes the pointer's
// motion, leaving, buttons and keys, and has the keyboard focus; above it
// are the window's bars: fillBars, when given, puts the menu bar and
// toolbars into their box (a vertical GtkBox*) before the window shows, and
// shows them itself. The toplevel is as much taller than the rectangle as
// the bars are high; the rectangle recorded and reported (windowRect,
// WindowCallbacks::configure) stays the toplevel's top-left with the page
// view's size. A modal operation's window
// that is a toplevel of this process (avAppModalWindow) is raised above the
// new one. The caller owns the window (windowDestroy).
HostWindow windowCreateApplication(const std::string& title, const AVDevRect& rect);
HostWindow windowCreateView(const std::string& title, const AVDevRect& rect,
                            const std::function<void(HostWindow, void* barsBox)>& fillBars = {});
// The view window's bars changed height (a toolbar hidden or shown, a bar
// made again): the toplevel is resized so that the page view keeps its size.
// Nothing happens without windows. Raises errors::BadParameter for the
// application window.
void windowFitBars(HostWindow window);
// Destroys the window and forgets its callbacks; the null handle does nothing.
void windowDestroy(HostWindow window);

// Native handles; null without windows, and page-view handles are null for
// the application window. The GdkWindow handles are also null once another
// program destroyed the window (WindowCallbacks::closed).
void* windowWidget(HostWindow window);
void* windowNativeWindow(HostWindow window);
void* windowPageViewWidget(HostWindow window);
void* windowPageViewNativeWindow(HostWindow window);

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(ScreenPoint a, ScreenPoint b) { return a.x == b.x && a.y == b.y; }
};
// The screen position of the page view's top-left pixel (below the bars),
// where plug-ins place their frames. Without windows: the window's
// recorded top-left; the same once another program destroyed the
// window. Raises errors::BadParameter for the
// application window, which has no page view.
ScreenPoint windowPageViewOrigin(HostWindow window);

// Enabled state: a disabled window and its page view take no input.
void windowSetEnabled(HostWindow window, bool enabled);
bool windowEnabled(HostWindow window);

// Title, position and size. The getters answer what was last set or
// reported by the window system, whichever came later. A size below 1 × 1
// raises errors::BadParameter.
void windowSetTitle(HostWindow window, const std::string& title);
const std::string& windowTitle(HostWindow window);
void windowMove(HostWindow window, int left, int top);
void windowResize(HostWindow window, int width, int height);
// The window's rectangle in screen pixels: for a view window, the
// toplevel's top-left and the page view's size.
AVDevRect windowRect(HostWindow window);

// What the page view shows is its canvas (host/PageCanvas.h), kept between
// paints as a window's backing store: the window's draw handler copies it
// to the page view's top-left, grey beyond it. The canvas is empty at
// first; whoever changes it tells the window (windowPageViewCanvasChanged),
// which then paints again. Both raise errors::BadParameter for the
// application window; without windows the canvas is kept but never shown.
PageCanvas& windowPageViewCanvas(HostWindow window);
void windowPageViewCanvasChanged(HostWindow window);

// Shows a raster as the page view's canvas: a raster of 3 (RGB) or 4 (RGBA)
// bytes a pixel, rows without padding, copied. Its top-left pixel lands at
// page-view pixel (-scrollX, -scrollY); the rest of the view is grey.
// Without windows nothing is kept. Raises errors::BadParameter for the
// application window, another channel count, an empty raster, or (for an
// RgbRaster) a pixel count that disagrees with its size.
void windowShowPage(HostWindow window, const std::uint8_t* pixels, int width, int height, int channels,
                    int scrollX, int scrollY);
void windowShowPage(HostWindow window, const RgbRaster& raster, int scrollX, int scrollY);

// The pointer over the page view: the picture, its hot spot kept, or the
// standard arrow for null. Nothing happens without a live page view
// GdkWindow. Raises errors::BadParameter for the application window.
void windowSetPageViewCursor(HostWindow window, const AVCursorPicture* picture);

// What a window tells its owner. Page-view coordinates are pixels of the page
// view, origin at its top-left. Flags are ModifierFlag bits (Shift, Control,
// Alt). Buttons are numbered 1 (left), 2 (middle), 3 (right); a double click
// arrives as a click of count 1 and then one of count 2. Keys come as
// character codes, the special keys as Escape 27, Return 13, Tab 9,
// Backspace 8, Delete 127, arrows left 28, right 29, up 30, down 31; keys
// without a code are not reported.
//
// leave is told that the pointer left the page view (for a window of its
// own over it too); not when it moved on into a window inside the page view.
//
// closed is told, once, that someone other than the host closed the window:
// the window manager's close (a delete request), another program destroying
// its native window (xdotool windowclose) or, when no window manager runs,
// unmapping it (xdotool windowunmap; under a window manager an unmap is a
// minimise). The window's record and widget stay until windowDestroy; a
// window whose native window was destroyed this way shows nothing more.
//
// configure is told of every change of the window's screen rectangle,
// a move (its top-left changed) before a resize (its size changed). With
// windows it runs as the window system reports the change, from
// windowsServeEvents; without windows it runs from windowMove and
// windowResize, since nothing else would report the change.
struct WindowCallbacks {
    std::function<void(HostWindow, int x, int y)> motion;
    std::function<void(HostWindow)> leave;
    std::function<void(HostWindow, int x, int y, int button, std::uint32_t flags, int clicks)> button;
    std::function<void(HostWindow, std::uint16_t key, std::uint32_t flags)> key;
    std::function<void(HostWindow, WindowChange, const AVDevRect& rect)> configure;
    std::function<void(HostWindow)> closed;
};
// Replaces the window's callbacks; empty members report nothing.
void windowSetCallbacks(HostWindow window, WindowCallbacks callbacks);

// The owner keeps the window after a close from outside (the person chose
// to keep the document open). Answers whether the window still shows: a
// delete request leaves it as it was, and it then reports its next close
// again; false once its native window was destroyed or, without a window
// manager, unmapped, so that the owner makes a new one. Without windows
// the record stays and answers true.
bool windowKeepAfterClose(HostWindow window);

// Whether the widget (a GtkWidget*) is the toplevel of one of the host's
// windows, as opposed to a window a plug-in made. False for null.
bool windowIsHostToplevel(const void* widget);

} // namespace host
