#pragma once
// A raw TCP connection to a server on 127.0.0.1 from a chosen loopback
// address (127.0.0.2, 127.0.0.3 ... are all this machine), for tests that
// play several peers at once from one thread: bytes go out as given without
// waiting, and what the server answers is gathered as it comes.

#include <chrono>
#include <string>
#include <vector>

namespace vantorel::testing {

class LoopbackClient {
public:
    // Connects from fromAddress (bound before connecting) to
    // 127.0.0.1:port; connected() tells whether that worked.
    LoopbackClient(const std::string& fromAddress, int port);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return fd_ >= 0 && connected_; }
    // Sends the bytes without waiting; false when the connection is closed
    // or broken, or they did not all fit its buffer.
    bool send(const std::string& bytes);
    // Gathers what has arrived, without waiting; true once the server has
    // closed (or reset) the connection.
    bool gather();
    const std::string& received() const { return received_; }
    bool closedByServer() const { return closedByServer_; }
    // Closes the connection from this side.
    void close();
    // The socket while open (for waiting on it), else -1.
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool connected_ = false;
    bool closedByServer_ = false;
    std::string received_;
};

// A port on 127.0.0.1 that refuses every connection: a socket bound to it
// but not listening, so that no other program can take the port while the
// object lives. port() is 0 when no socket could be bound.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Gathers from every client, waiting for the sockets meanwhile, until
// done() is true or the timeout passes; returns done(). Each round waits at
// most roundMs, then calls between() (to drip more bytes, say).
template <typename Done, typename Between>
bool gatherUntil(std::vector<LoopbackClient*> clients, Done done, std::chrono::milliseconds timeout, int roundMs,
                 Between between);

// Waits at most waitMs for any of the clients' open sockets that the
// server has not closed to become readable.
void waitForAny(const std::vector<LoopbackClient*>& clients, int waitMs);

template <typename Done, typename Between>
bool gatherUntil(std::vector<LoopbackClient*> clients, Done done, std::chrono::milliseconds timeout, int roundMs,
                 Between between) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (LoopbackClient* client : clients)
            client->gather();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        waitForAny(clients, roundMs);
        between();
    }
}

} // namespace vantorel::testing
