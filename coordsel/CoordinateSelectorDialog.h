#pragma once
// The modal "Coordinate System Selector": the user finds one coordinate
// system on one of four pages (a catalogue search, a composed custom system,
// a file, a recent choice) and gets it back as text: one-line OGC WKT, a
// grid prefix followed by WKT ("GEOREF:", "MGRS:", "USNG:", "Dynamic Zone
// UTM:"), "BNG:EPSG:4277", "PDF" or "3D Model". A preview beside the pages
// shows the current system as indented WKT; OK is offered as the WGS 84
// shift check (coordsel/Wgs84ShiftCheck.h) allows.
//
// Two modes: normal mode offers map projections on the Custom page; display
// mode (ShowCustomPage) offers the display list instead (grids, "PDF" and,
// with allow3dModel, "3D Model") and asks for a shift to WGS 84.
//
// Callers: construct; then SetCoordinateSystem (normal mode), or
// ShowCustomPage and optionally SetCoordinateSystem (display mode); run it
// with libacro::runModalDialog; on wxID_OK read GetCoordinateSystem;
// destroy. The dialog cannot be closed from its title bar; Escape and
// Cancel give wxID_CANCEL. User-interface thread only, wx started.

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <string>

class wxButton;
class wxChoice;
class wxCommandEvent;
class wxFlexGridSizer;
class wxListBox;
class wxNotebook;
class wxPanel;
class wxScrolledWindow;
class wxTextCtrl;
class OGRSpatialReference;

namespace vantorel::guikit {
class zvqStaticText;
}

namespace vantorel::coordsel {

enum class BuildOutcome;

class CoordinateSelectorDialog : public wxDialog {
public:
    // Builds the whole window on the Predefined page with the unfiltered
    // search listed. Only the locate window passes allow3dModel true. The
    // window is as tall as its pages, within 95 % of the height of the
    // screen's work area (of the display the parent is on); taller pages
    // scroll.
    CoordinateSelectorDialog(wxWindow* parent, bool allow3dModel);
    ~CoordinateSelectorDialog() override;

    // The starting system and the caller's parameter unit ("f…": feet,
    // "u…": survey feet, other texts kept as they are; empty: unchanged).
    void SetCoordinateSystem(const wxString& units, const wxString& wkt);
    // Display mode: the display list replaces the map list.
    void ShowCustomPage();
    // Normal mode again, on the Predefined page with both filters "All", the
    // full result list and no current system.
    void ShowPredefinedPage();
    // The current system's text (what OK hands back).
    wxString GetCoordinateSystem() const { return currentWkt; }

    // The unit that SetCoordinateSystem kept.
    const wxString& parameterUnitsText() const { return parameterUnits; }
    bool inDisplayMode() const { return displayMode; }

    // Lays the pages out again after rows were shown or hidden or the
    // current system changed; the scrolled area keeps the height limit.
    void RefitPages();

    // The Custom page (CoordinateSelectorCustomPage.cpp). Lays out the
    // parameter rows of the active list's selected entry: labels, start
    // values written without text events, the hemisphere choice and
    // whether units may be chosen. Never changes the current system.
    void UpdateParameterRows();
    // Hides the eight rows with their labels and the hemisphere choice.
    void HideParameterRows();
    // Hides the rows, lists every datum again and empties the
    // transformation group (no datum is selected then).
    void ResetCustomPage();
    // Shows currentWkt as the Custom page's controls: the display list's
    // pseudo-systems and grid prefixes, the projection and its rows, the
    // parameter unit, the datum and its WGS 84 transformation, the preview.
    // Changes currentWkt only to write a TOWGS84 shift it read back in.
    void LoadCustomPageFromWkt();
    // Lists every datum name of the catalogue in the datum list; a catalogue
    // failure shows its text in the preview instead.
    void FillDatumList();
    // Lists the selected datum's WGS 84 operations in the transformation
    // choice and shows the first one's values (all seven zero without one).
    void FillTransformations();

    // wx runs it on OK after the validators: records the accepted system in
    // the history (normal mode only). Always true.
    bool TransferDataFromWindow() override;

private:
    void buildPredefinedPage();
    void buildCustomPage();
    void buildImportPage();
    void buildHistoryPage();
    void buildWindowControls();
    void connectHandlers();
    void setNumericValidators();
    void sizeScrolledArea();
    // After a fit: the scrolled area's minimum height lowered, so that a
    // shorter window scrolls the pages and keeps OK and Cancel.
    void letScrolledAreaShrink();
    // The next control's identifier: the n-th control of every dialog gets
    // the n-th of a list of wxNewId identifiers taken once per process.
    wxWindowID nextControlId();

    // The Predefined page's search and its handlers.
    void RunSearch();
    void OnSearchText(wxCommandEvent& event);
    void OnCoordSysTypeChoice(wxCommandEvent& event);
    void OnCoordSysProjectionChoice(wxCommandEvent& event);
    void OnSearchResultSelect(wxCommandEvent& event);

    // The Custom page's handlers and the rules they run on currentWkt
    // (coordsel/CustomSystemRules.h holds the rules themselves).
    void OnProjectionSelect(wxCommandEvent& event);
    void OnDisplayProjectionSelect(wxCommandEvent& event);
    void OnParameter1Text(wxCommandEvent& event);
    void OnParameter2Text(wxCommandEvent& event);
    void OnParameterText(wxCommandEvent& event);
    void OnHemisphereSelect(wxCommandEvent& event);
    void OnUnitSelect(wxCommandEvent& event);
    void OnTransformationText(wxCommandEvent& event);
    void ProjectionToWkt();
    void UtmRule();
    void UpsRule();
    void UnitRule();
    void ApplyTransformationFields();
    void RemoveWgs84Shift();
    void CheckLatitudeText(wxTextCtrl* field);
    void CheckLongitudeText(wxTextCtrl* field);
    // The untranslated name of the active list's selected entry; empty when
    // it matches none.
    std::string selectedEntryName() const;
    // The steps the two projection handlers share (after the rows are laid
    // out): the working system from the current system's geographic part,
    // then what the chosen entry makes of it (a pseudo-system's text is
    // left for the display list's handler to finish).
    void startWorkingSystem(OGRSpatialReference& working, const wxString& systemText);
    BuildOutcome composeEntry(const std::string& entry, OGRSpatialReference& working);
    void reduceToGeographicPart(OGRSpatialReference& working);
    // A field's text replaced without a text event, the insertion point at
    // its end.
    static void replaceFieldText(wxTextCtrl* field, const wxString& text);

    // The datum and transformation groups (CoordinateSelectorDatum.cpp).
    void OnDatumSearchText(wxCommandEvent& event);
    void OnDatumSelect(wxCommandEvent& event);
    void OnTransformationChoice(wxCommandEvent& event);
    // An operation's seven values into the fields, then into the system as
    // its TOWGS84; an operation without values removes the shift.
    void ShowTransformationParameters(int operationCode);
    // A TOWGS84 read in (dx, dy, dz, rx, ry, rz, ds): the catalogue
    // operation it equals, else "Custom Shift" with its values.
    void ShowShiftOnCustomPage(const std::array<double, 7>& shift);
    // The projection, its rows and the linear unit of a projected or local
    // system read in (CoordinateSelectorReadIn.cpp).
    void showProjectionRead(const OGRSpatialReference& srs);
    void listTransformationsOfSystemRead();
    // The seven transformation fields in TOWGS84 order.
    std::array<wxTextCtrl*, 7> transformationFields() const;
    void setTransformationFieldsToZero();
    void OnEditButton(wxCommandEvent& event);

    // The History and Import pages and "Save to file"
    // (CoordinateSelectorFiles.cpp).
    void LoadHistory();
    void BuildDisplayHistory();
    void OnHistorySelect(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnImportResultSelect(wxCommandEvent& event);
    void SaveToFile(wxCommandEvent& event);
    // The shift check of a system taken from the History or Import page:
    // OK follows it (a failure disables OK only when `disableOnFailure`),
    // and so does the preview's colour.
    void offerChosenSystem(bool disableOnFailure);

    // The WGS 84 shift check of currentWkt in the dialog's mode (may show
    // its one-shot box).
    bool CheckWgs84Shift();
    // The preview: indented WKT written without a text event, and its
    // status colour (button text on a pass, red on a failure).
    void writePreview(const wxString& text);
    void showStatus(bool passed);
    // The shift check of a newly chosen system: "Save to file" and OK
    // follow its result, and so does the preview's colour.
    void offerIfShiftChecked();

public:
    // Controls, page by page (owned by wx).
    wxNotebook* CoordSysTabCtrl = nullptr;
    wxScrolledWindow* scrolledArea = nullptr;
    // Predefined
    wxPanel* CoordSysSearchPanel = nullptr;
    guikit::zvqStaticText* CoordSysSearchLabel = nullptr;
    wxTextCtrl* CoordSysSearchTextBox = nullptr;
    guikit::zvqStaticText* CoordSysTypeLabel = nullptr;
    guikit::zvqStaticText* CoordSysProjectionLabel = nullptr;
    wxChoice* CoordSysTypeChoice = nullptr;
    wxChoice* CoordSysProjectionChoice = nullptr;
    wxListBox* CoordSysSearchDisplayListBox = nullptr;
    guikit::zvqStaticText* CoordSysSearchResultCountLabel = nullptr;
    wxButton* CoordSysEditButton = nullptr;
    // Custom
    wxPanel* CustomCoordSysPanel = nullptr;
    wxChoice* DisplayProjectionSelectChoice = nullptr;
    wxChoice* ProjectionSelectChoice = nullptr;
    static constexpr int kParameterRows = 8;
    guikit::zvqStaticText* ParameterLabel[kParameterRows] = {};
    wxTextCtrl* ParameterTextCtrl[kParameterRows] = {};
    wxChoice* HemisphereSelectChoice = nullptr;
    guikit::zvqStaticText* UnitLabel = nullptr;
    wxChoice* UnitChoice = nullptr;
    guikit::zvqStaticText* DatumSearchLabel = nullptr;
    wxTextCtrl* DatumSearchTextCtrl = nullptr;
    wxListBox* DatumSearchResultsListBox = nullptr;
    wxChoice* TransformationChoice = nullptr;
    guikit::zvqStaticText* XTranslationLabel = nullptr;
    wxTextCtrl* XTranslationTextCtrl = nullptr;
    guikit::zvqStaticText* YTranslationLabel = nullptr;
    wxTextCtrl* YTranslationTextCtrl = nullptr;
    guikit::zvqStaticText* ZTranslationLabel = nullptr;
    wxTextCtrl* ZTranslationTextCtrl = nullptr;
    guikit::zvqStaticText* XRotationLabel = nullptr;
    wxTextCtrl* XRotationTextCtrl = nullptr;
    guikit::zvqStaticText* YRotationLabel = nullptr;
    wxTextCtrl* YRotationTextCtrl = nullptr;
    guikit::zvqStaticText* ZRotationLabel = nullptr;
    wxTextCtrl* ZRotationTextCtrl = nullptr;
    guikit::zvqStaticText* ScaleDifferenceLabel = nullptr;
    wxTextCtrl* ScaleDifferenceTextCtrl = nullptr;
    // Import
    wxPanel* ImportFilePanel = nullptr;
    guikit::zvqStaticText* FileSelectLabel = nullptr;
    wxTextCtrl* FileSelectTextCtrl = nullptr;
    wxButton* FileSelectBrowseButton = nullptr;
    guikit::zvqStaticText* FileSelectResultsLabel = nullptr;
    wxListBox* FileSelectResultsListBox = nullptr;
    // History
    wxPanel* HistoryPanel = nullptr;
    guikit::zvqStaticText* HistoryLabel = nullptr;
    wxListBox* HistoryListBox = nullptr;
    // Beside the pages
    wxTextCtrl* PreviewTextCtrl = nullptr;
    wxButton* CoordSysSaveButton = nullptr;
    wxButton* OkButton = nullptr;
    wxButton* CancelButton = nullptr;

private:
    wxFlexGridSizer* topSizer_ = nullptr;
    // The window's height limit, from the screen (never from the parent: a
    // host window's wrapper or a short tool window would cut the lists off).
    int maximumHeight_ = 0;
    std::size_t controlIdsTaken_ = 0;

    wxString currentWkt;
    wxString parameterUnits;
    wxArrayString history;
    wxArrayString displayHistory;
    bool displayMode = false;
    bool shiftWarningShown = false;
    bool allow3dModel = false;
};

} // namespace vantorel::coordsel
