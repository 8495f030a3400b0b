#pragma once
// Puts the views on screen: the view window module (host/ViewWindows.h)
// over the GTK windows (host/GtkWindows.h). The application window and each
// document view become GTK toplevels, the page view a drawing area showing
// its page as pdPageDrawToRaster draws it, with every drawing call on the
// page view painted over it at once (host/PageViewPainter.h) until that part
// is invalidated. What is invalidated is painted once for all the
// invalidations made before the loop runs again (before GTK paints the
// windows), or before the next drawing call on the view: a command that
// changes thousands of annotations draws the page once. Pointer motion,
// clicks and keys over a page view reach the page-view procedures and the
// active tool, and moves and resizes reach the window hook. A progress the
// person may stop shows in a window of its own (host/GtkProgressWindow.h).
//
// Native handles given out are GtkWidget* (the toplevel and the drawing
// area); plug-ins that adopt the host's windows take the GdkWindow* of the
// realised toplevel from avAppGetGdkWindow. User-interface thread only.

#include "host/AVTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

// Installs the module when a display is present (starting GTK); false, with
// nothing installed and every window only recorded, without one.
bool installGtkViewWindows();
// Uninstalls it; the windows go.
void uninstallGtkViewWindows();
// Whether views are on screen.
bool gtkViewWindowsInstalled();

// The GdkWindow* of the application window; null without windows, and once
// another program destroyed it.
void* avAppGetGdkWindow();
// The page view's top-left in screen pixels; false without windows.
bool avPageViewGetScreenOrigin(AVPageView view, int& x, int& y);

// What the front view's window shows, read from its widgets: the page
// view's screen rectangle, the menu bar's menus and items and the toolbars'
// buttons (host/GtkBars.h, gtkBarsReport); "no document window" without
// one. Builds the bars the models changed first, and serves the loop until
// the windows have been laid out and painted (windowsWaitForPaints).
std::vector<std::string> gtkViewWindowsReportScreen();

// A person's input over a page view, as it is about to be dispatched to the
// views code: pointer motion (avDispatchAdjustCursor), the pointer leaving
// the page view (avDispatchLeave), a left click (avDispatchClick), a right
// click (avDispatchRightClick) or a key (avDispatchKeyDown). x and y are
// page-view device pixels (for keys and leaving, 0);
// flags are ModifierFlag bits; clicks counts 1 for a single click and 2 for
// the second press of a double click; key is the character code.
enum class InputKind { Move, Leave, Click, RightClick, Key };
struct InputEvent {
    InputKind kind = InputKind::Move;
    AVDoc view;
    int x = 0;
    int y = 0;
    std::uint32_t flags = 0;
    int clicks = 0;
    std::uint16_t key = 0;
};
// Told of each such event: before, just before it is dispatched; after,
// once it was, with whether a procedure or the active tool handled it
// (false for leaving, which nothing answers; the view may have closed
// meanwhile). Empty members are not called.
struct InputListener {
    std::function<void(const InputEvent&)> before;
    std::function<void(const InputEvent&, bool handled)> after;
};
// Installs the one listener, replacing the previous one; an empty one
// removes it. The listener must not close the view it is told of.
void gtkViewWindowsSetInputListener(InputListener listener);

// While held, what the views invalidate is not painted when the loop is
// served (a drawing call on a view still paints it first): a long
// operation that serves the loop for its progress window would otherwise
// draw the whole page each time. Released, what is pending is painted at
// the loop's next turn.
void gtkViewWindowsHoldPaints(bool hold);

// Whether someone other than the host closed the application window since
// the module was installed (host/GtkWindows.h, WindowCallbacks::closed);
// false again once the person kept the session going with that window
// still shown.
bool gtkViewWindowsAppWindowClosed();
// How gtkViewWindowsRunUntilClosed ended.
// LastViewClosed: the last view's window was closed from outside;
// NoDocumentLeft: no view is open (closed by the viewer's own command or a
// plug-in, or none was open at the start).
enum class SessionEnd { NoWindows, AppWindowClosed, LastViewClosed, NoDocumentLeft };
// Runs the default GLib loop, blocking, while a person uses the windows:
// until someone other than the host closes the application window, or no
// view is open any more (the last one's window closed from outside, or the
// last view closed by File > Close or a plug-in). A view whose window is
// closed that way is closed as the person's close does (viewerCloseView,
// host/ViewerCommands.h: asking first about unsaved changes, then
// avDocClose with its notifications) between two iterations of the loop;
// when the person keeps it open, its window stays, or one is made anew for
// it when the other program destroyed or hid the old one. When the
// application window is closed, the views with unsaved changes are closed
// the same way (viewerCloseUnsavedViews) before the session ends; when the
// person keeps one open, the session goes on (and an application window
// that still shows hears of its next close). Before it returns the display's pending events
// are taken in (windowsServeEvents), so that a window destroyed by another
// program is known to be gone. The application window and the views left
// open stay for the caller to close. Answers NoWindows at once, running
// nothing, without windows. May run inside a nested loop (a plug-in's modal
// dialog); a caller's own sources keep being dispatched, so a caller
// running from a recursing source must keep it from running (or from being
// ready) meanwhile. Errors of avDocClose propagate.
SessionEnd gtkViewWindowsRunUntilClosed();

} // namespace host
