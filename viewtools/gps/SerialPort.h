#pragma once
// The termios layer under the serial NMEA reader: the device list, the
// line settings and one open port. Used from one thread at a time (the
// reader's owner opens, configures and closes; the reader thread only
// reads through readBlock while the owner waits for it).

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantorel::viewtools::serial {

// The n-th device: the n-th colon-separated path of VANTOREL_GPS_PORTS when
// that is set, else of the existing /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyS*
// (in that order, each in numeric order). Empty when there is none.
std::string devicePath(int32_t index);

// Line settings in the reader's numbered form.
struct LineSettings {
    int32_t parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t stopBits = 0; // 0 one, 1 one and a half (termios has none), 2 two
    int32_t byteSize = 8; // 5 to 8
};

// The termios constant of a rate in bits per second; false when termios
// has none.
bool speedOf(int32_t bitsPerSecond, speed_t& speed);

// One port. Every failing call returns false and leaves errno set; the
// descriptor stays open until close().
class SerialPort {
public:
    SerialPort() = default;
    ~SerialPort() { close(); }
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // Opens the device for reading and writing, non-blocking, not as the
    // controlling terminal, exclusively, and saves its settings for close().
    bool open(const std::string& path);
    // Raw mode, CLOCAL|CREAD, the line settings, no flow control, reads that
    // return at once, at `speed`.
    bool configure(const LineSettings& line, speed_t speed);
    // Raises DTR and RTS; which of them the device took (bit 0 DTR, bit 1
    // RTS): a pseudo-terminal has neither line.
    unsigned raiseControlLines();
    // Reads and drops the bytes waiting now (not those that arrive while it
    // drops them, so that a talkative device cannot hold it).
    void drain();
    // Up to `size` bytes that have arrived; 0 when none has or the read
    // fails.
    size_t readBlock(unsigned char* buffer, size_t size);
    // Restores the settings open() found, gives up exclusive use and closes.
    // Harmless when closed.
    void close();

private:
    int fd_ = -1;
    bool saved_ = false;
    termios original_{};
};

} // namespace vantorel::viewtools::serial
