/*
 * Makes a connected terminal pair with openpty and feeds its controller side, so that the bytes
 * arrive as input on the device side. The writes are layered: writeInChunks cuts the input and
 * hands each piece to write, which loops over writeSome and polls when nothing fits. This relies
 * on the constructor having made the controller side non-blocking. Failed system calls become
 * std::runtime_error through failPty.
 */
#include "testsupport/PseudoTerminal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace vantorel::testing {

namespace {

// The error number is a parameter because ttyname_r returns its own instead of setting errno.
[[noreturn]] void failPty(const std::string& what, int error) {
    throw std::runtime_error("pseudo-terminal: " + what + ": " + std::strerror(error));
}

// Adds to the status flags already set, so 0 changes none of them; close-on-exec keeps programs
// the test starts from inheriting either side.
void setDescriptorFlags(int fd, int statusFlags) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | statusFlags) != 0 ||
        fcntl(fd, F_SETFD, FD_CLOEXEC) != 0)
        failPty("fcntl", errno);
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0)
        failPty("openpty", errno);
    char name[256] = {};
    const int nameError = ttyname_r(device_, name, sizeof name);
    // The destructor does not run when a constructor throws, so both sides are closed here.
    if (nameError != 0) {
        close(controller_);
        close(device_);
        failPty("ttyname_r", nameError);
    }
    devicePath_ = name;
    // Without O_NONBLOCK the echo loop in writeSome would block once nothing is left to read.
    setDescriptorFlags(controller_, O_NONBLOCK);
    setDescriptorFlags(device_, 0);
}

PseudoTerminal::~PseudoTerminal() {
    close(controller_);
    close(device_);
}

size_t PseudoTerminal::writeSome(const std::string& bytes) {
    // What the device side echoes while it is still in its cooked default
    // comes back here; it is thrown away so that it never fills up.
    char echoed[4096];
    while (read(controller_, echoed, sizeof echoed) > 0) {
    }
    // Checked after the echo is drained, so an empty write still discards it.
    if (bytes.empty())
        return 0;
    const ssize_t written = ::write(controller_, bytes.data(), bytes.size());
    if (written >= 0)
        return static_cast<size_t>(written);
    // Full buffers or a signal count as no progress, not as failure; write then polls and tries
    // again.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        return 0;
    failPty("write", errno);
}

void PseudoTerminal::write(const std::string& bytes, std::chrono::milliseconds patience) {
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t now = writeSome(bytes.substr(done));
        done += now;
        // Polls only after a write that took nothing: if 4 of 10 bytes fit, the other 6 are tried
        // at once. Each poll gets the full patience, which therefore limits one stall and not the
        // whole write.
        if (now > 0 || done == bytes.size())
            continue;
        pollfd writable{controller_, POLLOUT, 0};
        const int ready = poll(&writable, 1, static_cast<int>(patience.count()));
        if (ready == 0)
            throw std::runtime_error("pseudo-terminal: nobody reads " + devicePath_ + ", " +
                                     std::to_string(bytes.size() - done) + " bytes left");
        if (ready < 0 && errno != EINTR)
            failPty("poll", errno);
    }
}

void PseudoTerminal::writeInChunks(const std::string& bytes, std::mt19937& random, size_t maxChunk,
                                   std::chrono::milliseconds patience) {
    // The distribution needs an upper bound of at least 1, so a maxChunk of 0 counts as 1.
    std::uniform_int_distribution<size_t> chunkSize(1, maxChunk < 1 ? 1 : maxChunk);
    for (size_t at = 0; at < bytes.size();) {
        const std::string chunk = bytes.substr(at, chunkSize(random));
        write(chunk, patience);
        // substr shortens the last chunk, so the step is its real size: 5 bytes with drawn sizes 3
        // and 4 go out as 3 and 2.
        at += chunk.size();
    }
}

termios PseudoTerminal::settings() const {
    termios result{};
    if (tcgetattr(device_, &result) != 0)
        failPty("tcgetattr " + devicePath_, errno);
    return result;
}

bool sameTerminalSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The condition is asked before the clock is read, so it is tried at least once even with a
// deadline of 0.
bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // A short pause between questions, not a wait for the work itself:
        // the loop ends on the first answer that shows it done.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace vantorel::testing
