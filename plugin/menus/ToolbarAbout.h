#pragma once
// The toolbar's About box, chosen from the maker's About submenu: the
// product title "Toolbar", the version "7.0.3.69", the plug-in's build date
// and the toolbar's picture from the install folder's archive.
// User-interface thread only; the dialog needs wx started.

#include <wx/datetime.h>
#include <wx/string.h>

class wxWindow;

namespace vantorel::guikit {
class AboutDialog;
}

namespace vantorel::libacro {

constexpr const char* kToolbarProductTitle = "Toolbar";
constexpr const char* kToolbarVersion = "7.0.3.69";

// The picture as a wx file-system path: the install folder (CARTELLE_DATA)
// followed by "/resource.zip#zip:Cxlt-Toolbar.bmp". Without the variable
// the path names no folder and the box shows no picture.
wxString toolbarAboutPicturePath();

// The box, for the caller to show modally and destroy.
guikit::AboutDialog* newToolbarAboutDialog(wxWindow* parent, const wxDateTime& buildDate);

} // namespace vantorel::libacro
