#include "libacro/WindowHelpers.h"

#include "guikit/HostWindowContainer.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/GtkViewWindows.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <vector>

namespace vantorel::libacro {

namespace {

wxDialog* modalDialog = nullptr;
wxFrame* hiddenParentFrame = nullptr;
wxWindow* hiddenParentWrapper = nullptr;

// The GdkWindow* of the toplevel that holds a host widget; null for a
// widget that is not realised.
void* toplevelGdkWindow(void* widget) {
    if (!widget || !GTK_IS_WIDGET(widget))
        return nullptr;
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(widget));
    return toplevel ? gtk_widget_get_window(toplevel) : nullptr;
}

GtkWindow* gtkWindowOf(void* gdkWindow) {
    if (!gdkWindow)
        return nullptr;
    gpointer widget = nullptr;
    gdk_window_get_user_data(static_cast<GdkWindow*>(gdkWindow), &widget);
    return GTK_IS_WINDOW(widget) ? GTK_WINDOW(widget) : nullptr;
}

void bringToFront(void* gdkWindow) {
    if (GtkWindow* window = gtkWindowOf(gdkWindow))
        gtk_window_present(window);
}

// Raises every shown window transient for the owner above it, and the
// windows transient for those above them in turn. Bounded by the process's
// toplevels: a window is raised once however the transient chain runs.
void raiseTransientsOf(GtkWindow* owner) {
    if (!owner)
        return;
    GList* toplevels = gtk_window_list_toplevels();
    std::vector<GtkWindow*> owners{owner};
    std::vector<GtkWindow*> raised;
    for (std::size_t next = 0; next < owners.size(); ++next) {
        for (GList* item = toplevels; item; item = item->next) {
            auto* window = GTK_WINDOW(item->data);
            if (gtk_window_get_transient_for(window) != owners[next] || !gtk_widget_get_mapped(GTK_WIDGET(window)) ||
                std::find(raised.begin(), raised.end(), window) != raised.end())
                continue;
            gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(window)));
            raised.push_back(window);
            owners.push_back(window);
        }
    }
    g_list_free(toplevels);
}

// The GdkWindow* of the toplevel a dialog's parent stands for: the host
// window a container was adopted into (never the hidden container itself,
// which presenting would show), a wx window's own toplevel, else the active
// view's host window. Null when that window is gone.
void* ownerWindow(wxWindow* parent) {
    void* owner = nullptr;
    if (auto* container = dynamic_cast<guikit::HostWindowContainer*>(parent))
        owner = container->hostWindow();
    else if (parent && parent->GetHandle())
        owner = toplevelGdkWindow(parent->GetHandle());
    if (!owner)
        owner = hostWindowForDoc(host::avAppGetActiveDoc());
    return owner && !gdk_window_is_destroyed(static_cast<GdkWindow*>(owner)) ? owner : nullptr;
}

// The host's modal operation for one scope: begun with the given native
// window, ended when the scope ends however it is left (what runs inside may
// throw), so the host never stays modal.
class HostModalScope {
public:
    explicit HostModalScope(void* window) { host::avAppBeginModal(window); }
    ~HostModalScope() {
        try {
            host::avAppEndModal();
        } catch (...) {
            // The host forgot its modal operations meanwhile (a new start): nothing to end.
        }
    }
    HostModalScope(const HostModalScope&) = delete;
    HostModalScope& operator=(const HostModalScope&) = delete;
};

// One modal run of a dialog inside the host for one scope: the host is told
// a modal operation runs with the dialog's window and the dialog is the
// current modal one from the start; both are undone when the scope ends.
class ModalRun {
public:
    explicit ModalRun(wxDialog* dialog) : host_(dialog->GetHandle()), previous_(modalDialog) { modalDialog = dialog; }
    ~ModalRun() { modalDialog = previous_; }
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;

private:
    HostModalScope host_;
    wxDialog* previous_;
};

// Gives the dialog its client size before it is shown. Under a window
// manager, wx shows the first window of a kind (before it knows how large
// the manager's frames are) only once the manager has told it, and then
// takes the frame out of the size it was given: the dialog's contents lose
// the title bar's height (its last row of buttons squashed) and the window
// manager, asked too late, places it by its own rules (over the viewer's
// menus). A client size given explicitly is kept whole and the dialog is
// shown at once, where it was placed.
void keepClientSizeThroughShow(wxDialog* dialog) { dialog->SetClientSize(dialog->GetClientSize()); }

struct ScreenScale {
    double x = 1.0;
    double y = 1.0;
    bool known = false;
};

const ScreenScale& screenScale() {
    static ScreenScale scale;
    if (!scale.known && wxTheApp) {
        const wxSize ppi = wxScreenDC().GetPPI();
        if (ppi.x > 0 && ppi.y > 0) {
            scale.x = ppi.x / 96.0;
            scale.y = ppi.y / 96.0;
        }
        scale.known = true;
    }
    return scale;
}

} // namespace

void* findHostMainWindow() {
    return host::avAppGetGdkWindow();
}

void* hostWindowForDoc(host::AVDoc view) {
    if (view && host::avDocIsOpen(view)) {
        if (void* window = toplevelGdkWindow(host::avPageViewGetNativeWindow(host::avDocGetPageView(view))))
            return window;
    }
    return findHostMainWindow();
}

void setTransientForHostWindow(wxWindow* window, void* hostWindow) {
    GtkWindow* host = gtkWindowOf(hostWindow);
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (host && widget && GTK_IS_WINDOW(widget))
        gtk_window_set_transient_for(GTK_WINDOW(widget), host);
}

// wx's idea of where the host window wrapper sits is wrong (it is a hidden
// container): the host's page view gives the place.
void placeOverActivePageView(wxWindow* window) {
    host::AVDoc view = host::avAppGetActiveDoc();
    if (!view)
        return;
    host::AVPageView pageView = host::avDocGetPageView(view);
    int x = 0;
    int y = 0;
    if (!pageView || !host::avPageViewGetScreenOrigin(pageView, x, y))
        return;
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
    // Centred at the size it shows at, not at one it outgrows when shown.
    if (auto* topLevel = wxDynamicCast(window, wxTopLevelWindow))
        fitOnScreen(topLevel);
    const wxSize size = window->GetSize();
    window->Move(x + (aperture.right - aperture.left - size.x) / 2, y + (aperture.bottom - aperture.top - size.y) / 2);
}

void fitOnScreen(wxTopLevelWindow* window) {
    if (!window || !wxTheApp)
        return;
    // The best size is cached: contents changed since would not reach it.
    window->InvalidateBestSize();
    const wxSize best = window->GetBestSize();
    const wxRect area = wxDisplay(window).GetClientArea();
    const wxRect old = window->GetRect();
    const wxSize size(std::min(std::max(old.width, best.x), area.width),
                      std::min(std::max(old.height, best.y), area.height));
    if (size != old.GetSize())
        window->SetSize(size);
    // A window never placed is left where the window system puts it.
    if (old.GetPosition() == wxDefaultPosition)
        return;
    // What the window took of that size (its own maximum may limit it).
    const wxSize taken = window->GetSize();
    const wxPoint place(std::clamp(old.x, area.x, std::max(area.x, area.GetRight() + 1 - taken.x)),
                        std::clamp(old.y, area.y, std::max(area.y, area.GetBottom() + 1 - taken.y)));
    if (place != old.GetPosition())
        window->Move(place.x, place.y, wxSIZE_ALLOW_MINUS_ONE);
}

void showOnScreen(wxTopLevelWindow* window, bool show) {
    if (!window)
        return;
    if (show)
        fitOnScreen(window);
    window->Show(show);
}

int runModalDialog(wxDialog* dialog) {
    int result = 0;
    {
        const ModalRun run(dialog);
        placeOverActivePageView(dialog);
        fitOnScreen(dialog);
        keepClientSizeThroughShow(dialog);
        result = dialog->ShowModal();
    }
    void* owner = ownerWindow(dialog->GetParent());
    bringToFront(owner);
    restackFloatingWindows(owner);
    return result;
}

platform::BoxAnswer runModalMessageBox(const platform::MessageBoxRequest& request) {
    platform::BoxAnswer answer{};
    {
        const HostModalScope modal(nullptr);
        answer = platform::showMessageBox(request);
    }
    restackFloatingWindows(nullptr);
    return answer;
}

platform::FileDialogAnswer runModalFileDialog(const platform::FileDialogRequest& request) {
    platform::FileDialogAnswer answer;
    {
        const HostModalScope modal(nullptr);
        answer = platform::showFileDialog(request);
    }
    restackFloatingWindows(nullptr);
    return answer;
}

void restackFloatingWindows(void* owner) {
    if (host::avAppModalDepth() > 0)
        return;
    void* viewer = hostWindowForDoc(host::avAppGetActiveDoc());
    raiseTransientsOf(gtkWindowOf(viewer));
    if (owner && owner != viewer)
        raiseTransientsOf(gtkWindowOf(owner));
}

wxDialog* currentModalDialog() {
    return modalDialog;
}

wxFrame* createHiddenParentFrame() {
    if (hiddenParentFrame || !wxTheApp)
        return hiddenParentFrame;
    void* host = hostWindowForDoc(host::avAppGetActiveDoc());
    // The wrapper parents the frame for wx's bookkeeping and makes it
    // transient for the host's toplevel.
    wxWindow* wrapper = nullptr;
    if (host)
        wrapper = new guikit::HostWindowContainer(host);
    hiddenParentWrapper = wrapper;
    hiddenParentFrame = new wxFrame(wrapper, wxID_ANY, "emptyFrame", wxDefaultPosition, wxSize(0, 0),
                                    wxFRAME_NO_TASKBAR, wxFrameNameStr);
    host::avWinRegisterModeless(hiddenParentFrame->GetHandle());
    hiddenParentFrame->Show();
    return hiddenParentFrame;
}

void destroyHiddenParentFrame() {
    if (!hiddenParentFrame)
        return;
    host::avWinUnregisterModeless(hiddenParentFrame->GetHandle());
    hiddenParentFrame->Destroy();
    if (hiddenParentWrapper)
        hiddenParentWrapper->Destroy();
    hiddenParentFrame = nullptr;
    hiddenParentWrapper = nullptr;
}

double screenScaleX() {
    return screenScale().x;
}

double screenScaleY() {
    return screenScale().y;
}

bool fitsOnScreen(int width, int height) {
    if (!wxTheApp || wxDisplay::GetCount() == 0)
        return true;
    const wxRect screen = wxDisplay(0u).GetGeometry();
    return screen.width >= width && screen.height >= height;
}

bool hostFrameOfView(host::AVDoc view, host::AVDevRect& frame) {
    if (!view || !host::avDocIsOpen(view) || !host::avDocGetPageView(view))
        return false;
    const host::AVWindow window = host::avDocGetWindow(view);
    if (!window)
        return false;
    frame = host::avWindowGetFrame(window);
    // On screen the page view sits below the window's menu bar and
    // toolbars: windows placed over the view land on the page, not on them.
    int x = 0, y = 0;
    if (host::avPageViewGetScreenOrigin(host::avDocGetPageView(view), x, y)) {
        frame.right += x - frame.left;
        frame.bottom += y - frame.top;
        frame.left = x;
        frame.top = y;
    }
    return true;
}

void unregisterModelessQuietly(void*& handle) {
    void* registered = handle;
    handle = nullptr;
    if (!registered)
        return;
    try {
        host::avWinUnregisterModeless(registered);
    } catch (...) {
        // The host started afresh meanwhile and knows the window no more.
    }
}

} // namespace vantorel::libacro
