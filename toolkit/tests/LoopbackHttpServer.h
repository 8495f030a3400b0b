#pragma once
// Starts helpers/http_test_server.py on 127.0.0.1 (port chosen by the
// system) for one test suite, and stops it by closing its standard input.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantorel::testing {

class LoopbackHttpServer {
public:
    // The test server of helpers/http_test_server.py.
    LoopbackHttpServer() : LoopbackHttpServer({helperScript()}) {}

    // Any Python server started as "python3 <arguments...>" that prints its
    // port as its first line and stops when its standard input closes.
    explicit LoopbackHttpServer(const std::vector<std::string>& arguments) {
        int toServer[2];
        int fromServer[2];
        if (pipe2(toServer, O_CLOEXEC) != 0 || pipe2(fromServer, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toServer[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromServer[1], 1);
        std::vector<char*> argv{const_cast<char*>("python3")};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(toServer[0]);
        close(fromServer[1]);
        input_ = toServer[1];
        // The first line the server prints is its port; an early exit gives 0.
        std::string line;
        char c;
        while (read(fromServer[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(fromServer[0]);
        port_ = std::atoi(line.c_str());
    }
    ~LoopbackHttpServer() {
        if (input_ >= 0)
            close(input_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Found from the source root, not from __FILE__: ccache's base folder
    // makes that relative to the build folder.
    static std::string helperScript() {
        return std::string(VANTOREL_TEST_SOURCE_ROOT) + "/toolkit/tests/helpers/http_test_server.py";
    }

private:

    pid_t pid_ = -1;
    int input_ = -1;
    int port_ = 0;
};

// A loopback port that refuses connections while the instance lives: it is
// bound, so that no other process (a test server started alongside) can
// take it, but nothing listens on it. A port released again could be taken
// before the test connects.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~RefusingLoopbackPort() {
        if (fd_ >= 0)
            close(fd_);
    }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    // 0 when no port could be bound.
    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int fd_;
    int port_ = 0;
};

// Every byte but ASCII letters and digits as %XX, for query values.
inline std::string percentEncoded(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace vantorel::testing
