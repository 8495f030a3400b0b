// The selector's History and Import pages and "Save to file": the history
// of accepted systems kept in the registry, systems read from ".wkt" and
// ".prj" files and the current system appended to one.
#include "coordsel/CoordinateSelectorDialog.h"

namespace vantorel::coordsel {

void CoordinateSelectorDialog::LoadHistory() {}
void CoordinateSelectorDialog::BuildDisplayHistory() {}
void CoordinateSelectorDialog::OnHistorySelect(wxCommandEvent&) {}
void CoordinateSelectorDialog::OnBrowse(wxCommandEvent&) {}
void CoordinateSelectorDialog::OnImportResultSelect(wxCommandEvent&) {}
void CoordinateSelectorDialog::SaveToFile(wxCommandEvent&) {}
void CoordinateSelectorDialog::offerChosenSystem(bool) {}

bool CoordinateSelectorDialog::TransferDataFromWindow() {
    return true;
}

} // namespace vantorel::coordsel
