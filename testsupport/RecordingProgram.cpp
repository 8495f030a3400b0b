#include "testsupport/RecordingProgram.h"

#include "testsupport/TempFolder.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::testing {

RecordingProgram::RecordingProgram(const std::string& path) : path_(path), fifo_(path + ".args") {
    const std::string script = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + fifo_ + "'\n";
    if (!writeFile(path_, script) || chmod(path_.c_str(), 0755) != 0)
        throw std::runtime_error("the recording program could not be written: " + path_);
    if (mkfifo(fifo_.c_str(), 0600) != 0)
        throw std::runtime_error("the recording program's FIFO could not be made: " + fifo_);
}

std::vector<std::string> RecordingProgram::nextArguments() const {
    // Opening for reading waits for the program to open the FIFO for writing.
    const std::string text = readFile(fifo_);
    std::vector<std::string> arguments;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        arguments.push_back(line);
    return arguments;
}

namespace {

// A process's /proc/PID/stat, or "" once the process has gone: it may end
// between the folder's listing and the read, and the read then fails
// (ESRCH), which an input stream reports by throwing.
std::string procStatOf(const char* pid) {
    const int fd = ::open(("/proc/" + std::string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::string();
    char buffer[1024];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return count > 0 ? std::string(buffer, size_t(count)) : std::string();
}

} // namespace

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), &closedir);
    while (dirent* entry = proc ? readdir(proc.get()) : nullptr) {
        const pid_t pid = pid_t(std::atol(entry->d_name));
        if (pid <= 0)
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ')'.
        const std::string stat = procStatOf(entry->d_name);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(pid);
    }
    return children;
}

} // namespace vantorel::testing
