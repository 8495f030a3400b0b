#pragma once
// The plug-in's About box, its multiple-choice dialog, picture controls and
// the cursor reset. User-interface thread only, with wx started.

#include <wx/choicdlg.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>

namespace vantorel::guikit {

// A static bitmap control on `parent` showing the picture at `path`, opened
// through wx's virtual file system (so "archive.zip#zip:member.bmp" works;
// the archive handler must be registered). Returns the new control, owned
// by `parent`, or null when the path does not open or holds no picture.
wxStaticBitmap* loadStaticBitmap(const wxString& path, wxWindow* parent);

// The About box: the picture at `imagePath` when it loads, the product's
// name, version and build date (left out when not valid), the maker's lines
// and `extraText`, and an OK button. The caller shows it modally and
// destroys it.
class AboutDialog : public wxDialog {
public:
    AboutDialog(const wxString& productName, wxWindow* parent, const wxString& version,
                const wxDateTime& buildDate, const wxString& imagePath, const wxString& extraText);
    ~AboutDialog() override;
};

// wx's multiple-choice dialog whose OK and Cancel buttons carry the
// plug-in's own translations of "OK" and "Cancel".
class MultiChoiceDialog : public wxMultiChoiceDialog {
public:
    MultiChoiceDialog(const wxString& message, const wxString& caption, wxWindow* parent,
                      const wxArrayString& choices, const wxPoint& pos = wxDefaultPosition);
    ~MultiChoiceDialog() override;
};

// Gives windows back their own cursors (after a busy or tool cursor).
void restoreCursor();

} // namespace vantorel::guikit
