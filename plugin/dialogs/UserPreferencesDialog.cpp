/*
 * Runs the modal preferences dialog: it builds the pages, fills their controls from
 * UserPreferences and writes them back on OK. The constructor only lays the pages out;
 * fillControls loads the values when wx initialises the dialog and again after Restore Defaults.
 * With a document in a browser, the General, P2P Export and P2P Import pages are not made, so code
 * that touches their controls first tests inBrowser_ or the control's pointer. OK checks the
 * import folders before it stores anything else, then sets the members and records, saves, and
 * lets wx close the dialog. Restore Defaults changes the stored settings at once, without waiting
 * for OK.
 */
#include "plugin/dialogs/UserPreferencesDialog.h"

#include "guikit/DefaultButton.h"
#include "guikit/FullWidth.h"
#include "guikit/HostWindowGuards.h"
#include "guikit/LabelWrap.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/HFT.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "platform/Registry.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/ChoiceTable.h"
#include "plugin/HostTables.h"
#include "plugin/UserPreferences.h"
#include "plugin/lifecycle/PluginLifecycle.h"
#include "toolkit/Config.h"
#include "toolkit/files/FileOps.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include <climits>
#include <cstdint>
#include <type_traits>

namespace vantorel::plugin {

namespace {

using toolkit::String;

constexpr int kLabelWidth = 480;
// Limits the TWZ root name and the poll interval. Ten digits can still exceed 32 bits, as
// 9999999999 does, so pollSeconds checks the range as well.
constexpr int kTextLimit = 10;
const char* const kPreferencesParent = "Software\\PLOTWISE\\6.0";
// Kept apart from its parent because OnRestoreDefaults opens the parent key and deletes this
// branch below it.
const char* const kPreferencesLeaf = "Preferences";
const char16_t* const kRecentKey = u"SOFTWARE\\PLOTWISE\\6.0\\Recent";

// Characters the folder fields and the TWZ root name field refuse as typed.
const wxString kFolderExcludes = "<>|?* ";
// Stricter than the folder set, which has to let slashes, colons and points through for a path.
// Both sets judge key presses only: text set by the program, such as a folder chosen in the
// picker, may contain these characters.
const wxString kFileNameExcludes = "<>:\"/\\|?*._ ";

String fromWx(const wxString& text) { return String(text.utf8_string()); }

// Most controls expand and have 5 pixels of border on every side.
wxSizerFlags growing() { return wxSizerFlags(1).Expand().Border(wxALL, 5); }
// Like growing, but with proportion 0: in a box sizer the item keeps its own size along the
// sizer's direction and takes no share of the extra space.
wxSizerFlags fixed() { return wxSizerFlags(0).Expand().Border(wxALL, 5); }

// Takes the English text and translates it here, so callers must not translate it first.
wxWindow* label(wxWindow* parent, const char* text) {
    return new guikit::zvqStaticText(kLabelWidth, parent, wxID_ANY, guikit::translatedText(text));
}

// Control keys, special keys and shortcuts pass every filter: only typed
// characters are judged.
bool isTypedCharacter(const wxKeyEvent& event) {
    // Arrow and function keys have no character (WXK_NONE); Backspace (8), Tab (9) and Return (13)
    // lie below the space. If these counted as typed, the digit filter would swallow them and the
    // field could not be edited.
    const wxChar character = event.GetUnicodeKey();
    if (character == WXK_NONE || character < WXK_SPACE || character == WXK_DELETE)
        return false;
    return !event.ControlDown() && !event.AltDown();
}

// The set is captured by value because the handler outlives this call. Returning without Skip
// drops the character; Skip hands the key on to the control, which inserts it.
void refuseTyped(wxTextCtrl* field, const wxString& excluded) {
    field->Bind(wxEVT_CHAR, [excluded](wxKeyEvent& event) {
        if (isTypedCharacter(event) && excluded.Find(wxUniChar(event.GetUnicodeKey())) != wxNOT_FOUND)
            return;  // swallowed
        event.Skip();
    });
}

// Accepts the ASCII digits 0 to 9, so a minus sign or a decimal point cannot be typed. Editing
// keys still pass through isTypedCharacter.
void acceptTypedDigitsOnly(wxTextCtrl* field) {
    field->Bind(wxEVT_CHAR, [](wxKeyEvent& event) {
        const wxChar character = event.GetUnicodeKey();
        if (isTypedCharacter(event) && (character < '0' || character > '9'))
            return;  // swallowed
        event.Skip();
    });
}

void fillChoice(wxChoice* choice, const ChoiceTable& table, int selection) {
    // fillControls runs again after Restore Defaults; without clearing, every label would then be
    // listed twice.
    choice->Clear();
    for (int index = 0; index < table.count(); ++index)
        choice->Append(table.label(index));
    // An index outside the list leaves the choice without a selection.
    choice->SetSelection(selection >= 0 && selection < table.count() ? selection : wxNOT_FOUND);
}

// The rule of fillChoice for a list that already has its labels: with two entries, 0 and 1 are
// selected, while -1 and 2 leave the choice without a selection.
void select(wxChoice* choice, int selection) {
    choice->SetSelection(selection >= 0 && selection < int(choice->GetCount()) ? selection : wxNOT_FOUND);
}

// The poll interval as typed: a whole number (full-width digits folded),
// else 0; a number beyond the 32-bit range is not one either.
int32_t pollSeconds(const wxString& text) {
    // A long can be wider than 32 bits, so the range is checked before the cast: 3000000000 gives
    // 0 instead of wrapping to a negative number.
    long value = 0;
    if (!guikit::parseLongFolded(text, &value) || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

// The file name is translated too, so the default file can have another name in another language.
// It is appended as it is, with no separator added here.
String familyFolderFile(const char* name) {
    String path = toolkit::appDataPath("Vantorel Suite", "", false);
    path += fromWx(guikit::translatedText(name));
    return path;
}

// Does nothing without an active document, without the pinlore table or when entry 1 of that table
// is null.
void rebuildRecentNotesMenu() {
    if (!host::avAppGetActiveDoc() || !pinloreTable)
        return;
    using RebuildRecentNotes = void (*)(std::int32_t);
    // The table holds untyped entries, so the cast is the only statement of the signature: it must
    // match the function that the table's provider put there.
    if (auto rebuild = reinterpret_cast<RebuildRecentNotes>(host::hftGetEntry(pinloreTable, 1)))
        rebuild(0);
}

} // namespace

// Restore Defaults is the button with wxID_APPLY. Cancel has no entry, so wx's own handling ends
// the dialog without storing the controls.
wxBEGIN_EVENT_TABLE(UserPreferencesDialog, wxDialog) EVT_INIT_DIALOG(UserPreferencesDialog::OnInitDialog)
    EVT_BUTTON(wxID_OK, UserPreferencesDialog::OnOkButtonClick)
        EVT_BUTTON(wxID_APPLY, UserPreferencesDialog::OnRestoreDefaults)
            EVT_BUTTON(UserPreferencesDialog::kInboxPickerId, UserPreferencesDialog::OnInboxPicker)
                EVT_BUTTON(UserPreferencesDialog::kHistoryPickerId, UserPreferencesDialog::OnHistoryPicker)
                    EVT_BUTTON(UserPreferencesDialog::kContactsPickerId, UserPreferencesDialog::OnContactsPicker)
                        EVT_RADIOBUTTON(UserPreferencesDialog::kAutoDiscoverId, UserPreferencesDialog::OnAutoDiscover)
                            EVT_RADIOBUTTON(UserPreferencesDialog::kComPortId, UserPreferencesDialog::OnComPort)
                                EVT_RADIOBUTTON(UserPreferencesDialog::kDegreesId, UserPreferencesDialog::OnDegrees)
                                    EVT_RADIOBUTTON(UserPreferencesDialog::kMilsId, UserPreferencesDialog::OnMils)
                                        wxEND_EVENT_TABLE()

                                            UserPreferencesDialog::UserPreferencesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, guikit::translatedText("Vantorel Preferences"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      inBrowser_(libacro::activeDocInBrowser()) {
    // Made before the pages, since each page is created as a child of the book.
    c_.book = new wxTreebook(this, wxID_ANY);
    // inBrowser_ is already set by the initialiser list. The same test decides here which pages
    // exist and later which controls may be touched.
    if (!inBrowser_)
        c_.book->AddPage(makeGeneralPage(), guikit::translatedText("General"));
    c_.book->AddPage(makeCoordinateDisplayPage(), guikit::translatedText("Coordinate Display"));
    c_.book->AddPage(makeMeasurePage(), guikit::translatedText("GeoMeasure Tool Options"));
    if (!inBrowser_) {
        c_.book->AddPage(makeExportPage(), guikit::translatedText("P2P Export"));
        c_.book->AddPage(makeImportPage(), guikit::translatedText("P2P Import"));
    }
    c_.book->AddPage(makeGpsPage(), guikit::translatedText("GPS Options"));

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, guikit::translatedText("OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, guikit::translatedText("Cancel")));
    // wxStdDialogButtonSizer places only buttons with standard ids, so this one borrows
    // wxID_APPLY; the event table sends that id to OnRestoreDefaults.
    buttons->AddButton(new wxButton(this, wxID_APPLY, guikit::translatedText("Restore Defaults")));
    buttons->Realize();
    guikit::useDefaultButton(*this, wxID_OK);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(c_.book, growing());
    column->Add(buttons, fixed());
    SetSizerAndFit(column);
}

UserPreferencesDialog::~UserPreferencesDialog() = default;

wxWindow* UserPreferencesDialog::makeGeneralPage() {
    auto* page = new wxPanel(c_.book);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* web = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Vantorel Toolbar Web Plugin"));
    // Controls inside a box are children of the box's window and not of the page, here and on the
    // pages below.
    c_.enableWebPlugin =
        new wxCheckBox(web->GetStaticBox(), wxID_ANY, guikit::translatedText("Automatically enable Web plugin"));
    web->Add(c_.enableWebPlugin, fixed());
    column->Add(web, fixed());

    auto* encoding = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Character Encoding"));
    // wxRB_GROUP starts a group, and the radio button made next without the flag joins it. Keep
    // the two in this order, or they stop excluding each other.
    c_.portableEncoding =
        new wxRadioButton(encoding->GetStaticBox(), wxID_ANY, guikit::translatedText("Use Portable Encoding (UTF-8)"),
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    c_.localEncoding =
        new wxRadioButton(encoding->GetStaticBox(), wxID_ANY, guikit::translatedText("Use Local Encoding"));
    encoding->Add(c_.portableEncoding, fixed());
    encoding->Add(c_.localEncoding, fixed());
    column->Add(encoding, fixed());

    page->SetSizer(column);
    return page;
}

wxWindow* UserPreferencesDialog::makeCoordinateDisplayPage() {
    auto* page = new wxPanel(c_.book);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* format = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Coordinate Display Format"));
    format->Add(label(format->GetStaticBox(), "Select:"), fixed());
    // Created empty; fillControls supplies the labels and the selection, as it does for the unit,
    // format and COM port choices.
    c_.displayFormat = new wxChoice(format->GetStaticBox(), wxID_ANY);
    format->Add(c_.displayFormat, fixed());
    c_.multiCoord =
        new wxCheckBox(format->GetStaticBox(), wxID_ANY, guikit::translatedText("Multi-Coordinate GeoDisplay"));
    format->Add(c_.multiCoord, fixed());
    column->Add(format, fixed());

    auto* order = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Coordinate Display Order"));
    auto* geographic = new wxStaticBoxSizer(wxVERTICAL, order->GetStaticBox(), guikit::translatedText("Geographic"));
    // Starts a group of its own with latLon. Only lonLat is read when the order is stored.
    c_.lonLat = new wxRadioButton(geographic->GetStaticBox(), wxID_ANY, guikit::translatedText("Lon, Lat"),
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    c_.latLon = new wxRadioButton(geographic->GetStaticBox(), wxID_ANY, guikit::translatedText("Lat, Lon"));
    geographic->Add(c_.lonLat, fixed());
    geographic->Add(c_.latLon, fixed());
    order->Add(geographic, fixed());
    column->Add(order, fixed());

    page->SetSizer(column);
    return page;
}

wxWindow* UserPreferencesDialog::makeMeasurePage() {
    auto* page = new wxPanel(c_.book);
    // Cells are filled row by row, two to a row, so the order of the Add calls pairs each label or
    // radio button with its choice.
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);

    grid->Add(label(page, "Display Units:"), fixed());
    c_.measureUnits = new wxChoice(page, wxID_ANY);
    grid->Add(c_.measureUnits, growing());
    grid->Add(label(page, "Area Units:"), fixed());
    c_.areaUnits = new wxChoice(page, wxID_ANY);
    grid->Add(c_.areaUnits, growing());
    // Starts the group that mils joins below. The handlers of the two ids enable the format choice
    // beside the selected button and disable the other.
    c_.degrees = new wxRadioButton(page, kDegreesId, guikit::translatedText("Degrees:"), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    grid->Add(c_.degrees, fixed());
    c_.degreeFormat = new wxChoice(page, wxID_ANY);
    grid->Add(c_.degreeFormat, growing());
    c_.mils = new wxRadioButton(page, kMilsId, guikit::translatedText("Mils:"));
    grid->Add(c_.mils, fixed());
    c_.milFormat = new wxChoice(page, wxID_ANY);
    grid->Add(c_.milFormat, growing());
    c_.magneticBearing = new wxCheckBox(page, wxID_ANY, guikit::translatedText("Display Magnetic Bearing"));
    grid->Add(c_.magneticBearing, fixed());

    page->SetSizer(grid);
    return page;
}

wxWindow* UserPreferencesDialog::makeExportPage() {
    auto* page = new wxPanel(c_.book);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* name = new wxBoxSizer(wxHORIZONTAL);
    name->Add(label(page, "TWZ Root Name:"), fixed());
    c_.twzRootName = new wxTextCtrl(page, wxID_ANY);
    // Limits the length, while refuseTyped limits the characters.
    c_.twzRootName->SetMaxLength(kTextLimit);
    refuseTyped(c_.twzRootName, kFileNameExcludes);
    name->Add(c_.twzRootName, growing());
    column->Add(name, fixed());

    auto* contacts = new wxBoxSizer(wxHORIZONTAL);
    contacts->Add(label(page, "Contacts CSV File:"), fixed());
    c_.contactsPath = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 20));
    refuseTyped(c_.contactsPath, kFolderExcludes);
    contacts->Add(c_.contactsPath, growing());
    contacts->Add(new wxButton(page, kContactsPickerId, "..."), fixed());
    column->Add(contacts, fixed());

    c_.additionalRecipients =
        new wxCheckBox(page, wxID_ANY, guikit::translatedText("Add Additional Recipients or Comments"));
    column->Add(c_.additionalRecipients, fixed());
    c_.promptForForms = new wxCheckBox(page, wxID_ANY, guikit::translatedText("Prompt to Select Additional Forms"));
    column->Add(c_.promptForForms, fixed());

    auto* types = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Annotation Types"));
    // Two independent check boxes and not a group: both can be set, and each is stored in its own
    // record.
    c_.pinloreTypes = new wxCheckBox(types->GetStaticBox(), wxID_ANY, guikit::translatedText("Pinlores"));
    c_.allAnnotationTypes = new wxCheckBox(types->GetStaticBox(), wxID_ANY, guikit::translatedText("All Annotations"));
    types->Add(c_.pinloreTypes, fixed());
    types->Add(c_.allAnnotationTypes, fixed());
    column->Add(types, fixed());

    // The position in this array is the number stored: 0 for "WGS84", 1 for "Map Frame".
    // Reordering the entries would change the meaning of values already stored.
    const wxString systems[] = {guikit::translatedText("WGS84"), guikit::translatedText("Map Frame")};
    c_.coordinateSystem = new wxRadioBox(page, wxID_ANY, guikit::translatedText("Coordinate System"), wxDefaultPosition,
                                         wxDefaultSize, 2, systems, 2, wxRA_SPECIFY_COLS);
    column->Add(c_.coordinateSystem, fixed());

    auto* frame = new wxBoxSizer(wxHORIZONTAL);
    frame->Add(label(page, "Specify Map Frame:"), fixed());
    // Stored by position as well: 0 for "Ask On Send", 1 for "Largest".
    const wxString frames[] = {guikit::translatedText("Ask On Send"), guikit::translatedText("Largest")};
    c_.specifiedMapFrame = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, frames);
    frame->Add(c_.specifiedMapFrame, growing());
    column->Add(frame, fixed());

    c_.includeKml = new wxCheckBox(page, wxID_ANY, guikit::translatedText("Include Google Earth KML in TWZ"));
    column->Add(c_.includeKml, fixed());
    c_.includeMap = new wxCheckBox(page, wxID_ANY, guikit::translatedText("Include Map in TWZ"));
    column->Add(c_.includeMap, fixed());

    page->SetSizer(column);
    return page;
}

wxWindow* UserPreferencesDialog::makeImportPage() {
    auto* page = new wxPanel(c_.book);
    auto* column = new wxBoxSizer(wxVERTICAL);

    c_.dismissNotifications = new wxCheckBox(page, wxID_ANY, guikit::translatedText("Suppress Notifications"));
    column->Add(c_.dismissNotifications, fixed());

    auto* folders = new wxStaticBoxSizer(wxVERTICAL, page, guikit::translatedText("Import Directories"));
    wxWindow* box = folders->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3);
    grid->AddGrowableCol(1);
    // Adds one row of the three-column grid: label, field and picker button. The field is passed
    // as a reference to the pointer, so the lambda sets the member of c_ itself.
    const auto addFolderRow = [&](const char* text, wxTextCtrl*& field, int pickerId) {
        grid->Add(label(box, text), fixed());
        field = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(300, 20));
        refuseTyped(field, kFolderExcludes);
        grid->Add(field, growing());
        grid->Add(new wxButton(box, pickerId, "..."), fixed());
    };
    addFolderRow("Inbox:", c_.inbox, kInboxPickerId);
    addFolderRow("History:", c_.history, kHistoryPickerId);
    folders->Add(grid, growing());
    column->Add(folders, fixed());

    column->Add(label(page, "You must restart the Adobe application after you set or modify import directories."),
                fixed());

    page->SetSizer(column);
    return page;
}

wxWindow* UserPreferencesDialog::makeGpsPage() {
    auto* page = new wxPanel(c_.book);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);

    grid->Add(label(page, "Poll Interval (sec):"), fixed());
    c_.pollInterval = new wxTextCtrl(page, wxID_ANY);
    c_.pollInterval->SetMaxLength(kTextLimit);
    acceptTypedDigitsOnly(c_.pollInterval);
    grid->Add(c_.pollInterval, growing());
    c_.autoDiscover = new wxRadioButton(page, kAutoDiscoverId, guikit::translatedText("Auto Discover"),
                                        wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    grid->Add(c_.autoDiscover, fixed());
    // Fills the second cell of the Auto Discover row. Without it the COM Port button would land
    // beside Auto Discover, and its choice would slip into the row below.
    grid->AddSpacer(0);
    c_.comPort = new wxRadioButton(page, kComPortId, guikit::translatedText("COM Port:"));
    grid->Add(c_.comPort, fixed());
    c_.comPortChoice = new wxChoice(page, wxID_ANY);
    grid->Add(c_.comPortChoice, growing());

    page->SetSizer(grid);
    return page;
}

// Sets the controls without storing anything, so it can run again at any time after the pages are
// made. Lists are refilled and selections outside them are dropped.
void UserPreferencesDialog::fillControls() {
    UserPreferences& preferences = UserPreferences::instance();

    fillChoice(c_.displayFormat, initCoordinateFormatLabels(), preferences.displayFormat);
    c_.multiCoord->SetValue(preferences.displayMultiCoord);
    if (UserPreferences::geographicDisplayOrderXY().value())
        c_.lonLat->SetValue(true);
    else
        c_.latLon->SetValue(true);

    // ChangeValue, unlike SetValue, raises no text event; the text fields below are set the same
    // way.
    c_.pollInterval->ChangeValue(wxString::Format("%d", preferences.gpsPoll));

    fillChoice(c_.comPortChoice, initComPortLabels(), 0);
    // A negative gpsCommPort means auto discovery; otherwise it is an index into the port labels
    // and not a port number. A stored 2 checks COM Port and selects the third label, while -1
    // checks Auto Discover and leaves the first label selected in a disabled list.
    const bool fixedPort = preferences.gpsCommPort >= 0;
    (fixedPort ? c_.comPort : c_.autoDiscover)->SetValue(true);
    select(c_.comPortChoice, fixedPort ? preferences.gpsCommPort : 0);
    c_.comPortChoice->Enable(fixedPort);

    fillChoice(c_.measureUnits, initMeasureUnitLabels(), preferences.measureUnits);
    fillChoice(c_.areaUnits, initAreaUnitLabels(), preferences.areaUnits);
    fillChoice(c_.degreeFormat, initDegreeFormatLabels(), preferences.displayFormatD);
    fillChoice(c_.milFormat, initMilFormatLabels(), preferences.displayFormatM);
    // Any text other than "DEGS" counts as mils.
    const bool inDegrees = preferences.displayType == "DEGS";
    (inDegrees ? c_.degrees : c_.mils)->SetValue(true);
    // Setting a radio button from code does not run OnDegrees or OnMils, so the two choices are
    // enabled and disabled here as well.
    c_.degreeFormat->Enable(inDegrees);
    c_.milFormat->Enable(!inDegrees);

    c_.magneticBearing->SetValue(preferences.mtMagNorth);
    // Null when the General page was not made; the encoding buttons belong to the same page, so
    // one test covers them all.
    if (c_.enableWebPlugin) {
        c_.enableWebPlugin->SetValue(preferences.enableWebPlugin.value());
        (preferences.hostEncoding ? c_.localEncoding : c_.portableEncoding)->SetValue(true);
    }

    // The controls below are on the export and import pages, which do not exist in a browser.
    if (inBrowser_)
        return;
    c_.twzRootName->ChangeValue(guikit::wxFromString(UserPreferences::twzRootName().value()));
    c_.additionalRecipients->SetValue(UserPreferences::additionalRecipientComments().value());
    c_.promptForForms->SetValue(UserPreferences::p2pExportPromptForAdditionalForms().value());
    c_.pinloreTypes->SetValue(UserPreferences::pinloreTypes().value());
    c_.allAnnotationTypes->SetValue(UserPreferences::allAnnotationTypes().value());
    const int system = UserPreferences::coordinateSystem().value();
    // A stored value outside the two entries leaves the radio box at its present selection.
    if (system >= 0 && system < int(c_.coordinateSystem->GetCount()))
        c_.coordinateSystem->SetSelection(system);
    select(c_.specifiedMapFrame, UserPreferences::specifiedMapFrame().value());
    c_.includeKml->SetValue(UserPreferences::includeGoogleKml().value());
    c_.includeMap->SetValue(UserPreferences::includeMapInTwz().value());
    c_.dismissNotifications->SetValue(UserPreferences::dismissImportNotifications().value());
    c_.inbox->ChangeValue(guikit::wxFromString(UserPreferences::p2pImportInboxDirectory().value()));
    c_.history->ChangeValue(guikit::wxFromString(UserPreferences::p2pImportHistoryDirectory().value()));
    // An empty record shows the default file in the application's data folder. OK then stores the
    // path shown, so the record is no longer empty afterwards.
    const String contacts = UserPreferences::p2pExportContactsPath().value();
    c_.contactsPath->ChangeValue(
        guikit::wxFromString(contacts.isEmpty() ? familyFolderFile("Contacts.csv") : contacts));
}

void UserPreferencesDialog::OnInitDialog(wxInitDialogEvent&) {
    fillControls();
    // The constructor fitted the dialog while its choices were still empty; with the labels in,
    // they can need more room.
    Fit();
}

bool UserPreferencesDialog::ensureUsableFolder(wxTextCtrl* field, const char* failureText,
                                               const char* pickerMessage, bool inbox) {
    // The usual way out: the folder exists and passes the check, or has just been created. Its
    // path is not stored here, since storeExportAndImportRecords does that later.
    if (folderUsable(field->GetValue()))
        return true;
    guikit::messageBox(guikit::translatedText(failureText));
    // The user gets one chance to pick another folder. Cancelling the picker leaves the field as
    // it was, so the second check normally fails and OK is abandoned.
    pickFolder(field, pickerMessage);
    if (!folderUsable(field->GetValue()))
        return false;
    // A folder picked here is stored at once, so it stays recorded even if the other folder then
    // fails and the dialog remains open.
    StringSetting& record =
        inbox ? UserPreferences::p2pImportInboxDirectory() : UserPreferences::p2pImportHistoryDirectory();
    UserPreferences::instance().setRegistryString(record, fromWx(field->GetValue()));
    return true;
}

void UserPreferencesDialog::OnOkButtonClick(wxCommandEvent& event) {
    // Each early return leaves the event unskipped, so wx does not close the dialog and the user
    // can correct the folder. The folders are checked first so that a refused OK has not yet
    // changed the other preferences.
    if (!inBrowser_) {
        if (!ensureUsableFolder(c_.inbox,
                                "A functional P2P Inbox Directory could not be created - Please pick another directory",
                                "Inbox Directory", true))
            return;
        if (!ensureUsableFolder(c_.history,
                                "A functional P2P History Directory could not be created - Please pick another "
                                "directory",
                                "History Directory", false))
            return;
    }
    storePlainValues();
    UserPreferences& preferences = UserPreferences::instance();
    if (c_.enableWebPlugin)
        preferences.setRegistryBool(preferences.enableWebPlugin, c_.enableWebPlugin->GetValue());
    if (!inBrowser_)
        storeExportAndImportRecords();
    // Runs after the members and records have been set, so that it saves the new values.
    preferences.save();
    rebuildRecentNotesMenu();
    // Lets wx handle wxID_OK, which ends the modal dialog. Without it the values would be stored
    // and the dialog would stay open.
    event.Skip();
}

void UserPreferencesDialog::storePlainValues() {
    UserPreferences& preferences = UserPreferences::instance();
    // A choice without a selection answers -1, which is stored as it is; fillChoice turns it back
    // into no selection the next time.
    preferences.displayFormat = c_.displayFormat->GetSelection();
    preferences.displayMultiCoord = c_.multiCoord->GetValue();
    preferences.setRegistryBool(UserPreferences::geographicDisplayOrderXY(), c_.lonLat->GetValue());
    preferences.gpsPoll = pollSeconds(c_.pollInterval->GetValue());
    // The counterpart of fillControls: -1 for auto discovery, else the index of the port label, 0
    // for the first.
    preferences.gpsCommPort = c_.autoDiscover->GetValue() ? -1 : c_.comPortChoice->GetSelection();
    preferences.measureUnits = c_.measureUnits->GetSelection();
    preferences.areaUnits = c_.areaUnits->GetSelection();
    preferences.displayType = c_.degrees->GetValue() ? "DEGS" : "MILS";
    // Both formats are stored whichever unit is in use, so the disabled choice keeps its value for
    // when the user switches back.
    preferences.displayFormatD = c_.degreeFormat->GetSelection();
    preferences.displayFormatM = c_.milFormat->GetSelection();
    preferences.mtMagNorth = c_.magneticBearing->GetValue();
    // Null in a browser, where hostEncoding keeps its former value.
    if (c_.portableEncoding)
        preferences.hostEncoding = !c_.portableEncoding->GetValue();
}

// Reads controls of the export and import pages without testing them, so it may be called only
// when inBrowser_ is false, as OnOkButtonClick does.
void UserPreferencesDialog::storeExportAndImportRecords() {
    UserPreferences& p = UserPreferences::instance();
    p.setRegistryString(UserPreferences::twzRootName(), fromWx(c_.twzRootName->GetValue()));
    p.setRegistryBool(UserPreferences::additionalRecipientComments(), c_.additionalRecipients->GetValue());
    p.setRegistryBool(UserPreferences::p2pExportPromptForAdditionalForms(), c_.promptForForms->GetValue());
    p.setRegistryBool(UserPreferences::allAnnotationTypes(), c_.allAnnotationTypes->GetValue());
    p.setRegistryBool(UserPreferences::pinloreTypes(), c_.pinloreTypes->GetValue());
    p.setRegistryInt(UserPreferences::coordinateSystem(), c_.coordinateSystem->GetSelection());
    p.setRegistryInt(UserPreferences::specifiedMapFrame(), c_.specifiedMapFrame->GetSelection());
    p.setRegistryBool(UserPreferences::includeGoogleKml(), c_.includeKml->GetValue());
    p.setRegistryBool(UserPreferences::includeMapInTwz(), c_.includeMap->GetValue());
    p.setRegistryBool(UserPreferences::dismissImportNotifications(), c_.dismissNotifications->GetValue());
    p.setRegistryString(UserPreferences::p2pExportContactsPath(), fromWx(c_.contactsPath->GetValue()));
    p.setRegistryString(UserPreferences::p2pImportInboxDirectory(), fromWx(c_.inbox->GetValue()));
    p.setRegistryString(UserPreferences::p2pImportHistoryDirectory(), fromWx(c_.history->GetValue()));
}

void UserPreferencesDialog::OnRestoreDefaults(wxCommandEvent& event) {
    platform::RegistryKey parent;
    // When the parent key cannot be opened, the deletion is skipped and the remaining steps still
    // run.
    if (parent.open(platform::Hive::CurrentUser, kPreferencesParent) == platform::RegistryStatus::Ok)
        parent.deleteTree(kPreferencesLeaf);
    // Comes after the deletion, so that load no longer meets the values stored under the deleted
    // key.
    UserPreferences::instance().load();
    resetRecordsToDefaults();
    // Overwrites the five values rovuder_recent1 to rovuder_recent5. They lie under the Recent
    // key, which the deletion above does not touch.
    for (int slot = 1; slot <= 5; ++slot)
        writeSetting(kRecentKey, String::format("rovuder_recent%d", slot), String("9999"));
    // Last of the steps, so that the controls show the values that were just reset.
    fillControls();
    // The default wx handling of wxID_APPLY leaves the dialog open, so the user sees the restored
    // values.
    event.Skip();
}

void UserPreferencesDialog::resetRecordsToDefaults() {
    UserPreferences& p = UserPreferences::instance();
    // Chooses the setter by the record's type at compile time. The branches must be "if
    // constexpr", since each compiles only for its own type of default value. Any type not named
    // falls into the last branch as a text, so a new kind of setting needs a branch of its own.
    const auto reset = [&p](auto& record) {
        using Record = std::remove_reference_t<decltype(record)>;
        if constexpr (std::is_same_v<Record, BoolSetting>)
            p.setRegistryBool(record, record.defaultValue());
        else if constexpr (std::is_same_v<Record, IntSetting>)
            p.setRegistryInt(record, record.defaultValue());
        else if constexpr (std::is_same_v<Record, DoubleSetting>)
            p.setRegistryDouble(record, record.defaultValue());
        else
            p.setRegistryString(record, record.defaultValue());
    };
    // In a browser the export and import records keep their values, just as their pages are not
    // shown there.
    if (!inBrowser_) {
        reset(UserPreferences::twzRootName());
        reset(UserPreferences::additionalRecipientComments());
        reset(UserPreferences::pinloreTypes());
        reset(UserPreferences::allAnnotationTypes());
        reset(UserPreferences::coordinateSystem());
        reset(UserPreferences::specifiedMapFrame());
        reset(UserPreferences::includeGoogleKml());
        reset(UserPreferences::includeMapInTwz());
        reset(UserPreferences::dismissImportNotifications());
        reset(UserPreferences::p2pImportInboxDirectory());
        reset(UserPreferences::p2pImportHistoryDirectory());
        reset(UserPreferences::p2pExportContactsPath());
        reset(UserPreferences::p2pExportPromptForAdditionalForms());
    }
    // Reset in a browser too. The op3d records have no control in this dialog, so fillControls
    // shows nothing of their change.
    reset(p.enableWebPlugin);
    reset(p.op3dElevationPointCloud);
    reset(p.op3dElevationQuality);
    reset(p.op3dTextureVoid);
    reset(p.op3dTextureRedBand3);
    reset(p.op3dTextureGreenBand3);
    reset(p.op3dTextureBlueBand3);
    reset(p.op3dTextureRedBand4);
    reset(p.op3dTextureGreenBand4);
    reset(p.op3dTextureBlueBand4);
    reset(p.op3dTextureHistogramStretch);
    reset(p.op3dTextureHistogramStretchStdDev);
    reset(p.op3dTexturePpiCartelle);
    reset(p.op3dTextureQuality);
    reset(p.op3dPreprocessRaster);
    reset(p.op3dTextureScaleByX);
    reset(p.op3dTextureScaleByY);
    reset(p.op3dSubset);
    reset(p.op3dTitle);
}

void UserPreferencesDialog::pickFolder(wxTextCtrl* field, const char* message) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Folder;
    request.title = guikit::translatedText(message).utf8_string();
    // The picker starts from the text now in the field, whether or not it has been stored.
    request.folder = field->GetValue().utf8_string();
    // The import folders may not exist yet: OK makes them.
    request.mustExist = false;
    request.parent = this;
    const platform::FileDialogAnswer answer = platform::showFileDialog(request);
    // A cancelled dialog or an empty answer leaves the field alone. ChangeValue does not pass the
    // key filter, so a picked folder may contain spaces although they cannot be typed.
    if (answer.accepted && !answer.paths.empty())
        field->ChangeValue(wxString::FromUTF8(answer.paths.front()));
}

void UserPreferencesDialog::OnInboxPicker(wxCommandEvent& event) {
    pickFolder(c_.inbox, "Inbox Directory");
    event.Skip();
}

void UserPreferencesDialog::OnHistoryPicker(wxCommandEvent& event) {
    pickFolder(c_.history, "History Directory");
    event.Skip();
}

void UserPreferencesDialog::OnContactsPicker(wxCommandEvent& event) {
    // The starting folder comes from the stored record and not from the field, so a path typed
    // since the dialog opened does not affect it. A stored "/data/Contacts.csv" starts the picker
    // in "/data"; an empty record starts it in the application's data folder.
    const String stored = UserPreferences::p2pExportContactsPath().value();
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.title = guikit::translatedText("Contacts CSV File").utf8_string();
    request.folder = stored.isEmpty() ? toolkit::appDataPath("Vantorel Suite", "", false).toStdString()
                                      : wxFileName(guikit::wxFromString(stored)).GetPath().utf8_string();
    request.fileName = guikit::translatedText("Contacts.csv").utf8_string();
    request.filter = guikit::translatedText("CSV files (*.csv)|*.csv").utf8_string();
    // Unlike the import folders, which OK can create, the contacts file has to be there already.
    request.mustExist = true;
    request.parent = this;
    const platform::FileDialogAnswer answer = platform::showFileDialog(request);
    if (answer.accepted && !answer.paths.empty())
        c_.contactsPath->ChangeValue(wxString::FromUTF8(answer.paths.front()));
    event.Skip();
}

// The port list is usable only while COM Port is selected. Disabling it keeps its selection, so
// switching back restores the former port.
void UserPreferencesDialog::OnAutoDiscover(wxCommandEvent&) { c_.comPortChoice->Disable(); }
void UserPreferencesDialog::OnComPort(wxCommandEvent&) { c_.comPortChoice->Enable(); }

// With OnMils this keeps exactly one of the two format lists enabled, the state fillControls sets
// up at the start.
void UserPreferencesDialog::OnDegrees(wxCommandEvent&) {
    c_.degreeFormat->Enable();
    c_.milFormat->Disable();
}

void UserPreferencesDialog::OnMils(wxCommandEvent&) {
    c_.degreeFormat->Disable();
    c_.milFormat->Enable();
}

// Not a mere test: a folder that does not exist is created with its parents, and it remains even
// if OK is abandoned afterwards. An empty text answers false and touches nothing on disk.
bool folderUsable(const wxString& folder) {
    if (folder.empty())
        return false;
    const String path = fromWx(folder);
    if (wxDirExists(folder))
        return toolkit::checkAccess(path, 2) == 0;
    // Zero means success here, as it does for checkAccess above.
    return toolkit::makeDirectories(path, true) == 0;
}

void showPreferencesDialog() {
    if (!wxTheApp)
        return;
    // Declared before the dialog and so destroyed after it: its wrapper is the dialog's parent and
    // has to outlive it.
    const guikit::DisabledHostWindow disabledHost(libacro::hostWindowForDoc(host::avAppGetActiveDoc()));
    // Can live on the stack because runModalDialog returns only when the modal dialog has ended.
    UserPreferencesDialog dialog(disabledHost.wrapper());
    libacro::runModalDialog(&dialog);
}

} // namespace vantorel::plugin
