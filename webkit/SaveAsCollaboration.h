#pragma once
// Saving a package document (one opened from a folder into which a
// collaboration package was unpacked) as a new collaboration package
// (".twz"), and the menu item that offers it in the host's "Save as" places.
//
// Thread: the host's user-interface thread only. Failure: host errors of
// dead menu handles pass to the caller; the handler's export reports its own
// failures.

#include "host/AVMenu.h"
#include "plugin/menus/HostMenus.h"

#include <wx/string.h>

namespace vantorel::webkit {

// The name of the item addItem makes.
inline constexpr const char* kSaveAsCollaborationItem = "PXRW:SaveAsKvxCollaboration";

// Where "Save as" items go in the host's menus: the submenu of the item
// "SaveAsSubmenu" when the host has one, else the "File" menu right after
// its item "SaveAs". Holds its menu handles until it ends.
class SaveAsMenuLocator {
public:
    explicit SaveAsMenuLocator(host::AVMenubar menubar);

    // Adds the item kSaveAsCollaborationItem with the handlers below: in the
    // submenu at its end, titled title; in the File menu titled the
    // translated "Save as " and title, right after "SaveAs" for the first
    // call and after the previous item for later ones. Nothing without
    // either menu.
    void addItem(const wxString& title);

private:
    void insertItem(host::AVMenu menu, const wxString& title, int position);

    host::AVMenubar menubar_;
    libacro::MenuRef submenu_;
    libacro::MenuRef fileMenu_;
    int position_ = -1;
};

// Enabled when there is a front document, it is not restricted (the test
// the plug-in's tools make), and it has a package record (it was opened
// from an unpacked package).
bool isSaveAsCollaborationEnabled(void* clientData = nullptr);

// For the front package document that is cached without an error: asks for
// a ".twz" path in a save dialog over the document's window (proposing the
// package's folder and the document's base name); on OK the record's
// archive becomes that path, the package manifest is written again, and the
// markup export writes the package there (the shell's exportAnnotations
// slot, with the front view's current page). Nothing in any other case.
void onSaveAsCollaborationFile(void* clientData = nullptr);

} // namespace vantorel::webkit
