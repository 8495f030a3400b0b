/*
 * Builds the editor window with its five notebook pages and its row of buttons, and observes the
 * user preferences for as long as the window lives. The constructor creates the controls before it
 * sets their state, since setModified reaches straight for the buttons. The other page code is
 * reached through the build methods called here.
 */
#include "markuptools/PinloreEditor.h"

#include "plugin/UserPreferences.h"
#include "toolkit/files/TempDir.h"
#include "twx/Twixie.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace vantorel::markuptools {

// The frame floats on its parent, which wxWidgets allows only with a non-null parent.
PinloreEditor::PinloreEditor(wxWindow* parent, bool editable)
    : wxFrame(parent, wxID_ANY, _("Pinlore Editor"), wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                  wxFRAME_FLOAT_ON_PARENT | wxCLIP_CHILDREN),
      editable_(editable), tempFolder_(std::make_unique<toolkit::TempDir>()) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    auto* top = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(this, wxID_ANY);
    notebook_->AddPage(buildGeneralPage(notebook_), _("General"));
    notebook_->AddPage(buildAttributesPage(notebook_), _("Attributes"));
    notebook_->AddPage(buildFormsPage(notebook_), _("Forms"));
    notebook_->AddPage(buildAttachmentsPage(notebook_), _("Attachments"));
    notebook_->AddPage(buildGeometryPage(notebook_), _("Geometry"));
    top->Add(notebook_, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    applyButton_ = new wxButton(this, editor_id::kApplyButton, _("Apply"));
    okButton_ = new wxButton(this, editor_id::kOkButton, _("OK"));
    cancelButton_ = new wxButton(this, editor_id::kCancelButton, _("Cancel"));
    buttons->Add(applyButton_, 0, wxALL, 2);
    buttons->Add(okButton_, 0, wxALL, 2);
    buttons->Add(cancelButton_, 0, wxALL, 2);
    top->Add(buttons, 0, wxALIGN_RIGHT);
    // A document shown in a web browser cannot take changes: only Cancel.
    applyButton_->Show(editable_);
    // The buttons are hidden before the sizer is fitted, because a sizer gives hidden windows no
    // room; the frame is then sized for the visible ones.
    okButton_->Show(editable_);
    SetSizerAndFit(top);

    setEditable(editable_);
    setModified(false);
    // Attaching comes last, so no preference change can reach a window whose controls are still
    // missing.
    plugin::UserPreferences::instance().attach(this);
}

PinloreEditor::~PinloreEditor() {
    // The preferences object is shared and can outlive this window, so it must not keep a pointer
    // to it.
    plugin::UserPreferences::instance().detach(this);
}

void PinloreEditor::setModified(bool modified) {
    modified_ = modified;
    // Apply follows the modified state, while OK stays enabled so that an unchanged editor can
    // still be closed with it.
    applyButton_->Enable(modified);
    okButton_->Enable();
}

// Filled in with loading: the preferences and the document's annotation
// events reload the editor.
void PinloreEditor::update(toolkit::Subject*, toolkit::EventArgs*) {}

void PinloreEditor::setEditable(bool) {}

} // namespace vantorel::markuptools
