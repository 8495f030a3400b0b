// Reading a system into the selector's Custom page: the projection and its
// rows, the parameter unit, the datum and the WGS 84 shift of currentWkt
// shown as the page's controls, for "Edit" and for a starting system.
// Fields and the preview are written without text events, so reading never
// runs the editing rules; only a shift read back in is applied to the system.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/ParameterRows.h"
#include "coordsel/PerspectiveSystem.h"
#include "coordsel/ProjectionList.h"
#include "coordsel/SystemReading.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CtEngine.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <exception>
#include <string>

namespace vantorel::coordsel {

namespace {

constexpr int kCustomPageIndex = 1;

// Selects the entry of that (already translated) text; a list without it
// keeps its selection.
void selectListedText(wxControlWithItems* control, const wxString& text) {
    const int index = control->FindString(text, true);
    if (index != wxNOT_FOUND)
        control->SetSelection(index);
}

// The system text read the way every system of the geo plug-in is: through
// CoordSys, whose indented WKT is read back into `srs` without the root's
// AUTHORITY (the page's values may make it another system). `ownShift`
// tells whether the system itself carries a TOWGS84: CoordSys writes one of
// zeros for every WGS 84 system, which is no shift the user gave. False
// when the text is no system.
bool readInThroughCoordSys(const wxString& systemText, OGRSpatialReference& srs, bool& ownShift) {
    const geokit::CoordSys system(geokit::String(systemText.utf8_string()));
    if (system.error() || !system.def() || !system.def()->hasSrs())
        return false;
    const geokit::QuietGdal quiet;
    if (!readSystemText(srs, system.toWkt(true).c_str()))
        return false;
    OGR_SRSNode* root = srs.GetRoot();
    if (!root)
        return false;
    for (int child = root->FindChild("AUTHORITY"); child >= 0; child = root->FindChild("AUTHORITY"))
        root->DestroyChild(child);
    ownShift = system.def()->hasTowgs84;
    return true;
}

} // namespace

void CoordinateSelectorDialog::LoadCustomPageFromWkt() {
    wxString prefix;
    wxString systemText = currentWkt;
    if (displayMode) {
        // The page's own coordinates and a 3-D model's are no systems: their
        // entry and their name are all there is to show. Both spellings of
        // the model's text are its own.
        const bool pdf = currentWkt == kPdfSystemText;
        if (pdf || currentWkt == kStoredModelSystemText || currentWkt == kModelSystemText) {
            CoordSysTabCtrl->ChangeSelection(kCustomPageIndex);
            const char* entry = pdf ? kPdfSystemText : kModelSystemText;
            selectListedText(DisplayProjectionSelectChoice, wxGetTranslation(entry));
            writePreview(entry);
            return;
        }
        for (const GridPrefix& grid : kGridPrefixes) {
            if (currentWkt.StartsWith(grid.prefix, &systemText)) {
                selectListedText(DisplayProjectionSelectChoice, wxGetTranslation(grid.entry));
                prefix = grid.prefix;
                break;
            }
        }
    }

    OGRSpatialReference srs;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    bool ownShift = false;
    if (!readInThroughCoordSys(systemText, srs, ownShift)) {
        // Nothing to show but the grid the text named.
        writePreview(prefix);
        CoordSysTabCtrl->ChangeSelection(kCustomPageIndex);
        return;
    }
    if (srs.IsLocal())
        selectListedText(ProjectionSelectChoice, wxGetTranslation("Local Cartesian"));
    writePreview(prefix + toPrettyWkt(srs));
    CoordSysTabCtrl->ChangeSelection(kCustomPageIndex);

    // A perspective system's datum and shift are those of its geographic
    // part, the only part of it GDAL holds as WKT 1.
    OGRSpatialReference part;
    const OGRSpatialReference& datumNodes = datumNodesOf(srs, part);
    if (const char* datum = datumNodes.GetAttrValue("DATUM"))
        selectListedText(DatumSearchResultsListBox, wxString::FromUTF8(catalogueDatumName(datum)));
    listTransformationsOfSystemRead();

    Wgs84Shift shift{};
    if (ownShift && datumNodes.GetTOWGS84(shift.data(), static_cast<int>(shift.size())) == OGRERR_NONE)
        ShowShiftOnCustomPage(shift);

    if (!srs.IsGeographic())
        showProjectionRead(srs);
}

// The datum's operations listed for a system read in. Listing them shows
// the first one's values and writes them into the system; a system read in
// keeps the shift it has (or has none), so the system, its preview and OK
// stay as they were. A shift of its own is shown afterwards.
void CoordinateSelectorDialog::listTransformationsOfSystemRead() {
    const wxString system = currentWkt;
    const wxString preview = PreviewTextCtrl->GetValue();
    const bool offered = OkButton->IsEnabled();
    FillTransformations();
    if (currentWkt == system)
        return;
    currentWkt = system;
    writePreview(preview);
    OkButton->Enable(offered);
}

// The projection, its rows and the linear unit of a system read in.
void CoordinateSelectorDialog::showProjectionRead(const OGRSpatialReference& srs) {
    const ProjectionRead projection = readProjection(srs);
    const std::string& wktName = projection.wktName;
    if (!wktName.empty()) {
        wxChoice* list = displayMode ? DisplayProjectionSelectChoice : ProjectionSelectChoice;
        selectListedText(list, wxGetTranslation(wxString::FromUTF8(listNameForWktName(wktName))));
    }
    UpdateParameterRows();
    if (const ParameterLayout* layout = layoutForWktName(wktName)) {
        for (int row = 0; row < layout->rowCount; ++row)
            if (const char* key = layout->rows[row].key)
                ParameterTextCtrl[row]->ChangeValue(projection.parameterText(key));
    }
    const std::string& unit = projection.unitName;
    if (unit.empty())
        return;
    const std::string entry = unitEntryForWktUnit(unit);
    // The entries a WKT spelling was mapped to are translated; another name
    // is looked for as it stands.
    selectListedText(UnitChoice, entry == unit ? wxString::FromUTF8(unit) : wxGetTranslation(entry));
}

void CoordinateSelectorDialog::ShowShiftOnCustomPage(const std::array<double, 7>& shift) {
    if (TransformationChoice->GetCount() >= 2) {
        try {
            for (unsigned int entry = 0; entry < TransformationChoice->GetCount(); ++entry) {
                const int code = geokit::CtEngine::operationCodeByName(
                    geokit::String(TransformationChoice->GetString(entry).utf8_string()));
                if (code == 0)
                    continue;
                if (operationMatchesShift(geokit::CtEngine::operationParameters(code), shift)) {
                    TransformationChoice->SetSelection(static_cast<int>(entry));
                    ShowTransformationParameters(code);
                    return;
                }
            }
        } catch (const std::exception&) {
            // A catalogue that cannot be read matches nothing: the shift is
            // shown as typed values below.
        }
    }
    const wxString custom = wxGetTranslation("Custom Shift");
    int customEntry = TransformationChoice->FindString(custom, true);
    if (customEntry == wxNOT_FOUND)
        customEntry = TransformationChoice->Append(custom);
    TransformationChoice->SetSelection(customEntry);
    const bool rotated = shiftParameterCount(shift) == 7;
    const std::array<wxTextCtrl*, 7> fields = transformationFields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i]->ChangeValue(shiftFieldText(i < 3 || rotated ? shift[i] : 0.0));
    ApplyTransformationFields();
}

void CoordinateSelectorDialog::OnEditButton(wxCommandEvent&) {
    LoadCustomPageFromWkt();
    CoordSysSaveButton->Enable();
    RefitPages();
}

} // namespace vantorel::coordsel
