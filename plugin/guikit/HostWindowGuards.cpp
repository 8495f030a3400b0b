#include "plugin/guikit/HostWindowGuards.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/nativewin.h>

namespace vantorel::guikit {

namespace {

// The host toplevel's widget: GTK keeps it as the GdkWindow's user data.
GtkWidget* hostWidget(GdkWindow* window) {
    gpointer widget = nullptr;
    gdk_window_get_user_data(window, &widget);
    return GTK_IS_WIDGET(widget) ? GTK_WIDGET(widget) : nullptr;
}

class HostWindowWrapper : public wxNativeContainerWindow {
public:
    explicit HostWindowWrapper(GdkWindow* host) : wxNativeContainerWindow(host), host_(host) {
        g_object_ref(host_);
        Hide();
    }
    ~HostWindowWrapper() override { g_object_unref(host_); }

    void setHostEnabled(bool enabled) {
        if (gdk_window_is_destroyed(host_))
            return;
        if (GtkWidget* widget = hostWidget(host_))
            gtk_widget_set_sensitive(widget, enabled);
    }

private:
    GdkWindow* host_;
};

} // namespace

wxWindow* wrapHostWindowDisabled(void* hostWindow) {
    if (!hostWindow || !wxTheApp)
        return nullptr;
    auto* wrapper = new HostWindowWrapper(static_cast<GdkWindow*>(hostWindow));
    wrapper->setHostEnabled(false);
    return wrapper;
}

void unwrapHostWindowEnabled(wxWindow* wrapper) {
    if (!wrapper)
        return;
    if (auto* ours = dynamic_cast<HostWindowWrapper*>(wrapper))
        ours->setHostEnabled(true);
    unwrapHostWindow(wrapper);
}

void unwrapHostWindow(wxWindow* wrapper) {
    // The container's own GTK window goes; the host's GdkWindow it was
    // placed in stays.
    delete wrapper;
}

} // namespace vantorel::guikit
