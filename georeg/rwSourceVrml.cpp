#include "georeg/rwSourceVrml.h"

#include "georeg/RegWiz3d.h"
#include "guikit/DialogLayout.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"
#include "toolkit/files/Splitter.h"
#include "toolkit/files/TextFile.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace vantorel::georeg {

namespace {

constexpr int32_t kVrmlEncoding = 4;
constexpr uint32_t kVrmlSizeLimit = 0xFFFFFFFFu;

// What the scan of an ERDAS VRML file found.
struct VrmlTranslation {
    bool found = false;
    double x = 0;
    double y = 0;
};

// x and y of a "translation" line cut at every space; a line with fewer
// than four pieces gives nothing. The fourth piece (z) is not used.
VrmlTranslation readTranslation(const toolkit::String& line) {
    VrmlTranslation result;
    toolkit::StringVec pieces;
    toolkit::Splitter(' ', false, line).toVec(pieces);
    if (pieces.count() < 4)
        return result;
    result.found = true;
    result.x = readWizardNumber(wxString::FromUTF8(pieces[1].c_str()));
    result.y = readWizardNumber(wxString::FromUTF8(pieces[2].c_str()));
    return result;
}

// Follows the first "Transform" line after the ERDAS header comment: the
// next line (the same one when it is the last) is the translation when it
// says so, and ends the scan; otherwise the scan goes on after it.
VrmlTranslation scanLines(const toolkit::ManagedTypedVec<toolkit::String>& lines) {
    const uint32_t count = lines.count();
    bool fromErdas = false;
    for (uint32_t i = 0; i < count; ++i) {
        const toolkit::String& line = *lines[i];
        if (line.startsWith("#") && line.find("ERDAS") >= 0)
            fromErdas = true;
        if (!fromErdas || line.find("Transform") < 0)
            continue;
        if (i + 1 < count)
            ++i;
        const toolkit::String& next = *lines[i];
        if (next.find("translation") >= 0)
            return readTranslation(next);
    }
    return VrmlTranslation();
}

} // namespace

rwSourceVrml::rwSourceVrml(RegWiz3d* wizard, wxWizardPage* prev, wxWizardPage* next)
    : wxWizardPage(wizard), wizard_(wizard), prev_(prev), next_(next) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    verifyCheck_ = new wxCheckBox(this, wxID_ANY, guikit::translatedText("Verify that you have the source VRML file."));
    sizer->Add(verifyCheck_, 0, wxALL, guikit::kDialogItemBorder);
    sizer->Add(makePathRow(this, "VRML", pathBox_, browseButton_), 0, wxEXPAND);
    SetSizer(sizer);
    sizer->Fit(this);
    verifyCheck_->Bind(wxEVT_CHECKBOX, &rwSourceVrml::OnVerifyCheck, this);
    browseButton_->Bind(wxEVT_BUTTON, &rwSourceVrml::OnBrowse, this);
    applyCheck();
}

void rwSourceVrml::applyCheck() {
    const bool ticked = verifyCheck_->GetValue();
    pathBox_->Enable(ticked);
    browseButton_->Enable(ticked);
}

void rwSourceVrml::OnVerifyCheck(wxCommandEvent&) { applyCheck(); }

void rwSourceVrml::OnBrowse(wxCommandEvent&) {
    browseIntoBox(this, pathBox_, "VRML", "(*.wrl)|*.wrl|(*.vrml)|*.vrml|All Supported|*.wrl;*.vrml");
}

bool rwSourceVrml::Validate() {
    if (!verifyCheck_->GetValue())
        return true;
    const wxString path = pathBox_->GetValue();
    if (path.empty())
        wizard_->addError(guikit::translatedText(kVrmlFileEmpty));
    VrmlTranslation translation;
    if (wizard_->errorText().empty()) {
        const toolkit::TextFile file(toolkit::String(path.utf8_str().data()), kVrmlSizeLimit, kVrmlEncoding,
                                     kVrmlEncoding);
        if (!file.isValid())
            wizard_->addError(guikit::translatedText(kVrmlCannotLoad));
        else
            translation = scanLines(file.lines());
    }
    if (wizard_->errorText().empty() && !translation.found)
        wizard_->addError(guikit::translatedText(kVrmlNotInspectable));
    if (!wizard_->endCheck(this))
        return false;
    RegWiz3dResult& result = wizard_->result();
    result.projected = true;
    result.flipAxes = true;
    result.world[0] = result.model[0] = translation.x;
    result.world[1] = result.model[1] = translation.y;
    result.world[2] = result.model[2] = 0;
    return true;
}

} // namespace vantorel::georeg
