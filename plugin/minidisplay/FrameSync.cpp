#include "plugin/minidisplay/FrameSync.h"

#include <gtk/gtk.h>
// After GTK: the X11 header's macros (None, Bool, Status) reach nothing else.
#include <gdk/gdkx.h>

namespace vantorel::orvanta::MiniDisplays {

namespace {

void turnFrameSyncOff(GtkWidget* toplevel) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (window && GDK_IS_X11_WINDOW(window))
        gdk_x11_window_set_frame_sync_enabled(window, FALSE);
}

} // namespace

void paintWithoutFrameSync(void* toplevel) {
    if (!toplevel)
        return;
    GtkWidget* widget = GTK_WIDGET(toplevel);
    g_signal_connect_after(widget, "realize", G_CALLBACK(turnFrameSyncOff), nullptr);
    if (gtk_widget_get_realized(widget))
        turnFrameSyncOff(widget);
}

} // namespace vantorel::orvanta::MiniDisplays
