// The geo module as the host sees it: loaded by the host's loader from a
// plug-ins folder of its own ("<plug-ins>/plotwise/geo.api"), its phases run
// and unloaded, on a virtual display (initialisation starts wx).
//
// wx starts once per process, so each scenario runs in a child process of
// its own, with a registry of its own, the build tree's install folder
// registered as the product's InstallPath and a log configuration
// ("Toolbar.xml" in the plug-in folder) that writes to a file.
#include "plugin/tests/gui/GeoModuleSession.h"

#include "plugin/Settings.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Driver.h"
#include "host/FileSys.h"
#include "host/HFT.h"
#include "host/PDDoc.h"
#include "host/PlugInLoader.h"
#include "platform/Registry.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <cpl_conv.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vt = vantorel::testing;
using geo_module_test::boxesWith;
using geo_module_test::environment;
using geo_module_test::inChild;
using geo_module_test::LoadedGeo;
using geo_module_test::Problems;
using geo_module_test::Session;
using geo_module_test::World;

namespace {

// Compared against the recording answerer's boxes. A load with neither pinlore's table nor its
// module present is expected to show this text once, and a load with either of them present not at
// all.
const char* const kPinloreMessage =
    "The Pinlore Toolbar is required to initialize the Vantorel Orvanta or Vantorel Toolbar plug-in!";
const char* const kSupportMessage = "A support file is missing. Initialization of Vantorel Toolbar failed!";
// The tests count the values under this key instead of reading them, to tell whether unloading geo
// saved anything.
const char* const kPreferencesKey = "Software\\PLOTWISE\\6.0\\Preferences";

// The number of values under the preferences key.
size_t preferenceCount() {
    // The key is opened, not created, so asking for the count leaves the registry as it was. A key
    // that can't be opened or listed counts as 0, the same as an empty one. Callers take the count
    // before and after unload and compare the two.
    platform::RegistryKey key;
    std::vector<std::string> names;
    if (key.open(platform::Hive::CurrentUser, kPreferencesKey) != platform::RegistryStatus::Ok ||
        key.valueNames(names) != platform::RegistryStatus::Ok)
        return 0;
    return names.size();
}

// pinlore's table as this process serves it: two entries that do nothing.
void pinloreEntry() {}

// Builds the table when the host asks for it. Selectors count from 1, so a table of size 2 has
// entries 1 and 2, and both get the same empty procedure. The two unnamed arguments are ignored:
// each request is answered alike.
host::HFT providePinloreTable(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 2);
    host::hftReplaceEntry(table, 1, &pinloreEntry, 0);
    host::hftReplaceEntry(table, 2, &pinloreEntry, 0);
    return table;
}

// Call this from the set-up callback given to LoadedGeo, not after construction. Once that
// constructor returns, geo is loaded and the box about a missing pinlore has already been shown or
// skipped.
void servePinloreTable() {
    host::hftServerNew("PXRW:PINLOREAPI:HFT", &providePinloreTable, nullptr, nullptr);
}

// The name and title of the File menu's item after "SaveAs"; empty when
// there is none.
std::string itemAfterSaveAs() {
    // The result is the item's name, one space and its title, so a test can compare both in one
    // string. It is also empty when the File menu or SaveAs itself is missing. The handles
    // acquired here are released before returning, so the check can be repeated without holding on
    // to menu objects.
    const host::AVMenubar bar = host::avAppGetMenubar();
    const host::AVMenu file = host::avMenubarAcquireMenuByName(bar, "File");
    const host::AVMenuItem saveAs = host::avMenubarAcquireMenuItemByName(bar, "SaveAs");
    std::string found;
    if (file && saveAs) {
        // The neighbour is found by position: with SaveAs at index 4, the item at index 5 is read.
        // An item that geo placed before SaveAs or further down would give a different string and
        // fail the comparison.
        const host::AVMenuItem next =
            host::avMenuAcquireMenuItemByIndex(file, host::avMenuGetMenuItemIndex(file, saveAs) + 1);
        if (next)
            found = host::atomToString(host::avMenuItemGetName(next)) + " " + host::avMenuItemGetTitle(next);
        host::avMenuItemRelease(next);
    }
    host::avMenuItemRelease(saveAs);
    host::avMenuRelease(file);
    return found;
}

// Looks the menu up by name and gives the handle back at once, since just its existence matters.
// It serves both ways: as proof that geo built its menu, and as proof that a passive geo did not.
bool productMenuExists() {
    const host::AVMenu menu = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), "PXRW:ZVQ");
    if (!menu)
        return false;
    host::avMenuRelease(menu);
    return true;
}

} // namespace

TEST(GeoModule, LoadsWithoutPinloreAndUnloadsCleanly) {
    // The plain case that the other scenarios vary: default world, no set-up callback, no pinlore.
    // Geo is expected to complain about pinlore once and still carry out its phases, so the checks
    // below look for the trace each phase leaves.
    inChild([](Problems& problems) {
        LoadedGeo geo(problems);
        const std::vector<host::Atom> loaded = geo.loader.loaded();
        // The size is tested first, so the first element isn't read from an empty list when
        // loading failed.
        problems.check("geo loaded", loaded.size() == 1 && host::atomToString(loaded[0]) == "PXRW:GeoRegister");
        // Export, import and initialisation each left their mark.
        problems.check("the table is served", bool(host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0)));
        problems.equal("pinlore boxes", std::to_string(boxesWith(geo.answerer, kPinloreMessage)), "1");
        problems.check("product menu", productMenuExists());
        // The expected text reads as name, space, title: the name ends at "Collaboration", and the
        // title starts at "Save as". The ampersand in the title is the menu mnemonic marker and is
        // part of the comparison.
        problems.equal("File item after SaveAs", itemAfterSaveAs(),
                       "PXRW:SaveAsKvxCollaboration Save as Vanto&rel Collaboration File");
        problems.check("toolbar", bool(host::avAppGetToolBarByName("PXRW:GISBar")));
        // Initialisation registered the tool and the selection server after the geo tool.
        problems.check("FeatureSelection tool",
                       bool(host::avAppGetToolByType(host::atomFromString("FeatureSelection"))));
        problems.check("feature selection server",
                       host::avAppHasSelectionServer(host::atomFromString("pxrw:Feature")));
        problems.equal("CARTELLE_DATA", environment("CARTELLE_DATA"), VANTOREL_TEST_PRODUCT_DIR);
        // Just being set is checked here, because no fixed value is expected. The text "<unset>"
        // is what the helper gives for a variable that does not exist.
        problems.check("CARTELLE_LOCALE set", environment("CARTELLE_LOCALE") != "<unset>");
        problems.equal("support-file boxes", std::to_string(boxesWith(geo.answerer, kSupportMessage)), "0");
        // GDAL's and PROJ's own data folders.
        const char* gdalData = CPLGetConfigOption("GDAL_DATA", nullptr);
        // The default passed to GDAL is null, so the pointer has to be tested before a string is
        // built from it. Looking for a file known to be in the folder also catches an option that
        // is set but points to the wrong place.
        problems.check("GDAL_DATA holds gdalvrt.xsd",
                       gdalData && access((std::string(gdalData) + "/gdalvrt.xsd").c_str(), R_OK) == 0);
        // No separate test for a missing variable is needed: the path would then be
        // "<unset>/proj.db", which can't be read, and the check fails.
        problems.check("PROJ_LIB holds proj.db", access((environment("PROJ_LIB") + "/proj.db").c_str(), R_OK) == 0);
        problems.check("log has Initialized Plugin",
                       geo.session.log().find("Initialized Plugin") != std::string::npos);
        // Must be taken before unload. The later comparison is strictly greater, so unload has to
        // add at least one new value name; rewriting values that already exist would not satisfy
        // it.
        const size_t preferencesBefore = preferenceCount();
        // Gives the null check after unload its meaning: without it, a wx that had never started
        // would pass as cleaned up.
        problems.check("wx runs", wxApp::GetInstance() != nullptr);
        geo.loader.unloadAll();
        problems.check("nothing loaded after unload", geo.loader.loaded().empty());
        // geo was the only wx user: it cleaned wx up.
        problems.check("wx cleaned up", wxApp::GetInstance() == nullptr);
        problems.check("preferences saved at unload", preferenceCount() > preferencesBefore);
        problems.check("log has Unloaded Plugin", geo.session.log().find("Unloaded Plugin") != std::string::npos);
        // Searches for the module's file name and not for a certain message, so a complaint about
        // geo.api fails the test whatever its wording. The full output goes into the check's label
        // to show what was printed.
        problems.check("loader printed no failure: " + geo.printed.str(),
                       geo.printed.str().find("geo.api") == std::string::npos);
    });
}

// The properties dialog from its menu item: one window in the host's table
// for the document however often it is chosen, gone when the document
// closes, and none left behind by unload.
TEST(GeoModule, PropertiesMenuItemShowsOneDialogPerDocument) {
    inChild([](Problems& problems) {
        LoadedGeo geo(problems);
        const std::string sample = std::string(VANTOREL_TEST_PREFIX_DIR) + "/share/vantorel/samples/sample-utm33.pdf";
        const host::AVMenuItem item = host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), "PXRW:GeoProperties");
        problems.check("menu item", bool(item));
        if (!item)
            return;
        // The baseline for the counts that follow. With B windows here, the first choice gives
        // B+2, choosing again keeps B+2, closing the document gives B+1, reopening and choosing
        // gives B+2, and unload returns to B.
        const size_t before = host::avWinModelessWindows().size();
        host::AVDoc view = host::driver::open(sample);
        problems.check("chosen", host::avMenuItemExecute(item));
        // The hidden parent frame comes with the first dialog.
        const size_t withDialog = host::avWinModelessWindows().size();
        problems.equal("dialog and its hidden parent registered", std::to_string(withDialog - before), "2");
        // The return value is not needed this time. The count stays at B+2 only if the second
        // choice finds the dialog already there for this document.
        host::avMenuItemExecute(item);
        problems.equal("chosen again: no second dialog", std::to_string(host::avWinModelessWindows().size()),
                       std::to_string(withDialog));
        // One window goes, not two: the hidden parent outlives the document's dialog. That is why
        // the next dialog adds one window and brings the count back to its earlier value, not one
        // above it.
        host::driver::close(view);
        problems.equal("the document's end takes its dialog out", std::to_string(host::avWinModelessWindows().size()),
                       std::to_string(withDialog - 1));
        view = host::driver::open(sample);
        host::avMenuItemExecute(item);
        problems.equal("a new dialog for the reopened document", std::to_string(host::avWinModelessWindows().size()),
                       std::to_string(withDialog));
        host::avMenuItemRelease(item);
        // Unloading comes while the document and its dialog are still open, so geo itself has to
        // take the windows out. Closing the view first would remove the dialog by the other route,
        // and this case would go untested.
        geo.loader.unloadAll();
        problems.equal("unload takes the open dialog and the hidden parent out",
                       std::to_string(host::avWinModelessWindows().size()), std::to_string(before));
        host::driver::close(view);
        problems.check("loader printed no failure: " + geo.printed.str(),
                       geo.printed.str().find("geo.api") == std::string::npos);
    });
}

TEST(GeoModule, MissingMagneticModelIsReportedOnce) {
    // The counterpart of the first scenario, which expects no such box in the default world. The
    // count is compared with exactly 1, so a message repeated during loading fails as well.
    inChild([](Problems& problems) {
        World world;
        world.withMagneticModel = false;
        LoadedGeo geo(problems, world);
        problems.equal("support-file boxes", std::to_string(boxesWith(geo.answerer, kSupportMessage)), "1");
        geo.loader.unloadAll();
    });
}

TEST(GeoModule, BrowserHostWithoutWebPluginStaysPassive) {
    // The module still counts as loaded, but the marks checked in the first scenario must be
    // absent: no table, menu, toolbar or environment setting. Even the pinlore box is not
    // expected, although pinlore is missing here too.
    inChild([](Problems& problems) {
        World world;
        world.inBrowser = true;
        world.enableWebPlugin = false;
        LoadedGeo geo(problems, world);
        problems.equal("loaded", std::to_string(geo.loader.loaded().size()), "1");
        problems.check("no table", !host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0));
        problems.equal("boxes", std::to_string(geo.answerer.boxes().size()), "0");
        problems.check("no product menu", !productMenuExists());
        problems.check("no toolbar", !host::avAppGetToolBarByName("PXRW:GISBar"));
        problems.equal("CARTELLE_DATA", environment("CARTELLE_DATA"), "<unset>");
        // Compared for equality after unload, unlike the first scenario: a geo that stayed passive
        // must not save preferences on its way out either.
        const size_t preferencesBefore = preferenceCount();
        geo.loader.unloadAll();
        // Read after unload, so it covers messages from loading and from unloading together.
        problems.check("no log written", vt::readFile(geo.session.logFile).empty());
        problems.equal("preferences unchanged", std::to_string(preferenceCount()), std::to_string(preferencesBefore));
    });
}

TEST(GeoModule, BrowserHostWithWebPluginLoads) {
    // Differs from the passive case in one setting, enableWebPlugin, so the table and the menu
    // checked here can be put down to that setting.
    inChild([](Problems& problems) {
        World world;
        world.inBrowser = true;
        world.enableWebPlugin = true;
        LoadedGeo geo(problems, world);
        problems.check("the table is served", bool(host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0)));
        problems.check("product menu", productMenuExists());
        // Another wx user still has a window: geo leaves wx running.
        auto* otherWindow = new wxFrame(nullptr, wxID_ANY, "another plug-in's window");
        geo.loader.unloadAll();
        problems.check("log has Unloaded Plugin", geo.session.log().find("Unloaded Plugin") != std::string::npos);
        problems.check("wx still runs", wxApp::GetInstance() != nullptr);
        // The window has to exist throughout the unload, because it is what shows wx to be still
        // in use. It is ended with Destroy, the way wx expects for top-level windows, and not with
        // delete.
        otherWindow->Destroy();
    });
}

TEST(GeoModule, DamagedCollaborationStoreIsKeptAndLoadingGoesOn) {
    inChild([](Problems& problems) {
        const std::string damaged = "<TWX><Store><unclosed";
        std::string store;
        // The callback fills store while LoadedGeo is being constructed, and the path is used
        // again after unload. Both strings are declared before geo because the callback captures
        // them by reference.
        LoadedGeo geo(problems, World(), [&](Session& session) {
            servePinloreTable();
            store = session.folder.write("user-data/Vantorel Technologies/Vantorel Suite/VantorelCollaboration.twx",
                                         damaged);
        });
        problems.equal("loaded", std::to_string(geo.loader.loaded().size()), "1");
        problems.equal("pinlore boxes", std::to_string(boxesWith(geo.answerer, kPinloreMessage)), "0");
        geo.loader.unloadAll();
        // Compared after unload, so a rewrite while loading and one while shutting down would both
        // show up.
        problems.equal("the damaged file is untouched", vt::readFile(store), damaged);
        problems.check("log has Unloaded Plugin", geo.session.log().find("Unloaded Plugin") != std::string::npos);
    });
}

TEST(GeoModule, PinloreTakesAClientIdAndATextAcrossTheModules) {
    inChild([](Problems& problems) {
        LoadedGeo geo(problems, World(), [&problems](Session& session) {
            problems.check("stand-in linked into the plug-in folder",
                           symlink(VANTOREL_TEST_PINLORE_MODULE,
                                   session.folder.pathOf("plug-ins/plotwise/pinlore.api").c_str()) == 0);
        });
        problems.equal("loaded", std::to_string(geo.loader.loaded().size()), "2");
        problems.equal("pinlore boxes", std::to_string(boxesWith(geo.answerer, kPinloreMessage)), "0");
        const host::HFT recordTable = host::hftAcquire(host::atomFromString("TEST:PINLORE:RECORD"), 0);
        problems.check("record table", bool(recordTable));
        if (recordTable) {
            const auto record = reinterpret_cast<const char* (*)()>(host::hftGetEntry(recordTable, 1));
            // The returned C string is copied into a std::string at once, so the searches below
            // work on the test's own copy and not on memory held by the other module.
            const std::string lines = record();
            // Both searches are needed. A record with "client id 7" passes, one with "client id 0"
            // meets the first condition but fails the second, and a record with no such line fails
            // the first.
            problems.check("a client id other than 0: " + lines,
                           lines.find("client id ") != std::string::npos && lines.find("client id 0\n") == std::string::npos);
            problems.check("the translation crossed as a std::string: " + lines,
                           lines.find("translated Vantorel Toolbar\n") != std::string::npos);
        }
        // A georeferenced map opened and closed while geo's notifications are
        // registered reaches its handlers; they are gone again after unload.
        const std::string sample = std::string(VANTOREL_TEST_PREFIX_DIR) + "/share/vantorel/samples/sample-utm33.pdf";
        host::Path path = host::pathFromText(host::defaultFileSys(), sample);
        const host::PDDoc document = host::pdDocOpen(path);
        host::defaultFileSys().releasePath(path);
        problems.check("sample opens", bool(document));
        if (document) {
            // Closing the view leaves the document itself open: the test keeps it and opens a
            // second view on it after unload, and closes it only at the very end.
            const host::AVDoc view = host::avDocOpenFromPDDoc(document);
            host::avDocClose(view);
        }
        geo.loader.unloadAll();
        // The same document is shown and closed once more with geo gone. A notification left
        // registered would call into code that is no longer mapped and crash the child, so getting
        // through these calls is the check itself.
        if (document) {
            const host::AVDoc view = host::avDocOpenFromPDDoc(document);
            host::avDocClose(view);
            host::pdDocClose(document);
        }
        problems.check("log has Unloaded Plugin", geo.session.log().find("Unloaded Plugin") != std::string::npos);
    });
}

// Counts the modal dialogs wx would show and answers each with Cancel
// unshown (wx is shared with the module: its dialogs pass here too).
class UnshownModalDialogs : public wxModalDialogHook {
public:
    // Checked against 0 after the toolbar button is pressed, to show that the button went straight
    // to the tool.
    int count = 0;

protected:
    // Returning an id other than wxID_NONE makes wx skip the dialog and hand that id to the caller
    // as its answer. A dialog in an unattended run therefore can't block it waiting for a person.
    int Enter(wxDialog*) override {
        ++count;
        return wxID_CANCEL;
    }
};

// The geo tool comes with the module's initialisation: registered with the
// host, offered over a map in front, and made active at once by its button
// while the hint is turned off. A second initialisation finds the tool's
// type taken: it says so in a box and goes on, the first registration kept.
TEST(GeoModule, InitialisationRegistersTheGeoToolOnce) {
    inChild([](Problems& problems) {
        const char* const failure = "There was an error initializing the GeoTool tool!";
        // With pinlore's table served geo takes part in documents.
        LoadedGeo geo(problems, World(), [](Session&) {
            servePinloreTable();
            // Written before geo loads. With the hint left on, pressing the button could bring up
            // a dialog, and the checks for an active tool and for no dialogs would depend on its
            // answer.
            vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "GeoToolAwareness", false);
        });
        const host::Atom type = host::atomFromString("Pxrw:GeoDisplayTool");
        const host::AVTool tool = host::avAppGetToolByType(type);
        problems.check("registered", bool(tool));
        problems.equal("failure boxes", boxesWith(geo.answerer, failure), 0);
        if (!tool)
            return;
        // Asked before the sample is opened, so that the next check shows the opened map to be
        // what makes the tool available.
        problems.check("not offered without a document", !host::avToolIsEnabled(tool));
        const host::AVDoc view = host::driver::open(std::string(VANTOREL_TEST_PREFIX_DIR) +
                                                    "/share/vantorel/samples/sample-utm33.pdf");
        problems.check("offered over the map", host::avToolIsEnabled(tool));
        const host::AVToolButton button =
            host::avToolBarGetButtonByName(host::avAppGetToolBarByName("PXRW:GISBar"), host::atomFromString("PXRW:GeoTool"));
        problems.check("button", bool(button));
        UnshownModalDialogs dialogs;
        // Registered just before the button is pressed, so the count starts there and leaves out
        // anything shown during loading. It stays in place through the second initialisation,
        // where a modal dialog would be cancelled too.
        dialogs.Register();
        if (button)
            host::avToolButtonExecute(button);
        problems.check("the button made the tool active", host::avAppGetActiveTool() == tool);
        problems.equal("dialogs shown", dialogs.count, 0);

        // RTLD_NOLOAD returns a handle to the copy already in the process and null if there is
        // none, so the second initialisation runs on the same module state as the first. It still
        // adds a reference, which is why dlclose comes before unloadAll: otherwise the module
        // would stay mapped.
        void* module = dlopen(VANTOREL_TEST_GEO_MODULE, RTLD_NOW | RTLD_NOLOAD);
        const auto entry = module ? reinterpret_cast<host::PlugInMainProc>(dlsym(module, host::PlugInMainName)) : nullptr;
        host::HandshakeData data;
        // The handshake fills a fresh set of phase procedures. Just initialise is then called from
        // it, without the export and import phases that come before it in a normal load.
        problems.check("handshake", entry && entry(host::PlugInHandshakeVersion, host::ExtensionId{}, &data));
        problems.check("initialised again", data.initialise && data.initialise());
        // The count was 0 after loading, so this one box comes from the second attempt. Initialise
        // must nevertheless return true: a tool type that is already taken is reported but does
        // not stop the module.
        problems.equal("failure boxes after the second", boxesWith(geo.answerer, failure), 1);
        problems.check("the first registration kept", host::avAppGetToolByType(type) == tool);
        if (module)
            dlclose(module);
        dialogs.Unregister();
        host::driver::close(view);
        geo.loader.unloadAll();
    });
}

TEST(GeoModule, OnlyHandshakeVersion0x20000IsAnswered) {
    inChild([](Problems& problems) {
        // The module is opened directly, without the loader or LoadedGeo, so nothing but the entry
        // point is exercised. RTLD_LOCAL keeps its symbols out of the process's global scope.
        void* module = dlopen(VANTOREL_TEST_GEO_MODULE, RTLD_NOW | RTLD_LOCAL);
        problems.check("module opens", module != nullptr);
        const auto entry = module ? reinterpret_cast<host::PlugInMainProc>(dlsym(module, host::PlugInMainName)) : nullptr;
        problems.check("PlugInMain exported", entry != nullptr);
        if (!entry)
            return;
        // Only the entry: the handshake and the module's copies of our
        // libraries stay inside it.
        for (const char* hidden : {"pluginHandshake", "_ZN8vantorel6plugin12pluginUnloadEv",
                                   "_ZN8vantorel6plugin19pageHasMarkupAnnotsEN4host6HandleINS1_9PDPageTagELNS1_8NullTestE0EEE"})
            problems.check(std::string(hidden) + " hidden", dlsym(module, hidden) == nullptr);
        // 0x20001 lies just above the accepted version and 0x10000 below it, so the match has to
        // be exact, not a minimum. The labels print in decimal: 0x10000 appears as 65536 and
        // 0x20001 as 131073.
        for (std::uint32_t version : {0x10000u, 0x20001u, 0u}) {
            host::HandshakeData data;
            problems.check("version " + std::to_string(version) + " refused", !entry(version, host::ExtensionId{}, &data));
        }
        // A new structure, so the name and procedures checked below can't be left over from a
        // refused call.
        host::HandshakeData data;
        problems.check("0x20000 answered", entry(host::PlugInHandshakeVersion, host::ExtensionId{}, &data));
        problems.equal("extension", host::atomToString(data.extensionName), "PXRW:GeoRegister");
        // The four procedures are tested for being set and are not called, so no phase has run in
        // this child and there is nothing to unload.
        problems.check("four phases", data.exportTables && data.importReplaceAndRegister && data.initialise && data.unload);
    });
}
