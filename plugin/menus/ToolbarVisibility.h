#pragma once
// The product menu's item that shows or hides the plug-in's toolbar
// (names::kShowToolbarItem, made on hosts older than version 10). The host
// lists every toolbar as a checkable entry of the submenu of its menubar
// item "Toolbars", titled as the toolbar and marked while it is shown; the
// item runs the plug-in toolbar's entry and takes its title from the
// entry's mark, so the two never disagree whichever of them the user chose.
//
// Failure: without the host's "Toolbars" item, or without an entry titled
// as the plug-in's toolbar, the item keeps its title and choosing it does
// nothing. Nothing is reported.
// Thread: the user-interface thread only.

#include "plugin/menus/HostMenus.h"

#include <cstddef>

namespace vantorel::libacro {

// How much of an entry's title is compared, in bytes.
constexpr std::size_t kToolbarEntryTitleBytes = 250;

// The host's entry for the plug-in's toolbar, acquired (the holder releases
// it): the first item of the "Toolbars" item's submenu whose title equals,
// byte for byte, the title the shell gives its toolbar (toolbarTitle(),
// plugin/menus/ProductMenus.h), both cut to kToolbarEntryTitleBytes. None
// when there is no "Toolbars" item, it has no submenu, or no entry matches.
MenuItemRef findToolbarMenuItem();

namespace procs {

// The item's execute procedure: runs the host's entry, which shows or hides
// the toolbar.
void toggleToolbarShown(void*);
// The item's compute-marked procedure: titles the item, through the
// catalogue, with what choosing it does next ("&Hide Vantorel Toolbar"
// while the host marks the entry, "&Show Vantorel Toolbar" otherwise) and
// answers false, so that the item itself never shows a mark.
bool retitleToolbarItem(void*);

} // namespace procs

} // namespace vantorel::libacro
