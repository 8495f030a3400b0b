/*
 * Moves bytes between the SMTP client and its server over one non-blocking socket, in plain form
 * or through an OpenSSL session on top of it. connect comes first, startTls may follow, and from
 * then on send and receive take the TLS path because tls_ is set. Socket waits go through poll
 * with the time left on the caller's SmtpDeadline. OpenSSL reaches the socket through a custom
 * BIO, and its requests to wait come back through tlsWait. close releases everything and is also
 * what the destructor runs.
 */
#include "webkit/smtp/SmtpTransport.h"

#include "webkit/smtp/Smtp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantorel::webkit {

namespace {

// The longest deadline: far beyond any scaled time-out, far within the clock.
constexpr double kSmtpLongestWaitSeconds = 365.0 * 24 * 3600;

// s_port holds the port in network byte order, hence ntohs; 25 applies when the system's service
// list has no such entry.
std::uint16_t smtpDefaultPort() {
    const servent* service = getservbyname("mail", "tcp");
    return service ? ntohs(static_cast<std::uint16_t>(service->s_port)) : 25;
}

// A socket BIO whose writes use MSG_NOSIGNAL, so that a peer that went away
// gives an error instead of killing the host process with SIGPIPE.
int smtpBioWrite(BIO* bio, const char* data, int length) {
    // The descriptor itself is stored in the BIO's data pointer by startTls; the pointer is never
    // dereferenced.
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(fd, data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
    // The retry flag is what lets SSL_get_error report a wish to wait. Without it a full socket
    // buffer would look like a broken session.
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

int smtpBioRead(BIO* bio, char* data, int length) {
    const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
    BIO_clear_retry_flags(bio);
    const ssize_t got = ::recv(fd, data, static_cast<std::size_t>(length), 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(bio);
    return static_cast<int>(got);
}

// OpenSSL flushes its BIO during the handshake and needs a success answer, although nothing is
// buffered here.
long smtpBioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// OpenSSL refuses reads and writes on a BIO that is not marked as initialised. No destroy callback
// is set, so freeing the BIO leaves the descriptor open for close() to handle.
int smtpBioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

// OpenSSL 3 initialises itself; this only makes the BIO method once per
// process. Nothing is ever cleaned up: other libraries share OpenSSL.
BIO_METHOD* smtpSocketBioMethod() {
    static BIO_METHOD* method = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "smtp socket");
        if (method) {
            BIO_meth_set_write(method, smtpBioWrite);
            BIO_meth_set_read(method, smtpBioRead);
            BIO_meth_set_ctrl(method, smtpBioControl);
            BIO_meth_set_create(method, smtpBioCreate);
        }
    });
    return method;
}

bool smtpIsIpv4Literal(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

} // namespace

// A negative time-out counts as 0. The clamping happens on the double, before the conversion to
// clock ticks could overflow.
SmtpDeadline::SmtpDeadline(double seconds)
    : at_(std::chrono::steady_clock::now() +
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(std::min(std::max(seconds, 0.0), kSmtpLongestWaitSeconds)))) {}

int SmtpDeadline::millisecondsLeft() const {
    const auto left = at_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return 0;
    // Rounding down would turn the last 0.4 ms into 0 and end a wait early. A full year is
    // 31,536,000,000 ms, more than an int holds, so the value is cut to INT_MAX.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

SmtpTransport::~SmtpTransport() { close(); }

// Expects a closed transport, because fd_ is overwritten. The socket exists before the name is
// looked up, so the failures after that point close it before they throw.
void SmtpTransport::connect(const std::string& server, std::uint16_t port, const SmtpDeadline& deadline) {
    const std::uint16_t serverPort = port ? port : smtpDefaultPort();
    const std::string where = server + " port " + std::to_string(serverPort);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        throw ECSmtp(106, std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(serverPort);
    if (inet_pton(AF_INET, server.c_str(), &address.sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int looked = getaddrinfo(server.c_str(), nullptr, &hints, &found);
        if (looked != 0 || !found) {
            close();
            throw ECSmtp(smtp_error::kServerUnknown, server + ": " + gai_strerror(looked ? looked : EAI_NONAME));
        }
        // Only the first address found is used; it must be copied out before the list is freed.
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        freeaddrinfo(found);
    }
    // Without O_NONBLOCK the connect call itself would block and the deadline could not limit it.
    // The flags already set are kept.
    const int flags = fcntl(fd_, F_GETFL, 0);
    if (flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
        close();
        throw ECSmtp(108);
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return;
    // The detail text is built before failConnect runs, so its close() cannot overwrite errno
    // first.
    if (errno != EINPROGRESS)
        failConnect(smtp_error::kConnect, where + ": " + std::strerror(errno));
    pollfd entry{fd_, POLLOUT, 0};
    int ready;
    do {
        // The time left is computed anew after each signal, so interruptions do not lengthen the
        // wait.
        ready = poll(&entry, 1, deadline.millisecondsLeft());
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        failConnect(smtp_error::kWaitFailed, where + ": " + std::strerror(errno));
    if (ready == 0)
        failConnect(smtp_error::kConnectTimeOut, where);
    // The connection's own outcome (refused, unreachable) is a failed connect.
    int error = 0;
    socklen_t length = sizeof error;
    // A socket also becomes writable when connecting has failed, so poll's answer alone does not
    // prove success.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    if (error)
        failConnect(smtp_error::kConnect, where + ": " + std::strerror(error));
}

void SmtpTransport::failConnect(int id, const std::string& detail) {
    close();
    throw ECSmtp(id, detail);
}

// Waits until the socket is ready or the deadline passes (402). Every wait
// of one call shares the call's deadline, so a peer that keeps the socket
// busy with a byte at a time cannot stretch the call.
void SmtpTransport::waitFor(short events, const SmtpDeadline& deadline) const {
    pollfd entry{fd_, events, 0};
    int ready;
    do {
        ready = poll(&entry, 1, deadline.millisecondsLeft());
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        throw ECSmtp(smtp_error::kWaitFailed, std::strerror(errno));
    // An error or hang-up also counts as ready, and the read or write that follows reports it.
    // With no time left, poll still checks once, so bytes already there are not refused.
    if (ready == 0)
        throw ECSmtp(smtp_error::kNotResponding);
}

// Waits as OpenSSL asks after a result that did not complete; any other
// failure of the TLS session is 414.
void SmtpTransport::tlsWait(int result, const SmtpDeadline& deadline) {
    // Must directly follow the failed call, since SSL_get_error also looks at this thread's error
    // queue.
    const int error = SSL_get_error(tls_, result);
    if (error == SSL_ERROR_WANT_READ)
        return waitFor(POLLIN, deadline);
    if (error == SSL_ERROR_WANT_WRITE)
        return waitFor(POLLOUT, deadline);
    // OpenSSL forbids SSL_shutdown after a fatal error, and the cleared flag makes close() skip
    // it. Emptying the queue keeps old errors from being taken for those of a later call.
    tlsSound_ = false;
    ERR_clear_error();
    if (error == SSL_ERROR_ZERO_RETURN)
        throw ECSmtp(smtp_error::kServerClosed);
    throw ECSmtp(smtp_error::kTls);
}

// Needs the socket opened by connect. A throw leaves context_ and tls_ as they are, and close() or
// the destructor frees them.
void SmtpTransport::startTls(const std::string& server, const std::string& caFile, bool verify,
                             const SmtpDeadline& deadline) {
    BIO_METHOD* method = smtpSocketBioMethod();
    context_ = method ? SSL_CTX_new(TLS_client_method()) : nullptr;
    if (!context_)
        throw ECSmtp(smtp_error::kTls);
    if (verify) {
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        const int loaded = caFile.empty()
                               ? SSL_CTX_set_default_verify_paths(context_)
                               : SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr);
        if (loaded != 1)
            throw ECSmtp(smtp_error::kTls);
    }
    SSL_CTX_set_options(context_, SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(context_, SSL_MODE_AUTO_RETRY | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    tls_ = SSL_new(context_);
    BIO* bio = tls_ ? BIO_new(method) : nullptr;
    if (!bio)
        throw ECSmtp(smtp_error::kTls);
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd_)));
    // The session now owns the BIO for both directions, so SSL_free releases it and it must not be
    // freed separately.
    SSL_set_bio(tls_, bio, bio);
    // SNI is for host names only; SSL_set1_host checks an IP literal against
    // the certificate's IP addresses.
    if (!smtpIsIpv4Literal(server) && SSL_set_tlsext_host_name(tls_, server.c_str()) != 1)
        throw ECSmtp(smtp_error::kTls);
    if (verify && SSL_set1_host(tls_, server.c_str()) != 1)
        throw ECSmtp(smtp_error::kTls);
    // On a non-blocking socket the handshake takes several calls. tlsWait either returns once the
    // socket is ready for the next one or throws, and all rounds share one deadline.
    for (;;) {
        const int result = SSL_connect(tls_);
        if (result == 1)
            break;
        tlsWait(result, deadline);
    }
    tlsSound_ = true;
}

void SmtpTransport::send(const char* bytes, std::size_t length, const SmtpDeadline& deadline) {
    while (length > 0) {
        waitFor(POLLOUT, deadline);
        if (tls_) {
            std::size_t written = 0;
            const int result = SSL_write_ex(tls_, bytes, length, &written);
            if (result != 1) {
                // The loop then repeats the write with the same bytes and length, as OpenSSL
                // requires after an unfinished write.
                tlsWait(result, deadline);
                continue;
            }
            bytes += written;
            length -= written;
            continue;
        }
        const ssize_t sent = ::send(fd_, bytes, length, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (sent <= 0)
            throw ECSmtp(102);
        // The socket may take only part: if 4 of 10 bytes are taken, the next round sends the
        // remaining 6.
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

void SmtpTransport::receive(std::string& into, const SmtpDeadline& deadline) {
    char piece[1024];
    for (;;) {
        // Bytes already decrypted sit inside OpenSSL, where poll cannot see them; waiting then
        // could time out with data at hand.
        if (!tls_ || SSL_pending(tls_) == 0)
            waitFor(POLLIN, deadline);
        if (tls_) {
            std::size_t got = 0;
            const int result = SSL_read_ex(tls_, piece, sizeof piece, &got);
            if (result != 1) {
                tlsWait(result, deadline);
                continue;
            }
            into.append(piece, got);
            // One TLS record can exceed the buffer, so the rest is drained here: 3000 bytes arrive
            // as 1024, 1024 and 952.
            while (SSL_pending(tls_) > 0 && SSL_read_ex(tls_, piece, sizeof piece, &got) == 1)
                into.append(piece, got);
            return;
        }
        const ssize_t got = ::recv(fd_, piece, sizeof piece, 0);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (got < 0)
            throw ECSmtp(103);
        if (got == 0)
            throw ECSmtp(smtp_error::kServerClosed);
        into.append(piece, static_cast<std::size_t>(got));
        return;
    }
}

std::string SmtpTransport::peerAddress() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    char text[INET_ADDRSTRLEN] = {};
    if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET || !inet_ntop(AF_INET, &address.sin_addr, text, sizeof text))
        return {};
    return text;
}

// The session goes first, because its close notice is still written through fd_. Each handle is
// reset after release, so a second call, such as the destructor's, does nothing.
void SmtpTransport::close() {
    if (tls_) {
        if (tlsSound_)
            SSL_shutdown(tls_); // one close notice, not waited for
        SSL_free(tls_);
        tls_ = nullptr;
        ERR_clear_error();
    }
    if (context_) {
        SSL_CTX_free(context_);
        context_ = nullptr;
    }
    tlsSound_ = false;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace vantorel::webkit
