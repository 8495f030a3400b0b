#pragma once
// A program run beside the test (a viewer handed to a person at the
// display), its output (standard output and error together) read line by
// line as it comes, so that the test can act once a line says the program
// is ready. Reading blocks until the program writes a line or ends: a
// program that hangs is stopped by ctest's time-out.

#include <cstdio>
#include <string>

namespace vantorel::testing {

class RunningCommand {
public:
    // Starts the shell command (with "2>&1" added) through /bin/sh.
    explicit RunningCommand(const std::string& command);
    // Waits for the command to end if finish() did not.
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // What it printed so far.
    const std::string& output() const { return output_; }
    // The process id of the command (the shell replaced by it); 0 when it
    // could not be started.
    int pid() const { return pid_; }

    // Reads until the output holds text at or after `from`; false when the
    // command ended first.
    bool readUntil(const std::string& text, std::size_t from = 0);
    // Reads to the end and answers the exit status (-1 when a signal ended
    // it or it could not be started).
    int finish();

private:
    std::string readLine();

    FILE* pipe_ = nullptr;
    int pid_ = 0;
    std::string output_;
};

// The text after `prefix` up to the end of its line (its first occurrence
// at or after `from`); empty when there is none.
std::string restOfLine(const std::string& text, const std::string& prefix, std::size_t from = 0);

} // namespace vantorel::testing
