#include "testsupport/RunningCommand.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantorel::testing {

namespace {

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int statusOf(int waited) {
    if (WIFEXITED(waited))
        return WEXITSTATUS(waited);
    return WIFSIGNALED(waited) ? 128 + WTERMSIG(waited) : -1;
}

} // namespace

RunningCommand::RunningCommand(const std::string& command) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    if (pid_ < 0) {
        close(pipeEnds[0]);
        return;
    }
    setpgid(pid_, pid_);  // also here, so that stop() finds the group whoever runs first
    outputFd_ = pipeEnds[0];
}

RunningCommand::~RunningCommand() { stop(); }

bool RunningCommand::readSome(long long deadlineMs) {
    if (outputFd_ < 0)
        return false;
    const long long left = deadlineMs - nowMs();
    if (left <= 0)
        return false;
    pollfd polled{outputFd_, POLLIN, 0};
    const int ready = poll(&polled, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
        return true;
    if (ready <= 0)
        return false;
    char buffer[4096];
    const ssize_t got = read(outputFd_, buffer, sizeof buffer);
    if (got <= 0) {
        if (got < 0 && errno == EINTR)
            return true;
        close(outputFd_);
        outputFd_ = -1;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

bool RunningCommand::readUntil(const std::string& text, std::size_t from, int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (output_.find(text, from) == std::string::npos) {
        if (!readSome(deadline))
            return output_.find(text, from) != std::string::npos;
    }
    return true;
}

int RunningCommand::finish(int timeoutMs) {
    const long long deadline = nowMs() + timeoutMs;
    while (readSome(deadline)) {
    }
    if (pid_ <= 0)
        return -1;
    for (;;) {
        int waited = 0;
        const pid_t done = waitpid(pid_, &waited, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return statusOf(waited);
        }
        if (done < 0 || nowMs() >= deadline)
            break;
        // The output is closed but the program has not ended yet: wait for
        // it in short steps, up to the deadline.
        poll(nullptr, 0, 10);
    }
    stop();
    return -1;
}

void RunningCommand::stop() {
    if (outputFd_ >= 0) {
        close(outputFd_);
        outputFd_ = -1;
    }
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

std::string restOfLine(const std::string& text, const std::string& prefix, std::size_t from) {
    const std::size_t at = text.find(prefix, from);
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + prefix.size();
    return text.substr(start, text.find('\n', start) - start);
}

} // namespace vantorel::testing
