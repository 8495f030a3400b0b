// The selector's Predefined-page search, the result selection, the WGS 84
// shift check of the current system and the entry points its users call.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/PredefinedSearch.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CtEngine.h"
#include "guikit/LabelWrap.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <exception>

namespace vantorel::coordsel {

namespace {

wxString fromUtf8(const toolkit::String& text) {
    return wxString::FromUTF8(text.c_str());
}

} // namespace

void CoordinateSelectorDialog::RunSearch() {
    CoordSysSearchDisplayListBox->Clear();
    try {
        const toolkit::StringVec names =
            findPredefinedSystems(CoordSysSearchTextBox->GetValue(), CoordSysTypeChoice->GetSelection(),
                                  CoordSysProjectionChoice->GetSelection());
        wxArrayString rows;
        rows.reserve(names.count());
        for (uint32_t i = 0; i < names.count(); ++i)
            rows.Add(fromUtf8(names[i]));
        // One call: the unfiltered search lists thousands of names.
        CoordSysSearchDisplayListBox->Set(rows);
        CoordSysSearchResultCountLabel->SetLabel(
            wxString::Format(wxGetTranslation("%d Records Found."), static_cast<int>(rows.size())));
    } catch (const std::exception& failure) {
        CoordSysSearchDisplayListBox->Clear();
        writePreview(wxString::FromUTF8(failure.what()));
    }
}

void CoordinateSelectorDialog::OnSearchText(wxCommandEvent&) {
    RunSearch();
    Layout();
}

// "Geographic" systems have no projection to filter by.
void CoordinateSelectorDialog::OnCoordSysTypeChoice(wxCommandEvent&) {
    CoordSysProjectionChoice->Enable(CoordSysTypeChoice->GetSelection() != kTypeGeographic);
    RunSearch();
    Layout();
}

// A projection type implies the system's type.
void CoordinateSelectorDialog::OnCoordSysProjectionChoice(wxCommandEvent&) {
    CoordSysTypeChoice->Enable(CoordSysProjectionChoice->GetSelection() == kProjectionAll);
    RunSearch();
    Layout();
}

void CoordinateSelectorDialog::OnSearchResultSelect(wxCommandEvent&) {
    const int row = CoordSysSearchDisplayListBox->GetSelection();
    if (row == wxNOT_FOUND)
        return;
    const int code =
        geokit::CtEngine::crsCodeByName(toolkit::String(CoordSysSearchDisplayListBox->GetString(row).utf8_string()));
    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // A name the catalogue does not know leaves no system: the check below
    // then fails on the empty text.
    bool known = false;
    if (code != 0) {
        const geokit::QuietGdal quiet;
        known = srs.importFromEPSG(code) == OGRERR_NONE;
    }
    currentWkt = known ? toWkt(srs) : wxString();
    writePreview(known ? toPrettyWkt(srs) : wxString());
    CoordSysEditButton->Enable();
    const bool passed = CheckWgs84Shift();
    CoordSysSaveButton->Enable(passed);
    OkButton->Enable(passed);
    showStatus(passed);
    Layout();
}

bool CoordinateSelectorDialog::CheckWgs84Shift() {
    return checkWgs84Shift(currentWkt.utf8_string(), displayMode, shiftWarningShown, showMissingShiftBox);
}

void CoordinateSelectorDialog::SetCoordinateSystem(const wxString& units, const wxString& wkt) {
    currentWkt = wkt;
    if (!units.empty()) {
        const wxUniChar first = units[0];
        if (first == 'F' || first == 'f')
            parameterUnits = wxGetTranslation("Feet");
        else if (first == 'U' || first == 'u')
            parameterUnits = wxGetTranslation("Survey Feet");
        else
            parameterUnits = units;
    }
    LoadCustomPageFromWkt();
    // A failure leaves OK as it was: the user may still pick another system.
    const bool passed = CheckWgs84Shift();
    if (passed)
        OkButton->Enable();
    showStatus(passed);
    RefitPages();
}

void CoordinateSelectorDialog::ShowCustomPage() {
    displayMode = true;
    ProjectionSelectChoice->Hide();
    DisplayProjectionSelectChoice->Show();
    BuildDisplayHistory();
    RefitPages();
}

void CoordinateSelectorDialog::ShowPredefinedPage() {
    displayMode = false;
    ProjectionSelectChoice->Show();
    DisplayProjectionSelectChoice->Hide();
    CoordSysTabCtrl->ChangeSelection(0);
    currentWkt.clear();
    // Both filters on "All": neither excludes the other.
    CoordSysTypeChoice->SetSelection(kTypeAll);
    CoordSysProjectionChoice->SetSelection(kProjectionAll);
    CoordSysTypeChoice->Enable();
    CoordSysProjectionChoice->Enable();
    RunSearch();
    RefitPages();
}

} // namespace vantorel::coordsel
