#pragma once
// How the plug-in's wx windows live beside the host's windows: running a
// dialog modally over the viewer, finding the host window a dialog belongs
// to, the hidden frame that modeless windows take as parent, and the
// screen's scale and size.
//
// Host windows are the GdkWindow* of a realised host toplevel (what the
// guards of guikit/HostWindowGuards.h wrap); null without windows.
// User-interface thread only; the process slots (the modal dialog shown, the
// hidden frame) are not locked and not reentrant.

#include "host/AVTypes.h"
#include "platform/dialogs/Dialogs.h"

namespace host {
struct AVDevRect;
}

class wxDialog;
class wxFrame;
class wxTopLevelWindow;
class wxWindow;

namespace vantorel::libacro {

// The GdkWindow* of the toplevel holding the view's page view; for a null
// view, or one without a window, findHostMainWindow().
void* hostWindowForDoc(host::AVDoc view);
// The GdkWindow* of the host's application window; null without windows.
void* findHostMainWindow();

// Makes the wx toplevel window (a dialog or frame) transient for the host
// toplevel whose GdkWindow* is given, so that it belongs to that window and
// is kept above it. wx, given a wrapper of a host window as parent, makes
// its windows transient for the wrapper's own hidden child window instead.
// Nothing for a null host window or a window that is no GTK toplevel.
void setTransientForHostWindow(wxWindow* window, void* hostWindow);

// Centres the window over the active page view as the host places it on
// screen, a top-level window at the size fitOnScreen gives it; leaves it
// where it is without an active view or without windows.
void placeOverActivePageView(wxWindow* window);

// Fits a top-level window to its contents and its screen before it is
// shown: at least its contents' best size (as its sizer lays them out), no
// larger than the client area of the display it is on (the primary display
// when it is on none yet), and moved where it lies wholly on that display.
// Placing a window by centring it (on a hidden host container or over a
// narrow page view) can leave it partly off the screen; a window made at a
// fixed size, or sized from a parent, can be smaller than its contents.
// Call it after the window is placed, right before every Show (modal runs
// through runModalDialog do it themselves). Nothing for null or while wx
// does not run.
void fitOnScreen(wxTopLevelWindow* window);
// fitOnScreen, then shows the window (modeless); with show false it only
// hides it. Nothing for null.
void showOnScreen(wxTopLevelWindow* window, bool show = true);

// Shows the dialog modally inside the host: the host is told a modal
// operation runs with the dialog's window for its whole run (so the viewer
// takes no input), the dialog is placed over the active page view when the
// host gives its place and fitted to the screen (fitOnScreen), its client
// area keeps that size when a window manager frames it (also the first
// dialog of a session), and currentModalDialog() names it meanwhile. Afterwards the owner (the
// dialog's parent, else the active view's host window) is brought to the
// front, and the windows floating over it above it again
// (restackFloatingWindows). Returns ShowModal's code. When anything
// throws (ShowModal included) the host's modal operation is ended and
// currentModalDialog() is back to what it was before the exception goes on
// to the caller. The caller keeps ownership of the dialog.
int runModalDialog(wxDialog* dialog);
// Asks the process's dialog seam (platform/dialogs) for the message box
// while the host is told a modal operation runs (without a window of its
// own), so the viewer takes no input until the box is answered. The host's
// modal operation is ended however the answerer returns, also when it
// throws (the exception then goes on to the caller). Returns the answer.
platform::BoxAnswer runModalMessageBox(const platform::MessageBoxRequest& request);
// The same for a file dialog: the seam's answer, asked while the host is
// told a modal operation runs.
platform::FileDialogAnswer runModalFileDialog(const platform::FileDialogRequest& request);
// Once no modal operation runs any more: raises the windows floating over
// the active view's host window (every shown window transient for it, and
// those transient for them) above it again, and those of owner (a GdkWindow*,
// may be null) when that is another window. Without a window manager nothing
// else restacks them: bringing the viewer window to the front after a modal
// dialog would leave the coordinate displays, the inbox indicator and the
// tool windows hidden below it. With one, the raise changes nothing. The
// message box and file dialog runs above do it when they end.
void restackFloatingWindows(void* owner);

// The dialog runModalDialog shows now (the innermost of nested runs); null
// when none.
wxDialog* currentModalDialog();

// A hidden frame that modeless wx windows take as parent, made on the first
// call under a wrapper of the active view's host window (kept transient for
// the host's toplevel, registered in the host's window table as a modeless
// dialog) and returned by every later call. Null while wx does not run.
wxFrame* createHiddenParentFrame();
// Takes the hidden frame out of the host's window table and destroys it with
// its wrapper (wx deletes them when idle); the next createHiddenParentFrame
// makes a new one. Nothing when there is none. Unload calls it after the
// plug-in's modeless windows are gone, so that wx can be cleaned up.
void destroyHiddenParentFrame();

// The screen rectangle of the view's page view (the host window's frame
// moved to where the page view shows, below the window's bars), when the
// view is open, has a page view and a window; false otherwise.
bool hostFrameOfView(host::AVDoc view, host::AVDevRect& frame);

// Takes a window the caller registered as a modeless dialog out of the
// host's window table and forgets it (handle := null); nothing for null.
// A host started afresh meanwhile no longer knows the window: that is no
// error.
void unregisterModelessQuietly(void*& handle);

// The screen's logical pixels per inch divided by 96. Read from the screen
// the first time wx runs when asked; 1.0 (not kept) before that.
double screenScaleX();
double screenScaleY();

// False when the primary screen is narrower than width or lower than height
// (pixels); true when no screen is known.
bool fitsOnScreen(int width, int height);

} // namespace vantorel::libacro
