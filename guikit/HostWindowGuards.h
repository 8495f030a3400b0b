#pragma once
// Guards that keep the host's window from taking input while a plug-in
// window runs modally: a dialog wraps the host window before ShowModal and
// unwraps it after.
//
// The host window is the GdkWindow* of a realised host toplevel (what the
// viewer layer hands out). The wrapper is a wx window adopted into it
// (wxNativeContainerWindow), hidden at once: it is a parent for wx windows,
// never something to look at or measure. Disabling and enabling act on the
// host's own GTK window. Unwrapping destroys only the wrapper, never the
// host window.
// User-interface thread only, with wx started on a display.

class wxWindow;

namespace vantorel::guikit {

// Wraps the host window and disables it. Returns the wrapper, which the
// caller hands to one of the unwrap calls; null (and nothing disabled) when
// `hostWindow` is null or wx is not running.
wxWindow* wrapHostWindowDisabled(void* hostWindow);
// Enables the host window again and destroys the wrapper; null does nothing.
void unwrapHostWindowEnabled(wxWindow* wrapper);
// Destroys the wrapper and leaves the host window's enabled state alone;
// null does nothing.
void unwrapHostWindow(wxWindow* wrapper);

// The host window wrapped and disabled for one scope (a modal dialog's run
// over it): enabled again and unwrapped when the scope ends, however it is
// left, so that a dialog that throws never leaves the host disabled.
class DisabledHostWindow {
public:
    explicit DisabledHostWindow(void* hostWindow) : wrapper_(wrapHostWindowDisabled(hostWindow)) {}
    ~DisabledHostWindow() { unwrapHostWindowEnabled(wrapper_); }
    DisabledHostWindow(const DisabledHostWindow&) = delete;
    DisabledHostWindow& operator=(const DisabledHostWindow&) = delete;

    // The wrapper, the dialog's parent; null as wrapHostWindowDisabled says.
    wxWindow* wrapper() const { return wrapper_; }

private:
    wxWindow* wrapper_;
};

} // namespace vantorel::guikit
