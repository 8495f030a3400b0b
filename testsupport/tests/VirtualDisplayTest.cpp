// The display the window tests run on (scripts/virtual-display.sh, which
// ctest puts before this program).

#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using vantorel::testing::missingTool;
using vantorel::testing::runCommand;
using vantorel::testing::toolAvailable;

// The connection set-up an X client sends first: little-endian byte order,
// protocol 11.0, no authorisation; 12 bytes in all.
const std::string displaySetUp("l\0\x0b\0\0\0\0\0\0\0\0\0", 12);
// The first byte of the server's answer when it accepts the client.
constexpr char displaySetUpAccepted = 1;

// The number of a local display named ":N" or ":N.S"; empty for any other.
std::string localDisplayNumber(const char* display) {
    if (display == nullptr || display[0] != ':')
        return "";
    const std::string rest(display + 1);
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return number;
}

// A stream socket to the display's abstract local socket, the one X clients
// on Linux try first; closed with the object.
class DisplaySocket {
public:
    explicit DisplaySocket(const std::string& number) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + number;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0)
            error_ = "cannot connect to display :" + number + ": " + std::strerror(errno);
    }
    ~DisplaySocket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    DisplaySocket(const DisplaySocket&) = delete;
    DisplaySocket& operator=(const DisplaySocket&) = delete;

    // Empty once connected.
    const std::string& error() const { return error_; }
    // Whether all of the bytes went out (never a SIGPIPE: a closed
    // connection is a failed send).
    bool send(const std::string& bytes) {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The next byte the server sent; -1 once the server closed or reset the
    // connection.
    int receiveByte() {
        char byte = 0;
        return ::recv(fd_, &byte, 1, 0) == 1 ? byte : -1;
    }

private:
    int fd_;
    std::string error_;
};

// A client still setting up its connection when the display's last client
// leaves keeps its connection: the server does not start afresh and drop
// it. (The launcher's window test lost its windows that way: its search for
// boxes, a client of a moment, left while the launcher was connecting.)
TEST(VirtualDisplay, AClientConnectingWhenTheLastOneLeavesIsServed) {
    ASSERT_TRUE(toolAvailable("xdotool")) << missingTool("xdotool");
    const char* display = std::getenv("DISPLAY");
    const std::string number = localDisplayNumber(display);
    ASSERT_FALSE(number.empty()) << "not a local display: " << (display ? display : "(DISPLAY unset)");

    DisplaySocket connecting(number);
    ASSERT_EQ("", connecting.error());
    ASSERT_TRUE(connecting.send(displaySetUp.substr(0, 1)));
    // Connects after the first, is served and leaves: the only client whose
    // set-up is complete.
    const auto passing = runCommand("xdotool getmouselocation 2>&1");
    ASSERT_TRUE(passing.ok()) << passing.output;

    const bool finished = connecting.send(displaySetUp.substr(1));
    EXPECT_EQ(displaySetUpAccepted, finished ? connecting.receiveByte() : -1)
        << "the display dropped a connection being set up (-1) or refused it";
}

} // namespace
