#pragma once
// What the user sees of pinlore in the host: the markup toolbar with one
// button per markup kind, the markup menu "PXRW:PinloreToolbarSub" with the
// matching items, the collaboration submenu whose items forward to geo, the
// markup menu's item in the product menu, and on hosts before version 10
// the item that shows or hides the toolbar. Also the execute and
// compute-enabled procedures of these buttons and items.
//
// Ownership: the toolbar, the menus and the items live until the process
// ends; the stamp menu's extra reference is kept in markupUi() and released
// at unload. Failure: a host object the host refuses to make is skipped;
// messages go through geo's translation and message box; without geo's
// table or document manager the buttons do nothing and are disabled. No
// procedure handed to the host lets an exception out. Thread: the host's
// user-interface thread only; nothing is locked.

#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTypes.h"

#include <string>

namespace vantorel::acrokit {
class PdflGeoDoc;
}

namespace vantorel::pinlore {

inline constexpr const char* kMarkupMenuName = "PXRW:PinloreToolbarSub";
inline constexpr const char* kCollaborationMenuName = "PXRW:KrlqInfoSub";
inline constexpr const char* kMarkupProductItemName = "PXRW:PinloreToolbar";
inline constexpr const char* kShowToolbarItemName = "PXRW:ZelkShowMI";
inline constexpr const char* kProductMenuName = "PXRW:ZVQ";

// The handles initialisation makes and later procedures use.
struct MarkupUi {
    host::AVToolBar toolbar;
    host::AVMenu textMenu;
    // A held reference to the stamp button's menu (released at unload).
    host::AVMenu stampMenu;
    // The toolbar's title (UTF-8): its entry in the "Toolbars" submenu.
    std::string toolbarTitle;
};
MarkupUi& markupUi();

// Initialisation of the toolbar and menus, in order: the icon folder
// beside the module unless one is set, the tool list, the
// toolbar titled with geo's translation of "Vantorel Pin&lore" and its
// default position, the markup menu, the buttons and items
// (buildMarkupMenusAndToolbar), and the product menu's item
// "PXRW:PinloreToolbar" at index 1. A second call in one run finds the
// toolbar and adds nothing to it.
void installMarkupUserInterface();

// The buttons and items of every markup tool, the collaboration submenu and
// on hosts before version 10 "PXRW:SEP002" and "PXRW:ZelkShowMI". Needs
// markupUi().toolbar and textMenu.
void buildMarkupMenusAndToolbar();

// The product menu "PXRW:ZVQ" (acquired: the caller releases it), found in
// the menubar or made as geo's shell makes it: titled with the translation
// of "Vanto&rel", before the "Tools" menu (at the end without one), with
// "PXRW:DummyTop", the separator "PXRW:DBSep" and "PXRW:BottomTop".
host::AVMenu acquireProductMenu();

// What the markup buttons call to activate a host tool for the front
// document (the markup placement tool's activation, set at initialisation);
// none: the buttons activate nothing.
using MarkupToolActivator = bool (*)(host::AVDoc view, const std::string& toolName);
void setMarkupToolActivator(MarkupToolActivator activator);

// Procedures of the buttons and items (client data: the kind's text for
// markupButtonExecute, else unused).
void markupButtonExecute(void* kind);
bool markupsAllowed(void* = nullptr);
bool markupsAllowedOrNoDocument(void* = nullptr);
bool filterItemEnabled(void* = nullptr);
void importItemExecute(void* = nullptr);
bool alwaysEnabled(void* = nullptr);
void toggleMarkupToolbar(void* = nullptr);
// Whether the markup toolbar is shown: its "Toolbars" entry is marked.
bool markupToolbarShown();
// Never marks: retitles "PXRW:ZelkShowMI" to "&Hide Pinlore Toolbar" while
// the toolbar is shown, "&Show Pinlore Toolbar" otherwise.
bool updateToolbarMenuTitle(void* = nullptr);

// geo's cached document of the front view; null without a front view, geo's
// document manager or a cached document.
acrokit::PdflGeoDoc* frontCachedGeoDoc();
// geo's translation as a new host text (owned by the caller); the message
// id itself when geo does not answer.
host::TextObj markupTranslatedText(const char* messageId);
std::string markupTranslatedUtf8(const char* messageId);
// geo's refusal to place markups in the front document; empty when allowed.
std::string markupRefusalText();
// The text translated through geo (at most 999 bytes) in geo's message box.
void showTranslatedMessage(const std::string& text);
// The toolbar's entry of the host's "Toolbars" submenu (acquired: the caller
// releases it); null when there is none.
host::AVMenuItem findToolbarMenuItem();

} // namespace vantorel::pinlore
