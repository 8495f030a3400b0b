#include "webkit/ConnectionSocket.h"

#include <civetweb.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANTOREL_THREAD_SANITIZER 1
#endif
#endif
#if !defined(VANTOREL_THREAD_SANITIZER) && defined(__SANITIZE_THREAD__)
#define VANTOREL_THREAD_SANITIZER 1
#endif
#if VANTOREL_THREAD_SANITIZER
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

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

// A duplicate of another thread's descriptor. ThreadSanitizer counts the
// duplication as a use of that thread's descriptor without an order between
// the two threads; there is none to be had, since the descriptor was found
// by listing the process's descriptors, and the duplicate is checked before
// anything is done with it (heldSocket), so the reading is not reported.
int duplicateForeign(int descriptor) {
#if VANTOREL_THREAD_SANITIZER
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
#endif
    // dup, not fcntl's F_DUPFD_CLOEXEC, so that ThreadSanitizer knows the
    // duplicate as this thread's own.
    const int held = dup(descriptor);
#if VANTOREL_THREAD_SANITIZER
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
#endif
    if (held >= 0)
        fcntl(held, F_SETFD, FD_CLOEXEC);
    return held;
}

// A descriptor of the gate's own for the socket with those addresses, or -1.
// The socket's owner may close its descriptor at any moment and the number
// be reused by another connection, so the socket is matched again through
// the duplicate, which refers to one socket for as long as it is held.
int heldSocket(int descriptor, const ConnectionAddress& address) {
    if (!socketMatches(descriptor, address))
        return -1;
    const int held = duplicateForeign(descriptor);
    if (held >= 0 && !socketMatches(held, address)) {
        close(held);
        return -1;
    }
    return held;
}

// Whether the socket's unread bytes hold a whole request head: its lines up
// to an empty one, ended by LF or CRLF as the library reads them. Only the
// first kPeekedHeadBytes are looked at: the library refuses longer heads.
constexpr size_t kPeekedHeadBytes = 16 * 1024;

bool wholeHeadWaiting(int descriptor, const ConnectionAddress& address) {
    const int held = heldSocket(descriptor, address);
    if (held < 0)
        return false;
    std::string bytes(kPeekedHeadBytes, '\0');
    const ssize_t count = recv(held, &bytes[0], bytes.size(), MSG_PEEK | MSG_DONTWAIT);
    close(held);
    if (count <= 0)
        return false;
    bytes.resize(size_t(count));
    return bytes.find("\n\n") != std::string::npos || bytes.find("\n\r\n") != std::string::npos;
}

// Calls act with a held descriptor of the socket with those addresses, then
// lets it go; false when no socket matches.
bool withSocket(const ConnectionAddress& address, const std::function<void(int)>& act) {
    if (address.remoteAddress.empty())
        return false;
    bool found = false;
    forEachDescriptor([&](int descriptor) {
        const int held = heldSocket(descriptor, address);
        if (held < 0)
            return true;
        found = true;
        act(held);
        close(held);
        return false;
    });
    return found;
}

// Shuts the socket of those addresses in the given direction.
bool shutdownSocket(const ConnectionAddress& address, int how) {
    bool shut = false;
    withSocket(address, [&](int held) { shut = shutdown(held, how) == 0; });
    return shut;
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

std::vector<OpenConnection> connectionsOnPort(int serverPort, bool peekHeads) {
    std::vector<OpenConnection> connections;
    if (serverPort <= 0)
        return connections;
    // A socket held by several descriptors (a duplicate taken to act on it)
    // is one connection.
    std::set<unsigned long long> listed;
    forEachDescriptor([&](int descriptor) {
        const unsigned long long inode = socketInode(descriptor);
        if (inode != 0 && listed.count(inode))
            return true;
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
        if (connection.address.serverPort == serverPort) {
            listed.insert(inode);
            if (peekHeads)
                connection.headWaiting = wholeHeadWaiting(descriptor, connection.address);
            connections.push_back(std::move(connection));
        }
        return true;
    });
    return connections;
}

bool refuseConnection(const ConnectionAddress& address, const std::string& answer) {
    return withSocket(address, [&answer](int held) {
        if (!answer.empty())
            send(held, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        shutdown(held, SHUT_RDWR);
    });
}

int endListening(int port) {
    if (port <= 0)
        return 0;
    return shutdownMatching([port](int descriptor) { return listensOn(descriptor, port); }, SHUT_RD, true);
}

} // namespace vantorel::webkit
