#include "webkit/ConnectionSocket.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace vantorel::webkit {

namespace {

std::string addressText(const sockaddr_storage& address, int* port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        *port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        *port = ntohs(v6.sin6_port);
    }
    return text;
}

// Descriptors of other kinds, and ones closed meanwhile, fail the address
// queries (ENOTSOCK, EBADF); nothing else of them is touched, since other
// threads open and close them at any time.
bool socketMatches(int descriptor, const ConnectionAddress& address) {
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
        return false;
    int localPort = 0;
    int peerPort = 0;
    addressText(local, &localPort);
    const std::string peerAddress = addressText(peer, &peerPort);
    return localPort == address.serverPort && peerPort == address.remotePort && peerAddress == address.remoteAddress;
}

// Whether the descriptor listens for TCP connections on the port.
bool listensOn(int descriptor, int port) {
    int listening = 0;
    socklen_t listeningLength = sizeof listening;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &listeningLength) != 0 || !listening ||
        getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0)
        return false;
    int localPort = 0;
    addressText(local, &localPort);
    return localPort == port;
}

// Calls visit with each open descriptor of the process (the listing's own
// left out) until it returns false.
void forEachDescriptor(const std::function<bool(int)>& visit) {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long descriptor = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || descriptor == dirfd(folder))
            continue;
        if (!visit(int(descriptor)))
            break;
    }
    closedir(folder);
}

// Shuts the process's sockets that match in the given direction: the first
// one only, or every one. Returns how many were shut.
int shutdownMatching(const std::function<bool(int)>& matches, int how, bool every) {
    int shut = 0;
    forEachDescriptor([&](int descriptor) {
        if (!matches(descriptor))
            return true;
        shut += shutdown(descriptor, how) == 0 ? 1 : 0;
        return every;
    });
    return shut;
}

// The inode of a socket descriptor ("socket:[inode]"); 0 for anything else.
unsigned long long socketInode(int descriptor) {
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    char target[64] = "";
    const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0)
        return 0;
    target[length] = '\0';
    unsigned long long inode = 0;
    return std::sscanf(target, "socket:[%llu]", &inode) == 1 ? inode : 0;
}

// Shuts the socket of those addresses in the given direction.
bool shutdownSocket(const ConnectionAddress& address, int how) {
    if (address.remoteAddress.empty())
        return false;
    return shutdownMatching([&address](int descriptor) { return socketMatches(descriptor, address); }, how,
                            false) == 1;
}

} // namespace

ConnectionAddress connectionAddressOf(const mg_connection* connection) {
    const mg_request_info* info = connection ? mg_get_request_info(connection) : nullptr;
    ConnectionAddress address;
    if (info) {
        address.remoteAddress = info->remote_addr;
        address.remotePort = info->remote_port;
        address.serverPort = info->server_port;
    }
    return address;
}

bool endConnectionOutput(const mg_connection* connection) {
    return shutdownSocket(connectionAddressOf(connection), SHUT_WR);
}

bool endConnectionInput(const ConnectionAddress& address) {
    return shutdownSocket(address, SHUT_RD);
}

std::vector<OpenConnection> connectionsOnPort(int serverPort) {
    std::vector<OpenConnection> connections;
    if (serverPort <= 0)
        return connections;
    forEachDescriptor([&](int descriptor) {
        const unsigned long long inode = socketInode(descriptor);
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        // Listening sockets have no peer.
        if (inode == 0 || getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            return true;
        OpenConnection connection;
        connection.inode = inode;
        addressText(local, &connection.address.serverPort);
        connection.address.remoteAddress = addressText(peer, &connection.address.remotePort);
        if (connection.address.serverPort == serverPort)
            connections.push_back(std::move(connection));
        return true;
    });
    return connections;
}

bool refuseConnection(const ConnectionAddress& address, const std::string& answer) {
    if (address.remoteAddress.empty())
        return false;
    bool found = false;
    forEachDescriptor([&](int descriptor) {
        if (!socketMatches(descriptor, address))
            return true;
        found = true;
        if (!answer.empty())
            send(descriptor, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        shutdown(descriptor, SHUT_RDWR);
        return false;
    });
    return found;
}

int endListening(int port) {
    if (port <= 0)
        return 0;
    return shutdownMatching([port](int descriptor) { return listensOn(descriptor, port); }, SHUT_RD, true);
}

} // namespace vantorel::webkit
