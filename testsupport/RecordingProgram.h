#pragma once
// A stand-in program for launch tests: an executable shell script that
// writes each of its arguments, one a line, into a FIFO beside it. The test
// reads that FIFO, which blocks until the program has run, so no test waits
// on a clock; and counts the processes that are still its children.

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantorel::testing {

class RecordingProgram {
public:
    // Writes the script at path (its folder must exist) and makes the FIFO
    // path + ".args"; throws std::runtime_error when either cannot be made.
    explicit RecordingProgram(const std::string& path);
    RecordingProgram(const RecordingProgram&) = delete;
    RecordingProgram& operator=(const RecordingProgram&) = delete;

    const std::string& path() const { return path_; }
    // The arguments of the next run; blocks until the program has run once.
    std::vector<std::string> nextArguments() const;

private:
    std::string path_;
    std::string fifo_;
};

// The processes whose parent is the given one, zombies included, from /proc.
std::vector<pid_t> childrenOf(pid_t parent);

} // namespace vantorel::testing
