#pragma once
// Opening a document or a web address through the desktop, as a double
// click in the file manager would: the desktop picks the program (a web
// browser for an http address). Every open is a request handed to an opener:
//   1. the scripted opener (setShellOpener): tests and scripted runs install
//      one that records what would have opened, and answers;
//   2. the default opener: starts `xdg-open` with the target as its only
//      argument (shellOpenCommand), detached: posix_spawnp in a session of
//      its own, standard input from /dev/null, its error output read by a
//      thread of this library that waits for it. The open returns as soon
//      as `xdg-open` started: it may take seconds to find a program for the
//      target (longer on a busy machine), and with one found it may stay
//      until that program ends, so the caller never waits for it. When it
//      ends without success, whenever that is, the caller's `ended` is
//      told why. No shell runs, so nothing in the target is ever read as a
//      command.
// The opener is one per process: this seam is a shared library, so that a
// program and every module it loads ask the same one (see the dialog seam,
// platform/dialogs/Dialogs.h).
//
// Failure: shellOpen answers false when the target could not be handed to
// the desktop (an empty target; the default opener: `xdg-open` not found or
// not started); true says it was handed over, not that it opened. Callers
// say a failure on screen, naming the target, so that the person can open
// it by other means: at once for false, and when `ended` is told of one.
// Nothing throws on its own; an installed opener's exception passes to the
// caller.
// Ownership: the caller keeps its opener alive while it is installed and
// while an open runs on it. Threads: installing and opening are safe from
// any thread (the pointer is atomic); `ended` runs on the waiting thread of
// the open, never on the caller's, so it must hand over to the thread that
// shows windows and may run after its caller is gone; an opener's own state
// is its affair (the recording opener's is not locked).

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// How a started opener ended: whether it succeeded, its exit status (-1 for
// a signal) and why it failed in its own words (the last line of its error
// output; empty when it said nothing).
struct OpenerEnd {
    bool succeeded = false;
    int status = -1;
    std::string reason;
};
// Told once, on the thread that waited, when an open the opener handed on
// ends; an empty one is not called.
using OpenerEnded = std::function<void(const OpenerEnd&)>;

class ShellOpener {
public:
    virtual ~ShellOpener() = default;
    // Opens the target (a file path or an absolute URL, UTF-8); false when
    // it could not be opened.
    virtual bool open(const std::string& target) = 0;
    // The same, telling `ended` how an open handed on to a program ended
    // (see the file comment); an opener that starts nothing never calls
    // it. By default, open(target).
    virtual bool openWatched(const std::string& target, const OpenerEnded& ended);
};

// Installs the scripted opener; nullptr removes it. Returns the one it replaces.
ShellOpener* setShellOpener(ShellOpener* opener);

// Opens the target through the opener in charge (see above); `ended` is
// told how the started opener ended.
bool shellOpen(const std::string& target, const OpenerEnded& ended = OpenerEnded());
// Opens the target through the default opener, whatever opener is
// installed (a scripted opener that hands a person's opens on to the
// desktop); false and `ended` as for shellOpen.
bool desktopOpen(const std::string& target, const OpenerEnded& ended = OpenerEnded());

// The program and its arguments that the default opener starts for the
// target: {"xdg-open", target}.
std::vector<std::string> shellOpenCommand(const std::string& target);

// A scripted opener: records every target and answers from a queue the
// script filled beforehand, else with the standing answer (true: opened).
class RecordingShellOpener : public ShellOpener {
public:
    void queueAnswer(bool opened) { answers_.push_back(opened); }
    void setStandingAnswer(bool opened) { standing_ = opened; }
    // What was opened, oldest first.
    const std::vector<std::string>& opened() const { return opened_; }

    bool open(const std::string& target) override;

private:
    std::deque<bool> answers_;
    bool standing_ = true;
    std::vector<std::string> opened_;
};

// Installs a scripted opener for one scope and restores the previous one.
class ScopedShellOpener {
public:
    explicit ScopedShellOpener(ShellOpener& opener) : previous_(setShellOpener(&opener)) {}
    ~ScopedShellOpener() { setShellOpener(previous_); }
    ScopedShellOpener(const ScopedShellOpener&) = delete;
    ScopedShellOpener& operator=(const ScopedShellOpener&) = delete;

private:
    ShellOpener* previous_;
};

} // namespace platform
