// The preferences dialog on a (virtual) display: built, its controls set and
// its buttons pressed as a user would, the results read back from the
// registry. The preferences object and its records are the process's own,
// so every test sets the values it looks at; the registry is the test's.
#include "plugin/dialogs/UserPreferencesDialog.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Driver.h"
#include "host/GtkWindows.h"
#include "host/HFT.h"
#include "libacro/WindowHelpers.h"
#include "platform/Registry.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/HostTables.h"
#include "plugin/Settings.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/app/PluginApp.h"
#include "plugin/lifecycle/PluginLifecycle.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <vector>

using namespace vantorel;
using plugin::UserPreferences;
using plugin::UserPreferencesDialog;
using toolkit::String;

namespace {

// Tests name the keys literally instead of taking the plug-in's constants, so a changed path in
// the plug-in shows up as a failed expectation.
const char* const kPrefs = "Software\\PLOTWISE\\6.0\\Preferences";
const char* const kRecent = "SOFTWARE\\PLOTWISE\\6.0\\Recent";

// The text of a REG_SZ value below HKEY_CURRENT_USER; "<missing>" without one.
std::string stored(const std::string& key, const std::string& name) {
    // Goes to the registry directly, past the preferences object, so an expectation sees what was
    // really written and not a value held in memory.
    platform::RegistryKey handle;
    platform::RegistryValue value;
    // The value is read only when the key opened; either failure gives the same marker, so a
    // missing key and a missing value look alike here.
    if (handle.open(platform::Hive::CurrentUser, key) != platform::RegistryStatus::Ok ||
        handle.readValue(name, value) != platform::RegistryStatus::Ok)
        return "<missing>";
    return toolkit::registryTextFromUtf16(value.data).toStdString();
}

// Writes through the plug-in's own settings function, as text. The preferences object learns of it
// only at its next load().
void store(const std::string& key, const std::string& name, const std::string& text) {
    plugin::writeSetting(String(key), String(name), String(text));
}

// The names come back sorted without regard to case: the Restore Defaults test expects
// "enableWebPlugin" between "DismissImportNotifications" and "IncludeGoogleKML".
std::vector<std::string> valueNames(const std::string& key) {
    platform::RegistryKey handle;
    std::vector<std::string> names;
    // A marker of its own tells a key that is absent from a key that is there but holds no values,
    // which gives an empty list.
    if (handle.open(platform::Hive::CurrentUser, key) != platform::RegistryStatus::Ok)
        return {"<no key>"};
    handle.valueNames(names);
    return names;
}

UserPreferences& preferences() { return UserPreferences::instance(); }

// pinlore's table served in this process: selector 1 records its argument.
std::vector<std::int32_t>& recentMenuRebuilds() {
    // The static lives as long as the process, so calls recorded by one test would still be there
    // in the next; TearDown empties it.
    static std::vector<std::int32_t> calls;
    return calls;
}

// The signature must match what the plug-in calls through selector 1, because the cast in
// providePinlore hides a mismatch from the compiler.
void rebuildRecentNotes(std::int32_t value) { recentMenuRebuilds().push_back(value); }

// Called back by the host to build the table once somebody acquires it by name; startHost
// registers it and then acquires.
host::HFT providePinlore(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 2);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&rebuildRecentNotes), 0);
    return table;
}

class PreferencesDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The environment comes first: preferences().load() below reads the registry, and the
        // default contacts path is derived from the data folder.
        env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
        env.set("XDG_DATA_HOME", folder.pathOf("data"));
        ASSERT_NO_FATAL_FAILURE(vantorel::testing::ensureWxStarted());
        startHost(false, false);
        // Drops what an earlier test left in the shared preferences object. The setters follow the
        // load, so that their values are the ones that stand.
        preferences().load();
        // None of these paths exists yet, but all lie in a folder that can be written to, so
        // pressing OK can make the Inbox and raises no message box.
        preferences().setRegistryString(UserPreferences::p2pImportInboxDirectory(), folder.pathOf("inbox"));
        preferences().setRegistryString(UserPreferences::p2pImportHistoryDirectory(), folder.pathOf("history"));
        preferences().setRegistryString(UserPreferences::p2pExportContactsPath(), folder.pathOf("contacts.csv"));
    }
    void TearDown() override {
        // Deleting null is harmless, so tests that never open a dialog need no check. The dialog
        // goes before the table and the services that its handlers may use.
        delete dialog;
        // The table, the call list and the shell services belong to the process, not to the
        // fixture; without this reset the next test would inherit them.
        plugin::pinloreTable = host::HFT{};
        recentMenuRebuilds().clear();
        plugin::ShellServices::instance().clear();
        // A plain application replaces the test's one, and so its browser mode, windows and open
        // document; events still waiting are then served before the next test begins.
        host::avAppInitialize(host::AppConfig{});
        host::windowsServeEvents();
    }

    // A fresh host application, inside a web browser or not, with pinlore's
    // table acquired and, when asked, one document open.
    void startHost(bool inBrowser, bool withDocument, bool windows = false) {
        // SetUp has already called this once with no document, so a test that needs another kind
        // of host calls it again and replaces the application.
        host::AppConfig config;
        config.inBrowser = inBrowser;
        config.windows = windows;
        host::avAppInitialize(config);
        // The server must be registered after the application is initialised and before its table
        // is acquired by name.
        host::hftServerNew(plugin::kPinloreTableName, &providePinlore, nullptr, nullptr);
        plugin::pinloreTable = host::hftAcquire(host::atomFromString(plugin::kPinloreTableName), 0);
        // The smallest document that will do: a catalog, a page tree and one page of 200 by 100
        // that takes its media box from the tree. Without a request, the document member is left
        // as it was.
        if (withDocument)
            document = host::driver::open(folder.write("page.pdf", vantorel::testing::pdfText(
                                                            {"<< /Type /Catalog /Pages 2 0 R >>",
                                                             "<< /Type /Pages /MediaBox [0 0 200 100] /Count 1 "
                                                             "/Kids [3 0 R] >>",
                                                             "<< /Type /Page /Parent 2 0 R >>"},
                                                            "/Root 1 0 R")));
    }

    // A new dialog, initialised as showing it would.
    const UserPreferencesDialog::Controls& open() {
        // At most one dialog exists at a time. References to controls obtained from an earlier
        // open() are dead after this line.
        delete dialog;
        dialog = new UserPreferencesDialog(nullptr);
        // Runs the initialisation that ShowModal would otherwise trigger, so the controls are
        // filled without entering a modal loop that would block the test.
        dialog->InitDialog();
        return dialog->controls();
    }

    // Presses OK; true when the press ran to its end (the event passed on,
    // so that the dialog closes).
    bool pressOk() {
        // Calls the handler directly, so nothing closes the dialog and its controls can still be
        // read afterwards. A new event starts out unskipped; a true result therefore comes from
        // the handler itself.
        wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
        dialog->OnOkButtonClick(event);
        return event.GetSkipped();
    }
    // Sends the event of a control of the event table to the dialog.
    void fire(wxEventType type, int id) {
        // Goes through the event table, unlike pressOk, so the binding of the id to its handler is
        // tested too. The 1 is what wx sends for a button that has been switched on.
        wxCommandEvent event(type, id);
        event.SetInt(1);
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    // Setting a radio button from the program sends no event in wx, so the event is fired by hand;
    // without it the dependent lists would keep their old enabled state.
    void select(wxRadioButton* button, int id) {
        button->SetValue(true);
        fire(wxEVT_RADIOBUTTON, id);
    }

    // Declared before the dialog and the document, and used by SetUp from its first line on: the
    // registry, the data folder and the test documents all lie in it.
    vantorel::testing::TempFolder folder{"prefs-dialog"};
    vantorel::testing::ScopedEnv env;
    UserPreferencesDialog* dialog = nullptr;
    host::AVDoc document{};
};

// The titles in page order, so that comparing them checks the order of the pages as well as which
// are present.
std::vector<wxString> pageTitles(wxTreebook* book) {
    std::vector<wxString> titles;
    for (size_t page = 0; page < book->GetPageCount(); ++page)
        titles.push_back(book->GetPageText(page));
    return titles;
}

TEST_F(PreferencesDialog, ShowsTheStoredValues) {
    // These reach the preferences object as registry text through load(), which covers the
    // parsing. The values after load() go in through setters instead, since loading afterwards
    // could replace them.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"display_format", "3"}, {"display_multi_coord", "false"}, {"gps_poll", "30"},
             {"gps_comm_port", "4"}, {"measure_units", "5"}, {"area_units", "2"}, {"display_type", "MILS"},
             {"display_formatD", "2"}, {"display_formatM", "42"}, {"mt_mag_north", "false"},
             {"host_encoding", "true"}})
        store(kPrefs, name, text);
    preferences().load();
    preferences().setRegistryBool(UserPreferences::geographicDisplayOrderXY(), false);
    preferences().setRegistryBool(preferences().enableWebPlugin, true);
    preferences().setRegistryString(UserPreferences::twzRootName(), "Alpha");
    preferences().setRegistryInt(UserPreferences::coordinateSystem(), 1);
    preferences().setRegistryInt(UserPreferences::specifiedMapFrame(), 0);
    preferences().setRegistryBool(UserPreferences::dismissImportNotifications(), true);
    preferences().setRegistryString(UserPreferences::p2pExportContactsPath(), "");

    const auto& c = open();
    EXPECT_EQ(dialog->GetTitle(), "Vantorel Preferences");
    EXPECT_EQ(pageTitles(c.book), (std::vector<wxString>{"General", "Coordinate Display", "GeoMeasure Tool Options",
                                                         "P2P Export", "P2P Import", "GPS Options"}));
    EXPECT_EQ(c.displayFormat->GetCount(), 9u);
    // The stored number is the index in the list: 3 selects the fourth of nine entries, with 0 to
    // 8 as the valid range.
    EXPECT_EQ(c.displayFormat->GetSelection(), 3);
    EXPECT_FALSE(c.multiCoord->GetValue());
    // The order flag is the X, Y one; false therefore means latitude first.
    EXPECT_TRUE(c.latLon->GetValue());
    EXPECT_EQ(c.pollInterval->GetValue(), "30");
    EXPECT_TRUE(c.comPort->GetValue());
    // Ports are stored counting from zero: the 4 written above shows as COM5. A stored port also
    // selects the COM radio button, which in turn enables the list.
    EXPECT_EQ(c.comPortChoice->GetStringSelection(), "COM5");
    EXPECT_TRUE(c.comPortChoice->IsEnabled());
    EXPECT_EQ(c.measureUnits->GetSelection(), 5);
    EXPECT_EQ(c.areaUnits->GetSelection(), 2);
    EXPECT_TRUE(c.mils->GetValue());
    // MILS greys out the list of degree formats, but that list is filled all the same: index 2 is
    // still selected below.
    EXPECT_FALSE(c.degreeFormat->IsEnabled());
    EXPECT_TRUE(c.milFormat->IsEnabled());
    EXPECT_EQ(c.degreeFormat->GetSelection(), 2);
    EXPECT_EQ(c.milFormat->GetSelection(), wxNOT_FOUND);  // 42 is outside the list
    EXPECT_FALSE(c.magneticBearing->GetValue());
    EXPECT_TRUE(c.enableWebPlugin->GetValue());
    EXPECT_TRUE(c.localEncoding->GetValue());
    EXPECT_EQ(c.twzRootName->GetValue(), "Alpha");
    EXPECT_EQ(c.coordinateSystem->GetSelection(), 1);
    // Item 0 of the map frame list is a question put off until sending, not a frame.
    EXPECT_EQ(c.specifiedMapFrame->GetStringSelection(), "Ask On Send");
    EXPECT_TRUE(c.dismissNotifications->GetValue());
    EXPECT_EQ(c.inbox->GetValue(), wxString::FromUTF8(folder.pathOf("inbox")));
    // An empty contacts path shows the family folder's file.
    EXPECT_EQ(c.contactsPath->GetValue(),
              wxString::FromUTF8(folder.pathOf("data")) + "/Vantorel Technologies/Vantorel Suite/Contacts.csv");

    // A choice left without a selection stores -1.
    ASSERT_TRUE(pressOk());
    // The 42 that was loaded is thus not kept: the absent selection, wxNOT_FOUND, is what gets
    // written over it.
    EXPECT_EQ(stored(kPrefs, "display_formatM"), "-1");
}

// One round of the OK test: act changes a control of a freshly opened dialog, and after OK the
// value called name in the preferences key must read expected.
struct OkCase {
    const char* what;
    std::function<void(UserPreferencesDialog&, const UserPreferencesDialog::Controls&)> act;
    const char* name;
    const char* expected;
};

TEST_F(PreferencesDialog, OkStoresWhatTheControlsShow) {
    // The cases hold this lambda by reference, so it must be declared before them and outlive
    // them.
    const auto selectRadio = [this](wxRadioButton* button, int id) { select(button, id); };
    // Worked values: COM3 stores 2, counted from zero, and auto discover stores -1. The full-width
    // four followed by a plain 5 stores 45; its literal is split because the 5 would otherwise be
    // read as part of the hex escape. 9999999999 exceeds the 32-bit maximum of 2147483647 and
    // stores 0, neither wrapped nor clamped.
    const std::vector<OkCase> cases = {
        {"auto discover", [&](auto&, auto& c) { selectRadio(c.autoDiscover, UserPreferencesDialog::kAutoDiscoverId); },
         "gps_comm_port", "-1"},
        {"COM3",
         [&](auto&, auto& c) {
             // The radio button first, since it enables the list that the next line selects from.
             selectRadio(c.comPort, UserPreferencesDialog::kComPortId);
             c.comPortChoice->SetStringSelection("COM3");
         },
         "gps_comm_port", "2"},
        {"mils", [&](auto&, auto& c) { selectRadio(c.mils, UserPreferencesDialog::kMilsId); }, "display_type",
         "MILS"},
        {"degrees", [&](auto&, auto& c) { selectRadio(c.degrees, UserPreferencesDialog::kDegreesId); },
         "display_type", "DEGS"},
        {"empty poll", [](auto&, auto& c) { c.pollInterval->ChangeValue(""); }, "gps_poll", "0"},
        {"full-width poll", [](auto&, auto& c) { c.pollInterval->ChangeValue(wxString::FromUTF8("\xEF\xBC\x94" "5")); },
         "gps_poll", "45"},
        {"poll beyond 32 bits", [](auto&, auto& c) { c.pollInterval->ChangeValue("9999999999"); }, "gps_poll", "0"},
        {"lat, lon", [](auto&, auto& c) { c.latLon->SetValue(true); }, "GeographicDisplayOrderXY", "false"},
        {"local encoding", [](auto&, auto& c) { c.localEncoding->SetValue(true); }, "host_encoding", "true"},
        {"web plugin", [](auto&, auto& c) { c.enableWebPlugin->SetValue(true); }, "enableWebPlugin", "true"},
        {"map frame", [](auto&, auto& c) { c.coordinateSystem->SetSelection(1); }, "CoordinateSystem", "1"},
        {"root name", [](auto&, auto& c) { c.twzRootName->ChangeValue("Beta"); }, "TwzRootName", "Beta"},
    };
    for (const OkCase& test : cases) {
        SCOPED_TRACE(test.what);
        // A start value differing from both port results: if the dialog ignored the radio button
        // or the list, OK would store 1, neither -1 nor 2. The web plug-in flag likewise starts as
        // the opposite of what its case expects.
        preferences().gpsCommPort = 1;
        preferences().displayType = "DEGS";
        preferences().setRegistryBool(preferences().enableWebPlugin, false);
        // Opened anew for each case, after the resets, so the controls show those values and not
        // what the case before selected.
        const auto& c = open();
        test.act(*dialog, c);
        ASSERT_TRUE(pressOk());
        EXPECT_EQ(stored(kPrefs, test.name), test.expected);
    }
}

TEST_F(PreferencesDialog, RadioButtonsSwitchTheirChoices) {
    const auto& c = open();
    // Started explicitly from auto discover, so that the COM button really has a disabled list to
    // enable. The two degree and mil steps check both lists, as each switch must enable one and
    // disable the other.
    select(c.autoDiscover, UserPreferencesDialog::kAutoDiscoverId);
    EXPECT_FALSE(c.comPortChoice->IsEnabled());
    select(c.comPort, UserPreferencesDialog::kComPortId);
    EXPECT_TRUE(c.comPortChoice->IsEnabled());
    select(c.mils, UserPreferencesDialog::kMilsId);
    EXPECT_FALSE(c.degreeFormat->IsEnabled());
    EXPECT_TRUE(c.milFormat->IsEnabled());
    select(c.degrees, UserPreferencesDialog::kDegreesId);
    EXPECT_TRUE(c.degreeFormat->IsEnabled());
    EXPECT_FALSE(c.milFormat->IsEnabled());
}

TEST_F(PreferencesDialog, InABrowserOnlyThreePagesAndNoOtherSettingsTouched) {
    store(kPrefs, "host_encoding", "true");
    preferences().load();
    // An Inbox that could never be made: a browser host does not check it.
    folder.write("file", "");
    // The path runs through a plain file, so no folder can be made there. Were the Inbox checked,
    // OK would raise a message box and not finish.
    preferences().setRegistryString(UserPreferences::p2pImportInboxDirectory(), folder.pathOf("file/inbox"));
    // Comes after the preferences are set and before the dialog is opened, because the dialog
    // takes its pages from the kind of host it finds.
    startHost(true, true);
    // Settings whose controls are on the pages that a browser host leaves out.
    const std::vector<std::string> untouched = {"host_encoding", "enableWebPlugin", "TwzRootName",
                                                "P2PImportInboxDirectory", "IncludeMapInTWZ", "CoordinateSystem"};
    // Taken before the dialog opens. A value absent at this point reads "<missing>" and must still
    // do so after OK.
    std::vector<std::string> before;
    for (const std::string& name : untouched)
        before.push_back(stored(kPrefs, name));

    // Catches message boxes and file dialogs instead of showing them; an empty list at the end
    // proves that nobody was asked about the Inbox.
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scope(answerer);
    const auto& c = open();
    ASSERT_TRUE(dialog->inBrowser());
    EXPECT_EQ(pageTitles(c.book),
              (std::vector<wxString>{"Coordinate Display", "GeoMeasure Tool Options", "GPS Options"}));
    // Controls of the pages left out are null pointers, so code that works on the controls has to
    // check them before use in a browser host.
    EXPECT_EQ(c.enableWebPlugin, nullptr);
    EXPECT_EQ(c.inbox, nullptr);
    // One change on a page that is present, to show that OK did save and that the untouched values
    // are not merely the result of a press that did nothing.
    c.displayFormat->SetSelection(4);
    ASSERT_TRUE(pressOk());
    EXPECT_EQ(stored(kPrefs, "display_format"), "4");
    EXPECT_TRUE(answerer.boxes().empty());
    for (size_t i = 0; i < untouched.size(); ++i)
        EXPECT_EQ(stored(kPrefs, untouched[i]), before[i]) << untouched[i];
}

TEST_F(PreferencesDialog, AnInboxThatCannotBeMadeAsksForAnother) {
    folder.write("file", "");
    // A regular file stands where the parent folder would have to be, so making this folder fails
    // even for root.
    const std::string unusable = folder.pathOf("file/inbox");
    const std::string picked = folder.pathOf("my folders/new inbox");  // spaces: no validation of contents

    struct Case {
        const char* what;
        std::string answer;  // empty: the picker is cancelled
        bool finishes;
    };
    // The second case shows that the picked folder is put to the same test as the typed one, and
    // that a second failure ends the press without asking again: one box and one picker in every
    // case.
    for (const Case& test : {Case{"a usable folder picked", picked, true},
                             Case{"another unusable folder picked", folder.pathOf("file/other"), false},
                             Case{"picker cancelled", "", false}}) {
        SCOPED_TRACE(test.what);
        // A known empty value, so that a failed press can be seen to have left the stored Inbox
        // alone.
        preferences().setRegistryString(UserPreferences::p2pImportInboxDirectory(), "");
        {
            // With the value deleted, "<missing>" after a failed press shows that the folder is
            // settled before anything else is stored. The inner block closes the key before the
            // dialog is used.
            platform::RegistryKey prefs;
            ASSERT_EQ(prefs.open(platform::Hive::CurrentUser, kPrefs), platform::RegistryStatus::Ok);
            prefs.deleteValue("display_format");
        }
        platform::RecordingAnswerer answerer;
        // With no answer queued, the picker comes back as cancelled.
        if (!test.answer.empty())
            answerer.queueFileAnswer({true, {test.answer}, 0});
        platform::ScopedAnswerer scope(answerer);
        const auto& c = open();
        // Put in by the program, so the typing filter of the field plays no part.
        c.inbox->ChangeValue(wxString::FromUTF8(unusable));
        c.displayFormat->SetSelection(2);

        EXPECT_EQ(pressOk(), test.finishes);
        ASSERT_EQ(answerer.boxes().size(), 1u);
        EXPECT_EQ(answerer.boxes()[0].text,
                  "A functional P2P Inbox Directory could not be created - Please pick another directory");
        ASSERT_EQ(answerer.fileDialogs().size(), 1u);
        EXPECT_EQ(answerer.fileDialogs()[0].kind, platform::FileDialogKind::Folder);
        EXPECT_EQ(answerer.fileDialogs()[0].title, "Inbox Directory");
        // The picker starts from the folder in the field, even though that folder could not be
        // made.
        EXPECT_EQ(answerer.fileDialogs()[0].folder, unusable);
        // All or nothing: a finished press stores the picked folder and the other controls, an
        // unfinished one stores neither.
        if (test.finishes) {
            EXPECT_EQ(stored(kPrefs, "P2PImportInboxDirectory"), picked);
            EXPECT_EQ(stored(kPrefs, "display_format"), "2");
            EXPECT_TRUE(wxDirExists(wxString::FromUTF8(picked)));  // made with its parent
        } else {
            EXPECT_EQ(stored(kPrefs, "P2PImportInboxDirectory"), "");
            EXPECT_EQ(stored(kPrefs, "display_format"), "<missing>");
        }
    }
}

// Usable folders by their permission bits, not by what the process may do
// (tests run as root, who may write anywhere).
TEST(PreferencesFolders, UsableWhenWritableOrMadeWithItsParents) {
    // Needs neither the fixture nor a dialog, since folderUsable is a free function that takes a
    // path.
    vantorel::testing::TempFolder folder("prefs-folders");
    folder.write("file", "");
    folder.write("read-only/.keep", "");
    // Read and search rights but no write bit for anyone. Root could still write here, which is
    // why the bits have to decide.
    ASSERT_EQ(chmod(folder.pathOf("read-only").c_str(), 0555), 0);
    struct Case {
        std::string path;
        bool usable;
    };
    // The path itself may be missing, as long as it can be made along with its parents; a plain
    // file, a path below one and an empty path are all refused.
    for (const Case& test : {Case{folder.path(), true}, Case{folder.pathOf("new/deeper/inbox"), true},
                             Case{folder.pathOf("read-only"), false}, Case{folder.pathOf("file"), false},
                             Case{folder.pathOf("file/inbox"), false}, Case{"", false}})
        EXPECT_EQ(plugin::folderUsable(wxString::FromUTF8(test.path)), test.usable) << test.path;
    // Asking has an effect: the folder found usable now exists, along with the two above it.
    EXPECT_TRUE(wxDirExists(wxString::FromUTF8(folder.pathOf("new/deeper/inbox"))));
    // Write permission is given back so that the temporary folder can be emptied and removed when
    // the tests do not run as root.
    chmod(folder.pathOf("read-only").c_str(), 0755);
}

TEST_F(PreferencesDialog, PickersOfferTheFieldsFoldersAndTakeTheAnswer) {
    preferences().setRegistryString(UserPreferences::p2pExportContactsPath(), "/srv/share/people.csv");
    platform::RecordingAnswerer answerer;
    // Answers are handed out in the order queued: the history picker gets the first and the
    // contacts picker the second. None is left for the third, the Inbox picker.
    answerer.queueFileAnswer({true, {"/srv/history"}, 0});
    answerer.queueFileAnswer({true, {"/srv/other/contacts.csv"}, 0});
    platform::ScopedAnswerer scope(answerer);
    const auto& c = open();
    // The order of these presses has to match the queue above.
    fire(wxEVT_BUTTON, UserPreferencesDialog::kHistoryPickerId);
    fire(wxEVT_BUTTON, UserPreferencesDialog::kContactsPickerId);
    fire(wxEVT_BUTTON, UserPreferencesDialog::kInboxPickerId);  // cancelled

    ASSERT_EQ(answerer.fileDialogs().size(), 3u);
    const platform::FileDialogRequest& history = answerer.fileDialogs()[0];
    EXPECT_EQ(history.title, "History Directory");
    EXPECT_EQ(history.folder, folder.pathOf("history"));
    EXPECT_EQ(c.history->GetValue(), "/srv/history");
    const platform::FileDialogRequest& contacts = answerer.fileDialogs()[1];
    EXPECT_EQ(contacts.kind, platform::FileDialogKind::Open);
    EXPECT_EQ(contacts.title, "Contacts CSV File");
    // The folder is the field's path without its last part: "/srv/share/people.csv" gives
    // "/srv/share". The name offered is the standard one, not the "people.csv" of the field.
    EXPECT_EQ(contacts.folder, "/srv/share");
    EXPECT_EQ(contacts.fileName, "Contacts.csv");
    EXPECT_EQ(contacts.filter, "CSV files (*.csv)|*.csv");
    EXPECT_EQ(c.contactsPath->GetValue(), "/srv/other/contacts.csv");
    EXPECT_EQ(answerer.fileDialogs()[2].title, "Inbox Directory");
    // Cancelling leaves the field with the text it had.
    EXPECT_EQ(c.inbox->GetValue(), wxString::FromUTF8(folder.pathOf("inbox")));
}

TEST_F(PreferencesDialog, RestoreDefaultsDeletesTheKeyAndEmptiesTheRecentList) {
    // A value that must be gone afterwards: it is not among the names expected in the key below,
    // which shows that the whole key is deleted and not just the dialog's own values.
    store(kPrefs, "label_font", "Serif");
    store(kPrefs, "display_format", "5");
    store(kRecent, "rovuder_recent1", "3");
    preferences().load();
    // Preferences held through setters are put back by setters too, which write to the registry at
    // once; so this name and the quality below return to the key with their defaults, "" and 0.8.
    preferences().setRegistryString(UserPreferences::twzRootName(), "Gamma");
    preferences().setRegistryDouble(preferences().op3dTextureQuality, 0.25);
    const auto& c = open();
    // Confirms that the dialog starts from the stored 5, so that the 1 seen later must come from
    // restoring.
    ASSERT_EQ(c.displayFormat->GetSelection(), 5);

    wxCommandEvent event(wxEVT_BUTTON, wxID_APPLY);
    dialog->OnRestoreDefaults(event);
    EXPECT_TRUE(event.GetSkipped());  // the dialog stays open
    // Only what the setters rewrote is back in the key.
    EXPECT_EQ(valueNames(kPrefs),
              (std::vector<std::string>{
                  "AdditionalRecipientComments", "AllAnnotationTypes", "CoordinateSystem",
                  "DismissImportNotifications", "enableWebPlugin", "IncludeGoogleKML", "IncludeMapInTWZ",
                  "Op3dElevationPointCloud", "Op3dElevationQuality", "op3dPreprocessRaster", "Op3dSubset",
                  "Op3dTextureBlueBand3", "Op3dTextureBlueBand4", "Op3dTextureGreenBand3", "Op3dTextureGreenBand4",
                  "Op3dTextureHistogramStretch", "Op3dTextureHistogramStretchStdDev", "Op3dTexturePpiCartelle",
                  "Op3dTextureQuality", "Op3dTextureRedBand3", "Op3dTextureRedBand4", "Op3dTextureScaleByX",
                  "Op3dTextureScaleByY", "Op3dTextureVoid", "Op3dTitle", "P2PExportContactsPath",
                  "P2PExportPromptForAdditionalForms", "P2PImportHistoryDirectory", "P2PImportInboxDirectory",
                  "PinloreTypes", "SpecifiedMapFrame", "TwzRootName"}));
    // Present but empty, not "<missing>". A plain value such as display_format, by contrast, is
    // absent from the key until OK writes it.
    EXPECT_EQ(stored(kPrefs, "TwzRootName"), "");
    EXPECT_EQ(stored(kPrefs, "Op3dTextureQuality"), "0.8");
    // All five slots are filled with 9999, including those that had no value before; only slot 1
    // was set above.
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(stored(kRecent, "rovuder_recent" + std::to_string(slot)), "9999") << slot;
    // The plain values are the defaults again, and so are the controls.
    EXPECT_EQ(preferences().displayFormat, 1);
    // The open dialog is filled again from the restored values, without being closed or reopened.
    EXPECT_EQ(c.displayFormat->GetSelection(), 1);
    EXPECT_EQ(c.twzRootName->GetValue(), "");
    // Without the application's language the default unit is meters.
    EXPECT_EQ(preferences().measureUnits, 3);
}

// Typed characters as the field's character handler sees them.
bool typedPasses(wxTextCtrl* field, wxChar character) {
    // Builds the key event by hand and sends it straight to the field. It tests the filter's
    // verdict and types nothing, so the contents of the field do not change.
    wxKeyEvent key(wxEVT_CHAR);
    // Both codes are set, so that the filter sees the same character whichever of the two it
    // reads.
    key.m_uniChar = character;
    key.m_keyCode = character;
    key.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(key);
    // A filter lets a character in by skipping the event and keeps it out by not skipping it.
    return key.GetSkipped();
}

TEST_F(PreferencesDialog, TypingFiltersAndLengthLimits) {
    const auto& c = open();
    struct Case {
        wxTextCtrl* field;
        wxChar typed;
        bool passes;
    };
    // Path fields refuse spaces and wildcard characters, the root name refuses punctuation, and
    // the interval takes digits. Backspace arrives as a character event too and has to pass, or
    // the number field could not be corrected.
    for (const Case& test : {Case{c.inbox, ' ', false}, Case{c.inbox, '*', false}, Case{c.inbox, 'a', true},
                             Case{c.history, '|', false}, Case{c.contactsPath, '?', false},
                             Case{c.twzRootName, '.', false}, Case{c.twzRootName, '_', false},
                             Case{c.twzRootName, ':', false}, Case{c.twzRootName, 'Q', true},
                             Case{c.pollInterval, 'x', false}, Case{c.pollInterval, '7', true},
                             Case{c.pollInterval, WXK_BACK, true}})
        EXPECT_EQ(typedPasses(test.field, test.typed), test.passes)
            << test.field->GetName() << " '" << wxString(test.typed) << "'";

    // An 11th character is refused; text the program puts in stays unfiltered.
    for (wxTextCtrl* field : {c.twzRootName, c.pollInterval}) {
        // Exactly ten characters, the most either field holds. With the cursor at the end, the "1"
        // would become the eleventh and is dropped, leaving the text as it was.
        field->ChangeValue("0123456789");
        field->SetInsertionPointEnd();
        field->WriteText("1");
        EXPECT_EQ(field->GetValue(), "0123456789");
    }
    c.inbox->ChangeValue("/a folder/with spaces");
    EXPECT_EQ(c.inbox->GetValue(), "/a folder/with spaces");
}

// The call goes through the table that providePinlore serves, so the recorded list shows both how
// often it was made and with which argument.
TEST_F(PreferencesDialog, OkAsksPinloreToRebuildItsMenuOnlyWithADocumentOpen) {
    for (const bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument);
        // Each round replaces the application, so the document of one round cannot be seen by
        // another.
        startHost(false, withDocument);
        recentMenuRebuilds().clear();
        open();
        ASSERT_TRUE(pressOk());
        // With a document, exactly one call with the argument 0; without one, no call at all.
        EXPECT_EQ(recentMenuRebuilds(), withDocument ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
    }
}

// The menu item and the toolbar button run the dialog modally inside the
// host, over the document's window; OK pressed in its modal loop saves,
// asks pinlore once and closes the dialog, a folder with spaces in the
// Inbox field notwithstanding.
TEST_F(PreferencesDialog, MenuItemRunsTheDialogModally) {
    // The last argument asks for real host windows, without which there would be no native widget
    // to test for being disabled.
    startHost(false, true, true);
    // The shell's own slot behind the item, as the geo module fills it.
    plugin::ShellServices::instance().preferencesDialog = &plugin::showPreferencesDialog;
    preferences().displayFormat = 1;
    // Neither folder exists yet. The field takes the path from the preference and not from typing,
    // so its spaces get past the filter, and OK makes the folder.
    const std::string inbox = folder.pathOf("with spaces/In box");
    preferences().setRegistryString(UserPreferences::p2pImportInboxDirectory(), inbox);
    // The GTK widget itself is kept, so its enabled state can be read both inside and after the
    // modal loop.
    auto* hostWidget = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(document)));
    ASSERT_NE(hostWidget, nullptr);
    std::string seen;
    bool overHostWindow = false;
    bool hostDisabledMeanwhile = false;
    // Has to be arranged before the dialog is run, because that call blocks until the dialog
    // closes. The callback works inside the modal loop and only notes what it sees; the
    // expectations follow afterwards.
    vantorel::testing::whenModalDialogShown([&](wxDialog& dialog) {
        auto* shown = dynamic_cast<UserPreferencesDialog*>(&dialog);
        if (!shown) {
            // Without this, a wrong dialog would stay open and the test would hang instead of
            // failing.
            dialog.EndModal(wxID_CANCEL);  // not ours: the expectations below fail
            return;
        }
        seen = shown->GetTitle().utf8_string();
        overHostWindow = shown->GetParent() != nullptr;
        // Read while the dialog is still up, since the window is enabled again by the time the
        // modal call returns.
        hostDisabledMeanwhile = !gtk_widget_get_sensitive(hostWidget);
        shown->controls().displayFormat->SetSelection(6);  // filled when shown
        // Sent through the event handler with the real button as its source, so the press is
        // handled as a click would be and ends the modal loop.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(shown->FindWindow(wxID_OK));
        shown->GetEventHandler()->ProcessEvent(ok);
    });
    // The menu procedure reaches the dialog through the shell service slot set above, and returns
    // once the callback has pressed OK.
    libacro::procs::preferencesDialog(nullptr);
    EXPECT_EQ(seen, "Vantorel Preferences");
    EXPECT_TRUE(overHostWindow);
    EXPECT_TRUE(hostDisabledMeanwhile);
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWidget));
    EXPECT_EQ(stored(kPrefs, "display_format"), "6");
    EXPECT_EQ(stored(kPrefs, "P2PImportInboxDirectory"), inbox);
    EXPECT_EQ(recentMenuRebuilds(), std::vector<std::int32_t>{0});
    // Closing the dialog must also clear the record of the current modal dialog.
    EXPECT_EQ(libacro::currentModalDialog(), nullptr);
}

// A dialog whose ShowModal throws, as wx's does when a handler of its loop
// threw.
class ThrowingShowModalDialog : public wxDialog {
public:
    ThrowingShowModalDialog() : wxDialog(nullptr, wxID_ANY, "throws") {}
    // Throws before any loop is entered, so runModalDialog has to undo its own bookkeeping while
    // the exception passes through it.
    int ShowModal() override { throw std::runtime_error("ShowModal failed"); }
};

// wx's hook on every modal dialog: ShowModal throws as it starts.
class ThrowingModalDialogHook : public wxModalDialogHook {
protected:
    // wx calls this on entry to a modal dialog, before its loop runs. It makes a dialog created
    // inside the plug-in fail, where the test cannot put in a class of its own.
    int Enter(wxDialog*) override { throw std::runtime_error("the modal loop failed"); }
    // Pure virtual in the base class, so it must be defined even though there is nothing to do.
    void Exit(wxDialog*) override {}
};

// A modal run that throws passes the exception on and leaves the host as it
// was: not modal, no modal dialog named, the document's window enabled again
// after the preferences dialog disabled it.
TEST_F(PreferencesDialog, AModalRunThatThrowsLeavesTheHostAsItWas) {
    startHost(false, true, true);
    auto* hostWidget = static_cast<GtkWidget*>(host::avWindowGetNativeHandle(host::avDocGetWindow(document)));
    ASSERT_NE(hostWidget, nullptr);
    {
        // The inner block destroys the dialog before the state of the host is checked.
        ThrowingShowModalDialog dialog;
        EXPECT_THROW(libacro::runModalDialog(&dialog), std::runtime_error);
    }
    // Depth zero means that the begin and end of the modal state stayed balanced in spite of the
    // exception.
    EXPECT_EQ(host::avAppModalDepth(), 0);
    EXPECT_EQ(libacro::currentModalDialog(), nullptr);

    ThrowingModalDialogHook hook;
    // From here on the hook affects every modal dialog in the process, so it is registered just
    // around the one call. EXPECT_THROW catches the exception, so Unregister is reached.
    hook.Register();
    // Takes the full path, including the disabling of the document's window, which the bare
    // runModalDialog call above does not cover.
    EXPECT_THROW(plugin::showPreferencesDialog(), std::runtime_error);
    hook.Unregister();
    EXPECT_EQ(host::avAppModalDepth(), 0);
    EXPECT_EQ(libacro::currentModalDialog(), nullptr);
    EXPECT_TRUE(gtk_widget_get_sensitive(hostWidget));
}

// With the application's language "en-US", Restore Defaults gives feet; a
// Cancel afterwards keeps what it restored. wx's language is chosen once per
// process, so this runs in a process of its own (a "threadsafe" death test
// runs the program again for this one test).
TEST(PreferencesDialogLanguage, RestoreDefaultsUnderEnUsGivesFeetAndCancelKeepsThem) {
    // Must be set before EXPECT_EXIT, which reads the style when it starts the child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Runs in the child, where a failed expectation would not reach the parent: problems are
    // collected, printed and turned into the exit code instead. The language is stored before wx
    // starts, because it is read then. The stored unit 4 differs from feet (0) and meters (3), so
    // it cannot pass for a default. Output is flushed by hand since _exit does not do it. A comma
    // outside parentheses in this block would split the macro's arguments.
    EXPECT_EXIT(
        {
            std::vector<std::string> problems;
            const auto check = [&problems](const char* what, bool condition) {
                // Notes the failure and goes on, so that one run reports everything that was not
                // true.
                if (!condition)
                    problems.push_back(what);
            };
            vantorel::testing::TempFolder folder("prefs-dialog-en-us");
            setenv("VANTOREL_REGISTRY_DIR", folder.pathOf("registry").c_str(), 1);
            setenv("XDG_DATA_HOME", folder.pathOf("data").c_str(), 1);
            setenv("CARTELLE_DATA", (std::string(VANTOREL_TEST_PREFIX_DIR) + "/lib/vantorel/geo").c_str(), 1);
            plugin::writeSetting(plugin::kPreferencesKey, "locale", String("en-US"));
            plugin::writeSetting(plugin::kPreferencesKey, "display_locale_warning", false);
            plugin::writeSetting(plugin::kPreferencesKey, "measure_units", int32_t(4));
            host::avAppInitialize(host::AppConfig{});
            check("wx starts with our application", plugin::initWxAndLocale());
            check("the stored unit is read", preferences().measureUnits == 4);

            auto* dialog = new UserPreferencesDialog(nullptr);
            dialog->InitDialog();
            wxCommandEvent restore(wxEVT_BUTTON, wxID_APPLY);
            dialog->GetEventHandler()->ProcessEvent(restore);
            check("feet after Restore Defaults", preferences().measureUnits == 0);
            check("the choice shows feet", dialog->controls().measureUnits->GetSelection() == 0);
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            dialog->GetEventHandler()->ProcessEvent(cancel);
            delete dialog;
            check("feet kept after Cancel", preferences().measureUnits == 0);
            check("recent list kept after Cancel", stored(kRecent, "rovuder_recent5") == "9999");
            check("the key stays emptied of the unit", stored(kPrefs, "measure_units") == "<missing>");
            for (const std::string& problem : problems)
                std::fprintf(stderr, "not true: %s\n", problem.c_str());
            std::fflush(stderr);
            _exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
