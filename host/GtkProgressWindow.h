#pragma once
// The window of a progress the person may stop (host/AVTools.h,
// avProgressSetCancellable): the progress's text as its title and above a
// bar, and a Cancel button. It comes up, centred over the front view's
// window, once the progress has run for half a second, and goes when the
// progress ends. Each time the progress changes after that (at most ten
// times a second) the display's events are served for a little while: the
// window paints and takes the person's press, and holds GTK's grab, so that
// no other window of the viewer takes input meanwhile; the views' painting
// is held for those moments (gtkViewWindowsHoldPaints). It is no modal
// window: a script runner does not take it for a dialog awaiting an answer.
//
// installGtkViewWindows installs it as the progress monitor's display; this
// header includes no GTK. User-interface thread only.

#include "host/AVTools.h"

namespace host {

// The progress changed (host/AVToolsImpl.h, ProgressShownProc).
void gtkProgressWindowFollow(const ProgressRecord& progress);
// Takes the window down at once, whatever the progress does.
void gtkProgressWindowClose();

} // namespace host
