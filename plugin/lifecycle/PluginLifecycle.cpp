#include "plugin/lifecycle/PluginLifecycle.h"

#include "plugin/lifecycle/HostWindowSetting.h"

#include "geokit/CoordSys.h"
#include "geokit/CoordSysSupport.h"
#include "guikit/MessageBoxes.h"
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/Notify.h"
#include "libacro/AVDocManager.h"
#include "libacro/BlankTemplate.h"
#include "libacro/DesktopOpen.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/HostTables.h"
#include "plugin/Settings.h"
#include "plugin/ShellServices.h"
#include "plugin/UserPreferences.h"
#include "plugin/app/Help.h"
#include "plugin/app/PluginApp.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/exported/ExportedTable.h"
#include "plugin/exported/Selectors.h"
#include "plugin/menus/AcroLogWriter.h"
#include "plugin/menus/ProductMenus.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/NotificationList.h"
#include "toolkit/Config.h"
#include "toolkit/Exception.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxConverter.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <glib.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <wx/app.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <dirent.h>
#include <exception>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace vantorel::plugin {

bool pluginDisabled = false;
bool pluginActive = false;
host::Atom rovUderAtom{};
host::Atom featureSelectionAtom{};

namespace {

using toolkit::Logger;
using toolkit::String;

const char* const kFunction = "vantorel::plugin::PluginLifecycle";

// Whether initialisation made the mail manager (unload deletes it then).
bool mailManagerStarted = false;
// Whether the markup editor's host hooks were registered (unload removes them then).
bool markupEditorHooksInstalled = false;

String& installFolderSlot() {
    static String folder;
    return folder;
}

String& commonFolderSlot() {
    static String folder;
    return folder;
}

std::string& pluginFolderSlot() {
    static std::string folder;
    return folder;
}

void logInfo(const String& message) {
    Logger::root()->info(message, kFunction, __LINE__);
}

void logError(const String& message) {
    Logger::root()->error(message, kFunction, __LINE__);
}

bool isFile(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The entry of the folder whose name equals name without regard to ASCII
// case ("WMM.COF" for "wmm.cof"); empty when there is none.
std::string entryIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// The magnetic model "WMM2010/wmm.cof" below the common folder, whatever the
// case of its names.
bool magneticModelFilePresent() {
    const std::string common = commonFolderSlot().toStdString();
    const std::string folder = entryIgnoringCase(common, "WMM2010");
    return !folder.empty() && isFile(entryIgnoringCase(folder, "wmm.cof"));
}

// PROJ's own data folder: the first of PROJ's search folders holding proj.db.
std::string projDataFolder() {
    char** paths = OSRGetPROJSearchPaths();
    std::string folder;
    for (char** path = paths; path && *path && folder.empty(); ++path) {
        if (isFile(std::string(*path) + "/proj.db"))
            folder = *path;
    }
    CSLDestroy(paths);
    return folder;
}

// The numeric locale is set to "C" once per process, before any thread of
// ours starts (setlocale is not safe beside running threads).
void setNumericLocaleOnce() {
    static const bool done = [] {
        std::setlocale(LC_NUMERIC, "C");
        return true;
    }();
    (void)done;
}

// The collaboration store read into the document manager's store. A read
// the store's own handling lets through leaves the store empty and the file
// marked unreadable, so that no later save writes over it.
void importCollaborationStore() {
    try {
        plotwise::notification::reconcileWithCollaborationStore();
    } catch (...) {
        logError(String("The collaboration store could not be imported: ") + collaborationFilePath());
        try {
            libacro::AVDocManager::instance().resetStore();
        } catch (...) {
        }
        plotwise::notification::markCollaborationStoreUnreadable();
    }
}

// The collaboration configuration and the mail manager made from it. Their
// own failure is the user's to read, in a box captioned "Error";
// initialisation goes on and no mail manager exists until the process ends.
void startMailManager() {
    const auto& start = ShellServices::instance().startMailManager;
    if (!start)
        return;
    try {
        const toolkit::Config collaboration(kFamilyName, String(), "Collaboration", String(pluginFolderSlot()));
        start(collaboration);
        mailManagerStarted = true;
    } catch (const common::AdHocException& e) {
        logError(String("The mail manager could not be made: ") + String(e.what()));
        platform::MessageBoxRequest request;
        request.caption = wxGetTranslation("Error").utf8_str().data();
        request.text = e.what();
        request.buttons = platform::BoxButtons::Ok;
        request.icon = platform::BoxIcon::Information;
        platform::showMessageBox(request);
    }
}

// The locate-coordinate windows of documents still open: taken out of their
// documents and destroyed, so that none outlives the plug-in (wx is cleaned
// up only once no window of ours is left).
void closeLocateWindows() {
    std::vector<wxWindow*> windows;
    libacro::AVDocManager::instance().documents().forEachPair(
        [&windows](const acrokit::DocKey&, acrokit::PdflGeoDoc* document) {
            void* window = nullptr;
            if (document && document->properties().remove(libacro::kGeoLocatorDialogKey, &window) && window)
                windows.push_back(static_cast<wxWindow*>(window));
        });
    for (wxWindow* window : windows)
        window->Destroy();
}

// Step 11 of unload: the wx clean-up of the last plug-in that uses wx. Our
// own windows go first; the loop is drained while the application lives, and
// wx is cleaned up only when no top-level window of anyone is left.
void cleanUpWx() {
    PluginApp* app = PluginApp::current();
    if (!app)
        return;
    wxWindow* top = app->GetTopWindow();
    app->SetTopWindow(nullptr);
    if (top)
        top->Destroy();
    // wx deletes the windows it was asked to destroy from its idle source,
    // which it arms only as events come in: with no event due (the last
    // document window closed a while ago), the drain below would find
    // nothing to run, the windows would stay and wx would never be cleaned
    // up.
    wxWakeUpIdle();
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (!wxTopLevelWindows.empty())
        return;
    app->OnExit();
    wxEntryCleanup();
}

} // namespace

const String& installFolder() { return installFolderSlot(); }
const String& commonFolder() { return commonFolderSlot(); }
const std::string& pluginFolder() { return pluginFolderSlot(); }

bool geoHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion || !data)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString(kExtensionName);
    data->exportTables = &exportHFTs;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &pluginInit;
    data->unload = &pluginUnload;
    return true;
}

bool isPluginDisabled() {
    if (pluginDisabled)
        return true;
    if (host::avAppInBrowser()) {
        bool enabled = false;
        readSetting(enabled, kPreferencesKey, "enableWebPlugin", false);
        if (!enabled) {
            pluginDisabled = true;
            return true;
        }
    }
    pluginActive = true;
    return false;
}

bool exportHFTs() {
    try {
        if (isPluginDisabled())
            return true;
        return createExportedTable();
    } catch (const std::exception& e) {
        logError(String("The function table could not be made: ") + String(e.what()));
        return false;
    } catch (...) {
        logError("The function table could not be made");
        return false;
    }
}

bool importReplaceAndRegister() {
    try {
        if (isPluginDisabled())
            return true;
        if (libacro::activeDocInBrowser()) {
            bool enabled = false;
            readSetting(enabled, kPreferencesKey, "enableWebPlugin", false);
            if (!enabled)
                return false;
        }
        pinloreTable = host::hftAcquire(host::atomFromString(kPinloreTableName), 0);
        if (!pinloreTable) {
            // Captioned with the product's name although initialisation has not set it yet.
            guikit::setProductTitle(wxGetTranslation(kProductName));
            guikit::translatedMessageBox(
                "The Pinlore Toolbar is required to initialize the Vantorel Orvanta or Vantorel Toolbar "
                "plug-in!");
            return true;
        }
        acroInterfaceTable = host::hftAcquire(host::atomFromString(kAcroInterfaceTableName), kAcroInterfaceTableVersion);
        formsTable = host::hftAcquire(host::atomFromString(kFormsTableName), kFormsTableVersion);
        plotwise::notification::registerPluginNotifications(host::plugInExtension());
        importCollaborationStore();
        rovUderAtom = host::atomFromString("RovUder");
        return true;
    } catch (const std::exception& e) {
        logError(String("The import phase failed: ") + String(e.what()));
        return true;
    } catch (...) {
        logError("The import phase failed");
        return true;
    }
}

void setupDataFolders() {
    std::string install = toolkit::ProductInfo::installPath(kProductName).toStdString();
    for (char& c : install) {
        if (c == '\\')
            c = '/';
    }
    while (install.size() > 1 && install.back() == '/')
        install.pop_back();
    installFolderSlot() = String(install);
    setenv("CARTELLE_DATA", install.c_str(), 1);

    commonFolderSlot() = String();
    const host::HFT own = host::hftAcquire(host::atomFromString(kExportedTableName), kExportedTableVersion);
    if (own) {
        auto commonDir = reinterpret_cast<decltype(&PlotwiseGetCommonDir)>(host::hftGetEntry(own, 36));
        if (commonDir) {
            if (const String* folder = commonDir(0))
                commonFolderSlot() = *folder;
        }
    }
}

bool pluginInit() {
    try {
        if (isPluginDisabled())
            return true;
        guikit::setProductTitle(wxGetTranslation(kProductName));
        toolkit::ProductInfo::setProductName(kProductName);
        setupDataFolders();
        pluginFolderSlot() = host::avAppPluginsFolder() + "/plotwise/";

        const toolkit::Config toolbar(kProductName, String(), "Toolbar", String(pluginFolderSlot()));
        toolkit::LogManager::configure(toolbar);
        toolkit::LogManager::instance()->addWriter(new libacro::AcroLogWriter(toolbar));

        // The caption again, now that the catalogues are set up.
        if (initWxAndLocale())
            guikit::setProductTitle(wxGetTranslation(kProductName));
        setNumericLocaleOnce();
        startMailManager();
        // The blank template opens at its first use (the first mark drawn).
        host::notifyRegister(host::notify::AppStarted, host::plugInExtension(), &installMarkupEditorHooks, nullptr);
        setFilePropertiesNotificationOwner(host::plugInExtension());

        const std::string gdalData = geokit::gdalOwnDataFolder();
        if (!gdalData.empty())
            CPLSetConfigOption("GDAL_DATA", gdalData.c_str());
        const std::string projData = projDataFolder();
        if (!projData.empty())
            setenv("PROJ_LIB", projData.c_str(), 1);

        logInfo("Initialized Plugin");
        return geoInit();
    } catch (const std::exception& e) {
        logError(String("Initialisation failed: ") + String(e.what()));
        return true;
    } catch (...) {
        logError("Initialisation failed");
        return true;
    }
}

bool geoInit() {
    Logger* root = Logger::root();
    root->beginBlock("geoInit", kFunction, __LINE__);
    host::avAppGetMenubar();
    documentsInOwnWindows = hostDocumentsInOwnWindows();
    if (!magneticModelFilePresent() || !geokit::CoordSys::supportFilesPresent())
        guikit::translatedMessageBox(
            "A support file is missing. Initialization of Vantorel Toolbar failed!\n\nVantorel Toolbar "
            "must be re-installed for Cartelle file functionality.");
    libacro::installHostMenus(libacro::currentHostMenuOptions());
    ShellServices& services = ShellServices::instance();
    if (services.addSaveAsCollaborationItem)
        services.addSaveAsCollaborationItem();
    if (services.registerGeoTool)
        services.registerGeoTool();
    featureSelectionAtom = host::atomFromString("FeatureSelection");
    if (services.registerFeatureSelectionTool)
        services.registerFeatureSelectionTool();
    if (services.registerFeatureAnnotHandler)
        services.registerFeatureAnnotHandler();
    if (services.registerGeoRegistrationTools)
        services.registerGeoRegistrationTools();
    if (services.initMagneticModelPath)
        services.initMagneticModelPath();
    root->endBlock("geoInit", kFunction, __LINE__);
    return true;
}

void installMarkupEditorHooks(const host::Notification&, void*) {
    if (const auto& registerHooks = ShellServices::instance().registerMarkupEditorHooks) {
        registerHooks(host::plugInExtension());
        markupEditorHooksInstalled = true;
    }
}

bool pluginUnload() {
    if (!pluginActive)
        return true;
    try {
        if (libacro::blankTemplateDoc())
            libacro::closeBlankTemplate();
    } catch (const std::exception& e) {
        logError(String("The blank template could not be closed: ") + String(e.what()));
    } catch (...) {
        logError("The blank template could not be closed");
    }
    try {
        if (mailManagerStarted && ShellServices::instance().stopMailManager)
            ShellServices::instance().stopMailManager();
        mailManagerStarted = false;
        // The received-packages windows go before wx does.
        if (const auto& closeReceivedPackageWindows = ShellServices::instance().closeReceivedPackageWindows)
            closeReceivedPackageWindows();
        if (const auto& stopQmzClient = ShellServices::instance().stopQmzClient)
            stopQmzClient();
        acrokit::clearFeatureIndexes();
        if (const auto& stopGpsTracking = ShellServices::instance().stopGpsTracking)
            stopGpsTracking();
        UserPreferences::instance().save();
        plotwise::notification::unregisterPluginNotifications();
        endFilePropertiesDialogs();
        // The displays of documents still open go while the document
        // manager still knows them: a locate-coordinate dialog showing one
        // of their readouts gets its own back.
        if (auto* miniDisplays = orvanta::MiniDisplays::MCDlgControllerFactory::existing()) {
            miniDisplays->dropAllControllers();
            miniDisplays->removeWindowNotices();
        }
        closeLocateWindows();
        closeHelp();
        libacro::AVDocManager::instance().properties().remove("SERVER");
        libacro::AVDocManager::destroyInstance();
        // The exchange formats a store write registered go with the module.
        twx::clearExporterRegistry();
        twx::clearImporterRegistry();
        host::notifyUnregister(host::notify::AppStarted, host::plugInExtension(), &installMarkupEditorHooks, nullptr);
        if (markupEditorHooksInstalled && ShellServices::instance().unregisterMarkupEditorHooks)
            ShellServices::instance().unregisterMarkupEditorHooks();
        markupEditorHooksInstalled = false;
        // A desktop opener that fails from now on finds no wx to tell.
        libacro::stopDesktopOpenReports();
        libacro::destroyHiddenParentFrame();
        cleanUpWx();
        OGRCleanupAll();
        GDALDestroyDriverManager();
        logInfo("Unloaded Plugin");
    } catch (const std::exception& e) {
        logError(String("Unloading failed: ") + String(e.what()));
    } catch (...) {
        logError("Unloading failed");
    }
    return true;
}

const String& collaborationFilePath() {
    static const String path = plotwise::notification::collaborationStorePath();
    return path;
}

} // namespace vantorel::plugin
