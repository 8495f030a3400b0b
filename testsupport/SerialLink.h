#pragma once
// Test helpers for code that reads a serial device: the bytes waiting in a
// terminal's input queue, a thread that plays a receiver while the code
// under test blocks in its open, a socat pair of linked pseudo-terminals,
// and a private temporary folder for the process.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::testing {

class TempFolder;

// The bytes waiting in a terminal's input queue, seen through a descriptor
// of the test's own opened before the code under test takes the device.
// The constructor throws std::runtime_error when the device cannot be opened.
class InputQueue {
public:
    explicit InputQueue(const std::string& path);
    ~InputQueue();
    InputQueue(const InputQueue&) = delete;
    InputQueue& operator=(const InputQueue&) = delete;

    // -1 when the queue cannot be read.
    int waiting() const;

private:
    int fd_;
};

// Plays a receiver while the code under test blocks in its open: writes the
// line (with CR LF) again each time the device's input queue has been
// emptied, until the object goes. Paced by the reader, not by a clock. A
// write that throws ends the thread; error() tells why.
class RepeatingReceiver {
public:
    using Writer = std::function<void(const std::string&)>;

    RepeatingReceiver(Writer write, const std::string& devicePath, std::string line);
    ~RepeatingReceiver();
    RepeatingReceiver(const RepeatingReceiver&) = delete;
    RepeatingReceiver& operator=(const RepeatingReceiver&) = delete;

    std::string error() const;

private:
    void run();

    InputQueue queue_;
    Writer write_;
    std::string line_;
    std::atomic<bool> stop_{false};
    mutable std::mutex errorMutex_;
    std::string error_;
    std::thread thread_;
};

// Two linked pseudo-terminals made by socat in the folder (links "gpsA" and
// "gpsB"), for as long as the object lives: what is written into one end
// comes out of the other. Not ready (log() says why) when socat is missing
// or did not make both links.
class SocatPair {
public:
    explicit SocatPair(const TempFolder& folder);
    ~SocatPair();
    SocatPair(const SocatPair&) = delete;
    SocatPair& operator=(const SocatPair&) = delete;

    bool ready() const { return ready_; }
    const std::string& log() const { return log_; }
    const std::string& endA() const { return endA_; }
    const std::string& endB() const { return endB_; }

private:
    std::string endA_;
    std::string endB_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string log_;
};

// A private folder made TMPDIR on the first call, with a trailing "/" and
// symbolic links resolved. The system's temporary folder is fixed at its
// first use in the process: call this before anything asks for it, so that
// test processes running side by side never share files there.
const std::string& privateTempDirectory();

} // namespace vantorel::testing
