#include "testsupport/RunningCommand.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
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

// Reads the program's output pipe on a thread of its own into a buffer the
// test's thread takes from, so the program never waits on the test.
class RunningCommand::OutputDrain {
public:
    // Takes the pipe's read end.
    explicit OutputDrain(int outputFd) : outputFd_(outputFd) {
        if (pipe2(wakeFds_, O_CLOEXEC) != 0) {
            wakeFds_[0] = wakeFds_[1] = -1;
            ended_ = true;
            return;
        }
        reader_ = std::thread([this] { readAll(); });
    }
    ~OutputDrain() {
        if (reader_.joinable()) {
            const char stop = 0;
            while (write(wakeFds_[1], &stop, 1) < 0 && errno == EINTR) {
            }
            reader_.join();
        }
        for (const int fd : {outputFd_, wakeFds_[0], wakeFds_[1]})
            if (fd >= 0)
                close(fd);
    }
    OutputDrain(const OutputDrain&) = delete;
    OutputDrain& operator=(const OutputDrain&) = delete;

    // Appends what was read since the last call to `output`, waiting up to
    // the deadline for something; false when nothing came and the output
    // ended or the deadline passed.
    bool takeInto(std::string& output, long long deadlineMs) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto deadline = std::chrono::steady_clock::time_point(std::chrono::milliseconds(deadlineMs));
        arrived_.wait_until(lock, deadline, [this] { return !read_.empty() || ended_; });
        if (read_.empty())
            return false;
        output += read_;
        read_.clear();
        return true;
    }

private:
    void readAll() {
        pollfd polled[2] = {{outputFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        char buffer[65536];
        for (;;) {
            if (poll(polled, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (polled[1].revents != 0)
                break;
            const ssize_t got = read(outputFd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            const std::lock_guard<std::mutex> lock(mutex_);
            read_.append(buffer, static_cast<std::size_t>(got));
            arrived_.notify_all();
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        ended_ = true;
        arrived_.notify_all();
    }

    const int outputFd_;
    int wakeFds_[2] = {-1, -1};
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string read_;    // read, not yet taken
    bool ended_ = false;  // the reader stopped: end of the output or an error
};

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
    drain_ = std::make_unique<OutputDrain>(pipeEnds[0]);
}

RunningCommand::~RunningCommand() { stop(); }

bool RunningCommand::readSome(long long deadlineMs) {
    return drain_ && drain_->takeInto(output_, deadlineMs);
}

void RunningCommand::readAvailable() {
    if (drain_)
        drain_->takeInto(output_, 0);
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
    // What came so far stays in output().
    readAvailable();
    drain_.reset();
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
