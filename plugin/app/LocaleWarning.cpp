/*
 * Shows a modal warning that the user can switch off for good. showLocaleWarning reads a boolean
 * preference and returns at once when it is false; otherwise it runs the dialog, whose accept()
 * writes that preference back. The tick thus takes effect from the next call on.
 */
#include "plugin/app/LocaleWarning.h"

#include "guikit/DefaultButton.h"
#include "guikit/HostWindowGuards.h"
#include "host/AVDoc.h"
#include "libacro/WindowHelpers.h"
#include "plugin/Settings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace vantorel::plugin {

namespace {

constexpr int kMessageWidth = 350;
const char* const kDisplayLocaleWarning = "display_locale_warning";

} // namespace

SuppressableWarningDialog::SuppressableWarningDialog(wxWindow* parent, const wxString& title, const wxString& message,
                                                     const wxString& preferenceName)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      preferenceName_(preferenceName) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, message);
    // Wrapped before SetSizerAndFit below, so that the dialog is sized for the broken lines.
    text->Wrap(kMessageWidth);
    column->Add(text, 0, wxALL, 10);
    column->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                 "ID_STATICLINE1"),
                0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    doNotShow_ = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Do not show this again"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_CBDONOTSHOW");
    column->Add(doNotShow_, 0, wxALL, 10);
    auto* ok = new wxButton(this, wxID_OK, wxGetTranslation("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_OK");
    column->Add(ok, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizerAndFit(column);
    // The handler does not skip the event, so wx's own handling of wxID_OK does not run after
    // accept().
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    // Return answers OK, also from the check box (never ticks it unseen).
    guikit::useDefaultButton(*this, ok);
}

void SuppressableWarningDialog::accept() {
    // The preference means "display", the box its opposite: ticked stores false, unticked stores
    // true.
    writeSetting(kPreferencesKey, toolkit::String(preferenceName_.utf8_string()), !doNotShow_->GetValue());
    EndModal(wxID_OK);
}

void showLocaleWarning(const wxString& title, const wxString& message) {
    bool display = true;
    readSetting(display, kPreferencesKey, kDisplayLocaleWarning, true);
    if (!display)
        return;
    void* owner = libacro::hostWindowForDoc(host::avAppGetActiveDoc());
    // Declared before the dialog so that it is destroyed after it: the dialog's parent is this
    // guard's wrapper.
    const guikit::DisabledHostWindow disabledHost(owner);
    // The preference name is left to the constructor's default, which must equal
    // kDisplayLocaleWarning, or the tick would be stored under a name not read here.
    SuppressableWarningDialog dialog(disabledHost.wrapper(), title, message);
    // The wrapper only parents the dialog for wx: the dialog belongs to the
    // host's own window.
    libacro::setTransientForHostWindow(&dialog, owner);
    libacro::runModalDialog(&dialog);
}

} // namespace vantorel::plugin
