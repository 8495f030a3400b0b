#pragma once
// The world of a test that loads plug-in modules through the host's loader:
// each scenario runs in a child process of its own (wx starts once per
// process), with a registry of its own, the build tree's install folder
// registered as the product's InstallPath, a plug-ins folder whose
// "plotwise" folder holds geo.api and a log configuration ("Toolbar.xml")
// that writes to a file, and a common data folder.

#include "plugin/Settings.h"
#include "plugin/tests/gui/ChildScenario.h"

#include "host/AVApp.h"
#include "host/PlugInLoader.h"
#include "platform/Registry.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace geo_module_test {

namespace vt = vantorel::testing;

using child_scenario::inChild;
using child_scenario::Problems;

inline std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "<unset>";
}

// A common data folder like the build tree's, with or without the
// magnetic model: every entry but "WMM2010" is linked in.
inline std::string commonFolder(const vt::TempFolder& folder, bool withMagneticModel) {
    if (withMagneticModel)
        return VANTOREL_TEST_COMMON_DIR;
    const std::string common = folder.pathOf("common");
    folder.write("common/.keep", "");
    DIR* dir = opendir(VANTOREL_TEST_COMMON_DIR);
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "WMM2010")
            continue;
        if (symlink((std::string(VANTOREL_TEST_COMMON_DIR) + "/" + name).c_str(), (common + "/" + name).c_str()) != 0)
            return std::string();
    }
    if (dir)
        closedir(dir);
    return common;
}

// The product-titled boxes holding the text.
inline int boxesWith(const platform::RecordingAnswerer& answerer, const std::string& text) {
    int count = 0;
    for (const platform::MessageBoxRequest& box : answerer.boxes())
        count += box.text.find(text) != std::string::npos && box.caption == "Vantorel Toolbar" ? 1 : 0;
    return count;
}

struct World {
    bool inBrowser = false;
    bool enableWebPlugin = false;
    bool withMagneticModel = true;
    // What the log file takes: "info", or "log" for the operations' blocks too.
    std::string logFileLevel = "info";
    // Whether the warning that a language is not supported may show (it
    // waits for a user).
    bool localeWarning = false;
};

// The child's world: registry, install path, plug-ins folder with the module
// and the log configuration, common folder; then the host application.
struct Session {
    vt::TempFolder folder{"geo-module"};
    std::string logFile;
    std::string pluginsFolder;

    Session(const World& world, Problems& problems) {
        setenv("VANTOREL_REGISTRY_DIR", folder.pathOf("registry").c_str(), 1);
        unsetenv("CARTELLE_DATA");
        unsetenv("CARTELLE_LOCALE");
        // The user's application data (the collaboration store) inside the folder.
        setenv("XDG_DATA_HOME", folder.pathOf("user-data").c_str(), 1);
        setenv("VANTOREL_COMMON_DIR", commonFolder(folder, world.withMagneticModel).c_str(), 1);
        platform::RegistryKey install;
        problems.check("InstallPath written",
                       install.create(platform::Hive::LocalMachine,
                                      "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\Vantorel Toolbar") ==
                               platform::RegistryStatus::Ok &&
                           install.writeValue("InstallPath",
                                              platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                                  (std::string(VANTOREL_TEST_PRODUCT_DIR) + "/").c_str()))) ==
                               platform::RegistryStatus::Ok);
        if (world.inBrowser)
            vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "enableWebPlugin", world.enableWebPlugin);
        pluginsFolder = folder.pathOf("plug-ins");
        logFile = folder.pathOf("geo.log");
        folder.write("plug-ins/plotwise/Toolbar.xml", "<Toolbar><Logging><logger level=\"info\"/><file level=\"" +
                                                          world.logFileLevel + "\">" + logFile +
                                                          "</file></Logging></Toolbar>");
        problems.check("module linked into the plug-in folder",
                       symlink(VANTOREL_TEST_GEO_MODULE, folder.pathOf("plug-ins/plotwise/geo.api").c_str()) == 0);
        // A language the plug-in supports, and no warning box that waits for a user.
        if (!world.localeWarning)
            vantorel::plugin::writeSetting(vantorel::plugin::kPreferencesKey, "display_locale_warning", false);
        host::AppConfig config;
        config.language = "en-US";
        config.inBrowser = world.inBrowser;
        config.pluginsFolder = pluginsFolder;
        host::avAppInitialize(config);
    }

    std::string log() const { return vt::readFile(logFile); }

    // Links another module into the plotwise folder under the name.
    void addModule(const char* module, const std::string& name, Problems& problems) const {
        problems.check(name + " linked into the plug-in folder",
                       symlink(module, folder.pathOf("plug-ins/plotwise/" + name).c_str()) == 0);
    }
};

// geo.api loaded by the host's loader from the session's "plotwise" folder,
// the boxes it shows recorded and what the loader prints kept. beforeLoad
// runs between the session's set-up and the load (another module linked
// into the folder, a file geo reads at start-up). The loader's destruction,
// first of the members, unloads what is still loaded.
struct LoadedGeo {
    Session session;
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped{answerer};
    std::ostringstream printed;
    host::PlugInLoader loader{printed};

    explicit LoadedGeo(Problems& problems, const World& world = World(),
                       const std::function<void(Session&)>& beforeLoad = nullptr)
        : session(world, problems) {
        if (beforeLoad)
            beforeLoad(session);
        loader.load(session.pluginsFolder + "/plotwise");
    }
};

#ifdef VANTOREL_HOSTRUN_PROGRAM
// hostrun on the script with the session's plug-ins, in English, with
// the shell's variable assignments of environment ("NAME=value ...") added
// and started through launcher (a program that runs the command it is
// given, such as the virtual display's) when one is named; its output with
// the error output.
inline vt::CommandResult runHostScript(const Session& session, const std::string& script,
                                       const std::string& environment = "", const std::string& launcher = "") {
    return vt::runCommand(environment + (environment.empty() ? "" : " ") +
                          (launcher.empty() ? "" : vt::shellQuoted(launcher) + " ") +
                          vt::shellQuoted(VANTOREL_HOSTRUN_PROGRAM) + " --plugins " +
                          vt::shellQuoted(session.pluginsFolder) + " --language en-US " + vt::shellQuoted(script) +
                          " 2>&1");
}
#endif

} // namespace geo_module_test
