#pragma once
// This build installed below a private folder (the layout ./run.sh stages),
// with a user of its own: the stage, the user's data and configuration
// folders, and the environment that a desktop session of that user gives
// its programs. The window tests of the launcher run the installed
// programs as that user. Everything goes with the object.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <string>
#include <vector>

namespace vantorel::ruskel::testing {

class DesktopUser {
public:
    DesktopUser();

    std::string stage() const { return folder_.pathOf("stage"); }
    std::string bin() const { return stage() + "/bin"; }
    std::string dataHome() const { return folder_.pathOf("data"); }
    // A path in the user's own work folder.
    std::string work(const std::string& name) const { return folder_.pathOf("work/" + name); }
    std::string write(const std::string& name, const std::string& bytes) const {
        return folder_.write("work/" + name, bytes);
    }

    // Installs the build; the installer's output when it failed, else empty.
    std::string install() const;

    // The command run as this user on the test's display, standard output
    // and error together: no desktop environment named, nothing of the
    // test's own layout, GTK's settings kept in memory (no session bus).
    vantorel::testing::CommandResult run(const std::string& command) const;

    // Wraps the installed viewer so that every session runs the script,
    // which stands for the person at the window, and then ends; with
    // VIEWER_STAYS set the session then stays the person's until its window
    // is closed.
    void scriptViewer(const std::string& script) const;

    // The folder below which the launcher makes its working folders.
    std::string workingRoot() const { return dataHome() + "/Vantorel Technologies/Vantorel Suite"; }

    // The working folders left for this user: those with a manifest (the
    // viewer keeps its inbox beside them).
    std::vector<std::string> workingFolders() const;

private:
    vantorel::testing::TempFolder folder_;
};

// A package made by the markup export of the installed viewer: two points
// (an ogr2ogr KML) imported onto a copy of the sample map, exported with
// the map as work("shared.twz"), which it answers. With markedMap, the map
// with the two markups is then saved there as well. Failures are test
// failures (the package is then missing).
std::string exportedPackage(const DesktopUser& user, const std::string& markedMap = std::string());

} // namespace vantorel::ruskel::testing
