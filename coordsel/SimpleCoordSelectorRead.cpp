// Opening the simple dialog on the choices of a system text.
#include "coordsel/SimpleCoordSelectorDlg.h"

namespace vantorel::coordsel {

void SimpleCoordSelectorDlg::SetFromWkt(const wxString&) {}
void SimpleCoordSelectorDlg::SelectProjectionFromWkt(const wxString&) {}
void SimpleCoordSelectorDlg::SetDatumFromWkt(const wxString&) {}

} // namespace vantorel::coordsel
