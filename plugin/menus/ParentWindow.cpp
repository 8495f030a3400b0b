#include "plugin/menus/ParentWindow.h"

#include "host/AVDoc.h"
#include "host/AVPageView.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/nativewin.h>

namespace vantorel::libacro {

namespace {

// Keeps the adopted GdkWindow referenced while the container lives, so that
// a host window closed first never leaves the container with a dangling
// parent.
class AcrobatParentWindow : public wxNativeContainerWindow {
public:
    explicit AcrobatParentWindow(GdkWindow* host) : wxNativeContainerWindow(host), host_(host) {
        g_object_ref(host_);
        Hide();
    }
    ~AcrobatParentWindow() override { g_object_unref(host_); }

private:
    GdkWindow* host_;
};

} // namespace

void* hostWindowOfPageView(host::AVPageView view) {
    if (!view) {
        const host::AVDoc active = host::avAppGetActiveDoc();
        if (!active)
            return nullptr;
        view = host::avDocGetPageView(active);
    }
    const host::AVWindow window = host::avDocGetWindow(host::avPageViewGetAVDoc(view));
    auto* toplevel = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(window));
    if (!toplevel || !GTK_IS_WIDGET(toplevel))
        return nullptr;
    return gtk_widget_get_window(toplevel);
}

wxWindow* createAcrobatParentWindow(host::AVPageView view) {
    if (!wxTheApp)
        return nullptr;
    auto* host = static_cast<GdkWindow*>(hostWindowOfPageView(view));
    return host ? new AcrobatParentWindow(host) : nullptr;
}

bool initAcrobatParentWindow(wxNativeContainerWindow& window, host::AVPageView view) {
    if (!wxTheApp)
        return false;
    auto* host = static_cast<GdkWindow*>(hostWindowOfPageView(view));
    if (!host || !window.Create(host))
        return false;
    window.Hide();
    return true;
}

} // namespace vantorel::libacro
