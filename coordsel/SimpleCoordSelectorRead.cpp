// Opening the simple dialog on the choices of a system text: the plain
// reading (SimpleSystemRead.h) says what to select, these members select it.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/SimpleSystemRead.h"

#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/textctrl.h>

namespace vantorel::coordsel {

namespace {

// Keeps the list's order, so that a position found in the copy is also the position in the
// control.
std::vector<wxString> choiceEntries(const wxChoice* choice) {
    std::vector<wxString> entries;
    for (unsigned int i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i));
    return entries;
}

} // namespace

void SimpleCoordSelectorDlg::SetFromWkt(const wxString& text) {
    const SimpleGridSplit split = splitSimpleGridPrefix(text);
    resultText_ = split.system;
    // Stored before the projection is selected, because SelectProjectionFromWkt reads the prefix
    // from this member.
    gridPrefix_ = split.prefix;
    // Comes first: it settles the kind and shows its panel with the defaults, which the values
    // read below then overwrite.
    SelectProjectionFromWkt(resultText_);
    const SimpleKind kind = selectedKind();
    if (simpleKindReadsDatum(kind))
        SetDatumFromWkt(resultText_);
    const SimpleParameterReading reading = readSimpleParameters(kind, resultText_);
    // The State Plane panel the kind showed holds the datum's zones.
    if (!reading.zoneDescription.empty())
        selectEntry(ZoneChoice, reading.zoneDescription);
    // Without a hemisphere in the reading, the panel's selection stays.
    if (reading.north)
        selectEntry(HemisphereChoice, wxGetTranslation(*reading.north ? "North" : "South"));
    // A row that was not read keeps the panel's default.
    for (int row = 0; row < kSimpleRowCount; ++row)
        if (reading.rowFilled[row])
            RowText[row]->ChangeValue(reading.rows[row]);
    if (reading.unitsPosition >= 0)
        UnitsChoice->SetSelection(reading.unitsPosition);
    Fit();
}

void SimpleCoordSelectorDlg::SelectProjectionFromWkt(const wxString& text) {
    const wxString entry = simpleProjectionEntry({gridPrefix_, text}, userMode_);
    if (!entry.empty())
        selectEntry(ProjectionChoice, entry);
    // Runs even when no entry was found, so the panel always fits the selection; selecting by code
    // sends no event that would do it.
    UpdateParameterPanel();
}

void SimpleCoordSelectorDlg::SetDatumFromWkt(const wxString& text) {
    DatumChoice->Enable();
    const int position = simpleDatumPosition(text, choiceEntries(DatumChoice));
    // A negative position means no match and leaves the selected datum.
    if (position >= 0)
        DatumChoice->SetSelection(position);
}

} // namespace vantorel::coordsel
