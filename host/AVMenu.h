#pragma once
// The application's menus, recorded state only: the menubar, menus and menu
// items with their titles, names, icons and procedures, and popup menus that
// answer what the driver queued or, in a person's session, what the person
// chose on screen. The window module shows the menubar in
// each document view (host/GtkBars.h).
//
// Everything here belongs to the user-interface thread: nothing is locked.
// avAppInitialize (host/AVApp.h) forgets every menu, item, icon and queued
// popup answer and makes the standard menubar afresh:
//   "File"  (items "Open", "Save", "SaveAs", "Close")
//   "Edit"  (item "Prefs" carrying the submenu "Prefs")
//   "View"  (item "Toolbars" carrying the submenu "Toolbars", then the
//            items "PrevPage", "NextPage", "ZoomIn", "ZoomOut")
//   "Tools"
//   "Help"  (item "AboutExtensions" carrying the submenu "AboutExtensions",
//            then the separator "endAboutPlugInGroup")
// The host's own items of "File" and "View" run the viewer's own commands
// (host/ViewerCommands.h); its other items have no procedures: running them
// does nothing. The entries of "Toolbars" are the host's too: avToolBarNew
// (host/AVToolbar.h) appends one per toolbar, titled as the toolbar and
// named "Toolbars:" and the toolbar's name, marked while the toolbar is
// shown; running it shows or hides the toolbar.
//
// Ownership. A new menu or item starts with one reference, its creator's;
// acquiring adds one and releasing drops one. A menu or item lives while it
// has a reference or a place (in the menubar, in a menu, as an item's
// submenu, as a tool button's flyout menu); one that has neither is gone, and
// every call given it raises errors::BadParameter, as for the null handle.
// Removing a menu or item takes it out of its place. A menu that goes takes
// its items with it, except those still referenced, which lose their place;
// likewise an item that goes takes its submenu. Release calls accept the
// null handle and do nothing.
//
// Positions are 0-based; adding at a position past the end appends, a
// negative one raises errors::BadParameter. Adding something that already
// has a place raises errors::BadParameter: remove it first.
//
// Titles are UTF-8; "&" marks the mnemonic as the caller wrote it. An item
// titled "-" is a separator: never enabled, never run.

#include "host/Atom.h"
#include "host/Handle.h"
#include "host/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

using AVMenubar = Handle<struct AVMenubarTag>;
using AVMenu = Handle<struct AVMenuTag>;
using AVMenuItem = Handle<struct AVMenuItemTag>;
using AVIcon = Handle<struct AVIconTag>;

// The procedures of menu items and tool buttons, each with its client data.
// An item without a compute-enabled procedure is enabled; one without a
// compute-marked procedure is not marked.
using AVExecuteProc = void (*)(void* clientData);
using AVComputeEnabledProc = bool (*)(void* clientData);
using AVComputeMarkedProc = bool (*)(void* clientData);

// ---- Icons ----------------------------------------------------------------
// An icon keeps the bytes of a BMP or PNG picture and their kind. Only the
// signature is checked ("BM" and a 14-byte file header for BMP, the 8-byte
// signature for PNG); the picture is decoded only where it is shown (a
// picture that does not decode shows as the text instead). Other bytes
// raise errors::BadParameter. Icons live until avAppInitialize.
enum class IconKind { Bmp, Png };
AVIcon avIconFromBytes(const void* bytes, std::size_t size);
IconKind avIconGetKind(AVIcon icon);
const std::vector<std::uint8_t>& avIconGetBytes(AVIcon icon);

// ---- Menubar --------------------------------------------------------------
AVMenubar avAppGetMenubar();
int avMenubarGetNumMenus(AVMenubar bar);
// The menu at an index (acquired); null out of range.
AVMenu avMenubarAcquireMenuByIndex(AVMenubar bar, int index);
// The index of a menu of the menubar; -1 when it is not one of its menus.
int avMenubarGetMenuIndex(AVMenubar bar, AVMenu menu);
// The first menu of that name in the menubar, its menus' submenus included,
// depth first (acquired); null when there is none.
AVMenu avMenubarAcquireMenuByName(AVMenubar bar, const std::string& name);
// The first item of that name in the menubar's menus and their submenus,
// depth first (acquired); null when there is none.
AVMenuItem avMenubarAcquireMenuItemByName(AVMenubar bar, const std::string& name);
// Puts a menu into the menubar before the menu at index.
void avMenubarAddMenu(AVMenubar bar, AVMenu menu, int index);

// ---- Menus ----------------------------------------------------------------
AVMenu avMenuNew(const std::string& title, const std::string& name);
// The title is copied from the text object.
AVMenu avMenuNewWithText(TextObj title, const std::string& name);
AVMenu avMenuAcquire(AVMenu menu);
void avMenuRelease(AVMenu menu);
// Takes the menu out of its place (menubar, item or tool button); a menu
// without one is left as it is.
void avMenuRemove(AVMenu menu);
Atom avMenuGetName(AVMenu menu);
std::string avMenuGetTitle(AVMenu menu);
int avMenuGetNumMenuItems(AVMenu menu);
// The item at an index (acquired); null out of range.
AVMenuItem avMenuAcquireMenuItemByIndex(AVMenu menu, int index);
// The index of an item of the menu; -1 when it is not one of its items.
int avMenuGetMenuItemIndex(AVMenu menu, AVMenuItem item);
// Puts an item into the menu before the item at position.
void avMenuAddMenuItem(AVMenu menu, AVMenuItem item, int position);
// The item carrying the menu as submenu; null when none does (not acquired).
AVMenuItem avMenuGetParentMenuItem(AVMenu menu);
// The menubar holding the menu; null when it is not in the menubar.
AVMenubar avMenuGetParentMenubar(AVMenu menu);

// Popup menus: the driver queues answers (host/Driver.h); each popup takes
// the oldest one. The answer is the first item of the menu or its submenus,
// depth first, whose title is the queued title, with or without its "&"
// marks, and that is enabled now; none when the answer is none or no such
// item exists. With nothing queued, a person at the screen answers when the
// driver's check says one does (driver::setPopupPersonCheck): the menu shows
// at the pointer and the call runs the loop until the person chose an item
// (answered when it is still an enabled item of the menu) or dismissed it
// (none); otherwise it answers none. The item answered is not acquired.
AVMenuItem avMenuDoPopUp(AVMenu menu);

// ---- Menu items -----------------------------------------------------------
// A new item; the title "-" makes a separator. The submenu, when given, must
// have no place yet: it becomes the item's. The icon may be null.
AVMenuItem avMenuItemNew(const std::string& title, const std::string& name, AVMenu submenu, bool longMenusOnly,
                         AVIcon icon);
AVMenuItem avMenuItemNewWithText(TextObj title, const std::string& name, AVMenu submenu, bool longMenusOnly,
                                 AVIcon icon);
AVMenuItem avMenuItemAcquire(AVMenuItem item);
void avMenuItemRelease(AVMenuItem item);
// Takes the item out of its menu; an item without one is left as it is.
void avMenuItemRemove(AVMenuItem item);
Atom avMenuItemGetName(AVMenuItem item);
std::string avMenuItemGetTitle(AVMenuItem item);
void avMenuItemSetTitle(AVMenuItem item, const std::string& title);
void avMenuItemSetTitleWithText(AVMenuItem item, TextObj title);
bool avMenuItemIsSeparator(AVMenuItem item);
bool avMenuItemIsLongOnly(AVMenuItem item);
AVIcon avMenuItemGetIcon(AVMenuItem item);
// The item's submenu (acquired); null when it has none.
AVMenu avMenuItemAcquireSubmenu(AVMenuItem item);
// The menu holding the item; null when it has no place (not acquired).
AVMenu avMenuItemGetParentMenu(AVMenuItem item);

// A null procedure clears that procedure.
void avMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* clientData);
void avMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc, void* clientData);
void avMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc, void* clientData);
// Whether the item is enabled / marked now: its compute procedure asked.
bool avMenuItemIsEnabled(AVMenuItem item);
bool avMenuItemIsMarked(AVMenuItem item);
// Runs the item as a user choosing it: asks whether it is enabled and, when
// it is, runs its execute procedure. Answers whether the procedure ran.
bool avMenuItemExecute(AVMenuItem item);

// ---- Changes --------------------------------------------------------------
// A count that every change of what is shown goes up by: a menu or item
// placed or taken out, an item retitled (to another title), a flyout menu
// set, avAppInitialize, and the toolbars' changes (host/AVToolbar.h: a
// toolbar made, a button added, taken off or given other texts or menu, a
// position registered or a toolbar shown or hidden). Enabled and marked
// states are asked, never counted. Whoever shows the menus compares it with
// the count they last built from.
std::uint64_t avAppMenusRevision();
// The one procedure told after each such change; null: nobody. It runs
// inside the call that made the change, often a plug-in's: it must only take
// note (schedule a rebuild), never change or show menus itself.
void avAppSetMenusChangedProc(void (*proc)(void* clientData), void* clientData);

} // namespace host
