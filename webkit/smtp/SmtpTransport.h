#pragma once
// The byte stream under the SMTP client: a non-blocking IPv4 TCP socket,
// optionally wrapped in TLS (OpenSSL 3). Every wait is bounded by the time-out
// the caller passes, in seconds; writes never raise SIGPIPE.
//
// Failure: throws ECSmtp with the client's ids (105 no address, 104/109/403
// connect, 102 send, 103 receive, 400 peer closed, 402 time-out, 414 TLS).
// One transport belongs to one CSmtp on one thread.

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace vantorel::webkit {

class SmtpTransport {
public:
    SmtpTransport() = default;
    ~SmtpTransport(); // closes without waiting
    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    // Opens the TCP connection to the server (dotted IPv4 address or host
    // name); port 0 is the "mail" service's port, else 25.
    void connect(const std::string& server, std::uint16_t port, double timeoutSeconds);
    // The TLS handshake on the open connection, with SNI for host names and
    // the certificate checked against the server name unless verify is false.
    void startTls(const std::string& server, const std::string& caFile, bool verify,
                  double timeoutSeconds);
    // Writes all bytes.
    void send(const char* bytes, std::size_t length, double timeoutSeconds);
    // Appends what arrives within the time-out (at least one byte).
    void receive(std::string& into, double timeoutSeconds);
    // The server's dotted IPv4 address, empty when it cannot be taken.
    std::string peerAddress() const;

    bool isOpen() const { return fd_ >= 0; }
    // Sends TLS's close notice when the session is sound, closes the socket.
    void close();

private:
    void waitFor(short events, double timeoutSeconds) const;
    void tlsWait(int result, double timeoutSeconds);

    int fd_ = -1;
    SSL_CTX* context_ = nullptr;
    SSL* tls_ = nullptr;
    bool tlsSound_ = false;
};

} // namespace vantorel::webkit
