#include "plugin/minidisplay/DirectPaint.h"

#include <gtk/gtk.h>
// After GTK: the X11 header's macros (None, Bool, Status) reach nothing else.
#include <gdk/gdkx.h>

namespace vantorel::orvanta::MiniDisplays {

namespace {

// Adds the widget's area, in the toplevel's coordinates, to the cairo path.
bool addArea(cairo_t* cairo, GtkWidget* toplevel, GtkWidget* widget) {
    int x = 0;
    int y = 0;
    if (!gtk_widget_is_drawable(widget) || !gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y))
        return false;
    cairo_rectangle(cairo, x, y, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    return true;
}

} // namespace

bool paintNow(void* toplevel, void* const* widgets, std::size_t count) {
    if (!toplevel || !GTK_IS_WINDOW(toplevel))
        return false;
    GtkWidget* window = GTK_WIDGET(toplevel);
    GdkWindow* native = gtk_widget_get_window(window);
    if (!gtk_widget_is_drawable(window) || !native || !GDK_IS_X11_WINDOW(native))
        return false;
    // A context on the window itself, outside a frame. GDK deprecates this
    // call in favour of drawing inside a frame, which is what is avoided
    // here; it still draws on the window as it always did.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    cairo_t* cairo = gdk_cairo_create(native);
    G_GNUC_END_IGNORE_DEPRECATIONS
    bool any = false;
    for (std::size_t i = 0; i < count; ++i)
        any = addArea(cairo, window, GTK_WIDGET(widgets[i])) || any;
    if (any) {
        cairo_clip(cairo);
        // Drawn into a buffer of the window's kind (as GDK's frame buffer
        // is, without alpha) and copied in one step, so that the screen
        // never shows an area's background without its text.
        cairo_push_group_with_content(cairo, CAIRO_CONTENT_COLOR);
        gtk_widget_draw(window, cairo);
        cairo_pop_group_to_source(cairo);
        cairo_paint(cairo);
    }
    cairo_destroy(cairo);
    return true;
}

} // namespace vantorel::orvanta::MiniDisplays
