/*
 * Launches a program through a short-lived child and, separately, splits a command text into an
 * argument list of the form the launch takes. The child sends its spawn result back as one int
 * through a pipe, and the caller reads it after reaping the child.
 */
#include "platform/ProcessLaunch.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Runs in the intermediate child: only spawns, writes the result and exits.
[[noreturn]] void spawnAndExit(char* const* argv, int reportFd) {
    posix_spawnattr_t attributes;
    int result = posix_spawnattr_init(&attributes);
    if (result == 0)
        result = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t program = 0;
    if (result == 0)
        result = posix_spawn(&program, argv[0], nullptr, &attributes, argv, environ);
    ssize_t written;
    do
        written = write(reportFd, &result, sizeof result);
    while (written < 0 && errno == EINTR);
    // _exit skips the exit handlers and stdio flushing that the child copied from the caller.
    _exit(0);
}

// The intermediate child's report, after it ended: its spawn result, or
// ECHILD when it ended without one.
int readReport(int reportFd) {
    int result = ECHILD;
    ssize_t n;
    do
        n = read(reportFd, &result, sizeof result);
    while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof result) ? result : ECHILD;
}

void reap(pid_t child) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

int launchDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0].empty())
        return EINVAL;
    // Built before the fork, so the child allocates nothing here; the pointers borrow from
    // arguments, which outlives their use.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int report[2];
    // Close-on-exec keeps the started program from holding the pipe open.
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = fork();
    if (child < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        close(report[0]);
        spawnAndExit(argv.data(), report[1]);
    }
    // With the caller's write end open, reading after a child that died unreported would block
    // instead of meeting end of file.
    close(report[1]);
    reap(child);
    const int result = readReport(report[0]);
    close(report[0]);
    return result;
}

std::vector<std::string> splitCommandLine(const std::string& text) {
    std::vector<std::string> arguments;
    std::string current;
    bool inToken = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            // Marks a token even when nothing is between the quotes: a "" b gives three arguments,
            // the second empty, while repeated blanks add none.
            quoted = !quoted;
            inToken = true;
        } else if (c == ' ' && !quoted) {
            if (inToken)
                arguments.push_back(current);
            current.clear();
            inToken = false;
        } else {
            current += c;
            inToken = true;
        }
    }
    if (inToken)
        arguments.push_back(current);
    return arguments;
}

} // namespace platform
