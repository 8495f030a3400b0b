/*
 * Combines fixed product text, the caller's date and a picture path, rebuilt from the environment
 * on each call, into a new dialog.
 */
#include "plugin/menus/ToolbarAbout.h"

#include "guikit/Dialogs.h"

#include <cstdlib>

namespace vantorel::libacro {

wxString toolbarAboutPicturePath() {
    const char* folder = std::getenv("CARTELLE_DATA");
    // wx opens the part after "#zip:" as a member inside the archive.
    return wxString::FromUTF8(folder ? folder : "") + "/resource.zip#zip:Cxlt-Toolbar.bmp";
}

guikit::AboutDialog* newToolbarAboutDialog(wxWindow* parent, const wxDateTime& buildDate) {
    return new guikit::AboutDialog(kToolbarProductTitle, parent, kToolbarVersion, buildDate,
                                   toolbarAboutPicturePath(), wxString());
}

} // namespace vantorel::libacro
