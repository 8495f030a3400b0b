// The selector's Custom page: the datum group (a search over the
// catalogue's datum names) and the WGS 84 transformation group (the
// catalogue's operations of the chosen datum, or seven typed values).
// Every write to a field goes without a text event, so that only the
// user's own typing runs the transformation fields' handler.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/PerspectiveSystem.h"
#include "coordsel/ProjectionList.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CtEngine.h"
#include "guikit/FullWidth.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <exception>
#include <string>

namespace vantorel::coordsel {

namespace {

// The transformation choice's own entries (untranslated).
constexpr const char* kNoTransformation = "No transformation (Ellipsoid shift only)";
constexpr const char* kNoTransformationsAvailable = "No transformations available.";

// Display-list grids whose current text is their prefix before the WKT,
// and the one grid whose prefix is fixed.
constexpr const char* kPrefixedGrids[] = {kEntryGeoref, kEntryMgrs, kEntryUsng, kEntryBritishGrid};
constexpr const char* kDynamicZonePrefix = "Dynamic Zone UTM:";

wxString catalogueWx(const toolkit::String& text) {
    return wxString::FromUTF8(text.c_str());
}

toolkit::String catalogueKey(const wxString& text) {
    return toolkit::String(text.utf8_string());
}

// The list replaced by the catalogue's datum names that contain the text,
// in the catalogue's order. Throws what the catalogue throws.
void listDatumNames(wxListBox* list, const wxString& text) {
    list->Clear();
    const toolkit::StringVec names = geokit::CtEngine::findDatumNames(catalogueKey(guikit::foldFullWidth(text)));
    wxArrayString rows;
    rows.reserve(names.count());
    for (uint32_t i = 0; i < names.count(); ++i)
        rows.Add(catalogueWx(names[i]));
    // One call: the empty search lists over a thousand names.
    list->Append(rows);
}

bool isPrefixedGrid(const std::string& entry) {
    for (const char* grid : kPrefixedGrids)
        if (entry == grid)
            return true;
    return false;
}

} // namespace

void CoordinateSelectorDialog::FillDatumList() {
    try {
        listDatumNames(DatumSearchResultsListBox, wxString());
    } catch (const std::exception& failure) {
        DatumSearchResultsListBox->Clear();
        writePreview(wxString::FromUTF8(failure.what()));
    }
}

// Only the list changes: the selection goes with the old rows, and the
// transformation group and the current system stay as they were.
void CoordinateSelectorDialog::OnDatumSearchText(wxCommandEvent&) {
    try {
        listDatumNames(DatumSearchResultsListBox, DatumSearchTextCtrl->GetValue());
    } catch (const std::exception& failure) {
        DatumSearchResultsListBox->Clear();
        writePreview(wxString::FromUTF8(failure.what()));
    }
}

void CoordinateSelectorDialog::FillTransformations() {
    TransformationChoice->Clear();
    setTransformationFieldsToZero();
    const wxString datum = DatumSearchResultsListBox->GetStringSelection();
    if (datum.empty())
        return;
    const int crsCode = geokit::CtEngine::crsCodesForDatum(catalogueKey(datum));
    if (crsCode == geokit::CtEngine::kUnknownDatum)
        return;
    const toolkit::StringVec names = geokit::CtEngine::wgs84TransformationNames(crsCode);
    for (uint32_t i = 0; i < names.count(); ++i)
        TransformationChoice->Append(catalogueWx(names[i]));
    if (names.count() == 0) {
        TransformationChoice->Append(wxGetTranslation(kNoTransformationsAvailable));
        TransformationChoice->SetSelection(0);
        setTransformationFieldsToZero();
        return;
    }
    // Display mode needs a shift to WGS 84, so an ellipsoid shift is no
    // choice there.
    if (!displayMode)
        TransformationChoice->Append(wxGetTranslation(kNoTransformation));
    TransformationChoice->SetSelection(0);
    ShowTransformationParameters(geokit::CtEngine::operationCodeByName(names[0]));
}

void CoordinateSelectorDialog::ShowTransformationParameters(int operationCode) {
    const toolkit::StringVec values = geokit::CtEngine::operationParameters(operationCode);
    if (values.count() == 0) {
        setTransformationFieldsToZero();
        RemoveWgs84Shift();
        return;
    }
    // The catalogue's texts as stored. A geocentric translation has three
    // values: its rotations and scale are zero.
    const std::array<wxTextCtrl*, 7> fields = transformationFields();
    const uint32_t shown = values.count() < 4 ? 3 : static_cast<uint32_t>(fields.size());
    for (uint32_t i = 0; i < fields.size(); ++i)
        replaceFieldText(fields[i], i < shown && i < values.count() ? catalogueWx(values[i]) : formatParameter(0.0));
    ApplyTransformationFields();
}

void CoordinateSelectorDialog::OnTransformationChoice(wxCommandEvent&) {
    const wxString chosen = TransformationChoice->GetStringSelection();
    if (chosen != wxGetTranslation(kNoTransformation)) {
        // "No transformations available." names no operation.
        const int code = chosen == wxGetTranslation(kNoTransformationsAvailable)
                             ? 0
                             : geokit::CtEngine::operationCodeByName(catalogueKey(chosen));
        ShowTransformationParameters(code);
    } else {
        RemoveWgs84Shift();
        setTransformationFieldsToZero();
    }
    Layout();
}

void CoordinateSelectorDialog::OnDatumSelect(wxCommandEvent&) {
    shiftWarningShown = false;
    const wxString datum = DatumSearchResultsListBox->GetStringSelection();
    // The New Zealand Map Grid exists on its own datum only.
    if (ProjectionSelectChoice->GetStringSelection() == wxGetTranslation(kEntryNewZealandGrid) &&
        datum != kNewZealandGridDatum) {
        ProjectionSelectChoice->SetStringSelection(wxGetTranslation(kEntryNone));
        currentWkt.clear();
    }
    FillTransformations();

    // A display-mode grid keeps its prefix before the new geographic part.
    wxString prefix;
    if (displayMode) {
        const std::string entry = selectedEntryName();
        if (isPrefixedGrid(entry)) {
            prefix = wxString::FromUTF8(gridPrefixOf(currentWkt.utf8_string()));
            currentWkt.clear();
        } else if (entry == kEntryUtmDynamicZone) {
            prefix = kDynamicZonePrefix;
        }
    }

    const geokit::QuietGdal quiet;
    OGRSpatialReference system;
    system.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!currentWkt.empty() && !readSystemText(system, currentWkt.utf8_string()))
        system.Clear();

    const int crsCode = geokit::CtEngine::crsCodesForDatum(catalogueKey(datum));
    OGRSpatialReference geographic;
    const bool known = crsCode != geokit::CtEngine::kUnknownDatum && geographic.importFromEPSG(crsCode) == OGRERR_NONE;
    // The fields hold the first catalogue operation's values whenever the
    // catalogue has one for the datum.
    const bool shifted = TransformationChoice->GetCount() > 0 &&
                         TransformationChoice->GetStringSelection() != wxGetTranslation(kNoTransformation) &&
                         TransformationChoice->GetString(0) != wxGetTranslation(kNoTransformationsAvailable);
    std::array<double, 7> values{};
    if (shifted) {
        const std::array<wxTextCtrl*, 7> fields = transformationFields();
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = parseParameter(fields[i]->GetValue());
    }
    // A perspective system takes the datum into its geographic part, the
    // only part of it GDAL changes as WKT 1.
    const bool copied = changeGeographicPart(system, [&](OGRSpatialReference& part) {
        // The old shift goes anyway, and GDAL would replace a system that
        // carries one by the copied geographic system, projection and all.
        geokit::dropTowgs84(part);
        if (!known || part.CopyGeogCSFrom(&geographic) != OGRERR_NONE)
            return false;
        if (shifted)
            part.SetTOWGS84(values[0], values[1], values[2], values[3], values[4], values[5], values[6]);
        return true;
    });
    if (copied) {
        if (!prefix.empty()) {
            // A grid's system is judged by its grid, not by the shift check.
            currentWkt = prefix + toWkt(system);
            writePreview(prefix + toPrettyWkt(system));
            OkButton->Enable();
            showStatus(true);
            return;
        }
        if (system.IsProjected())
            renameProjectedSystem(system);
        currentWkt = toWkt(system);
        writePreview(toPrettyWkt(system));
    }
    offerIfShiftChecked();
    Layout();
}

void CoordinateSelectorDialog::setTransformationFieldsToZero() {
    const wxString zero = formatParameter(0.0);
    for (wxTextCtrl* field : transformationFields())
        replaceFieldText(field, zero);
}

std::array<wxTextCtrl*, 7> CoordinateSelectorDialog::transformationFields() const {
    return {XTranslationTextCtrl, YTranslationTextCtrl, ZTranslationTextCtrl,   XRotationTextCtrl,
            YRotationTextCtrl,    ZRotationTextCtrl,    ScaleDifferenceTextCtrl};
}

} // namespace vantorel::coordsel
