/*
 * Turns a device number into a path and takes one serial descriptor from opening to closing.
 * SerialPort::open saves the terminal's settings, configure builds new ones on top of the current
 * ones, and close writes the saved ones back. The calls between open and close use fd_ without
 * checking it, so they need a successful open first. A failed open or configure leaves the
 * descriptor for close to release.
 */
#include "viewtools/gps/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <glob.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace vantorel::viewtools::serial {

namespace {

std::vector<std::string> serialSplitList(const std::string& list) {
    std::vector<std::string> paths;
    size_t start = 0;
    for (;;) {
        const size_t colon = list.find(':', start);
        // At the last piece colon is npos, so the count is huge and substr stops at the end of the
        // text. Empty pieces keep their place: "a::b" gives "a", "" and "b", and an empty list
        // gives one empty path.
        paths.push_back(list.substr(start, colon - start));
        if (colon == std::string::npos)
            return paths;
        start = colon + 1;
    }
}

// The existing devices matching the pattern, ttyS2 before ttyS10.
void serialAddMatches(const char* pattern, std::vector<std::string>& paths) {
    glob_t found{};
    if (glob(pattern, 0, nullptr, &found) == 0) {
        std::vector<std::string> matches(found.gl_pathv, found.gl_pathv + found.gl_pathc);
        std::stable_sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
            // Shorter names first gives numeric order without parsing: /dev/ttyS2 has 10
            // characters and /dev/ttyS10 has 11, though plain text order would put ttyS10 first.
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        paths.insert(paths.end(), matches.begin(), matches.end());
    }
    globfree(&found);
}

tcflag_t serialByteSizeFlag(int32_t byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

tcflag_t serialParityFlags(int32_t parity) {
    switch (parity) {
    case 1:
        return PARENB | PARODD;
    case 2:
        return PARENB;
    // CMSPAR fixes the parity bit instead of computing it; PARODD then selects 1 (mark), and its
    // absence 0 (space).
    case 3:
        return PARENB | CMSPAR | PARODD;
    case 4:
        return PARENB | CMSPAR;
    default:
        return 0;
    }
}

} // namespace

std::string devicePath(int32_t index) {
    if (index < 0)
        return std::string();
    std::vector<std::string> paths;
    // A variable that is set but empty still counts as a list, so the globbing below is skipped.
    if (const char* list = std::getenv("VANTOREL_GPS_PORTS")) {
        paths = serialSplitList(list);
    } else {
        serialAddMatches("/dev/ttyUSB*", paths);
        serialAddMatches("/dev/ttyACM*", paths);
        serialAddMatches("/dev/ttyS*", paths);
    }
    return static_cast<size_t>(index) < paths.size() ? paths[static_cast<size_t>(index)] : std::string();
}

bool speedOf(int32_t bitsPerSecond, speed_t& speed) {
    static const struct {
        int32_t rate;
        speed_t speed;
    } speeds[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                  {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                  {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                  {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto& s : speeds) {
        if (s.rate == bitsPerSecond) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

bool SerialPort::open(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // If either call fails, saved_ stays false, so close() will not write the unfilled original_
    // to the device.
    if (ioctl(fd_, TIOCEXCL) != 0 || tcgetattr(fd_, &original_) != 0)
        return false;
    saved_ = true;
    return true;
}

bool SerialPort::configure(const LineSettings& line, speed_t speed) {
    if (line.stopBits == 1) {
        // termios knows one and two stop bits only.
        errno = EINVAL;
        return false;
    }
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // The old bits must go before the new ones are or-ed in: CS5 is 0 on Linux, so a leftover CS8
    // would win over it.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    settings.c_cflag |= CLOCAL | CREAD | serialByteSizeFlag(line.byteSize) | serialParityFlags(line.parity);
    if (line.stopBits == 2)
        settings.c_cflag |= CSTOPB;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (cfsetispeed(&settings, speed) != 0 || cfsetospeed(&settings, speed) != 0)
        return false;
    // tcsetattr succeeds when it could make at least one of the changes, so true does not prove
    // that the device took every setting.
    return tcsetattr(fd_, TCSANOW, &settings) == 0;
}

unsigned SerialPort::raiseControlLines() {
    unsigned raised = 0;
    int dtr = TIOCM_DTR;
    if (ioctl(fd_, TIOCMBIS, &dtr) == 0)
        raised |= 1u;
    int rts = TIOCM_RTS;
    if (ioctl(fd_, TIOCMBIS, &rts) == 0)
        raised |= 2u;
    return raised;
}

void SerialPort::drain() {
    int waiting = 0;
    if (ioctl(fd_, FIONREAD, &waiting) != 0)
        return;
    unsigned char byte = 0;
    for (; waiting > 0; --waiting) {
        if (::read(fd_, &byte, 1) != 1)
            return;
    }
}

size_t SerialPort::readBlock(unsigned char* buffer, size_t size) {
    const ssize_t n = ::read(fd_, buffer, size);
    // A non-blocking read with nothing waiting gives -1, which must not reach the cast, where it
    // would become a huge size.
    return n > 0 ? static_cast<size_t>(n) : 0;
}

void SerialPort::close() {
    if (fd_ < 0)
        return;
    // Restoring needs the descriptor still open, so it comes before ::close. These calls may
    // change errno; a caller that wants the error of an earlier failure reads it before closing.
    if (saved_)
        tcsetattr(fd_, TCSANOW, &original_);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    saved_ = false;
}

} // namespace vantorel::viewtools::serial
