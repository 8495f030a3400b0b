#include "guikit/HostWindowContainer.h"

#include <gtk/gtk.h>

namespace vantorel::guikit {

namespace {

void keep(GtkWidget* widget) {
    if (widget)
        g_object_ref(widget);
}

// Let go of once wx's own destruction, which still acts on them, is over:
// at the loop's next turn, ahead of anything else that is ready. At idle
// priority the widgets would stay for as long as the loop never ran dry (a
// script running command after command, a busy viewer), a window's worth
// for every container deleted meanwhile.
void releaseLater(GtkWidget* widget) {
    if (widget)
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer kept) {
                g_object_unref(kept);
                return G_SOURCE_REMOVE;
            },
            widget, nullptr);
}

} // namespace

HostWindowContainer::HostWindowContainer(void* hostWindow)
    : wxNativeContainerWindow(static_cast<GdkWindow*>(hostWindow)), host_(hostWindow), frame_(m_widget),
      client_(m_wxwindow) {
    g_object_ref(host_);
    keep(frame_);
    keep(client_);
    Hide();
}

HostWindowContainer::~HostWindowContainer() {
    untieFromFrameClock(*this);
    g_object_unref(host_);
    releaseLater(client_);
    releaseLater(frame_);
}

GtkWindow* HostWindowContainer::hostToplevel() const {
    auto* host = static_cast<GdkWindow*>(host_);
    if (gdk_window_is_destroyed(host))
        return nullptr;
    // The adopted window may be one inside the toplevel (a page view's).
    gpointer widget = nullptr;
    gdk_window_get_user_data(gdk_window_get_toplevel(host), &widget);
    return widget && GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void HostWindowContainer::AddChild(wxWindowBase* child) {
    wxNativeContainerWindow::AddChild(child);
    if (!child || !child->IsTopLevel())
        return;
    GtkWidget* widget = static_cast<wxWindow*>(child)->GetHandle();
    GtkWindow* host = hostToplevel();
    if (host && widget && GTK_IS_WINDOW(widget) && widget != GTK_WIDGET(host))
        gtk_window_set_transient_for(GTK_WINDOW(widget), host);
}

void HostWindowContainer::OnNativeDestroyed() {
    // Nothing to let go of: GTK destroys the container's widgets once GDK
    // hands on the destruction, and the references taken at the start keep
    // them valid for wx; GDK knows its window is gone, so nothing done to the
    // container later reaches the X server.
}

void untieFromFrameClock(wxNativeContainerWindow& container) {
    GtkWidget* widget = container.GetHandle();
    if (!widget || !gtk_widget_get_realized(widget))
        return;
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
        g_signal_handlers_disconnect_matched(clock, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             static_cast<wxWindowGTK*>(&container));
}

} // namespace vantorel::guikit
