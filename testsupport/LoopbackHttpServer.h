#pragma once
// HTTP servers on 127.0.0.1 for tests: a Python server run for as long as
// the object lives, and a port on which nothing answers.

#include <string>
#include <sys/types.h>
#include <vector>

namespace vantorel::testing {

// A Python server on a loopback port the system chooses. The server prints
// its port as its first line and stops when its standard input closes,
// which the destructor does before waiting for it.
class LoopbackHttpServer {
public:
    // The general test server, helpers/http_test_server.py (its routes are
    // listed there).
    LoopbackHttpServer();

    // Any server started as "<systemPython()> <arguments...>" that keeps
    // the rules above.
    explicit LoopbackHttpServer(const std::vector<std::string>& arguments);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // 0 when the server could not be started or ended before printing it.
    int port() const { return port_; }
    std::string url(const std::string& path) const;

    // The path of helpers/http_test_server.py, to start it with arguments
    // of its own (a certificate and key for TLS).
    static std::string helperScript();
    // The path of a script in helpers/.
    static std::string helper(const std::string& name);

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
    RefusingLoopbackPort();
    ~RefusingLoopbackPort();
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;

    // 0 when no port could be bound.
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    int fd_;
    int port_ = 0;
};

// Every byte but ASCII letters and digits as %XX, for query values.
std::string percentEncoded(const std::string& text);

} // namespace vantorel::testing
