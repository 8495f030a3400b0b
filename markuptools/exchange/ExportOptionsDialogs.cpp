/*
 * Builds the two option dialogs of the export and turns the state of their controls into plain
 * values. Each dialog reads its starting state from the preferences, the shapefile one in its
 * constructor and the package one when the init-dialog event arrives. Neither writes a preference,
 * so the caller has to ask for the values after the modal run and before it destroys the dialog.
 * The package dialog also leaves its rectangle in a static record from which the next one takes
 * its place and size.
 */
#include "markuptools/exchange/ExportOptionsDialogs.h"

#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "plugin/UserPreferences.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <optional>

namespace vantorel::markuptools {

namespace {

using guikit::kDialogLabelWrapWidth;
constexpr int kOptionsKmlBit = 1;
constexpr int kOptionsMapBit = 2;

wxString exportOptionsTitle() { return wxGetTranslation("Vantorel Exporter Options"); }

// Where the last collaboration-file options dialog stood, and the fitted
// size of the first one (the minimum of the later ones).
struct TwxOptionsPlacement {
    // Empty until a dialog has been destroyed; the constructor tells the first dialog from later
    // ones by this.
    std::optional<wxRect> rect;
    wxSize minimum;
};

// The record is created at the first call and shared without a lock, which holds as long as the
// dialogs stay on one thread.
TwxOptionsPlacement& twxOptionsPlacement() {
    static TwxOptionsPlacement placement;
    return placement;
}

} // namespace

// Call this after the button sizer has been created, because FindWindow sees existing children
// only. A missing button is passed over.
void relabelStdButtons(wxDialog& dialog) {
    if (wxWindow* ok = dialog.FindWindow(wxID_OK))
        ok->SetLabel(wxGetTranslation("OK"));
    if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL))
        cancel->SetLabel(wxGetTranslation("Cancel"));
    guikit::useDefaultButton(dialog, wxID_OK);
}

ShpOptionsDlg::ShpOptionsDlg(wxWindow* parent) : wxDialog(parent, wxID_ANY, exportOptionsTitle()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* grid = new wxFlexGridSizer(2);
    grid->Add(new guikit::zvqStaticText(kDialogLabelWrapWidth, this, wxID_ANY,
                                        wxGetTranslation("Shapefile Character Encoding")),
              0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The order counts: index 1 must stay the local encoding, for the preselection below and for
    // localEncoding().
    wxArrayString choices;
    choices.Add(wxGetTranslation("Portable (UTF-8)"));
    choices.Add(wxGetTranslation("Local Encoding"));
    encoding_ = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, choices);
    encoding_->SetSelection(plugin::UserPreferences::instance().hostEncoding ? 1 : 0);
    grid->Add(encoding_, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    row->Add(grid, 1, wxEXPAND);
    top->Add(row, 0, wxEXPAND);
    top->AddStretchSpacer();
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    // Relabelled before Fit, so the fitted size allows for the translated labels.
    relabelStdButtons(*this);
    SetSizer(top);
    top->Fit(this);
    top->SetSizeHints(this);
}

// With no selection wxChoice gives -1, which counts as UTF-8.
bool ShpOptionsDlg::localEncoding() const { return encoding_->GetSelection() == 1; }

wxBEGIN_EVENT_TABLE(TwxOptionsDlg, wxDialog)
    EVT_INIT_DIALOG(TwxOptionsDlg::OnInitDialog)
wxEND_EVENT_TABLE()

TwxOptionsDlg::TwxOptionsDlg(wxWindow* parent, const PackageFormLists& lists)
    : wxDialog(parent, wxID_ANY, exportOptionsTitle(), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX),
      lists_(lists) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new guikit::zvqStaticText(
                 kDialogLabelWrapWidth, this, wxID_ANY,
                 wxGetTranslation("Select files and forms to include in the Vantorel collaboration file.")),
             0, wxALL, 5);
    kml_ = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Google Earth KML(Requires WGS 84)"));
    top->Add(kml_, 0, wxALL, 5);
    map_ = new wxCheckBox(this, wxID_ANY, wxGetTranslation("Map"));
    top->Add(map_, 0, wxALL, 5);
    auto* formsBox = new wxStaticBoxSizer(wxVERTICAL, this, wxGetTranslation("Forms"));
    // wx wants controls inside a wxStaticBoxSizer to be children of its static box, not of the
    // dialog.
    forms_ = new wxCheckListBox(formsBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                                wxLB_HSCROLL);
    formsBox->Add(forms_, 1, wxEXPAND | wxALL, 5);
    top->Add(formsBox, 1, wxEXPAND | wxALL, 5);
    top->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
    relabelStdButtons(*this);
    SetSizer(top);

    TwxOptionsPlacement& placement = twxOptionsPlacement();
    // The form list is still empty here, so the fitted size, and with it the later minimum, does
    // not depend on how many forms are offered.
    if (!placement.rect) {
        top->Fit(this);
        placement.minimum = GetSize();
    } else {
        SetMinSize(placement.minimum);
        SetSize(*placement.rect);
    }
}

// Runs after OK and Cancel alike; the window still exists here because the wxDialog base is
// destroyed afterwards.
TwxOptionsDlg::~TwxOptionsDlg() { twxOptionsPlacement().rect = GetRect(); }

void TwxOptionsDlg::forgetPlacement() { twxOptionsPlacement() = TwxOptionsPlacement(); }

void TwxOptionsDlg::OnInitDialog(wxInitDialogEvent& event) {
    // A stored -1 has every bit set, so -1 & 1 and -1 & 2 are both non-zero and both boxes get
    // ticked.
    const int32_t bits = plugin::UserPreferences::instance().twxExpOpts;
    kml_->SetValue((bits & kOptionsKmlBit) != 0);
    map_->SetValue((bits & kOptionsMapBit) != 0);
    // Set replaces all entries together with their ticks, so the forms can be checked only after
    // it. Indices outside the list are skipped: with three names and chosen {1, 5} just entry 1 is
    // ticked.
    forms_->Set(lists_.names);
    for (int index : lists_.chosen)
        if (index >= 0 && unsigned(index) < forms_->GetCount())
            forms_->Check(unsigned(index));
    // Skip lets wxDialog's own init handling run as well.
    event.Skip();
}

int TwxOptionsDlg::optionBits() const {
    return (kml_->GetValue() ? kOptionsKmlBit : 0) | (map_->GetValue() ? kOptionsMapBit : 0);
}

// The list is not sorted, so a position in it is also the index into lists_.names.
wxArrayInt TwxOptionsDlg::checkedForms() const {
    wxArrayInt checked;
    for (unsigned i = 0; i < forms_->GetCount(); ++i)
        if (forms_->IsChecked(i))
            checked.Add(int(i));
    return checked;
}

} // namespace vantorel::markuptools
