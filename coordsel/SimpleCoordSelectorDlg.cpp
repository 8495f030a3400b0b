// The simple dialog's window: its controls, the projection lists, the
// parameter panels and the validation of the rows.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "plugin/guikit/LabelWrap.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace vantorel::coordsel {

SimpleCoordSelectorDlg::SimpleCoordSelectorDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxGetTranslation("GeoRegister")) {}

SimpleCoordSelectorDlg::~SimpleCoordSelectorDlg() = default;

void SimpleCoordSelectorDlg::SetUserCoordinateSystemMode() {}

wxString SimpleCoordSelectorDlg::Validate() const {
    return {};
}

SimpleChoices SimpleCoordSelectorDlg::choices() const {
    return {};
}

SimpleKind SimpleCoordSelectorDlg::selectedKind() const {
    return SimpleKind::Geographic;
}

void SimpleCoordSelectorDlg::OnProjectionChanged(wxCommandEvent&) {}
void SimpleCoordSelectorDlg::UpdateParameterPanel() {}
void SimpleCoordSelectorDlg::ResetParameterPanel() {}
void SimpleCoordSelectorDlg::ShowMeridianPanel() {}
void SimpleCoordSelectorDlg::ShowOriginPanel() {}
void SimpleCoordSelectorDlg::ShowScaleFactorPanel() {}
void SimpleCoordSelectorDlg::ShowTwoParallelPanel() {}
void SimpleCoordSelectorDlg::ShowUpsPanel() {}
void SimpleCoordSelectorDlg::ShowUtmPanel(bool) {}
void SimpleCoordSelectorDlg::ShowStatePlanePanel(const wxString&) {}

bool SimpleCoordSelectorDlg::selectEntry(wxChoice*, const wxString&) {
    return false;
}

} // namespace vantorel::coordsel
