#pragma once
// The warning that the chosen language is not supported, with its
// do-not-show-again box (the boolean preference "display_locale_warning").
// User-interface thread only, with wx running.

#include <wx/dialog.h>

class wxCheckBox;

namespace vantorel::plugin {

// A warning in one column: the message wrapped at 350 pixels, a line, the
// check box "Do not show this again" and the button "OK". OK writes the
// negation of the box as the boolean preference `preferenceName` (no
// observer is told) and closes the dialog with wxID_OK.
class SuppressableWarningDialog : public wxDialog {
public:
    SuppressableWarningDialog(wxWindow* parent, const wxString& title, const wxString& message,
                              const wxString& preferenceName = "display_locale_warning");

    wxCheckBox* doNotShowBox() const { return doNotShow_; }
    // What OK does (also for tests driving the dialog).
    void accept();

private:
    wxCheckBox* doNotShow_ = nullptr;
    wxString preferenceName_;
};

// Unless the preference "display_locale_warning" is false (default true),
// shows the dialog modally over the active view's host window (disabled
// meanwhile, and the dialog transient for it) through
// libacro::runModalDialog.
void showLocaleWarning(const wxString& title, const wxString& message);

} // namespace vantorel::plugin
