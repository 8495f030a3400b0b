#pragma once
// A program run beside the test (a viewer a person's pointer drives, say),
// its standard output and error read as they come. Every wait is bounded:
// a line that never comes fails the wait, it does not hang the test.

#include <cstdio>
#include <string>

namespace vantorel::testing {

class RunningProgram {
public:
    // Starts the shell command, its error output joined to its output.
    explicit RunningProgram(const std::string& command);
    // Waits for the program to end (after finish(), nothing more).
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Everything read so far.
    const std::string& output() const { return output_; }
    // The program's process id; 0 when it could not be started.
    int pid() const { return pid_; }

    // Reads until the output holds the text at or after `from`: true then;
    // false when the program ends or the milliseconds pass first.
    bool readUntil(const std::string& text, std::size_t from = 0, int milliseconds = 20000);
    // Reads to the end, the program ending within the milliseconds, and
    // answers its exit status; -1 when it did not end in time or was
    // killed by a signal.
    int finish(int milliseconds = 20000);

private:
    // Reads what is there within the milliseconds; false at the end.
    bool readSome(int milliseconds);

    FILE* pipe_ = nullptr;
    int pid_ = 0;
    std::string output_;
    bool ended_ = false;
};

} // namespace vantorel::testing
