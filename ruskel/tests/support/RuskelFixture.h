#pragma once
// Runs the built launcher program in a private home (LauncherHome): its own
// local application data, configuration and installation prefix, no
// display, and a recording `xdg-open` first on PATH.

#include "testsupport/Command.h"
#include "testsupport/LauncherHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantorel::ruskel::testing {

// The exit status and standard output and error together.
using LauncherRun = vantorel::testing::CommandResult;

class RuskelFixture : public ::testing::Test {
protected:
    RuskelFixture();

    void SetUp() override;
    // Deletes the converters the markup store registered while writing.
    void TearDown() override;

    // The working root the launcher uses in this home.
    std::string root() const { return home_.root(); }
    // The folders directly below the root (the configuration file aside).
    std::vector<std::string> workingFolders() const { return home_.workingFolders(); }
    // Every target the recording opener was asked to open, in order.
    std::vector<std::string> opened() const { return home_.opened(); }
    // The exit status of the recording opener from now on.
    void setOpenerStatus(int status) { home_.setOpenerStatus(status); }
    // Writes the launcher's configuration file with these gettext keys.
    void writeGettextConfig(const std::string& directory, const std::string& locale, const std::string& domain);

    // Runs the launcher with the arguments (each one shell word) from folder
    // (else the test's own); extra is put before the program as further
    // environment settings.
    LauncherRun run(const std::vector<std::string>& arguments, const std::string& extra = std::string(),
                    const std::string& folder = std::string()) const {
        return home_.run(arguments, extra, folder);
    }
    // The shell command run() runs (without redirections); with display the
    // launcher keeps the test's DISPLAY.
    std::string launcherCommand(const std::vector<std::string>& arguments, const std::string& extra,
                                bool display) const {
        return home_.command(arguments, extra, display);
    }

    // A package written by the markup store (one markup) with the map PDF
    // added as "map.pdf", or without one when mapPdf is empty.
    std::string storePackage(const std::string& name, const std::string& mapPdf);
    // A package made by Python's zipfile from the statements (see makeZip).
    std::string pythonPackage(const std::string& name, const std::string& statements);

    // Statements that add a TWX store of one markup as entry name.
    std::string twxEntry(const std::string& name);

    vantorel::testing::LauncherHome home_;
    std::string twxDocument_;
};

// Boxes the launcher wrote to standard error without a display, in order.
inline std::vector<std::string> boxesIn(const std::string& output) {
    return vantorel::testing::launcherBoxes(output);
}

} // namespace vantorel::ruskel::testing
