#pragma once
// The byte stream under the SMTP client: a non-blocking IPv4 TCP socket,
// optionally wrapped in TLS (OpenSSL 3). Every call is bounded in total by the
// deadline the caller passes, however the peer spreads its bytes over time;
// writes never raise SIGPIPE.
//
// Failure: throws ECSmtp with the client's ids (105 no address, 104 connect
// refused or failed, 109 waiting failed, 403 connect timed out, 102 send,
// 103 receive, 400 peer closed, 402 time-out, 414 TLS). A failed connect
// names the server and port, and the system's reason, in its detail.
// One transport belongs to one CSmtp on one thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vantorel::webkit {

// The moment by which an exchange must be over, fixed when it is made.
class SmtpDeadline {
public:
    // The given number of seconds from now (capped at a year, so that a
    // huge time-out cannot overflow the clock).
    explicit SmtpDeadline(double seconds);
    // Whole milliseconds left, rounded up; 0 once the deadline has passed.
    int millisecondsLeft() const;

private:
    std::chrono::steady_clock::time_point at_;
};

class SmtpTransport {
public:
    SmtpTransport() = default;
    ~SmtpTransport(); // closes without waiting
    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    // Opens the TCP connection to the server (dotted IPv4 address or host
    // name); port 0 is the "mail" service's port, else 25.
    void connect(const std::string& server, std::uint16_t port, const SmtpDeadline& deadline);
    // The TLS handshake on the open connection, with SNI for host names and
    // the certificate checked against the server name unless verify is false.
    void startTls(const std::string& server, const std::string& caFile, bool verify,
                  const SmtpDeadline& deadline);
    // Writes all bytes; 402 when they are not all taken by the deadline.
    void send(const char* bytes, std::size_t length, const SmtpDeadline& deadline);
    // Appends what arrives (at least one byte); 402 when nothing has by the
    // deadline.
    void receive(std::string& into, const SmtpDeadline& deadline);
    // The server's dotted IPv4 address, empty when it cannot be taken.
    std::string peerAddress() const;

    bool isOpen() const { return fd_ >= 0; }
    // Sends TLS's close notice when the session is sound, closes the socket.
    void close();

private:
    [[noreturn]] void failConnect(int id, const std::string& detail);
    void waitFor(short events, const SmtpDeadline& deadline) const;
    void tlsWait(int result, const SmtpDeadline& deadline);

    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* tls_ = nullptr;
    bool tlsSound_ = false;
};

} // namespace vantorel::webkit
