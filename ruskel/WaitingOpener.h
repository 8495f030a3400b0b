#pragma once
// The launcher's opener of the map, waited for so that a failure to open it
// reaches the user. Run from an installed layout that holds the stand-in
// viewer beside the launcher (<prefix>/bin/hostrun with <prefix>/share/
// vantorel), it opens the map in that viewer, which runs the plug-ins that
// import the package's markups; elsewhere it hands the map to the desktop
// with `xdg-open` (the platform's shellOpenCommand), which opens it in the
// program the user's desktop names for PDFs. Either program is looked up
// as given (no shell), standard input from /dev/null.
// Installed as the process's opener by the program; failure: open answers
// false and lastStatus() tells why. Threads: one open at a time (the
// launcher is single-threaded).

#include "platform/ShellOpen.h"

#include <string>
#include <utility>
#include <vector>

namespace vantorel::ruskel {

// The stand-in viewer of the installed layout whose program folder is
// programDir ("<programDir>/hostrun"), or the empty text when that folder
// is not in such a layout or holds no runnable viewer.
std::string stagedViewerBeside(const std::string& programDir);

class WaitingOpener : public platform::ShellOpener {
public:
    // viewer: the program that opens maps (stagedViewerBeside); empty: the
    // desktop's opener.
    explicit WaitingOpener(std::string viewer) : viewer_(std::move(viewer)) {}

    // True when the opener started and exited with status 0.
    bool open(const std::string& target) override;
    // The name of the program that opens maps, for messages.
    std::string programName() const;
    // The opener's exit status of the last open; -1 when it could not be
    // started or ended by a signal.
    int lastStatus() const { return lastStatus_; }

private:
    // The program and its arguments that open the target.
    std::vector<std::string> commandFor(const std::string& target) const;

    std::string viewer_;
    int lastStatus_ = 0;
};

} // namespace vantorel::ruskel
