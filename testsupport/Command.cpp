/*
 * Runs shell commands as child processes and reports their output and status. In runCommand the
 * input goes into an unnamed file and the output comes back through a pipe, which is read to its
 * end before the child is waited for. The tool check and the rerun of a single test are built on
 * runCommand and on shellQuoted. runCommand holds its descriptors in OwnedFd objects, so its early
 * returns close them too.
 */
#include "testsupport/Command.h"

#include "testsupport/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantorel::testing {

namespace {

// A descriptor closed when the object goes.
class OwnedFd {
public:
    explicit OwnedFd(int fd = -1) : fd_(fd) {}
    ~OwnedFd() { reset(); }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int get() const { return fd_; }
    // Closes the descriptor held so far, then takes over the new one; -1 means none is held.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The bytes in a file that no longer has a name, read from its start; -1
// when it could not be made.
int unnamedFileOf(const std::string& bytes) {
    std::string pattern = temporaryBase() + "/vantorel-input-XXXXXX";
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The open descriptor keeps the contents alive, and the system frees them once the last
    // descriptor is closed, so no file is left behind even if the test program crashes.
    unlink(pattern.c_str());
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += size_t(n);
    }
    // The writes left the offset at the end, and the child shares that offset, so without this
    // step it would read nothing.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Ends at end of file or at a read error; in both cases the text read so far is returned.
std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buffer, size_t(n));
    }
}

int statusOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

CommandResult runCommand(const std::string& command, const std::string& input) {
    CommandResult result;
    // Descriptors are opened close-on-exec so that a child spawned by another thread at the same
    // moment does not inherit them; a stray copy of the pipe's write end would keep the read
    // waiting. The copies that dup2 makes at 0 and 1 do not carry the flag, so the shell keeps
    // those.
    OwnedFd in(input.empty() ? open("/dev/null", O_RDONLY | O_CLOEXEC) : unnamedFileOf(input));
    int out[2];
    if (in.get() < 0 || pipe2(out, O_CLOEXEC) != 0)
        return result;
    OwnedFd readEnd(out[0]), writeEnd(out[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 1);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    // Only the child may hold the write end, or the read below never ends.
    writeEnd.reset();
    in.reset();
    // Reading comes before waiting: a child that fills the pipe blocks until someone reads, and
    // waiting first would then never end. A background process that keeps the command's standard
    // output open also holds up this read.
    result.output = readAll(readEnd.get());
    result.status = statusOf(pid);
    return result;
}

std::string shellQuoted(const std::string& argument) {
    // Inside single quotes every byte is literal but the quote itself, which
    // closes the quotes, is given escaped and opens them again.
    std::string quoted = "'";
    // For example, it's becomes 'it'\''s'.
    for (const char c : argument) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

bool toolAvailable(const std::string& program) {
    return runCommand("command -v " + shellQuoted(program) + " >/dev/null 2>&1").ok();
}

std::string systemPython() { return "/usr/bin/python3"; }

std::string missingTool(const std::string& program) {
    const struct {
        const char* prefix;
        const char* package;
    } packages[] = {{"gdal", "gdal-bin"},
                    {"ogr", "gdal-bin"},
                    {"cs2cs", "proj-bin"},
                    {"projinfo", "proj-bin"},
                    {"GeoConvert", "geographiclib-tools"},
                    {"inotifywait", "inotify-tools"},
                    {"xmllint", "libxml2-utils"},
                    {"python3", "python3"},
                    {"sqlite3", "sqlite3"},
                    {"xwininfo", "x11-utils"},
                    {"xprop", "x11-utils"},
                    {"xdotool", "xdotool"}};
    // Without a '/' rfind gives npos, and adding 1 wraps to 0, so the whole name is kept.
    const std::string name = program.substr(program.rfind('/') + 1);
    std::string package = "its package";
    for (const auto& p : packages) {
        // Matches by prefix, first entry wins: gdalinfo and ogr2ogr both lead to gdal-bin. A name
        // that matches none keeps the general wording.
        if (name.rfind(p.prefix, 0) == 0) {
            package = p.package;
            break;
        }
    }
    return program + " is not installed: scripts/setup.sh installs it (" + package + ")";
}

namespace {
const char* const kAloneVariable = "VANTOREL_TEST_ALONE";
} // namespace

// Only the variable's presence counts, not its value.
bool runningAlone() { return std::getenv(kAloneVariable) != nullptr; }

std::string thisProgramPath() {
    char self[4096] = {};
    // readlink writes no terminator, so the returned length marks the end of the path.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        throw std::runtime_error("the test program's path cannot be read: errno " + std::to_string(errno));
    return std::string(self, length);
}

std::string failureOfTestAlone(const std::string& test, const std::string& environment) {
    // The environment words stay unquoted so that the shell splits them into separate arguments
    // for env; a value with spaces must come already quoted.
    const CommandResult run = runCommand("env " + environment + " " + kAloneVariable + "=1 " + shellQuoted(thisProgramPath()) +
                                         " " + shellQuoted("--gtest_filter=" + test) + " 2>&1");
    // The status alone is not enough: a filter that matches no test also ends with 0, but then
    // GoogleTest reports 0 tests passed. A skipped test is not counted as passed either.
    if (run.ok() && run.output.find("[  PASSED  ] 1 test.") != std::string::npos)
        return "";
    return test + " run alone ended with status " + std::to_string(run.status) + ":\n" + run.output;
}

} // namespace vantorel::testing
