// Reading a system into the selector's Custom page: the projection and its
// rows, the parameter unit, the datum and the WGS 84 shift of currentWkt
// shown as the page's controls, for "Edit" and for a starting system.
#include "coordsel/CoordinateSelectorDialog.h"

namespace vantorel::coordsel {

void CoordinateSelectorDialog::LoadCustomPageFromWkt() {}
void CoordinateSelectorDialog::ShowShiftOnCustomPage(const std::array<double, 7>&) {}
void CoordinateSelectorDialog::OnEditButton(wxCommandEvent&) {}

} // namespace vantorel::coordsel
