#pragma once
// The menu bar and toolbars above each document view's page view, as GTK
// widgets: the menu bar built from the menubar model (host/AVMenu.h), then
// the viewer's own toolbar (host/ViewerCommands.h), then one toolbar per
// toolbar of the model (host/AVToolbar.h) in the order of their registered
// positions (stack, then offset; toolbars without one after them, in the
// order they were made). A toolbar whose position says hidden is not shown.
//
// The bars follow the models: a change (avAppMenusRevision) has them built
// again from the GLib loop, never inside the call that made it; enabled and
// marked states are asked of the compute procedures when a menu is about to
// show, after every command run from the bars, after every input dispatched
// to a page view, and on a timer. Activating an item runs avMenuItemExecute
// and clicking a button avToolButtonExecute, as the runner's `menu` and
// `button` commands do; errors they raise are reported as activity
// (host/Activity.h), or on standard error when nobody listens, and never
// leave the GTK signal. While the bars follow the models, a popup menu that
// a person answers (host/AVMenu.h, avMenuDoPopUp) shows as a GTK menu at
// the pointer, built as the bars' menus are, and runs a nested loop until
// the person chooses an item (not run: the popup answers it) or dismisses
// the menu.
//
// An item without a title marks a place in its menu and is not shown; nor
// is a separator that would not stand between two shown items.
//
// Widgets remember what they show: the model's name of each menu, item and
// button, so that gtkBarsReport reads the screen from the widgets alone.
// This header includes no GTK. User-interface thread only.

#include "host/GtkWindows.h"

#include <functional>
#include <string>
#include <vector>

namespace host {

// Starts following the models (a listener and a timer); gtkBarsStop ends it.
void gtkBarsStart();
void gtkBarsStop();
// Fills the bars box (a GtkBox*) of a view window and keeps it current until
// the box is destroyed.
void gtkBarsFill(HostWindow window, void* barsBox);
// Builds again every bar whose model changed and asks every item and button
// for its states now (the page view keeps its size). Nothing without bars.
void gtkBarsRefresh();
// The same, soon: once, from the GLib loop (after an input was dispatched).
void gtkBarsRefreshSoon();

// What the window shows, read from its widgets; screen rectangles are
// "X Y W H" (screen pixels of the top-left, width, height):
//   page view at X Y W H
//   menu TITLE (NAME) at X Y W H                   a menu of the menu bar
//   PATH > TITLE (NAME): enabled[, marked][ at X Y W H]
//   toolbar NAME "TITLE"[ hidden]
//     NAME[ "LABEL"]: enabled[, marked][ at X Y W H]
//     separator
//     NAME flyout[ at X Y W H]                      a button's menu arrow
//   NAME > MENU > TITLE (ITEM): enabled[, marked][ at X Y W H]  its menu's items
// Item lines are those of the runner's `show menus` (titles with their "&"
// marks, a submenu's items under its path, separators left out) and button
// lines those of its `show toolbar`; " at" is added for what is mapped on
// screen (a menu's items while it is popped up).
std::vector<std::string> gtkBarsReport(HostWindow window);

// Told, once a menu of the bars popped up and drew, of the menu items then
// on screen in its window: the item lines of gtkBarsReport that carry a
// place; once a popup menu shown to the person drew, of its items on screen
// as "popup NAME > TITLE (ITEM): enabled[, marked] at X Y W H" (a
// submenu's under "popup NAME > SUBMENU > "). One listener; an empty one
// removes it. The listener must not run the loop or change the bars.
using MenuShownListener = std::function<void(const std::vector<std::string>& items)>;
void gtkBarsSetMenuShownListener(MenuShownListener listener);

} // namespace host
