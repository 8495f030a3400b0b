/*
 * Walks from a page view to its document, its window, the GTK widget and at last the GDK window,
 * and wraps that in a wx container to serve as a dialog parent.
 */
#include "plugin/menus/ParentWindow.h"

#include "guikit/HostWindowContainer.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/nativewin.h>

namespace vantorel::libacro {

void* hostWindowOfPageView(host::AVPageView view) {
    if (!view) {
        const host::AVDoc active = host::avAppGetActiveDoc();
        if (!active)
            return nullptr;
        view = host::avDocGetPageView(active);
    }
    // A given view decides the window by its own document, even if another document is active.
    const host::AVWindow window = host::avDocGetWindow(host::avPageViewGetAVDoc(view));
    auto* toplevel = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(window));
    if (!toplevel || !GTK_IS_WIDGET(toplevel))
        return nullptr;
    // None once another program destroyed the window.
    GdkWindow* gdkWindow = gtk_widget_get_window(toplevel);
    // A widget has no GDK window until it is realized. The pointer is borrowed: no reference is
    // added, so it lasts no longer than the host's window.
    return gdkWindow && !gdk_window_is_destroyed(gdkWindow) ? gdkWindow : nullptr;
}

wxWindow* createAcrobatParentWindow(host::AVPageView view) {
    if (!wxTheApp)
        return nullptr;
    auto* host = static_cast<GdkWindow*>(hostWindowOfPageView(view));
    return host ? new guikit::HostWindowContainer(host) : nullptr;
}

bool initAcrobatParentWindow(wxNativeContainerWindow& window, host::AVPageView view) {
    if (!wxTheApp)
        return false;
    auto* host = static_cast<GdkWindow*>(hostWindowOfPageView(view));
    // Create is tried only with a host window; on failure the caller's object is not hidden and
    // false comes back.
    if (!host || !window.Create(host))
        return false;
    window.Hide();
    return true;
}

} // namespace vantorel::libacro
