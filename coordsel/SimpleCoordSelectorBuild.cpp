// The simple dialog's OK: the system its choices describe
// (coordsel/SimpleSystemBuild.h builds it from the controls' choices).
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/SimpleSystemBuild.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"

#include <ogr_spatialref.h>
#include <wx/event.h>
#include <wx/intl.h>

namespace vantorel::coordsel {

namespace {

// The box of a system that cannot be built: the rows' faults, then what the
// data could not describe. The dialog stays open behind it.
void showIncompleteSystemBox(const wxString& errors) {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation("Error").utf8_string();
    const wxString head =
        wxGetTranslation("The spatial reference created is incomplete or incorrect.  Please check your parameters:\n");
    request.text = (head + errors).utf8_string();
    request.buttons = platform::BoxButtons::Ok;
    request.parent = nullptr;
    libacro::runModalMessageBox(request);
}

} // namespace

void SimpleCoordSelectorDlg::OnOk(wxCommandEvent& event) {
    resultText_.clear();
    SimpleSystemBuilder builder(choices());
    const SimpleBuildResult built = builder.build();
    gridPrefix_ = builder.gridPrefix();
    const wxString errors = Validate() + built.error;
    if (!errors.empty()) {
        showIncompleteSystemBox(errors);
        return; // not skipped: the dialog stays open
    }
    resultText_ = built.text;
    event.Skip(); // the button's own handling ends the dialog with wxID_OK
}

void SimpleCoordSelectorDlg::BuildSpatialReference(OGRSpatialReference& srs) {
    SimpleSystemBuilder builder(choices());
    builder.buildSpatialReference(srs);
    gridPrefix_ = builder.gridPrefix();
    if (builder.isPdf())
        resultText_ = "PDF";
}

void SimpleCoordSelectorDlg::SetDatum(OGRSpatialReference& srs) {
    SimpleSystemBuilder(choices()).setDatum(srs);
}

bool SimpleCoordSelectorDlg::SetStatePlaneZone(const wxString& zoneDescription, const char* datum, int unitsPosition,
                                               OGRSpatialReference& srs) {
    return SimpleSystemBuilder(choices()).setStatePlaneZone(zoneDescription, datum, unitsPosition, srs);
}

void SimpleCoordSelectorDlg::ApplyUnits(OGRSpatialReference& srs) {
    SimpleSystemBuilder(choices()).applyUnits(srs);
}

} // namespace vantorel::coordsel
