// The simple dialog's OK: the system its choices describe.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include <ogr_spatialref.h>

namespace vantorel::coordsel {

void SimpleCoordSelectorDlg::OnOk(wxCommandEvent&) {}
void SimpleCoordSelectorDlg::BuildSpatialReference(OGRSpatialReference&) {}
void SimpleCoordSelectorDlg::SetDatum(OGRSpatialReference&) {}

bool SimpleCoordSelectorDlg::SetStatePlaneZone(const wxString&, const char*, int, OGRSpatialReference&) {
    return false;
}

void SimpleCoordSelectorDlg::ApplyUnits(OGRSpatialReference&) {}

} // namespace vantorel::coordsel
