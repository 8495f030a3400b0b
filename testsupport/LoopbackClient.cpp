/*
 * Lets one thread hold several TCP connections without blocking on any of them, and reserves ports
 * that refuse connections. A client connects while its socket still blocks, then switches it to
 * non-blocking for send and gather. gather adds to received_ and sets closedByServer_, after which
 * send refuses and waitForAny leaves the socket out.
 */
#include "testsupport/LoopbackClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::testing {

LoopbackClient::LoopbackClient(const std::string& fromAddress, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(uint16_t(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The order matters: the local address must be parsed and bound before connect, or the system
    // would choose the source address. local's port stays 0, so the system picks a free one.
    connected_ = inet_pton(AF_INET, fromAddress.c_str(), &local.sin_addr) == 1 &&
                 ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                 ::connect(fd_, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0;
    // Sends and reads never wait from here on.
    if (connected_)
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

LoopbackClient::~LoopbackClient() { close(); }

bool LoopbackClient::send(const std::string& bytes) {
    if (!connected() || closedByServer_)
        return false;
    // MSG_NOSIGNAL turns a write to a broken connection into an error instead of a SIGPIPE that
    // would end the test program. A short count gives false although part of the bytes has gone
    // out.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return sent == ssize_t(bytes.size());
}

bool LoopbackClient::gather() {
    while (connected() && !closedByServer_) {
        char buffer[4096];
        const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
        if (count > 0)
            received_.append(buffer, size_t(count));
        else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            closedByServer_ = true;
        else
            break;
    }
    return closedByServer_;
}

void LoopbackClient::close() {
    if (fd_ >= 0)
        ::close(fd_);
    // Resetting to -1 makes a second call, such as the destructor's, do nothing.
    fd_ = -1;
}

void waitForAny(const std::vector<LoopbackClient*>& clients, int waitMs) {
    // A socket at its end stays readable, so including one would make poll return at once every
    // round. With no sockets left, poll just sleeps for waitMs.
    std::vector<pollfd> sockets;
    for (const LoopbackClient* client : clients)
        if (client->descriptor() >= 0 && !client->closedByServer())
            sockets.push_back(pollfd{client->descriptor(), POLLIN, 0});
    ::poll(sockets.data(), nfds_t(sockets.size()), waitMs);
}

RefusingPort::RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Binding to port 0 lets the system choose, and getsockname then reads the choice back into
    // address.
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() {
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace vantorel::testing
