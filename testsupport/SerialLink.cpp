/*
 * Stands in for the far end of a serial line. RepeatingReceiver writes a line from its own thread
 * and uses an InputQueue on the same device to see when the reader has taken it, which is the
 * signal to write again. SocatPair runs socat as a child process for as long as the object lives,
 * and privateTempDirectory points TMPDIR at a folder kept until the process exits.
 */
#include "testsupport/SerialLink.h"

#include "testsupport/Command.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/TempFolder.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantorel::testing {

// O_NOCTTY keeps the device from becoming the test's controlling terminal, and O_NONBLOCK keeps
// the open from waiting for a carrier.
InputQueue::InputQueue(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK)) {
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
}

InputQueue::~InputQueue() { close(fd_); }

int InputQueue::waiting() const {
    int count = 0;
    // FIONREAD counts the bytes without taking them, so the code under test still gets them.
    return ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
}

// thread_ is declared last and so starts last: run finds the queue, the line, stop_ and the mutex
// already made.
RepeatingReceiver::RepeatingReceiver(Writer write, const std::string& devicePath, std::string line)
    : queue_(devicePath), write_(std::move(write)), line_(std::move(line) + "\r\n"), thread_([this] { run(); }) {}

RepeatingReceiver::~RepeatingReceiver() {
    // Must come before the join: both waits in run test stop_, even the one with the limit of an
    // hour.
    stop_ = true;
    thread_.join();
}

std::string RepeatingReceiver::error() const {
    std::lock_guard<std::mutex> lock(errorMutex_);
    return error_;
}

void RepeatingReceiver::run() {
    // Written bytes reach the input queue a moment later; were the queue
    // read as empty before, lines would pile up unread. A reader that takes
    // them sooner costs one line.
    constexpr std::chrono::milliseconds kArrival{100};
    try {
        while (!stop_) {
            write_(line_);
            pollUntil([this] { return stop_ || queue_.waiting() > 0; }, kArrival);
            pollUntil([this] { return stop_ || queue_.waiting() <= 0; }, std::chrono::hours(1));
        }
    } catch (const std::exception& e) {
        // An exception leaving the thread's function would end the whole process, so its text is
        // kept for error() instead.
        std::lock_guard<std::mutex> lock(errorMutex_);
        error_ = e.what();
    }
}

SocatPair::SocatPair(const TempFolder& folder) : endA_(folder.pathOf("gpsA")), endB_(folder.pathOf("gpsB")) {
    const std::string a = "pty,raw,echo=0,link=" + endA_;
    const std::string b = "pty,raw,echo=0,link=" + endB_;
    const std::string log = folder.pathOf("socat.log");
    std::vector<char*> argv = {const_cast<char*>("socat"), const_cast<char*>("-d"), const_cast<char*>("-d"),
                               const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // After a failed spawn the pid has no meaning; -1 keeps the destructor from signalling it.
    if (posix_spawnp(&pid_, "socat", &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A started socat has not yet made its links, so both are waited for.
    ready_ = pid_ > 0 &&
             pollUntil([this] { return std::filesystem::exists(endA_) && std::filesystem::exists(endB_); });
    if (!ready_)
        log_ = pid_ > 0 ? readFile(log) : std::string("socat could not be started");
}

SocatPair::~SocatPair() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

const std::string& privateTempDirectory() {
    static const TempFolder folder("private-tmp");
    // Runs once, on the first call, after folder is made; later calls leave TMPDIR alone.
    static const std::string path = [] {
        setenv("TMPDIR", folder.path().c_str(), 1);
        return std::filesystem::canonical(folder.path()).string() + "/";
    }();
    return path;
}

} // namespace vantorel::testing
