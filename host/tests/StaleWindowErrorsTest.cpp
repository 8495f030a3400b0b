// Another program destroying a host window while the host's requests on it
// are on their way: their errors, and the chain of errors behind them, end
// nothing; an error of another kind meanwhile, and the errors of requests
// sent after the host took the destruction in, reach the error handler in
// place (here a GDK error trap, which says which error it caught).
#include "host/GtkWindows.h"
#include "host/tests/ServeWindowEvents.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <gdk/gdkx.h>

using namespace host;

namespace {

TEST(StaleWindowErrors, RequestsOnAWindowDestroyedUnderThemEndNothing) {
    ASSERT_TRUE(windowsStart());
    const HostWindow view = windowCreateView("a.pdf", AVDevRect{100, 80, 400, 300});
    bool closed = false;
    WindowCallbacks callbacks;
    callbacks.closed = [&](HostWindow) { closed = true; };
    windowSetCallbacks(view, callbacks);
    auto* gdkWindow = static_cast<GdkWindow*>(windowNativeWindow(view));
    hosttest::waitUntil([&] { return gdk_window_is_viewable(gdkWindow) != 0; });
    GdkDisplay* display = gdk_display_get_default();
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
    const Window xid = gdk_x11_window_get_xid(gdkWindow);

    // Another program destroys the window; closing its connection waits
    // until the server has done so.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, xid);
    XCloseDisplay(other);

    // Sent before the host heard of it: a pixmap for the window, which is
    // never made, a graphics context on that pixmap, their use and release,
    // and the window's own mapping.
    const Pixmap pixmap = XCreatePixmap(xdisplay, xid, 8, 8, DefaultDepth(xdisplay, DefaultScreen(xdisplay)));
    GC gc = XCreateGC(xdisplay, pixmap, 0, nullptr);
    XFillRectangle(xdisplay, pixmap, gc, 0, 0, 8, 8);
    XFreeGC(xdisplay, gc);
    XFreePixmap(xdisplay, pixmap);
    XMapWindow(xdisplay, xid);
    gdk_x11_display_error_trap_push(display);
    XCreatePixmap(xdisplay, DefaultRootWindow(xdisplay), 8, 8, 3);  // no screen has depth 3
    EXPECT_EQ(gdk_x11_display_error_trap_pop(display), BadValue);

    windowsServeEvents();
    EXPECT_TRUE(closed);
    gdk_x11_display_error_trap_push(display);
    XMapWindow(xdisplay, xid);
    EXPECT_EQ(gdk_x11_display_error_trap_pop(display), BadWindow);
    windowDestroy(view);
    windowsServeEvents();
}

} // namespace
