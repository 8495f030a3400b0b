#pragma once
// A hidden wx container adopted into a host toplevel (its GdkWindow*): a
// parent for the plug-in's wx windows, never something to show or measure
// (its geometry is not the host window's). The host window stays referenced
// while the container lives; deleting the container never destroys it.
//
// When another program destroys the host window, the X server destroys the
// container's own window inside it, and wx's container would delete itself
// at once, and its children with it: a modal dialog still running (on the
// stack), displays their owners still hold, while GTK destroys (and would
// free) the container's widgets. This container stays, keeping its widgets
// referenced until after its deletion: its owner deletes it as usual, and
// its children with it. Such a container is never shown again.
//
// Every top-level window made with the container as parent (a floating
// frame, a dialog) is made transient for the host toplevel itself, so that
// a window manager keeps it above the viewer window. wx would tie it to the
// container's own hidden window instead (float-on-parent frames, dialogs),
// or to nothing.
//
// Ownership: the creator owns it (delete, or Destroy for wx's delayed
// deletion). Thread: the user-interface thread, with wx running.

#include <wx/nativewin.h>

typedef struct _GtkWindow GtkWindow;

namespace vantorel::guikit {

class HostWindowContainer : public wxNativeContainerWindow {
public:
    // hostWindow is a realised host toplevel's GdkWindow*, not null.
    explicit HostWindowContainer(void* hostWindow);
    ~HostWindowContainer() override;
    HostWindowContainer(const HostWindowContainer&) = delete;
    HostWindowContainer& operator=(const HostWindowContainer&) = delete;

    // The adopted GdkWindow*.
    void* hostWindow() const { return host_; }

    // The GtkWindow of the host toplevel holding the adopted window; null
    // once it is gone.
    GtkWindow* hostToplevel() const;

    // wx adds a top-level child once its native window exists: it is made
    // transient for the host toplevel there.
    void AddChild(wxWindowBase* child) override;

protected:
    void OnNativeDestroyed() override;

private:
    void* host_;
    // The container's own widgets (its GtkWindow and wx's client area in
    // it), referenced.
    GtkWidget* frame_;
    GtkWidget* client_;
};

// wx ties every toplevel window to the layout phase of its GdkWindow's
// frame clock and never unties it. A container's GdkWindow lies inside the
// host's, so that clock is the host window's, which outlives the container:
// the next layout of the host window would call into the deleted container.
// Called before a container is deleted; nothing once its widget is gone.
void untieFromFrameClock(wxNativeContainerWindow& container);

} // namespace vantorel::guikit
