// HTTP responses from the servers the downloader fetches scripts, styles and
// pictures from: the bytes are a server's whole answer (status line,
// headers, body: chunked, measured by Content-Length or ended by the close)
// to the downloader's GET, served by a server of this program on a loopback
// port, which answers every connection the same way (a redirect to the same
// server is followed up to the client's limit) and then closes it.
//
// The process first moves into a network namespace of its own, with only a
// loopback interface, so that a redirect to another host can reach nothing
// whatever it names; a process that may make none stops.
//
// A failed exchange throws AdHocException. A download saved must be a
// plain file directly in the downloader's folder; the folder goes with the
// downloader.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "toolkit/Exception.h"
#include "toolkit/web/WGetHelper.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

using vantorel::fuzz::require;

// Each exchange stays short whatever the answer says.
constexpr long kConnectTimeoutMs = 1000;
constexpr long kTransferTimeoutMs = 2000;
constexpr int kRequestWaitMs = 1000;
constexpr std::size_t kMaxRequestBytes = 64 * 1024;

[[noreturn]] void stop(const char* what) {
    std::fprintf(stderr, "HttpDownload: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// A network namespace with only the loopback interface, up.
void enterPrivateNetwork() {
    // Without root, a user namespace of its own gives the process the right
    // to make the network namespace (the process is single-threaded here).
    if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        stop("cannot make a private network namespace");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        stop("cannot make a socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        stop("cannot read the loopback interface");
    request.ifr_flags |= IFF_UP;
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
        stop("cannot start the loopback interface");
    ::close(fd);
}

// Answers every connection with the current answer: it reads the request
// head (up to its blank line, bounded in size and time), writes the answer
// and closes the connection.
class AnswerServer {
public:
    AnswerServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            stop("cannot listen on a loopback port");
        port_ = ntohs(address.sin_port);
        // Serves until the process ends.
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return port_; }
    void setAnswer(std::string answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(answer);
    }

private:
    void serve() {
        for (;;) {
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            readRequestHead(connection);
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answer = answer_;
            }
            for (std::size_t sent = 0; sent < answer.size();) {
                const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    static void readRequestHead(int connection) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestBytes) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, kRequestWaitMs) <= 0)
                return;
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            head.append(buffer, std::size_t(n));
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string answer_;
};

AnswerServer& server() {
    static AnswerServer* made = [] {
        enterPrivateNetwork();
        return new AnswerServer();
    }();
    return *made;
}

} // namespace

VANTOREL_FUZZ_TARGET(HttpDownload) {
    namespace fs = std::filesystem;
    const std::string answer = vantorel::fuzz::asText(data, size);
    AnswerServer& answering = server();
    answering.setAnswer(answer);
    vantorel::webkit::WGetHelper downloader(vantorel::webkit::HttpClientOpts{kConnectTimeoutMs, kTransferTimeoutMs});
    vantorel::toolkit::String localPath;
    char* parameters = nullptr;
    const std::string location = "http://127.0.0.1:" + std::to_string(answering.port()) + "/data/file.xml";
    try {
        downloader.download(localPath, vantorel::toolkit::String(location), &parameters);
    } catch (const vantorel::common::AdHocException&) {
    }
    std::free(parameters);
    if (!localPath.isEmpty()) {
        const fs::path saved = fs::path(localPath.c_str()).lexically_normal();
        require(saved.has_filename() &&
                    (fs::path(downloader.folder().c_str()) / saved.filename()).lexically_normal() == saved,
                "a download is saved directly in the downloader's folder");
        require(fs::is_regular_file(fs::symlink_status(saved)), "a download is a plain file");
    }
    return 0;
}
