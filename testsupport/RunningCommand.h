#pragma once
// A program run beside the test, its output read as it comes: for window
// tests that act on the screen (xdotool) between what the program prints,
// such as a viewer script that waits for a person's clicks. The output is
// drained on a thread of the object's own from the start, so the program
// never stalls on a full pipe while the test does something else (waits
// for a window, runs a tool) instead of reading. Every read is bounded by a
// time limit; the program's process group is ended when the object goes.
// Thread: the object's calls come from one thread.

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace vantorel::testing {

class RunningCommand {
public:
    // How long a read or the end waits when the caller names no limit: a
    // window session that stops printing fails its test within a minute
    // instead of hanging it.
    static constexpr int kDefaultWaitMs = 60000;

    // Starts the command with /bin/sh -c in a process group of its own, its
    // standard output and error both read here and its standard input
    // empty. A command given as "exec PROGRAM ..." runs as pid() itself.
    explicit RunningCommand(const std::string& command);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // The shell's process id (the program's, with "exec"); -1 when it
    // could not be started.
    pid_t pid() const { return pid_; }
    // All the program printed so far.
    const std::string& output() const { return output_; }

    // Takes into output() what the program printed up to now, without
    // waiting.
    void readAvailable();
    // Reads until the output from `from` on holds the text; false when the
    // program closed its output first or timeoutMs passed.
    bool readUntil(const std::string& text, std::size_t from = 0, int timeoutMs = kDefaultWaitMs);
    // Reads to the end of the output and waits for the program: its exit
    // status, 128 + the signal that ended it, or -1 when it had not ended
    // within timeoutMs (it is then killed).
    int finish(int timeoutMs = kDefaultWaitMs);
    // Ends the program's process group (SIGKILL), for a test that gives up
    // waiting on it; what it printed so far stays in output().
    void stop();

private:
    class OutputDrain;

    // Takes what the drain has read into output(), waiting up to the
    // deadline (ms since the epoch of steady_clock) for something; false at
    // the end of the output or past the deadline.
    bool readSome(long long deadlineMs);

    pid_t pid_ = -1;
    std::unique_ptr<OutputDrain> drain_;
    std::string output_;
};

// The text after `prefix` up to the end of its line; empty when the text
// holds no `prefix` after offset `from`.
std::string restOfLine(const std::string& text, const std::string& prefix, std::size_t from = 0);

} // namespace vantorel::testing
