#pragma once
// Serving the window system's events in the window tests.
#include "host/AVApp.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWindows.h"

#include <gtk/gtk.h>

#include <functional>

namespace hosttest {

// Serves the window events until the condition holds.
inline void waitUntil(const std::function<bool()>& done) {
    host::windowsServeEvents();
    while (!done())
        g_main_context_iteration(nullptr, TRUE);
}

// Starts the application afresh with its windows on screen (when the
// display allows) and document views of 300 × 200 pixels; whether the
// windows are up.
inline bool startWithWindows() {
    host::AppConfig config;
    config.windows = true;
    config.viewWidth = 300;
    config.viewHeight = 200;
    host::avAppInitialize(config);
    return host::gtkViewWindowsInstalled();
}

// Asks the widget to paint itself and serves the window events until it
// did, then until the display drew it.
inline void waitForRepaint(GtkWidget* widget) {
    bool painted = false;
    const gulong id = g_signal_connect_after(widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) {
                                                 *static_cast<bool*>(data) = true;
                                                 return FALSE;
                                             }),
                                             &painted);
    gtk_widget_queue_draw(widget);
    waitUntil([&] { return painted; });
    g_signal_handler_disconnect(widget, id);
    gdk_display_sync(gdk_display_get_default());
}

} // namespace hosttest
