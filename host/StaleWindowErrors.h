#pragma once
// Errors the X server sends back for requests that reached it after another
// program destroyed one of the process's windows (xdotool windowclose, a
// crashed parent). Such requests are in flight before the process can know
// of the destruction: their errors arrive after the window's DestroyNotify
// has been read from the connection, but often before GDK takes that event
// in, and GDK's X error handler ends the process for an error outside its
// traps. A request that fails that way leaves a hole behind it, so the
// errors come in a chain: a pixmap made for the window is never made, then
// the picture and graphics context made on that pixmap, and every later use
// and release of them fails too.
//
// The filter sits in Xlib itself, beneath whatever error handler is in place
// (GDK swaps its own in and out around every error trap, so a chained
// handler would miss the errors that arrive inside one). It drops the errors
// of a failed resource lookup (BadWindow, BadDrawable, BadPixmap, BadGC and
// the render extension's BadPicture) that arrive after a DestroyNotify was
// read and belong to requests sent before the host took that DestroyNotify
// in. Every other error goes on to the error handler in place, and so do
// these once no destruction is pending.
//
// Both calls belong to the user-interface thread; the filter itself runs in
// whichever thread reads the connection and takes a lock of its own.

#include <X11/Xlib.h>

namespace host {

// Installs the filter on the display; later calls do nothing. Call once GDK
// has opened the display.
void ignoreStaleWindowErrors(Display* display);

// The host took in the destruction of window (its DestroyNotify reached the
// GDK event filter): errors of the requests sent from now on are reported
// again.
void staleWindowTakenIn(Display* display, Window window);

} // namespace host
