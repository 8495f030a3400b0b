#pragma once
// A picture of the viewer as a person sees it: what the screen shows over
// the application window's rectangle and the front document window's (its
// menu bar, toolbars and page view), plug-in windows lying over them
// included (a capture of a window alone would show black where they
// overlap it); or what it shows over one plug-in window chosen by its title.
// This header includes no GTK. User-interface thread only.

#include <string>

namespace host {

// Serves pending events, lets every visible window paint what it has queued,
// then writes the screen over those rectangles' union (clipped to the
// screen) to `file` as a PNG. False with a text in *error (never null)
// without windows, without an application window on screen, or when the
// file cannot be written. Runs the default GLib loop meanwhile (for at most
// about a second when a window never paints): a caller's own sources may be
// dispatched inside this call.
bool snapshotApplicationWindow(const std::string& file, std::string* error);

// As snapshotApplicationWindow, over the rectangle of the newest window
// titled exactly `title` among those host/WindowInspect.h lists (the
// plug-ins' windows, as `show windows` names them), what lies over it
// included. False with a text in *error as above, and when no such window is
// shown (the text names the titles that are).
bool snapshotWindow(const std::string& file, const std::string& title, std::string* error);

} // namespace host
