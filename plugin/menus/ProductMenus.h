#pragma once
// Everything the plug-in puts into the host's menus and toolbar when it
// starts: the preferences item, the toolbar with its buttons and flyout
// menus, the product menu with its submenu and properties item, the About
// item in the maker's submenu and the help menu.
//
// Titles go through the plug-in's translation catalogue; names are host
// atoms and never translated. Objects are made once per initialisation and
// stay until the host quits; a second initialisation in one run finds the
// product menu and the toolbar and adds to them.
// Failure: a host menu that is absent ("Prefs", "Help", "AboutExtensions")
// makes the step that needs it do nothing; a toolbar that cannot be made
// gets no buttons. Nothing is reported.
// Thread: the user-interface thread only.

#include "host/AVToolbar.h"
#include "plugin/menus/HostMenus.h"

#include <string>

namespace vantorel::libacro {

// The product menu "PXRW:ZVQ": found, or made and put into the menubar just
// before the host's "Tools" menu (at the end without one). None only when
// the host refuses it.
MenuRef acquireProductMenu();
// The maker's About submenu "PXRW:ZVQAbout": found (a separator appended),
// or made and, when the host has "AboutExtensions", carried by a new item
// at its top.
MenuRef acquireMakerAboutMenu();

// What the menus depend on at start: the preference draw_track_flag, and
// the host's major version (below 10 the product menu also has the item
// that shows or hides the toolbar).
struct HostMenuOptions {
    bool drawTrackFlag = true;
    int hostMajorVersion = 11;
};

// The options of this run: the preference and the host's version.
HostMenuOptions currentHostMenuOptions();

// The title the toolbar is made with: the translation of "Vantorel
// Cart&elle" in UTF-8, cut to the host's limit (MaxToolBarTitleBytes)
// without cutting a character.
std::string toolbarTitle();

void addPreferencesItem();
// The toolbar "PXRW:GISBar" (found or made) with its buttons; the toolbar,
// or null when it could not be made.
host::AVToolBar addToolbar(const HostMenuOptions& options);
void addProductSubmenu(const HostMenuOptions& options);
void addPropertiesItem();
void addAboutItem();
void addHelpMenu();

// All of the above, in that order.
void installHostMenus(const HostMenuOptions& options);

} // namespace vantorel::libacro
