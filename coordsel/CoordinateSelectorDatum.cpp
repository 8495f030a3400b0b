// The selector's Custom page: the datum group (a search over the
// catalogue's datum names) and the WGS 84 transformation group (the
// catalogue's operations of the chosen datum, or seven typed values).
#include "coordsel/CoordinateSelectorDialog.h"

#include <wx/textctrl.h>

namespace vantorel::coordsel {

void CoordinateSelectorDialog::OnDatumSearchText(wxCommandEvent&) {}
void CoordinateSelectorDialog::OnDatumSelect(wxCommandEvent&) {}
void CoordinateSelectorDialog::OnTransformationChoice(wxCommandEvent&) {}
void CoordinateSelectorDialog::ShowTransformationParameters(int) {}
void CoordinateSelectorDialog::FillDatumList() {}
void CoordinateSelectorDialog::FillTransformations() {}

std::array<wxTextCtrl*, 7> CoordinateSelectorDialog::transformationFields() const {
    return {XTranslationTextCtrl, YTranslationTextCtrl, ZTranslationTextCtrl, XRotationTextCtrl,
            YRotationTextCtrl,    ZRotationTextCtrl,    ScaleDifferenceTextCtrl};
}

void CoordinateSelectorDialog::setTransformationFieldsToZero() {}

} // namespace vantorel::coordsel
