#include "platform/RunProgram.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Closes the spawn attributes and file actions however the spawn ends.
struct SpawnSettings {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSettings() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSettings() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// Starts the program with the settings' file actions (standard input from
// /dev/null added); its process id, or -1.
pid_t spawnWith(const std::vector<std::string>& arguments, SpawnSettings& settings) {
    if (arguments.empty())
        return -1;
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn_file_actions_addopen(&settings.actions, 0, "/dev/null", O_RDONLY, 0) != 0)
        return -1;
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &settings.actions, &settings.attributes, argv.data(), environ) != 0)
        return -1;
    return child;
}

int exitStatusOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// The status of a child that ended (waitpid with the options); false while
// it runs (WNOHANG). A child lost to an error counts as ended with -1.
bool reaped(pid_t child, int options, int& status) {
    int raw = 0;
    pid_t got = 0;
    do
        got = waitpid(child, &raw, options);
    while (got < 0 && errno == EINTR);
    if (got == 0)
        return false;
    status = got == child ? exitStatusOf(raw) : -1;
    return true;
}

// Keeps the last line that is not blank of what a program writes, each
// line cut to the bound.
class LastLine {
public:
    void add(const char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n')
                endLine();
            else if (pending_.size() < kMostErrorLineBytes)
                pending_ += bytes[i];
        }
    }
    std::string finish() {
        endLine();
        return last_;
    }

private:
    void endLine() {
        if (pending_.find_first_not_of(" \t\r") != std::string::npos)
            last_ = pending_;
        pending_.clear();
    }

    std::string pending_;
    std::string last_;
};

// Reads what is there now; false at the end of the output or on an error.
bool readAvailable(int fd, LastLine& line) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        line.add(buffer, static_cast<std::size_t>(got));
        return true;
    }
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

// How often the wait looks whether the program ended while its error output
// stays open without news (a helper it left behind may hold it).
constexpr int kLookMs = 200;

} // namespace

int runProgramAndWait(const std::vector<std::string>& arguments) {
    SpawnSettings settings;
    const pid_t child = spawnWith(arguments, settings);
    int status = -1;
    if (child > 0)
        reaped(child, 0, status);
    return status;
}

WatchedProgram::WatchedProgram(const std::vector<std::string>& arguments, bool ownSession) {
    int pipeEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    SpawnSettings settings;
    // The writing end becomes the program's error output (dup2 clears the
    // close-on-exec flag of the copy); the program keeps no reading end.
    if ((!ownSession || posix_spawnattr_setflags(&settings.attributes, POSIX_SPAWN_SETSID) == 0) &&
        posix_spawn_file_actions_adddup2(&settings.actions, pipeEnds[1], 2) == 0)
        child_ = spawnWith(arguments, settings);
    close(pipeEnds[1]);
    if (child_ > 0) {
        errors_ = pipeEnds[0];
        fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);
    } else {
        close(pipeEnds[0]);
    }
}

WatchedProgram::WatchedProgram(WatchedProgram&& other) noexcept : child_(other.child_), errors_(other.errors_) {
    other.child_ = -1;
    other.errors_ = -1;
}

WatchedProgram::~WatchedProgram() {
    if (child_ > 0)
        wait();
    if (errors_ >= 0)
        close(errors_);
}

ProgramEnd WatchedProgram::wait() {
    ProgramEnd end;
    if (child_ <= 0)
        return end;
    LastLine line;
    bool ended = false;
    while (!ended && errors_ >= 0) {
        pollfd ready{errors_, POLLIN, 0};
        if (poll(&ready, 1, kLookMs) > 0 && !readAvailable(errors_, line)) {
            close(errors_);
            errors_ = -1;
        }
        ended = reaped(child_, WNOHANG, end.status);
    }
    if (!ended)
        reaped(child_, 0, end.status);
    // What the program wrote just before it ended.
    while (errors_ >= 0 && readAvailable(errors_, line)) {
        pollfd ready{errors_, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0)
            break;
    }
    child_ = -1;
    end.errorLine = line.finish();
    return end;
}

ProgramEnd runProgramReadingErrors(const std::vector<std::string>& arguments) {
    WatchedProgram program(arguments, false);
    return program.wait();
}

} // namespace platform
