#pragma once
// A program running beside the test (a window session a test drives with
// xdotool), its standard output and error read line by line as they come,
// so that the test waits on what the program printed rather than on a
// clock. The command runs under /bin/sh; a run that never prints what is
// awaited is stopped by ctest's time-out.

#include <cstdio>
#include <string>

namespace vantorel::testing {

class RunningCommand {
public:
    // Starts the command (a shell command line, its error output joined to
    // its output); pid() is 0 when it could not be started.
    explicit RunningCommand(const std::string& command);
    ~RunningCommand();  // waits for the program's end
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // What it printed so far.
    const std::string& output() const { return output_; }
    // The program's process id (it replaced the shell that started it).
    int pid() const { return pid_; }

    // Reads until the output holds the text after offset `from`; false when
    // the program ended first.
    bool readUntil(const std::string& text, std::size_t from = 0);
    // Reads to the end and answers the exit status (-1 when a signal ended it).
    int finish();
    // Ends the program (SIGTERM), for a test that gives up waiting on it,
    // and reads to the end.
    void stop();

private:
    std::string readLine();

    FILE* pipe_ = nullptr;
    int pid_ = 0;
    std::string output_;
};

// The text after `prefix` up to the end of its line; empty when the text
// holds no `prefix` after offset `from`.
std::string restOfLine(const std::string& text, const std::string& prefix, std::size_t from = 0);

} // namespace vantorel::testing
