#pragma once
// The package launcher program run in a private home: its own local
// application data, configuration and installation prefix, no display, and
// a recording `xdg-open` first on PATH that appends each target to a file
// and exits with the status the test chose. The folder and all in it go
// with the object.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <string>
#include <vector>

namespace vantorel::testing {

class LauncherHome : public TempFolder {
public:
    // A home for the launcher program at that path, whose opener succeeds.
    // Throws std::runtime_error when the home cannot be made.
    explicit LauncherHome(const std::string& program);

    // The working root the launcher uses in this home.
    std::string root() const;
    // The folders directly below the root (the configuration file aside),
    // sorted.
    std::vector<std::string> workingFolders() const;
    // Every target the recording opener was asked to open, in order.
    std::vector<std::string> opened() const;
    // The exit status of the recording opener from now on.
    void setOpenerStatus(int status);

    // Runs the launcher with the arguments (each one shell word), from the
    // folder given (else the test's own); extra is put before the program
    // as further environment settings. Standard output and error together.
    CommandResult run(const std::vector<std::string>& arguments, const std::string& extra = std::string(),
                      const std::string& folder = std::string()) const;
    // The shell command run() runs (without redirections); with display the
    // launcher keeps the test's DISPLAY.
    std::string command(const std::vector<std::string>& arguments, const std::string& extra, bool display) const;

private:
    std::string program_;
};

// The texts of the boxes the launcher wrote to standard error without a
// display, in order.
std::vector<std::string> launcherBoxes(const std::string& output);

} // namespace vantorel::testing
