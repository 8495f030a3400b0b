#include "guikit/HostWindowGuards.h"

#include "guikit/HostWindowContainer.h"

#include <gtk/gtk.h>
#include <wx/app.h>

namespace vantorel::guikit {

namespace {

// The host toplevel's widget: GTK keeps it as the GdkWindow's user data.
GtkWidget* hostWidget(GdkWindow* window) {
    gpointer widget = nullptr;
    gdk_window_get_user_data(window, &widget);
    return GTK_IS_WIDGET(widget) ? GTK_WIDGET(widget) : nullptr;
}

class HostWindowWrapper : public HostWindowContainer {
public:
    explicit HostWindowWrapper(void* host) : HostWindowContainer(host) {}

    void setHostEnabled(bool enabled) {
        auto* host = static_cast<GdkWindow*>(hostWindow());
        if (gdk_window_is_destroyed(host))
            return;
        if (GtkWidget* widget = hostWidget(host))
            gtk_widget_set_sensitive(widget, enabled);
    }
};

} // namespace

wxWindow* wrapHostWindowDisabled(void* hostWindow) {
    if (!hostWindow || !wxTheApp)
        return nullptr;
    auto* wrapper = new HostWindowWrapper(hostWindow);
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
