#pragma once
// The script commands: a table from each command's name to the function
// that runs it, with the counts of arguments it takes. To add a command,
// write one function `void name(CommandCall&)` in Commands.cpp and give it
// one row of the table there, with its arguments and a line saying what it
// does (hostrun --help prints them).
//
// Failure: a command that fails raises CommandFailure with the reason; the
// runner prints "line N: reason". Host errors raised by the host's calls
// reach the runner as host::Error and are printed the same way.
// Thread: the user-interface thread only.

#include "host/hostrun/ScriptReader.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace hostrun {

class Session;

// What `leave` prints, and `interact` when the person's pointer leaves a
// page view.
inline constexpr const char* kLeftThePageView = "pointer left the page view";

// The command that hands the session to the person at the display.
inline constexpr const char* kInteractCommand = "interact";

struct CommandFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One command being run: the session and the command's words.
struct CommandCall {
    Session& session;
    const ScriptCommand& command;

    const std::vector<std::string>& args() const { return command.args; }
    // Prints a result line beneath the command.
    void print(const std::string& line) const;
};

using CommandFunction = void (*)(CommandCall& call);

struct CommandSpec {
    CommandFunction run = nullptr;
    std::size_t minArgs = 0;
    std::size_t maxArgs = 0;  // SIZE_MAX: any number
    const char* usage = "";   // the arguments, for error messages and the help
    const char* description = "";  // what it does, one line for the help
};

class CommandTable {
public:
    CommandTable();  // every command of hostrun

    // Runs the command: an unknown name or a wrong count of arguments
    // raises CommandFailure before anything runs.
    void run(Session& session, const ScriptCommand& command) const;

    // Every command with its arguments and what it does, a line each, by
    // name (hostrun --help).
    std::string helpText() const;
    const std::map<std::string, CommandSpec>& specs() const { return commands_; }

private:
    std::map<std::string, CommandSpec> commands_;
};

} // namespace hostrun
