// The selector's Custom page: laying out the parameter rows for the chosen
// projection, composing the current system when a projection is chosen, and
// the handlers that rewrite it as the user edits rows, hemisphere, unit and
// the seven WGS 84 transformation values. The rules themselves work on
// texts (coordsel/CustomSystemRules.h); this file reads the fields, runs a
// rule and writes back what it answers. Every write to a field or to the
// preview goes without a text event, so only the user's own edits run the
// handlers.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/ParameterRows.h"
#include "coordsel/ProjectionList.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CoordText.h"
#include "guikit/LabelWrap.h"

#include <ogr_spatialref.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <array>
#include <string>

namespace vantorel::coordsel {

namespace {

// The grid prefixes the display list's grid entries put before the WKT, in
// the order they are looked for.
constexpr const char* kStrippedGridPrefixes[] = {"MGRS:", "USNG:", "GEOREF:", "Dynamic Zone UTM:"};

wxString startValueText(const ParameterRowSpec& row) {
    if (row.startLiteral)
        return wxString::FromUTF8(row.startLiteral);
    return formatParameter(row.start);
}

// The system text of a display-mode current text: the WKT after the first
// grid prefix it holds, or the whole text.
wxString withoutGridPrefix(const wxString& text) {
    // A text that holds a prefix loses as many characters from its start.
    for (const char* prefix : kStrippedGridPrefixes)
        if (text.Contains(prefix))
            return text.Mid(std::char_traits<char>::length(prefix));
    return text;
}

// The geographic part of a WKT text copied into `working`; false when the
// text is no system or has no geographic part to copy.
bool copyGeographicPart(const wxString& text, OGRSpatialReference& working) {
    OGRSpatialReference parsed;
    const geokit::QuietGdal quiet;
    if (!readSystemText(parsed, text.utf8_string()))
        return false;
    return working.CopyGeogCSFrom(&parsed) == OGRERR_NONE;
}

bool isEntry(const std::string& entry, const char* name) {
    return entry == name;
}

} // namespace

std::string CoordinateSelectorDialog::selectedEntryName() const {
    const wxChoice* list = displayMode ? DisplayProjectionSelectChoice : ProjectionSelectChoice;
    const wxString selected = list->GetStringSelection();
    if (selected.empty())
        return std::string();
    for (std::size_t i = 0; i < kProjectionEntryCount; ++i)
        if (selected == wxGetTranslation(kProjectionEntries[i].name))
            return kProjectionEntries[i].name;
    return std::string();
}

void CoordinateSelectorDialog::UpdateParameterRows() {
    const ParameterLayout* layout = layoutForListName(selectedEntryName());
    if (!layout) {
        // "3D Model", "Local Cartesian": the rows stay as they are.
        UnitChoice->Enable();
        return;
    }
    HideParameterRows();
    for (int row = 0; row < layout->rowCount; ++row) {
        if (row == 0 && layout->firstRowHidden)
            continue;
        const ParameterRowSpec& spec = layout->rows[row];
        ParameterLabel[row]->SetLabel(spec.label ? wxGetTranslation(spec.label) : wxString());
        ParameterLabel[row]->Show();
        if (row == 1 && layout->hemisphere) {
            // The choice keeps its current selection.
            HemisphereSelectChoice->InvalidateBestSize();
            HemisphereSelectChoice->SetSize(HemisphereSelectChoice->GetBestSize());
            HemisphereSelectChoice->Show();
            continue;
        }
        ParameterTextCtrl[row]->ChangeValue(startValueText(spec));
        ParameterTextCtrl[row]->Show();
    }
    if (layout->selectsNzDatum) {
        // Only while the datum list holds the name: the list is filled with
        // every datum by the datum group, not here.
        const int listed = DatumSearchResultsListBox->FindString(kNewZealandGridDatum, true);
        if (listed != wxNOT_FOUND)
            DatumSearchResultsListBox->SetSelection(listed);
    }
    UnitChoice->Enable(layout->unitChoiceEnabled);
}

void CoordinateSelectorDialog::ResetCustomPage() {
    HideParameterRows();
    FillDatumList();
    // No datum is selected in the refilled list: the transformation group
    // empties with its seven values at zero.
    FillTransformations();
}

// A current system with a geographic part lends it to the new entry;
// anything else is dropped (the new system then lacks one until a datum is
// chosen, and the shift check says so).
void CoordinateSelectorDialog::startWorkingSystem(OGRSpatialReference& working, const wxString& systemText) {
    working.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (!currentWkt.empty() && systemText.Contains("GEOGCS") && !copyGeographicPart(systemText, working)) {
        currentWkt.clear();
        writePreview(wxString());
    }
    if (!currentWkt.Contains("GEOGCS")) {
        currentWkt.clear();
        writePreview(wxString());
    }
}

// "None": the system keeps its geographic part, or nothing when GDAL finds
// that part unusable.
void CoordinateSelectorDialog::reduceToGeographicPart(OGRSpatialReference& working) {
    const geokit::QuietGdal quiet;
    if (working.Validate() != OGRERR_NONE) {
        currentWkt.clear();
        writePreview(wxString());
        return;
    }
    currentWkt = toWkt(working);
    writePreview(toPrettyWkt(working));
}

// What both lists do with the chosen entry. A pseudo-system's text is only
// stored and shown: the display list's handler finishes it.
BuildOutcome CoordinateSelectorDialog::composeEntry(const std::string& entry, OGRSpatialReference& working) {
    const BuiltSystem built = buildCustomSystem(entry, working);
    switch (built.outcome) {
    case BuildOutcome::NoProjection:
        HideParameterRows();
        // Judged on the system as it stood before the projection goes.
        if (!CheckWgs84Shift()) {
            CoordSysEditButton->Disable();
            CoordSysSaveButton->Disable();
            OkButton->Disable();
            showStatus(false);
        }
        reduceToGeographicPart(working);
        return built.outcome;
    case BuildOutcome::LocalSystem:
        HideParameterRows();
        DatumSearchResultsListBox->SetSelection(wxNOT_FOUND);
        break;
    case BuildOutcome::PseudoSystem:
        currentWkt = built.pseudoText;
        writePreview(currentWkt);
        return built.outcome;
    case BuildOutcome::Projection:
    case BuildOutcome::Unknown:
        renameProjectedSystem(working);
        break;
    case BuildOutcome::NewZealand:
        // Keeps the catalogue's own name.
        break;
    }
    currentWkt = toWkt(working);
    writePreview(toPrettyWkt(working));
    if (built.outcome == BuildOutcome::NewZealand && !displayMode) {
        // Emptying the search lists every datum again (through the search
        // box's own handler), so that the grid's datum can be selected and
        // its transformations listed.
        DatumSearchTextCtrl->SetValue(wxString());
        const int listed = DatumSearchResultsListBox->FindString(kNewZealandGridDatum, true);
        if (listed != wxNOT_FOUND)
            DatumSearchResultsListBox->SetSelection(listed);
        FillTransformations();
    }
    offerIfShiftChecked();
    return built.outcome;
}

void CoordinateSelectorDialog::OnProjectionSelect(wxCommandEvent&) {
    UpdateParameterRows();
    OGRSpatialReference working;
    startWorkingSystem(working, currentWkt);
    composeEntry(selectedEntryName(), working);
    RefitPages();
}

void CoordinateSelectorDialog::OnDisplayProjectionSelect(wxCommandEvent&) {
    UpdateParameterRows();
    OGRSpatialReference working;
    startWorkingSystem(working, withoutGridPrefix(currentWkt));
    const std::string entry = selectedEntryName();
    if (composeEntry(entry, working) != BuildOutcome::PseudoSystem) {
        RefitPages();
        return;
    }
    if (isEntry(entry, kEntryPdf) || isEntry(entry, kEntryModel)) {
        ResetCustomPage();
        OkButton->Enable();
        showStatus(true);
    } else if (isEntry(entry, kEntryBritishGrid)) {
        writePreview(wxGetTranslation("British National Grid"));
        OkButton->Enable();
        showStatus(true);
    } else {
        // A grid: its prefix stands before the geographic part, which it
        // needs a datum in; without one the bare prefix waits for a datum.
        const wxString prefix = currentWkt;
        const bool hasDatum = working.GetAttrValue("DATUM") != nullptr;
        if (hasDatum) {
            currentWkt = prefix + toWkt(working);
            writePreview(prefix + toPrettyWkt(working));
        }
        OkButton->Enable(hasDatum);
        showStatus(hasDatum);
    }
    RefitPages();
}

void CoordinateSelectorDialog::offerIfShiftChecked() {
    const bool passed = CheckWgs84Shift();
    CoordSysSaveButton->Enable(passed);
    OkButton->Enable(passed);
    showStatus(passed);
}

void CoordinateSelectorDialog::OnParameter1Text(wxCommandEvent&) {
    const std::string entry = selectedEntryName();
    if (isEntry(entry, kEntryUtm) || isEntry(entry, kEntryUtmFixedZone))
        UtmRule();
    else if (isEntry(entry, kEntryUps))
        UpsRule();
    else
        ProjectionToWkt();
}

void CoordinateSelectorDialog::OnParameter2Text(wxCommandEvent&) {
    ProjectionToWkt();
}

void CoordinateSelectorDialog::OnParameterText(wxCommandEvent&) {
    ProjectionToWkt();
}

void CoordinateSelectorDialog::OnHemisphereSelect(wxCommandEvent&) {
    const std::string entry = selectedEntryName();
    if (isEntry(entry, kEntryUps))
        UpsRule();
    else if (isEntry(entry, kEntryUtmFixedZone))
        UtmRule();
}

void CoordinateSelectorDialog::OnUnitSelect(wxCommandEvent&) {
    UnitRule();
    Layout();
}

void CoordinateSelectorDialog::OnTransformationText(wxCommandEvent&) {
    ApplyTransformationFields();
}

void CoordinateSelectorDialog::replaceFieldText(wxTextCtrl* field, const wxString& text) {
    field->ChangeValue(text);
    field->SetInsertionPointEnd();
}

void CoordinateSelectorDialog::ProjectionToWkt() {
    RowTexts rows;
    for (int row = 0; row < kParameterRows; ++row)
        rows[row] = ParameterTextCtrl[row]->GetValue();
    const RuleResult result = projectionToWkt(currentWkt, rows);
    // Rows the rule corrected (out of range, Bonne's parallel) show what
    // it wrote.
    for (int row = 0; row < kParameterRows; ++row)
        if (rows[row] != ParameterTextCtrl[row]->GetValue())
            replaceFieldText(ParameterTextCtrl[row], rows[row]);
    currentWkt = result.systemText;
    writePreview(result.preview);
}

void CoordinateSelectorDialog::UtmRule() {
    wxString zone = ParameterTextCtrl[0]->GetValue();
    const RuleResult result = utmRule(currentWkt, zone, HemisphereSelectChoice->GetSelection() == 0);
    if (zone != ParameterTextCtrl[0]->GetValue())
        replaceFieldText(ParameterTextCtrl[0], zone);
    currentWkt = result.systemText;
    writePreview(result.preview);
}

void CoordinateSelectorDialog::UpsRule() {
    const RuleResult result = upsRule(currentWkt, HemisphereSelectChoice->GetSelection() == 0);
    currentWkt = result.systemText;
    writePreview(result.preview);
}

void CoordinateSelectorDialog::UnitRule() {
    if (currentWkt.empty())
        return;
    const RuleResult result = unitRule(currentWkt, UnitChoice->GetSelection());
    currentWkt = result.systemText;
    writePreview(result.preview);
}

void CoordinateSelectorDialog::ApplyTransformationFields() {
    const wxTextCtrl* const fields[] = {XTranslationTextCtrl,   YTranslationTextCtrl, ZTranslationTextCtrl,
                                        XRotationTextCtrl,      YRotationTextCtrl,    ZRotationTextCtrl,
                                        ScaleDifferenceTextCtrl};
    std::array<double, 7> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = parseParameter(fields[i]->GetValue());
    const RuleResult result = applyTransformationFields(currentWkt, values);
    currentWkt = result.systemText;
    writePreview(result.preview);
    // A failure leaves OK as it was: the user is still typing the values.
    const bool passed = CheckWgs84Shift();
    if (passed)
        OkButton->Enable();
    showStatus(passed);
}

void CoordinateSelectorDialog::RemoveWgs84Shift() {
    const RuleResult result = removeWgs84Shift(currentWkt, displayMode);
    currentWkt = result.systemText;
    writePreview(result.preview);
}

void CoordinateSelectorDialog::CheckLatitudeText(wxTextCtrl* field) {
    wxString text = field->GetValue();
    if (correctLatitudeText(text))
        replaceFieldText(field, text);
}

void CoordinateSelectorDialog::CheckLongitudeText(wxTextCtrl* field) {
    wxString text = field->GetValue();
    if (correctLongitudeText(text))
        replaceFieldText(field, text);
}

} // namespace vantorel::coordsel
