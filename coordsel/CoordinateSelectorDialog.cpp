// Construction of the selector window, its sizing and its status
// conventions. The search, the entry points and the result selection are in
// CoordinateSelectorHandlers.cpp.
#include "coordsel/CoordinateSelectorDialog.h"

#include "coordsel/PredefinedSearch.h"
#include "coordsel/ProjectionList.h"
#include "guikit/DefaultButton.h"
#include "guikit/DialogLayout.h"
#include "guikit/LabelWrap.h"
#include "guikit/TextFieldValidator.h"
#include "guikit/WxText.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <vector>

namespace vantorel::coordsel {

namespace {

using guikit::kDialogLabelWrapWidth;
using guikit::kDialogItemBorder;
constexpr int kScrollStep = 5;
constexpr double kMaximumHeightShare = 0.95;
// The scrolled area is a little wider than its content, so that a vertical
// scroll bar does not hide the content's right edge.
constexpr double kScrolledWidthAllowance = 1.05;
// Room under the scrolled area for the row of OK and Cancel.
constexpr double kButtonRowAllowance = 2.5;
// Once the window has its size, the scrolled area may shrink to this height
// (or its content's, when lower) before the row of OK and Cancel would be
// cut.
constexpr int kShrunkScrolledHeight = 120;
// The blanks that give every parameter label the same width before its
// text is known (the labels do not resize themselves).
constexpr int kParameterLabelBlanks = 24;
// The datum list shows this many rows and never grows taller.
constexpr int kDatumListRows = 4;
constexpr int kPreviewMinimumWidth = 320;
const wxSize kResultListSize(300, 200);

using guikit::translatedText;
using guikit::translatedTexts;

// The process's control identifiers, taken from wx as dialogs need them.
std::vector<wxWindowID>& controlIdPool() {
    static std::vector<wxWindowID> pool;
    return pool;
}

} // namespace

CoordinateSelectorDialog::CoordinateSelectorDialog(wxWindow* parent, bool allow3dModel)
    : wxDialog(parent, wxID_ANY, translatedText("Coordinate System Selector"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxFULL_REPAINT_ON_RESIZE),
      allow3dModel(allow3dModel) {
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    const wxDisplay screen = parent ? wxDisplay(parent) : wxDisplay();
    maximumHeight_ = static_cast<int>(screen.GetClientArea().GetHeight() * kMaximumHeightShare);

    // The window owns its sizer from the start, so that a failure further
    // on leaves nothing behind when the window goes.
    topSizer_ = new wxFlexGridSizer(2);
    SetSizer(topSizer_);
    buildWindowControls();
    buildPredefinedPage();
    buildCustomPage();
    buildImportPage();
    buildHistoryPage();
    connectHandlers();
    setNumericValidators();
    SetMaxSize(wxSize(wxDefaultCoord, maximumHeight_));
    // A list's best size measures every row, asking for the font each time,
    // and a list without a font of its own looks up the theme's by making a
    // fresh GTK tree view: for the thousand datum names, most of the time
    // the window took to open. The same font, given once, is kept.
    for (wxListBox* list :
         {CoordSysSearchDisplayListBox, DatumSearchResultsListBox, FileSelectResultsListBox, HistoryListBox})
        list->SetFont(list->GetFont());

    RunSearch();
    FillDatumList();
    // "None" is selected: no rows, no units.
    UpdateParameterRows();
    LoadHistory();
    CoordSysSearchTextBox->SetFocus();
    displayMode = false;
    shiftWarningShown = false;

    sizeScrolledArea();
    Layout();
    Fit();
    letScrolledAreaShrink();
    CentreOnParent();
}

CoordinateSelectorDialog::~CoordinateSelectorDialog() {
    for (wxChoice* choice : {CoordSysTypeChoice, CoordSysProjectionChoice, DisplayProjectionSelectChoice,
                             ProjectionSelectChoice, HemisphereSelectChoice, UnitChoice, TransformationChoice})
        choice->Clear();
    for (wxListBox* list :
         {CoordSysSearchDisplayListBox, DatumSearchResultsListBox, FileSelectResultsListBox, HistoryListBox})
        list->Clear();
    std::vector<wxTextCtrl*> fields = {CoordSysSearchTextBox, DatumSearchTextCtrl,  XTranslationTextCtrl,
                                       YTranslationTextCtrl,  ZTranslationTextCtrl, XRotationTextCtrl,
                                       YRotationTextCtrl,     ZRotationTextCtrl,    ScaleDifferenceTextCtrl,
                                       FileSelectTextCtrl,    PreviewTextCtrl};
    fields.insert(fields.end(), std::begin(ParameterTextCtrl), std::end(ParameterTextCtrl));
    for (wxTextCtrl* field : fields)
        field->ChangeValue(wxString());
}

wxWindowID CoordinateSelectorDialog::nextControlId() {
    std::vector<wxWindowID>& pool = controlIdPool();
    if (controlIdsTaken_ == pool.size())
        pool.push_back(wxNewId());
    return pool[controlIdsTaken_++];
}

// The two rows of the top grid: the scrolled area holding the notebook
// beside the preview, then "Save to file" beside OK and Cancel.
void CoordinateSelectorDialog::buildWindowControls() {
    scrolledArea = new wxScrolledWindow(this, nextControlId());
    CoordSysTabCtrl =
        new wxNotebook(scrolledArea, nextControlId(), wxDefaultPosition, wxDefaultSize, 0, "ID_CoordSysTabCtrl");
    auto* scrolledSizer = new wxBoxSizer(wxVERTICAL);
    scrolledSizer->Add(CoordSysTabCtrl, 1, wxEXPAND);
    scrolledArea->SetSizer(scrolledSizer);
    topSizer_->Add(scrolledArea, 1, wxEXPAND | wxALL, kDialogItemBorder);

    PreviewTextCtrl = new wxTextCtrl(
        this, nextControlId(), wxString(), wxDefaultPosition, wxSize(kPreviewMinimumWidth, wxDefaultCoord),
        wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH, wxDefaultValidator, "ID_PreviewTextCtrl");
    topSizer_->Add(PreviewTextCtrl, 1, wxEXPAND | wxALL, kDialogItemBorder);

    CoordSysSaveButton = new wxButton(this, nextControlId(), translatedText("Save to file"), wxDefaultPosition,
                                      wxDefaultSize, 0, wxDefaultValidator, "ID_CoordSysSaveButton");
    CoordSysSaveButton->Disable();
    topSizer_->Add(CoordSysSaveButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    OkButton = new wxButton(this, wxID_OK, translatedText("OK"));
    OkButton->Disable();
    CancelButton = new wxButton(this, wxID_CANCEL, translatedText("Cancel"));
    buttonRow->Add(OkButton, 0, wxALL, kDialogItemBorder);
    buttonRow->Add(CancelButton, 0, wxALL, kDialogItemBorder);
    guikit::useDefaultButton(*this, OkButton);
    topSizer_->Add(buttonRow, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    topSizer_->AddGrowableRow(0);
    topSizer_->AddGrowableCol(1);
}

void CoordinateSelectorDialog::buildPredefinedPage() {
    CoordSysSearchPanel = new wxPanel(CoordSysTabCtrl, nextControlId(), wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, "ID_CoordSysSearchPanel");
    wxPanel* page = CoordSysSearchPanel;
    auto* column = new wxBoxSizer(wxVERTICAL);
    CoordSysSearchLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, page, nextControlId(), translatedText("Smart Search"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_CoordSysSearchLabel");
    column->Add(CoordSysSearchLabel, 0, wxLEFT | wxRIGHT | wxTOP, kDialogItemBorder);
    CoordSysSearchTextBox = new wxTextCtrl(page, nextControlId(), wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                           wxDefaultValidator, "ID_CoordSysSearchTextBox");
    column->Add(CoordSysSearchTextBox, 0, wxEXPAND | wxALL, kDialogItemBorder);

    auto* filters = new wxStaticBoxSizer(wxVERTICAL, page, translatedText("Filter Options"));
    wxStaticBox* frame = filters->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2);
    CoordSysTypeLabel = new guikit::zvqStaticText(kDialogLabelWrapWidth, frame, nextControlId(),
                                                  translatedText("Coordinate System Type"), wxDefaultPosition,
                                                  wxDefaultSize, 0, "ID_CoordSysTypeLabel");
    CoordSysProjectionLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, frame, nextControlId(), translatedText("Projection Types"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_CoordSysProjectionLabel");
    wxArrayString typeLabels;
    for (const char* label : kSystemTypeFilterLabels)
        typeLabels.Add(translatedText(label));
    CoordSysTypeChoice = new wxChoice(frame, nextControlId(), wxDefaultPosition, wxDefaultSize, typeLabels, 0,
                                      wxDefaultValidator, "ID_CoordSysTypeChoice");
    CoordSysTypeChoice->SetSelection(kTypeAll);
    wxArrayString projectionLabels;
    for (const char* label : kProjectionTypeFilterLabels)
        projectionLabels.Add(translatedText(label));
    CoordSysProjectionChoice = new wxChoice(frame, nextControlId(), wxDefaultPosition, wxDefaultSize, projectionLabels,
                                            0, wxDefaultValidator, "ID_CoordSysProjectionChoice");
    CoordSysProjectionChoice->SetSelection(kProjectionAll);
    grid->Add(CoordSysTypeLabel, 0, wxALL, kDialogItemBorder);
    grid->Add(CoordSysProjectionLabel, 0, wxALL, kDialogItemBorder);
    grid->Add(CoordSysTypeChoice, 0, wxALL | wxEXPAND, kDialogItemBorder);
    grid->Add(CoordSysProjectionChoice, 0, wxALL | wxEXPAND, kDialogItemBorder);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    filters->Add(grid, 0, wxEXPAND);
    column->Add(filters, 0, wxEXPAND | wxALL, kDialogItemBorder);

    // Made at a size that shows a fair number of rows: GTK lays the list
    // out once at its first size, before the page's sizer gives it the
    // page's room, and complains when its scroll bars do not fit then.
    CoordSysSearchDisplayListBox =
        new wxListBox(page, nextControlId(), wxDefaultPosition, kResultListSize, 0, nullptr,
                      wxLB_SINGLE | wxLB_ALWAYS_SB, wxDefaultValidator, "ID_CoordSysSearchDisplayListBox");
    column->Add(CoordSysSearchDisplayListBox, 1, wxEXPAND | wxALL, kDialogItemBorder);

    auto* countRow = new wxBoxSizer(wxHORIZONTAL);
    CoordSysSearchResultCountLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, page, nextControlId(), translatedText("Records Found"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_CoordSysSearchResultCountLabel");
    CoordSysEditButton = new wxButton(page, nextControlId(), translatedText("Edit"), wxDefaultPosition, wxDefaultSize,
                                      0, wxDefaultValidator, "ID_CoordSysEditButton");
    CoordSysEditButton->Disable();
    countRow->Add(CoordSysSearchResultCountLabel, 1, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    countRow->Add(CoordSysEditButton, 0, wxALL, kDialogItemBorder);
    column->Add(countRow, 0, wxEXPAND);

    page->SetSizer(column);
    CoordSysTabCtrl->AddPage(page, translatedText("Predefined"), true);
}

void CoordinateSelectorDialog::buildCustomPage() {
    CustomCoordSysPanel = new wxPanel(CoordSysTabCtrl, nextControlId(), wxDefaultPosition, wxDefaultSize,
                                      wxTAB_TRAVERSAL, "ID_CustomCoordSysPanel");
    wxPanel* page = CustomCoordSysPanel;
    auto* column = new wxBoxSizer(wxVERTICAL);

    // "Projection": the two lists, eight parameter rows (the hemisphere
    // choice in row 2) and the units row.
    auto* projection = new wxStaticBoxSizer(wxVERTICAL, page, translatedText("Projection"));
    wxStaticBox* projectionFrame = projection->GetStaticBox();
    DisplayProjectionSelectChoice = new wxChoice(projectionFrame, nextControlId(), wxDefaultPosition, wxDefaultSize, 0,
                                                 nullptr, 0, wxDefaultValidator, "ID_DisplayProjectionSelectChoice");
    fillProjectionList(*DisplayProjectionSelectChoice, true, allow3dModel);
    DisplayProjectionSelectChoice->Hide();
    ProjectionSelectChoice = new wxChoice(projectionFrame, nextControlId(), wxDefaultPosition, wxDefaultSize, 0,
                                          nullptr, 0, wxDefaultValidator, "ID_ProjectionSelectChoice");
    fillProjectionList(*ProjectionSelectChoice, false, false);
    projection->Add(DisplayProjectionSelectChoice, 0, wxEXPAND | wxALL, kDialogItemBorder);
    projection->Add(ProjectionSelectChoice, 0, wxEXPAND | wxALL, kDialogItemBorder);
    for (int row = 0; row < kParameterRows; ++row) {
        const wxString literal = wxString::Format("gParameter %d", row + 1) + wxString(' ', kParameterLabelBlanks);
        ParameterLabel[row] = new guikit::zvqStaticText(kDialogLabelWrapWidth, projectionFrame, nextControlId(),
                                                        wxGetTranslation(literal), wxDefaultPosition, wxDefaultSize,
                                                        wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        ParameterTextCtrl[row] = new wxTextCtrl(projectionFrame, nextControlId());
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(ParameterLabel[row], 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
        line->Add(ParameterTextCtrl[row], 1, wxALL, kDialogItemBorder);
        if (row == 1) {
            HemisphereSelectChoice =
                new wxChoice(projectionFrame, nextControlId(), wxDefaultPosition, wxDefaultSize,
                             translatedTexts({"North", "South"}), 0, wxDefaultValidator, "ID_HemisphereSelectChoice");
            HemisphereSelectChoice->SetSelection(0);
            line->Add(HemisphereSelectChoice, 0, wxALL, kDialogItemBorder);
        }
        projection->Add(line, 0, wxEXPAND);
    }
    auto* unitLine = new wxBoxSizer(wxHORIZONTAL);
    UnitLabel = new guikit::zvqStaticText(kDialogLabelWrapWidth, projectionFrame, nextControlId(),
                                          translatedText("Parameter Units"), wxDefaultPosition, wxDefaultSize, 0,
                                          "ID_UnitLabel");
    UnitChoice = new wxChoice(projectionFrame, nextControlId(), wxDefaultPosition, wxDefaultSize,
                              translatedTexts({"Feet", "Kilometer", "Meter", "Mile", "Nautical Mile", "Survey Feet"}),
                              0, wxDefaultValidator, "ID_UnitChoice");
    UnitChoice->SetSelection(2);
    UnitChoice->Disable();
    unitLine->Add(UnitLabel, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    unitLine->Add(UnitChoice, 1, wxALL, kDialogItemBorder);
    projection->Add(unitLine, 0, wxEXPAND);
    column->Add(projection, 0, wxEXPAND | wxALL, kDialogItemBorder);

    // "Datum": a search over the catalogue's datum names.
    auto* datum = new wxStaticBoxSizer(wxVERTICAL, page, translatedText("Datum"));
    wxStaticBox* datumFrame = datum->GetStaticBox();
    DatumSearchLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, datumFrame, nextControlId(), translatedText("Smart Search"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_DatumSearchLabel");
    DatumSearchTextCtrl = new wxTextCtrl(datumFrame, nextControlId(), wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "ID_DatumSearchTextCtrl");
    // Made with empty rows so that it takes the height of that many rows,
    // which then stays its limit whatever it holds.
    DatumSearchResultsListBox = new wxListBox(datumFrame, nextControlId(), wxDefaultPosition, wxDefaultSize,
                                              wxArrayString(kDatumListRows, wxString()), wxLB_SINGLE,
                                              wxDefaultValidator, "ID_DatumSearchResultsListBox");
    DatumSearchResultsListBox->SetMaxSize(wxSize(wxDefaultCoord, DatumSearchResultsListBox->GetSize().GetHeight()));
    DatumSearchResultsListBox->Clear();
    datum->Add(DatumSearchLabel, 0, wxALL, kDialogItemBorder);
    datum->Add(DatumSearchTextCtrl, 0, wxEXPAND | wxALL, kDialogItemBorder);
    datum->Add(DatumSearchResultsListBox, 1, wxEXPAND | wxALL, kDialogItemBorder);
    column->Add(datum, 0, wxEXPAND | wxALL, kDialogItemBorder);

    // "WGS 84 Transformations": a catalogue operation or seven typed values.
    auto* shift = new wxStaticBoxSizer(wxVERTICAL, page, translatedText("WGS 84 Transformations"));
    wxStaticBox* shiftFrame = shift->GetStaticBox();
    TransformationChoice = new wxChoice(shiftFrame, nextControlId(), wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                        wxDefaultValidator, "ID_TransformationChoice");
    shift->Add(TransformationChoice, 0, wxEXPAND | wxALL, kDialogItemBorder);
    auto* shiftRows = new wxFlexGridSizer(2);
    shiftRows->AddGrowableCol(1);
    const struct {
        const char* label;
        guikit::zvqStaticText*& labelControl;
        wxTextCtrl*& field;
    } rows[] = {
        {"X Axis Translation", XTranslationLabel, XTranslationTextCtrl},
        {"Y Axis Translation", YTranslationLabel, YTranslationTextCtrl},
        {"Z Axis Translation", ZTranslationLabel, ZTranslationTextCtrl},
        {"X Axis Rotation", XRotationLabel, XRotationTextCtrl},
        {"Y Axis Rotation", YRotationLabel, YRotationTextCtrl},
        {"Z Axis Rotation", ZRotationLabel, ZRotationTextCtrl},
        {"Scale Difference", ScaleDifferenceLabel, ScaleDifferenceTextCtrl},
    };
    for (const auto& row : rows) {
        row.labelControl =
            new guikit::zvqStaticText(kDialogLabelWrapWidth, shiftFrame, nextControlId(), translatedText(row.label));
        row.field = new wxTextCtrl(shiftFrame, nextControlId());
        shiftRows->Add(row.labelControl, 0, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
        shiftRows->Add(row.field, 1, wxALL | wxEXPAND, kDialogItemBorder);
    }
    shift->Add(shiftRows, 0, wxEXPAND);
    column->Add(shift, 0, wxEXPAND | wxALL, kDialogItemBorder);

    page->SetSizer(column);
    CoordSysTabCtrl->AddPage(page, translatedText("Custom"));
}

void CoordinateSelectorDialog::buildImportPage() {
    ImportFilePanel = new wxPanel(CoordSysTabCtrl, nextControlId(), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                                  "ID_ImportFilePanel");
    wxPanel* page = ImportFilePanel;
    auto* column = new wxBoxSizer(wxVERTICAL);
    FileSelectLabel = new guikit::zvqStaticText(kDialogLabelWrapWidth, page, nextControlId(),
                                                translatedText("Select a spatial reference file to import."),
                                                wxPoint(8, 3), wxDefaultSize, 0, "ID_FileSelectLabel");
    column->Add(FileSelectLabel, 0, wxALL, kDialogItemBorder);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    FileSelectTextCtrl = new wxTextCtrl(page, nextControlId(), wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                        wxDefaultValidator, "ID_FileSelectTextCtrl");
    FileSelectBrowseButton = new wxButton(page, nextControlId(), translatedText("Browse"), wxDefaultPosition,
                                          wxDefaultSize, 0, wxDefaultValidator, "ID_FileSelectBrowseButton");
    fileRow->Add(FileSelectTextCtrl, 1, wxALL | wxALIGN_CENTER_VERTICAL, kDialogItemBorder);
    fileRow->Add(FileSelectBrowseButton, 0, wxALL, kDialogItemBorder);
    column->Add(fileRow, 0, wxEXPAND);
    FileSelectResultsLabel =
        new guikit::zvqStaticText(kDialogLabelWrapWidth, page, nextControlId(), translatedText("Results"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_FileSelectResultsLabel");
    column->Add(FileSelectResultsLabel, 0, wxALL, kDialogItemBorder);
    FileSelectResultsListBox =
        new wxListBox(page, nextControlId(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL,
                      wxDefaultValidator, "ID_FileSelectResultsListBox");
    column->Add(FileSelectResultsListBox, 1, wxEXPAND | wxALL, kDialogItemBorder);
    page->SetSizer(column);
    CoordSysTabCtrl->AddPage(page, translatedText("Import"));
}

void CoordinateSelectorDialog::buildHistoryPage() {
    HistoryPanel = new wxPanel(CoordSysTabCtrl, nextControlId(), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                               "ID_HistoryPanel");
    wxPanel* page = HistoryPanel;
    auto* column = new wxBoxSizer(wxVERTICAL);
    HistoryLabel = new guikit::zvqStaticText(kDialogLabelWrapWidth, page, nextControlId(),
                                             translatedText("Select a spatial reference."), wxPoint(8, 3),
                                             wxDefaultSize, 0, "ID_HistoryLabel");
    column->Add(HistoryLabel, 0, wxALL, kDialogItemBorder);
    HistoryListBox = new wxListBox(page, nextControlId(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                                   wxDefaultValidator, "ID_HistoryListBox");
    column->Add(HistoryListBox, 1, wxEXPAND | wxALL, kDialogItemBorder);
    page->SetSizer(column);
    CoordSysTabCtrl->AddPage(page, translatedText("History"));
}

// Every control that acts gets its handler here.
void CoordinateSelectorDialog::connectHandlers() {
    Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnSearchText, this, CoordSysSearchTextBox->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnCoordSysTypeChoice, this, CoordSysTypeChoice->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnCoordSysProjectionChoice, this, CoordSysProjectionChoice->GetId());
    Bind(wxEVT_LISTBOX, &CoordinateSelectorDialog::OnSearchResultSelect, this, CoordSysSearchDisplayListBox->GetId());

    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnProjectionSelect, this, ProjectionSelectChoice->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnDisplayProjectionSelect, this,
         DisplayProjectionSelectChoice->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnHemisphereSelect, this, HemisphereSelectChoice->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnUnitSelect, this, UnitChoice->GetId());
    Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnParameter1Text, this, ParameterTextCtrl[0]->GetId());
    Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnParameter2Text, this, ParameterTextCtrl[1]->GetId());
    for (int row = 2; row < kParameterRows; ++row)
        Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnParameterText, this, ParameterTextCtrl[row]->GetId());
    for (wxTextCtrl* field : {XTranslationTextCtrl, YTranslationTextCtrl, ZTranslationTextCtrl, XRotationTextCtrl,
                              YRotationTextCtrl, ZRotationTextCtrl, ScaleDifferenceTextCtrl})
        Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnTransformationText, this, field->GetId());
    Bind(wxEVT_TEXT, &CoordinateSelectorDialog::OnDatumSearchText, this, DatumSearchTextCtrl->GetId());
    Bind(wxEVT_LISTBOX, &CoordinateSelectorDialog::OnDatumSelect, this, DatumSearchResultsListBox->GetId());
    Bind(wxEVT_CHOICE, &CoordinateSelectorDialog::OnTransformationChoice, this, TransformationChoice->GetId());
    Bind(wxEVT_BUTTON, &CoordinateSelectorDialog::OnEditButton, this, CoordSysEditButton->GetId());

    Bind(wxEVT_BUTTON, &CoordinateSelectorDialog::OnBrowse, this, FileSelectBrowseButton->GetId());
    Bind(wxEVT_LISTBOX, &CoordinateSelectorDialog::OnImportResultSelect, this, FileSelectResultsListBox->GetId());
    Bind(wxEVT_LISTBOX, &CoordinateSelectorDialog::OnHistorySelect, this, HistoryListBox->GetId());
    Bind(wxEVT_BUTTON, &CoordinateSelectorDialog::SaveToFile, this, CoordSysSaveButton->GetId());
}

// Keystrokes that cannot be part of a number are refused, and a pasted text
// that is none stops OK with a box of the dialog seam; nothing is bound to a
// value (the handlers read the fields themselves).
void CoordinateSelectorDialog::setNumericValidators() {
    std::vector<wxTextCtrl*> fields(std::begin(ParameterTextCtrl), std::end(ParameterTextCtrl));
    fields.insert(fields.end(), {XTranslationTextCtrl, YTranslationTextCtrl, ZTranslationTextCtrl, XRotationTextCtrl,
                                 YRotationTextCtrl, ZRotationTextCtrl, ScaleDifferenceTextCtrl});
    for (wxTextCtrl* field : fields)
        field->SetValidator(guikit::TextFieldValidator(wxFILTER_NUMERIC));
}

void CoordinateSelectorDialog::HideParameterRows() {
    for (int row = 0; row < kParameterRows; ++row) {
        ParameterLabel[row]->Hide();
        ParameterTextCtrl[row]->Hide();
    }
    HemisphereSelectChoice->Hide();
}

// Called while the scrolled area scrolls at rate 0, so that its best size
// is its content's natural size: it takes that height up to the limit.
void CoordinateSelectorDialog::sizeScrolledArea() {
    scrolledArea->InvalidateBestSize();
    const wxSize natural = scrolledArea->GetBestSize();
    const int limit =
        std::max(0, maximumHeight_ - static_cast<int>(kButtonRowAllowance * OkButton->GetSize().GetHeight()));
    scrolledArea->SetMinSize(
        wxSize(static_cast<int>(natural.GetWidth() * kScrolledWidthAllowance), std::min(natural.GetHeight(), limit)));
    scrolledArea->SetMaxSize(wxSize(wxDefaultCoord, limit));
    scrolledArea->FitInside();
    scrolledArea->SetScrollRate(kScrollStep, kScrollStep);
}

// The window has been fitted to the scrolled area's full height. A window
// given less height than that (a window manager's frame taken from it, or
// its decorations not yet known when it was sized) gives the shortfall to
// the scrolled area, which scrolls, rather than cutting the row of OK and
// Cancel off its bottom.
void CoordinateSelectorDialog::letScrolledAreaShrink() {
    const wxSize fitted = scrolledArea->GetMinSize();
    scrolledArea->SetMinSize(wxSize(fitted.GetWidth(), std::min(fitted.GetHeight(), kShrunkScrolledHeight)));
}

void CoordinateSelectorDialog::RefitPages() {
    // The pages' and the notebook's best sizes are cached: rows shown or
    // hidden since do not reach them otherwise.
    for (size_t page = 0; page < CoordSysTabCtrl->GetPageCount(); ++page)
        CoordSysTabCtrl->GetPage(page)->InvalidateBestSize();
    CoordSysTabCtrl->InvalidateBestSize();
    scrolledArea->SetScrollRate(0, 0);
    scrolledArea->SetMinSize(wxDefaultSize);
    scrolledArea->FitInside();
    scrolledArea->Layout();
    scrolledArea->Fit();
    sizeScrolledArea();
    Layout();
    Fit();
    letScrolledAreaShrink();
}

void CoordinateSelectorDialog::writePreview(const wxString& text) {
    PreviewTextCtrl->ChangeValue(text);
}

void CoordinateSelectorDialog::showStatus(bool passed) {
    // GTK's text fields have no rich text: the whole preview takes the colour.
    PreviewTextCtrl->SetForegroundColour(passed ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT) : *wxRED);
    PreviewTextCtrl->Refresh();
}

} // namespace vantorel::coordsel
