#pragma once
// The launcher's desktop opener: starts `xdg-open` with the target (the
// platform's shellOpenCommand, looked up in PATH, standard input from
// /dev/null, no shell) and waits for it, so that a failure of the desktop
// to open the map reaches the user. Installed as the process's opener by
// the program; failure: open answers false and lastStatus() tells why.
// Threads: one open at a time (the launcher is single-threaded).

#include "platform/ShellOpen.h"

#include <string>

namespace vantorel::ruskel {

class WaitingOpener : public platform::ShellOpener {
public:
    // True when the opener started and exited with status 0.
    bool open(const std::string& target) override;
    // The opener's exit status of the last open; -1 when it could not be
    // started or ended by a signal.
    int lastStatus() const { return lastStatus_; }

private:
    int lastStatus_ = 0;
};

} // namespace vantorel::ruskel
