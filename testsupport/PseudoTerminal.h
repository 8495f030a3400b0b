#pragma once
// A pseudo-terminal pair for tests of code that reads a serial device: the
// code under test opens the device side by its path, the test writes what
// a receiver would send into the controller side and reads the device's
// terminal settings.

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <random>
#include <string>

namespace vantorel::testing {

// One pair made with openpty. The object keeps the device side open too,
// so that the terminal lives on while the code under test opens and closes
// it, and its settings can be read at any time. The constructor throws
// std::runtime_error when no pair can be made. Not for use from several
// threads at once, except that one thread may write while another reads
// the settings.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The device side's path (/dev/pts/N), for the code under test.
    const std::string& devicePath() const { return devicePath_; }

    // Writes every byte into the controller side, waiting while the
    // terminal's buffers are full; throws std::runtime_error when nothing
    // could be written for `patience` (nobody reads the device) or the
    // write fails.
    void write(const std::string& bytes,
               std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
    // The same in chunks of 1 to maxChunk bytes, their sizes drawn from
    // `random`, each chunk a write of its own.
    void writeInChunks(const std::string& bytes, std::mt19937& random, size_t maxChunk,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(10000));
    // Writes what fits now without waiting; the number of bytes written
    // (0 when the buffers are full). Throws std::runtime_error on a failure.
    size_t writeSome(const std::string& bytes);

    // The device side's terminal settings; throws std::runtime_error when
    // they cannot be read.
    termios settings() const;

private:
    int controller_ = -1;
    int device_ = -1;
    std::string devicePath_;
};

// Whether two settings records agree in every flag, control character and
// speed (the fields tcsetattr sets).
bool sameTerminalSettings(const termios& a, const termios& b);

// Asks `condition` again and again until it holds or `deadline` has passed;
// whether it held. For waiting on another thread's work without a fixed
// sleep: the wait ends as soon as the work is seen.
bool pollUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));

} // namespace vantorel::testing
