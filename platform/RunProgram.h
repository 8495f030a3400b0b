#pragma once
// Running a program and waiting for it: posix_spawnp with an argument
// vector (looked up in PATH, no shell, so no argument is ever read as a
// command), standard input from /dev/null, the caller's environment.
//
// Two kinds of run: runProgramAndWait leaves the program the caller's error
// output; a WatchedProgram reads it, so that a failure can be said with the
// program's own words (the desktop's helpers, xdg-open and xdg-email, say
// there why they could not do what was asked).
//
// Failure: status -1 when the program could not be started or did not exit
// normally (a signal ended it); nothing throws but std::bad_alloc.
// Threads: safe from any thread; the caller of a wait blocks until the
// program ends. The descriptors this makes are close-on-exec, so programs
// started meanwhile by other threads never hold them.

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// The program's exit status; arguments[0] names the program.
int runProgramAndWait(const std::vector<std::string>& arguments);

// How a watched program ended: its exit status as above, and the last line
// it wrote to its error output that is not blank (empty when none), cut to
// kMostErrorLineBytes.
struct ProgramEnd {
    int status = -1;
    std::string errorLine;
};

constexpr std::size_t kMostErrorLineBytes = 1024;

// A program started with its error output going into a pipe that wait()
// reads. The program may leave helpers behind that keep that output open
// (xdg-open's browser): the wait ends when the program itself ends.
class WatchedProgram {
public:
    // Starts arguments[0] with the rest as its arguments; with ownSession in
    // a session of its own (it outlives a terminal the caller leaves).
    WatchedProgram(const std::vector<std::string>& arguments, bool ownSession);
    // Waits for a started program that was not waited for, so that it
    // leaves no zombie.
    ~WatchedProgram();
    WatchedProgram(WatchedProgram&& other) noexcept;
    WatchedProgram& operator=(WatchedProgram&&) = delete;
    WatchedProgram(const WatchedProgram&) = delete;
    WatchedProgram& operator=(const WatchedProgram&) = delete;

    // Whether the program was started (false: not found, not executable).
    bool started() const { return child_ > 0; }
    // Blocks until the program ends, reading its error output meanwhile; a
    // second call, or one for a program never started, answers status -1.
    ProgramEnd wait();

private:
    pid_t child_ = -1;
    int errors_ = -1;  // the pipe's reading end
};

// Runs the program as a WatchedProgram (in the caller's session) and waits.
ProgramEnd runProgramReadingErrors(const std::vector<std::string>& arguments);

} // namespace platform
