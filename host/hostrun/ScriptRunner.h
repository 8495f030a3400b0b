#pragma once
// Runs a script's commands from a GLib source on the default main context,
// at idle priority, one command a dispatch, while the GLib main loop runs.
// The source may recurse: a command that opens a modal dialog runs that
// dialog's own loop, and the following commands run inside it (so that
// `answer` can close it). The source is not ready, so that the loop sleeps
// until events come, while a plug-in unloads or the person at the display
// has the session (`interact`): no command runs then.
//
// Each command is echoed, run, and a failure printed as "line N: reason" on
// the error stream; the first failure ends the script unless keepGoing. A
// modal operation still open when the script ends is a failure too (the
// modal windows are closed, so that the program never hangs in them).
//
// Thread: the thread that owns the default main context.

#include "host/hostrun/Commands.h"
#include "host/hostrun/ScriptReader.h"

#include <cstddef>
#include <ostream>
#include <vector>

typedef struct _GMainLoop GMainLoop;

namespace hostrun {

class Session;

class ScriptRunner {
public:
    ScriptRunner(Session& session, const CommandTable& table, std::vector<ScriptCommand> commands,
                 std::ostream& errors);

    // Runs the whole script; answers whether every command succeeded.
    bool run();

private:
    struct Source;
    static int dispatch(void* self);
    // Whether the source may run a step now.
    bool ready() const;
    bool modalOpen() const;
    // Runs the next command; false once the script has ended.
    bool step();
    void runCommand(const ScriptCommand& command);
    void fail(int line, const std::string& reason);
    void finish();

    Session& session_;
    const CommandTable& table_;
    std::vector<ScriptCommand> commands_;
    std::ostream& errors_;
    std::size_t next_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool closingModals_ = false;
    bool modalsChecked_ = false;
    GMainLoop* loop_ = nullptr;
};

} // namespace hostrun
