#pragma once
// The modal window in which the user edits the preferences
// (plugin/UserPreferences.h): pages in a tree book, filled from the
// preferences when the dialog is initialised and again after Restore
// Defaults, written back when OK is pressed.
//
// The General page and the two peer-sharing pages exist only when the host's
// active document is not shown in a web browser (taken when the dialog is
// built); their controls stay null otherwise, and every step that touches
// them is skipped.
//
// OK checks the import folders (Inbox, then History): a folder is usable
// when it is a writable folder or can be made together with its missing
// parents. For an unusable one it shows a box and the folder picker, and
// when the folder then shown is still unusable the press ends there: nothing
// saved, the event not passed on, the dialog left open. Otherwise it copies
// the controls into the plain values and the setting records, saves, and
// asks the markup plug-in to rebuild its recent-note menu (selector 1 of its
// table, with 0) when a document is open and the table was acquired.
//
// Typing is filtered per field by character-event handlers: the folder and
// contacts fields swallow '<', '>', '|', '?', '*' and the space, the TWZ
// root name these and ':', '"', '/', '\\', '.' and '_', the poll interval
// everything but the digits; control keys and shortcuts always pass. Text
// put into a field by the program or a picker is not filtered, and OK does
// not look at the fields' characters (no validators run).
//
// Every box and picker goes through the dialog seam (platform/dialogs).
// User-interface thread only, with wx running.

#include <wx/dialog.h>

class wxCheckBox;
class wxChoice;
class wxInitDialogEvent;
class wxKeyEvent;
class wxRadioBox;
class wxRadioButton;
class wxTextCtrl;
class wxTreebook;

namespace vantorel::plugin {

class UserPreferencesDialog : public wxDialog {
public:
    // Builds the pages and controls; reads nothing from the preferences
    // (the initialisation event fills them).
    explicit UserPreferencesDialog(wxWindow* parent);
    ~UserPreferencesDialog() override;

    // The controls, null when their page is left out.
    struct Controls {
        wxTreebook* book = nullptr;
        // General.
        wxCheckBox* enableWebPlugin = nullptr;
        wxRadioButton* portableEncoding = nullptr;
        wxRadioButton* localEncoding = nullptr;
        // Coordinate Display.
        wxChoice* displayFormat = nullptr;
        wxCheckBox* multiCoord = nullptr;
        wxRadioButton* lonLat = nullptr;
        wxRadioButton* latLon = nullptr;
        // GeoMeasure Tool Options.
        wxChoice* measureUnits = nullptr;
        wxChoice* areaUnits = nullptr;
        wxRadioButton* degrees = nullptr;
        wxChoice* degreeFormat = nullptr;
        wxRadioButton* mils = nullptr;
        wxChoice* milFormat = nullptr;
        wxCheckBox* magneticBearing = nullptr;
        // P2P Export.
        wxTextCtrl* twzRootName = nullptr;
        wxTextCtrl* contactsPath = nullptr;
        wxCheckBox* additionalRecipients = nullptr;
        wxCheckBox* promptForForms = nullptr;
        wxCheckBox* pinloreTypes = nullptr;
        wxCheckBox* allAnnotationTypes = nullptr;
        wxRadioBox* coordinateSystem = nullptr;
        wxChoice* specifiedMapFrame = nullptr;
        wxCheckBox* includeKml = nullptr;
        wxCheckBox* includeMap = nullptr;
        // P2P Import.
        wxCheckBox* dismissNotifications = nullptr;
        wxTextCtrl* inbox = nullptr;
        wxTextCtrl* history = nullptr;
        // GPS Options.
        wxTextCtrl* pollInterval = nullptr;
        wxRadioButton* autoDiscover = nullptr;
        wxRadioButton* comPort = nullptr;
        wxChoice* comPortChoice = nullptr;
    };
    const Controls& controls() const { return c_; }
    bool inBrowser() const { return inBrowser_; }

    // The identifiers of the controls the event table names besides the
    // standard buttons.
    enum : int {
        kInboxPickerId = wxID_HIGHEST + 4501,
        kHistoryPickerId,
        kContactsPickerId,
        kAutoDiscoverId,
        kComPortId,
        kDegreesId,
        kMilsId,
    };

    void OnInitDialog(wxInitDialogEvent& event);
    void OnOkButtonClick(wxCommandEvent& event);
    void OnRestoreDefaults(wxCommandEvent& event);
    void OnInboxPicker(wxCommandEvent& event);
    void OnHistoryPicker(wxCommandEvent& event);
    void OnContactsPicker(wxCommandEvent& event);
    void OnAutoDiscover(wxCommandEvent& event);
    void OnComPort(wxCommandEvent& event);
    void OnDegrees(wxCommandEvent& event);
    void OnMils(wxCommandEvent& event);

    // Fills every control from the preferences.
    void fillControls();

private:
    wxWindow* makeGeneralPage();
    wxWindow* makeCoordinateDisplayPage();
    wxWindow* makeMeasurePage();
    wxWindow* makeExportPage();
    wxWindow* makeImportPage();
    wxWindow* makeGpsPage();

    void pickFolder(wxTextCtrl* field, const char* message);
    // Checks one import folder as OK does; false when it stays unusable.
    bool ensureUsableFolder(wxTextCtrl* field, const char* failureText, const char* pickerMessage,
                            bool inbox);
    void storePlainValues();
    void storeExportAndImportRecords();
    void resetRecordsToDefaults();

    const bool inBrowser_;
    Controls c_;

    wxDECLARE_EVENT_TABLE();
};

// The command of the preferences menu item and toolbar button: the dialog
// over the active document view's host window (else the host's main
// window), which stays disabled while the dialog runs modally inside the
// host. Does nothing while wx does not run.
void showPreferencesDialog();

// Whether a folder can take files: a writable folder, or one that could be
// made together with its missing parents (it is made then).
bool folderUsable(const wxString& folder);

} // namespace vantorel::plugin
