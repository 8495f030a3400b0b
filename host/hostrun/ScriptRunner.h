#pragma once
// Runs a script's commands from a GLib source on the default main context,
// one command a dispatch, while the GLib main loop runs. The source may
// recurse, but only into the loop of a modal dialog: when a command opens
// one (a modal operation begins, or a modal window opens), the following
// commands run inside that dialog's loop, so that `answer` can close it.
// Other loops a command runs (the host serving window events during idle
// time, a plug-in draining the loop) find the source not ready, so that
// commands never run in the middle of another. Nor does the next command
// run while the display's events for the windows wait to be served (for a
// second at the most): the loop serves them first, as a viewer does before
// a person's next action. Run command after command, a script would
// otherwise leave the events of every window it opened and closed queued,
// a document's worth of memory for each. No command runs while a
// plug-in unloads, nor while the person at the display has the session
// (`interact`), even inside a modal dialog they opened.
//
// `interact` with windows on runs a loop of its own until the person closes
// the viewer: started inside a dialog's loop, it would keep that loop from
// ever returning once the person answers the dialog. So it waits for the
// top level: no step running and no modal dialog open. A dialog still open
// then (the box of a map being opened, say) is left to the person, and the
// session is handed over once it is answered. Without windows it hands
// nothing over and runs where it is, as any command.
//
// A start-up step given to run (hostrun loads the plug-ins there) runs as
// the loop's first dispatch, as a command does: the boxes a plug-in shows
// while it starts run the script's commands inside their loops, so that the
// script answers them.
//
// Each command is echoed, run, and a failure printed as "line N: reason" on
// the error stream ("hostrun: reason" for the start-up and for the commands
// of line 0, which the command line adds); the first failure ends the script unless keepGoing. A
// modal operation or modal window still open when the script ends is a
// failure too: the modal windows are then closed, the top one each dispatch
// (its loop ends once control is back in it), so that the program never
// hangs in them. So is a modal window that a step still running (the
// start-up, say) opens after the script has ended: it is closed as well.
//
// Thread: the thread that owns the default main context.

#include "host/hostrun/Commands.h"
#include "host/hostrun/ScriptReader.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

typedef struct _GMainLoop GMainLoop;

namespace hostrun {

class Session;

class ScriptRunner {
public:
    ScriptRunner(Session& session, const CommandTable& table, std::vector<ScriptCommand> commands,
                 std::ostream& errors);

    // Runs the start-up step (when given), then the whole script; answers
    // whether every command succeeded.
    bool run(std::function<void()> startUp = {});

    // Whether the next command may run now (see the top).
    bool ready() const;
    // Runs the next command; false once the script has ended.
    bool step();
    // Whether window events held the next command back when ready() last
    // answered.
    bool heldByEvents() const { return eventsWaitingSince_.has_value(); }

private:
    int modalLevel() const;
    bool modalOpen() const;
    // Whether window events wait to be served (see the top); a second of
    // them at the most.
    bool waitsForEvents() const;
    // Whether the next command is `interact` with windows on (see the top).
    bool nextHandsOver() const;
    void runStartUp();
    void closeLateModalWindow();
    void runCommand(const ScriptCommand& command);
    void fail(int line, const std::string& reason);
    void finish();

    Session& session_;
    const CommandTable& table_;
    std::vector<ScriptCommand> commands_;
    std::ostream& errors_;
    std::function<void()> startUp_;
    std::size_t next_ = 0;
    // One past the last `expect` of the script (0 without one): from there
    // on the transcript keeps no output for it.
    std::size_t expectsEnd_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool closingModals_ = false;
    bool modalsChecked_ = false;
    bool lateWindowStuck_ = false;
    // The modal level when each running command started, outermost first.
    std::vector<int> running_;
    GMainLoop* loop_ = nullptr;
    // Since when window events have held the next command back.
    mutable std::optional<std::chrono::steady_clock::time_point> eventsWaitingSince_;
};

} // namespace hostrun
