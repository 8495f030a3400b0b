// The simple dialog's window: its controls, the projection lists, the
// parameter panels and the validation of the rows.
#include "coordsel/SimpleCoordSelectorDlg.h"

#include "coordsel/SimpleRowValidation.h"
#include "geokit/CtEngine.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/WxText.h"
#include "libacro/WindowHelpers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <cmath>
#include <vector>

namespace vantorel::coordsel {

namespace {

using guikit::kDialogLabelWrapWidth;
constexpr int kCellBorder = 1;
constexpr int kFieldWidth = 130;
constexpr int kFieldHeight = 21;
const wxSize kButtonRowSpacer(97, 20);
constexpr int kLabelFlags = wxALL | wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
constexpr int kFieldFlags = wxALL | wxEXPAND;
// Grid rows: the three lists, then the six parameter rows.
constexpr int kProjectionRow = 0;
constexpr int kDatumRow = 1;
constexpr int kUnitsRow = 2;
constexpr int kFirstParameterRow = 3;
constexpr int kLabelColumn = 0;
constexpr int kFieldColumn = 1;
// Three list labels, three lists, six row labels, six fields, the
// hemisphere and the zone lists.
constexpr std::size_t kControlIdCount = 20;

// Initial texts only: the rows start hidden, and a panel writes its own label before it shows a
// row.
const char* const kInitialRowLabels[kSimpleRowCount] = {
    "Central Meridian", "Origin Latitude",       "False Easting",
    "False Northing",   "Standard Parallel One", "Standard Parallel Two",
};
// The order is tied to kHemisphereNorth and kHemisphereSouth, which are positions in this list.
const char* const kHemispheres[] = {"North", "South"};
constexpr int kHemisphereNorth = 0;
constexpr int kHemisphereSouth = 1;

// The text rows' defaults: an angle text, or a number written through
// formatParameterValue.
constexpr const char* kMeridianDefault = "0 0 0.0E";
constexpr const char* kLatitudeDefault = "0 0 0.0N";
constexpr const char* kParallelOneDefault = "33 0 0.0N";
constexpr const char* kParallelTwoDefault = "45 0 0.0N";
// Bonne is undefined on the equator: its origin latitude is always 60.
constexpr double kBonneOriginLatitude = 60;

using guikit::translatedText;

// The dialog's control ids, taken from wx once for the process.
wxWindowID simpleControlId(std::size_t index) {
    // The lambda runs on the first call only, so a second dialog reuses the same ids instead of
    // drawing new ones. The index must stay below kControlIdCount: the constructor uses 0 to 19,
    // six for the lists and their labels, twelve for the rows, two for the extra lists.
    static std::array<wxWindowID, kControlIdCount> ids = [] {
        std::array<wxWindowID, kControlIdCount> taken{};
        for (wxWindowID& id : taken)
            id = wxNewId();
        return taken;
    }();
    return ids[index];
}

// The grid cell of a parameter row's field: row 1 lies in grid row 4, below the three lists.
wxGBPosition rowFieldCell(int row) {
    return wxGBPosition(kFirstParameterRow + row, kFieldColumn);
}

// Rounds to the nearest pixel rather than cutting off: 130 at a scale of 1.25 is 162.5 and gives
// 163.
int scaledPixels(int pixels, double scale) {
    return static_cast<int>(std::lround(pixels * scale));
}

// A text panel's row: its label and the default of an empty field.
struct PanelTextRow {
    const char* label;
    wxString defaultText;
};

// Puts the grid back in its base state: both extra lists out of the grid
// and hidden, the first two fields in their cells.
void restoreGrid(SimpleCoordSelectorDlg& d) {
    // The lists leave first, because wxGridBagSizer refuses an item whose cell is still taken and
    // the fields go back into those same cells. FindItem guards both steps, so a second call
    // changes nothing.
    for (wxChoice* list : {d.HemisphereChoice, d.ZoneChoice}) {
        if (d.grid->FindItem(list))
            d.grid->Detach(list);
        list->Hide();
    }
    // Only rows 0 and 1 ever lend their cell to a list; a panel that placed one in another row
    // would have to extend this loop.
    for (int row : {0, 1})
        if (!d.grid->FindItem(d.RowText[row]))
            d.grid->Add(d.RowText[row], rowFieldCell(row), wxDefaultSpan, kFieldFlags, kCellBorder);
}

// Shows a list in a row's field cell in place of the field.
void placeList(SimpleCoordSelectorDlg& d, wxChoice* list, int row) {
    // The field has to leave the sizer before the list can take its cell. It stays a child of the
    // box, and restoreGrid puts it back later. The list must not be in the grid yet, so callers
    // run restoreGrid first.
    d.grid->Detach(d.RowText[row]);
    d.RowText[row]->Hide();
    d.grid->Add(list, rowFieldCell(row), wxDefaultSpan, kFieldFlags, kCellBorder);
    list->Show();
}

// Empties the fields as well as hiding them, which is what lets the next text panel write its
// defaults. ChangeValue sends no text event. The hemisphere and zone lists are left to
// restoreGrid.
void clearAndHideRows(SimpleCoordSelectorDlg& d) {
    for (int row = 0; row < kSimpleRowCount; ++row) {
        d.RowText[row]->ChangeValue(wxString());
        d.RowText[row]->Hide();
        d.RowLabel[row]->Hide();
    }
}

// Shows the rows of a text panel, labelled, and hides the others; a
// default goes only into an empty field.
void showTextRows(SimpleCoordSelectorDlg& d, const std::vector<PanelTextRow>& rows) {
    restoreGrid(d);
    for (int row = 0; row < kSimpleRowCount; ++row) {
        // With three rows given, rows 0 to 2 are used and 3 to 5 are hidden. A hidden field keeps
        // its text here; only clearAndHideRows empties it.
        const bool used = row < static_cast<int>(rows.size());
        if (used) {
            d.RowLabel[row]->SetLabel(translatedText(rows[row].label));
            if (d.RowText[row]->IsEmpty())
                d.RowText[row]->ChangeValue(rows[row].defaultText);
        }
        d.RowLabel[row]->Show(used);
        d.RowText[row]->Show(used);
    }
}

// For the panels that place a list: the new cell contents are arranged first, then the window is
// resized around them.
void layOutGrid(SimpleCoordSelectorDlg& d) {
    d.grid->Layout();
    d.Fit();
}

// Clear also drops the selection, so the first entry is selected again. wx sends no choice event
// for that, and the caller has to refresh the panel itself.
void fillProjectionEntries(wxChoice* list, bool userMode) {
    list->Clear();
    for (const char* name : simpleProjectionNames(userMode))
        list->Append(translatedText(name));
    list->SetSelection(0);
}

// The lists' entries and first selections: "Local Cartesian", the first
// datum (disabled), "Meters", "North".
void fillSimpleLists(SimpleCoordSelectorDlg& d) {
    // Nothing is cleared before the other lists are filled, so this runs once, from the
    // constructor.
    fillProjectionEntries(d.ProjectionChoice, false);
    // The position in this list is what choices() hands to the builder, which takes the positions
    // below kSimpleFixedDatumCount as fixed datums and the later ones as catalogue entries. The
    // order therefore matters.
    for (const wxString& entry : simpleDatumEntries())
        d.DatumChoice->Append(entry);
    d.DatumChoice->SetSelection(kDatumWgs84);
    // Matches the first projection entry: a local system is built without a datum.
    d.DatumChoice->Disable();
    // The builder indexes its own unit table by the position chosen here, so both must keep the
    // same order.
    for (const char* units : kSimpleUnitNames)
        d.UnitsChoice->Append(translatedText(units));
    d.UnitsChoice->SetSelection(kUnitsMeters);
    for (const char* hemisphere : kHemispheres)
        d.HemisphereChoice->Append(translatedText(hemisphere));
    d.HemisphereChoice->SetSelection(kHemisphereNorth);
}

// The kind's panel, then the relabels of the kinds that name a row apart.
void showKindPanel(SimpleCoordSelectorDlg& d, const SimpleKindEntry& entry) {
    // The panel comes first because it writes the row labels; a relabel made before it would be
    // overwritten.
    switch (entry.panel) {
    case SimplePanel::None:
        d.ResetParameterPanel();
        break;
    case SimplePanel::Meridian:
        d.ShowMeridianPanel();
        break;
    case SimplePanel::Origin:
        d.ShowOriginPanel();
        break;
    case SimplePanel::ScaleFactor:
        d.ShowScaleFactorPanel();
        break;
    case SimplePanel::TwoParallel:
        d.ShowTwoParallelPanel();
        break;
    case SimplePanel::Ups:
        d.ShowUpsPanel();
        break;
    case SimplePanel::Utm:
        // True keeps the hemisphere that was last selected, whereas the UPS panel goes back to
        // "North".
        d.ShowUtmPanel(true);
        break;
    case SimplePanel::StatePlane:
        d.ShowStatePlanePanel(entry.kind == SimpleKind::StatePlane1927 ? "NAD27" : "NAD83");
        break;
    }
    constexpr int kSecondRow = 1;
    switch (entry.kind) {
    case SimpleKind::EquidistantCylindrical:
    case SimpleKind::PolarStereographic:
        d.RowLabel[kSecondRow]->SetLabel(translatedText("Standard Parallel"));
        break;
    case SimpleKind::Bonne:
        // Written over whatever the field holds: the origin panel has just filled an empty field
        // with its equator default, and that value must not stay for Bonne.
        d.RowText[kSecondRow]->ChangeValue(formatParameterValue(kBonneOriginLatitude));
        break;
    default:
        break;
    }
}

} // namespace

// The sizers are handed to their owner as soon as they exist, so that a
// failure further on (memory) leaves nothing behind when the window goes.
SimpleCoordSelectorDlg::SimpleCoordSelectorDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, translatedText("GeoRegister")) {
    // Ids are handed out in order of creation, so a control added here also needs kControlIdCount
    // raised.
    std::size_t nextId = 0;
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);
    systemBox = new wxStaticBoxSizer(wxHORIZONTAL, this, translatedText("Map Coordinate System"));
    column->Add(systemBox, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, guikit::kDialogItemBorder);
    grid = new wxGridBagSizer();
    systemBox->Add(grid);
    // The controls in the group are created as children of the static box, not of the dialog, as
    // wx advises for a wxStaticBoxSizer.
    wxStaticBox* box = systemBox->GetStaticBox();

    const auto addLabel = [&](int row, const char* text) {
        auto* label =
            new guikit::zvqStaticText(kDialogLabelWrapWidth, box, simpleControlId(nextId++), translatedText(text));
        grid->Add(label, wxGBPosition(row, kLabelColumn), wxDefaultSpan, kLabelFlags, kCellBorder);
        return label;
    };
    const auto addChoice = [&](int row, const char* name) {
        auto* choice = new wxChoice(box, simpleControlId(nextId++), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, name);
        grid->Add(choice, wxGBPosition(row, kFieldColumn), wxDefaultSpan, kFieldFlags, kCellBorder);
        return choice;
    };
    addLabel(kProjectionRow, "Projection");
    ProjectionChoice = addChoice(kProjectionRow, "ID_CHOICE1");
    addLabel(kDatumRow, "Datum");
    DatumChoice = addChoice(kDatumRow, "ID_CHOICE2");
    addLabel(kUnitsRow, "Units");
    UnitsChoice = addChoice(kUnitsRow, "ID_CHOICE3");

    const wxSize fieldSize(scaledPixels(kFieldWidth, libacro::screenScaleX()),
                           scaledPixels(kFieldHeight, libacro::screenScaleY()));
    for (int row = 0; row < kSimpleRowCount; ++row) {
        // Label before field in every row, which gives the label the lower id.
        RowLabel[row] = addLabel(kFirstParameterRow + row, kInitialRowLabels[row]);
        RowText[row] = new wxTextCtrl(box, simpleControlId(nextId++), wxString(), wxDefaultPosition, fieldSize, 0,
                                      wxDefaultValidator, wxString::Format("ID_TEXTCTRL%d", row + 1));
        grid->Add(RowText[row], rowFieldCell(row), wxDefaultSpan, kFieldFlags, kCellBorder);
    }
    // The hemisphere and zone lists take a field's cell when a panel needs them.
    HemisphereChoice = new wxChoice(box, simpleControlId(nextId++), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                    wxDefaultValidator, "ID_CHOICE4");
    ZoneChoice = new wxChoice(box, simpleControlId(nextId++), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, "ID_CHOICE5");

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(buttonRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, guikit::kDialogItemBorder);
    buttonRow->Add(kButtonRowSpacer.GetWidth(), kButtonRowSpacer.GetHeight());
    auto* buttons = new wxStdDialogButtonSizer();
    buttonRow->Add(buttons);
    OkButton = new wxButton(this, wxID_OK, translatedText("OK"));
    buttons->AddButton(OkButton);
    CancelButton = new wxButton(this, wxID_CANCEL, translatedText("Cancel"));
    buttons->AddButton(CancelButton);
    // Arranges the buttons in the platform's usual order, so it has to follow both AddButton
    // calls.
    buttons->Realize();
    guikit::useDefaultButton(*this, OkButton);

    ProjectionChoice->Bind(wxEVT_CHOICE, &SimpleCoordSelectorDlg::OnProjectionChanged, this);
    OkButton->Bind(wxEVT_BUTTON, &SimpleCoordSelectorDlg::OnOk, this);

    fillSimpleKindTable();
    // The lists must be filled before their best size is asked for below, since that size depends
    // on the entries.
    fillSimpleLists(*this);
    // Hidden before the first Fit, so that the window opens without room for rows that "Local
    // Cartesian" does not have.
    for (int row = 0; row < kSimpleRowCount; ++row) {
        RowLabel[row]->Hide();
        RowText[row]->Hide();
    }
    HemisphereChoice->Hide();
    ZoneChoice->Hide();
    // The projection and units lists as wide as the datum list's entries.
    const wxSize listSize = DatumChoice->GetBestSize();
    ProjectionChoice->SetInitialSize(listSize);
    UnitsChoice->SetInitialSize(listSize);
    // The size without rows becomes the window's minimum; the panels enlarge the window from there
    // with their own Fit.
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
}

SimpleCoordSelectorDlg::~SimpleCoordSelectorDlg() = default;

void SimpleCoordSelectorDlg::SetUserCoordinateSystemMode() {
    // Kept because choices() passes the mode to the builder, which writes the British grid
    // differently in user mode.
    userMode_ = true;
    fillProjectionEntries(ProjectionChoice, true);
    // Refilling the list raised no event, so the panel and the datum and units states are brought
    // in line with the new first entry here.
    UpdateParameterPanel();
    systemBox->GetStaticBox()->SetLabel(translatedText("User Coordinate System"));
}

wxString SimpleCoordSelectorDlg::Validate() const {
    // Checks the same row texts that the builder would receive, taken through choices().
    return simpleRowErrors(selectedKind(), choices().rows);
}

// A plain snapshot of the controls, hidden ones included: the zone and hemisphere are copied
// whatever the kind is, and it is the builder that picks what the kind needs.
SimpleChoices SimpleCoordSelectorDlg::choices() const {
    SimpleChoices chosen;
    chosen.kind = selectedKind();
    chosen.userMode = userMode_;
    for (int row = 0; row < kSimpleRowCount; ++row)
        chosen.rows[row] = RowText[row]->GetValue();
    // Anything but "South" counts as north, including a list without a selection.
    chosen.north = HemisphereChoice->GetSelection() != kHemisphereSouth;
    chosen.zoneDescription = ZoneChoice->GetStringSelection();
    chosen.unitsPosition = UnitsChoice->GetSelection();
    chosen.datumPosition = DatumChoice->GetSelection();
    // wxNOT_FOUND is -1 and no valid index for GetString; the entry text then stays empty and the
    // position tells the builder that there is no datum.
    if (chosen.datumPosition != wxNOT_FOUND)
        chosen.datumEntry = DatumChoice->GetString(chosen.datumPosition);
    return chosen;
}

SimpleKind SimpleCoordSelectorDlg::selectedKind() const {
    // The kind follows from the entry's displayed, translated text, not from its position, because
    // the two modes list different entries.
    return simpleKindOf(ProjectionChoice->GetStringSelection());
}

void SimpleCoordSelectorDlg::OnProjectionChanged(wxCommandEvent&) {
    // Needed because the text panels fill only empty fields. Going from the meridian panel to the
    // origin panel, row 1 would otherwise show the old false easting as an origin latitude.
    ResetParameterPanel();
    UpdateParameterPanel();
}

// Brings the whole window in line with the selected kind. It does not empty the rows:
// OnProjectionChanged does that beforehand, while other callers may keep texts already entered.
void SimpleCoordSelectorDlg::UpdateParameterPanel() {
    DatumChoice->Enable();
    UnitsChoice->Enable();
    const SimpleKindEntry& entry = simpleKindEntry(selectedKind());
    // A fixed datum is selected here and then greyed by the Enable call below; in the other states
    // the selection stays as it was.
    if (entry.datum == SimpleDatumState::Fixed)
        DatumChoice->SetSelection(entry.fixedDatum);
    DatumChoice->Enable(entry.datum == SimpleDatumState::Enabled);
    UnitsChoice->Enable(entry.unitsEnabled);
    showKindPanel(*this, entry);
    // The text panels do not arrange the grid themselves, so it happens here. Layout follows
    // because Fit alone does nothing for the rows when the window's size stays the same.
    Fit();
    Layout();
}

void SimpleCoordSelectorDlg::ResetParameterPanel() {
    restoreGrid(*this);
    clearAndHideRows(*this);
}

void SimpleCoordSelectorDlg::ShowMeridianPanel() {
    // Here False Easting is row 1 and False Northing row 2, one row higher than in the other text
    // panels. The validation rules and the builder read the rows by these positions, so all three
    // change together.
    showTextRows(*this, {{"Central Meridian", kMeridianDefault},
                         {"False Easting", formatParameterValue(0)},
                         {"False Northing", formatParameterValue(0)}});
}

void SimpleCoordSelectorDlg::ShowOriginPanel() {
    showTextRows(*this, {{"Central Meridian", kMeridianDefault},
                         {"Origin Latitude", kLatitudeDefault},
                         {"False Easting", formatParameterValue(0)},
                         {"False Northing", formatParameterValue(0)}});
}

void SimpleCoordSelectorDlg::ShowScaleFactorPanel() {
    // The fifth row, rows[4], is the one the builder reads as the scale factor, under its grid
    // number 7.
    showTextRows(*this, {{"Central Meridian", kMeridianDefault},
                         {"Origin Latitude", kLatitudeDefault},
                         {"False Easting", formatParameterValue(0)},
                         {"False Northing", formatParameterValue(0)},
                         {"Scale Factor", formatParameterValue(1)}});
}

void SimpleCoordSelectorDlg::ShowTwoParallelPanel() {
    // The two parallels are rows[4] and rows[5], which the builder reads as grid rows 7 and 8.
    // This origin latitude starts as a plain number instead of an angle text; both go through the
    // same angle reading.
    showTextRows(*this, {{"Central Meridian", kMeridianDefault},
                         {"Origin Latitude", formatParameterValue(0)},
                         {"False Easting", formatParameterValue(0)},
                         {"False Northing", formatParameterValue(0)},
                         {"Std Parallel One", kParallelOneDefault},
                         {"Std Parallel Two", kParallelTwoDefault}});
}

void SimpleCoordSelectorDlg::ShowUpsPanel() {
    restoreGrid(*this);
    clearAndHideRows(*this);
    RowLabel[0]->SetLabel(translatedText("Hemisphere"));
    RowLabel[0]->Show();
    // Starts on "North" each time the panel is shown, so a hemisphere read from a system text must
    // be selected afterwards, as SetFromWkt does.
    HemisphereChoice->SetSelection(kHemisphereNorth);
    placeList(*this, HemisphereChoice, 0);
    layOutGrid(*this);
}

void SimpleCoordSelectorDlg::ShowUtmPanel(bool keepHemisphere) {
    restoreGrid(*this);
    clearAndHideRows(*this);
    RowLabel[0]->SetLabel(translatedText("Zone"));
    RowLabel[0]->Show();
    // The lowest zone that the validation accepts, so an untouched panel passes.
    RowText[0]->ChangeValue("1");
    RowText[0]->Show();
    RowLabel[1]->SetLabel(translatedText("Hemisphere"));
    RowLabel[1]->Show();
    if (!keepHemisphere)
        HemisphereChoice->SetSelection(kHemisphereSouth);
    // The zone number stays a text field in row 0, so the list goes to row 1 here, not to row 0 as
    // in the UPS panel.
    placeList(*this, HemisphereChoice, 1);
    layOutGrid(*this);
}

void SimpleCoordSelectorDlg::ShowStatePlanePanel(const wxString& datum) {
    restoreGrid(*this);
    // Emptied on each call so that the zones of NAD27 and NAD83 never mix in one list.
    ZoneChoice->Clear();
    const toolkit::StringVec zones = geokit::CtEngine::statePlaneZones(datum.utf8_string());
    for (uint32_t i = 0; i < zones.count(); ++i)
        ZoneChoice->Append(wxString::FromUTF8(zones[i].c_str()));
    // Appending selects nothing, so the first zone is chosen; an empty list is left without a
    // selection.
    if (ZoneChoice->GetSelection() == wxNOT_FOUND && !ZoneChoice->IsEmpty())
        ZoneChoice->SetSelection(0);
    clearAndHideRows(*this);
    RowLabel[0]->SetLabel(translatedText("FIPS Zone"));
    RowLabel[0]->Show();
    placeList(*this, ZoneChoice, 0);
    layOutGrid(*this);
}

bool SimpleCoordSelectorDlg::selectEntry(wxChoice* choice, const wxString& text) {
    // The first match wins, and without a match the old selection stays. No event is sent, so a
    // caller that changes the projection must update the panel itself.
    for (unsigned int i = 0; i < choice->GetCount(); ++i) {
        if (choice->GetString(i).IsSameAs(text, false)) {
            choice->SetSelection(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

} // namespace vantorel::coordsel
