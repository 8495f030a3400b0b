/*
 * Runs a shell command through popen and gathers what it prints in output_, which the constructor,
 * readUntil and finish fill through readSome. Each of them turns its time limit into one
 * steady_clock deadline and gives readSome only the time still left, so many small reads share one
 * limit. The end of the output sets ended_, and finish collects an exit status only after that.
 */
#include "testsupport/RunningProgram.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

namespace vantorel::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as waiting without end; a deadline already
// past gives 0.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

RunningProgram::RunningProgram(const std::string& command)
    // The shell prints its own id, then becomes the program.
    : pipe_(popen(("echo $$; exec " + command + " 2>&1").c_str(), "r")) {
    if (!pipe_)
        return;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (output_.find('\n') == std::string::npos && readSome(millisecondsLeft(deadline))) {
    }
    const std::size_t end = output_.find('\n');
    if (end == std::string::npos)
        return;
    pid_ = std::stoi(output_.substr(0, end));
    // Drops the id line, so "4711\nready\n" leaves "ready\n" and offsets count the program's own
    // output.
    output_.erase(0, end + 1);
}

RunningProgram::~RunningProgram() {
    if (!pipe_)
        return;
    // A program the test left running is stopped rather than waited for.
    if (!ended_ && pid_ > 0)
        kill(pid_, SIGTERM);
    pclose(pipe_);
}

bool RunningProgram::readSome(int milliseconds) {
    if (!pipe_ || ended_)
        return false;
    pollfd ready{fileno(pipe_), POLLIN, 0};
    int polled = 0;
    do
        polled = poll(&ready, 1, milliseconds);
    while (polled < 0 && errno == EINTR);
    if (polled <= 0)
        return false;
    char buffer[4096];
    // Reads the descriptor itself: bytes held in the FILE's buffer would be invisible to poll.
    const ssize_t n = read(fileno(pipe_), buffer, sizeof buffer);
    if (n <= 0) {
        ended_ = n == 0;
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

bool RunningProgram::readUntil(const std::string& text, std::size_t from, int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (output_.find(text, from) == std::string::npos) {
        if (!readSome(millisecondsLeft(deadline)))
            return output_.find(text, from) != std::string::npos;
    }
    return true;
}

int RunningProgram::finish(int milliseconds) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!ended_ && millisecondsLeft(deadline) > 0)
        readSome(millisecondsLeft(deadline));
    if (!ended_ || !pipe_)
        return -1;
    const int status = pclose(pipe_);
    // pclose has freed the stream; the null keeps the destructor from closing it again.
    pipe_ = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace vantorel::testing
