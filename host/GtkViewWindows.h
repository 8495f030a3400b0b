#pragma once
// Puts the views on screen: the view window module (host/ViewWindows.h)
// over the GTK windows (host/GtkWindows.h). The application window and each
// document view become GTK toplevels, the page view a drawing area showing
// its page as pdPageDrawToRaster draws it; pointer motion, clicks and keys
// over a page view reach the page-view procedures and the active tool, and
// moves and resizes reach the window hook.
//
// Native handles given out are GtkWidget* (the toplevel and the drawing
// area); plug-ins that adopt the host's windows take the GdkWindow* of the
// realised toplevel from avAppGetGdkWindow. User-interface thread only.

#include "host/AVTypes.h"

namespace host {

// Installs the module when a display is present (starting GTK); false, with
// nothing installed and every window only recorded, without one.
bool installGtkViewWindows();
// Uninstalls it; the windows go.
void uninstallGtkViewWindows();
// Whether views are on screen.
bool gtkViewWindowsInstalled();

// The GdkWindow* of the application window; null without windows.
void* avAppGetGdkWindow();
// The page view's top-left in screen pixels; false without windows.
bool avPageViewGetScreenOrigin(AVPageView view, int& x, int& y);

} // namespace host
