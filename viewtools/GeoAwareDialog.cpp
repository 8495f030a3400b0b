#include "viewtools/GeoAwareDialog.h"

#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/LabelWrap.h"
#include "libacro/WindowHelpers.h"
#include "plugin/UserPreferences.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>

namespace vantorel::viewtools {

namespace {

using guikit::kDialogItemBorder;

// The controls' identifiers, fresh ones taken when the library loads.
const wxWindowID kHintTextId = wxNewId();
const wxWindowID kHintLineId = wxNewId();
const wxWindowID kDoNotShowId = wxNewId();
const wxWindowID kHintOkId = wxNewId();

constexpr int kHintWrapWidth = 350;

// The paragraphs are translated one by one; a blank line parts them.
wxString hintText() {
    const char* const paragraphs[] = {
        "Single-clicking freezes and unfreezes the coordinate display.",
        "Double-clicking centers the location on screen and freezes the coordinate display.",
        "Right-clicking displays a shortcut menu from which you can control the visibility of the "
        "mini-coordinate display and the GeoLocator, Google map a point on the map and measure length and area.",
        "Refer to the online Help for more information about the GeoTool tool.",
    };
    wxString text;
    for (const char* paragraph : paragraphs) {
        if (!text.empty())
            text += "\n\n";
        text += wxGetTranslation(paragraph);
    }
    return text;
}

} // namespace

GeoAwareDialog::GeoAwareDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("GeoTool"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new guikit::zvqStaticText(kHintWrapWidth, this, kHintTextId, hintText(), wxDefaultPosition,
                                          wxDefaultSize, 0, "ID_LBLTEXT"),
                0, wxALL, kDialogItemBorder);
    column->Add(new wxStaticLine(this, kHintLineId, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL,
                                 "ID_STATICLINE1"),
                0, wxALL | wxEXPAND, kDialogItemBorder);
    doNotShow_ = new wxCheckBox(this, kDoNotShowId, wxGetTranslation("Do not show this again"), wxDefaultPosition,
                                wxSize(275, 23), 0, wxDefaultValidator, "ID_CBDONOTSHOW");
    column->Add(doNotShow_, 0, wxALL, kDialogItemBorder);
    auto* ok = new wxButton(this, kHintOkId, wxGetTranslation("OK"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_OK");
    column->Add(ok, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, kDialogItemBorder);
    // Return answers OK, also while the focus is on the check box (which
    // would otherwise tick it and silently turn the hint off).
    guikit::useDefaultButton(*this, ok);
    SetSizer(column);
    column->Fit(this);
    column->SetSizeHints(this);
    CentreOnParent();
    Bind(wxEVT_BUTTON, &GeoAwareDialog::OnOk, this, kHintOkId);
}

GeoAwareDialog::~GeoAwareDialog() = default;

void GeoAwareDialog::OnOk(wxCommandEvent&) {
    plugin::UserPreferences::instance().geoToolAwareness = !doNotShow_->GetValue();
    // Ends a modal run, hides a modeless one.
    EndDialog(wxID_OK);
}

void runGeoAwareHint(host::AVDoc view) {
    if (!wxTheApp || !plugin::UserPreferences::instance().geoToolAwareness)
        return;
    void* owner = libacro::hostWindowForDoc(view);
    const guikit::DisabledHostWindow disabledHost(owner);
    GeoAwareDialog dialog(disabledHost.wrapper());
    // The wrapper only parents the dialog for wx: the dialog belongs to the
    // host's own window.
    libacro::setTransientForHostWindow(&dialog, owner);
    libacro::runModalDialog(&dialog);
}

} // namespace vantorel::viewtools
