/*
 * Shows one path row and carries its text between the box and the wizard's result.
 * TransferDataToWindow fills the box from result().path, Validate tests the typed path, and
 * TransferDataFromWindow stores it. Errors are handed to the wizard, whose endCheck decides
 * whether the page may be left.
 */
#include "georeg/rwSpecFile.h"

#include "georeg/RegWiz3d.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "toolkit/files/FileOps.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace vantorel::georeg {

namespace {

constexpr int kSpecFileExists = 0;
constexpr int kSpecFileWritable = 2;

} // namespace

rwSpecFile::rwSpecFile(RegWiz3d* wizard) : wxWizardPageSimple(wizard), wizard_(wizard) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new guikit::zvqStaticText(
                   guikit::kDialogLabelWrapWidth, this, wxID_ANY,
                   guikit::translatedText("Specify a filename to save this registration information, or leave "
                                          "the field blank to discard the registration information.")),
               0, wxALL, guikit::kDialogItemBorder);
    // makePathRow sets pathBox_ and browseButton_, so the Bind below has to come after it.
    sizer->Add(makePathRow(this, "XML", pathBox_, browseButton_), 0, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);
    browseButton_->Bind(wxEVT_BUTTON, &rwSpecFile::OnBrowse, this);
}

void rwSpecFile::OnBrowse(wxCommandEvent&) {
    browseIntoBox(this, pathBox_, "XML", "(*.xml)|*.xml|Any Type|*.*");
}

bool rwSpecFile::TransferDataToWindow() {
    // ChangeValue, unlike SetValue, sends no text event.
    pathBox_->ChangeValue(wizard_->result().path);
    return true;
}

bool rwSpecFile::Validate() {
    const wxString path = pathBox_->GetValue();
    // An empty path adds no error and goes straight to endCheck.
    if (!path.empty()) {
        // A zero from checkAccess means the access is granted, so the refusal needs a zero for
        // existence and a nonzero for writing.
        const toolkit::String file(path.utf8_str().data());
        // A file that does not exist yet is made when the registration is
        // written; only an existing read-only one is refused.
        if (toolkit::checkAccess(file, kSpecFileExists) == 0 && toolkit::checkAccess(file, kSpecFileWritable) != 0)
            wizard_->addError(guikit::translatedText(kCannotAccessFile));
    }
    return wizard_->endCheck(this);
}

bool rwSpecFile::TransferDataFromWindow() {
    wizard_->result().path = pathBox_->GetValue();
    return true;
}

} // namespace vantorel::georeg
