#pragma once
// An SMTP client that sends one MIME e-mail with base64 attachments,
// optionally over TLS (implicit or STARTTLS), authenticating with LOGIN,
// PLAIN, CRAM-MD5 or DIGEST-MD5.
//
// One CSmtp serves one message on one thread: construct, fill, Transmit
// (connects lazily), Disconnect, destroy. It is never shared between
// threads and not reused after a failure.
//
// Failure: every failure throws ECSmtp with a numeric id (texts below,
// ECSmtp::GetText). During the conversation a failure closes it: QUIT is
// sent while the EHLO succeeded, except after a "530" reply while
// connecting; after DATA the socket is closed without QUIT, so the server
// drops the message.
//
// Time: every command's send and every reply are bounded in total by the
// command's time-out, whatever pace the server keeps; a reply line that is
// not three digits followed by a blank, "-" or CRLF fails the command at
// once with the command's error id.
//
// TLS: OpenSSL 3, initialised once per process and never cleaned up (other
// libraries in the process share it). The server's certificate is verified
// against the system's store, or the given CA file, with the host name
// checked, unless verification is switched off for the server.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::webkit {

class ECSmtp : public std::exception {
public:
    explicit ECSmtp(int id) : id_(id) {}
    // The detail says what the id's text cannot: for a failed connection
    // the server, its port and the system's reason.
    ECSmtp(int id, std::string detail) : id_(id), detail_(std::move(detail)) {}
    int id() const { return id_; }
    const std::string& detail() const { return detail_; }
    // The fixed English text of the id ("Undefined error id" for ids
    // without one, empty for 0), followed by ": " and the detail when
    // there is one.
    std::string GetText() const;
    const char* what() const noexcept override;

private:
    static std::string fixedText(int id);

    int id_;
    std::string detail_;
    mutable std::string text_;
};

// The error ids a caller may want to name.
namespace smtp_error {
constexpr int kConnect = 104;         // the server refused or could not be reached
constexpr int kServerUnknown = 105;   // the server's name has no address
constexpr int kWaitFailed = 109;
constexpr int kHeaderText = 200;      // a header text holds CR, LF or NUL
constexpr int kSender = 201;
constexpr int kNoRecipient = 203;
constexpr int kNoLogin = 204;
constexpr int kNoPassword = 205;
constexpr int kBadDigestChallenge = 207;
constexpr int kNoDigestServerName = 208;
constexpr int kRecipient = 209;
constexpr int kServerClosed = 400;
constexpr int kNotResponding = 402;
constexpr int kConnectTimeOut = 403;
constexpr int kFileMissing = 404;
constexpr int kTooBig = 405;
constexpr int kReplyTooLong = 408;
constexpr int kStartTlsFailed = 413;
constexpr int kTls = 414;
constexpr int kNoStartTls = 416;
constexpr int kNoAuthMethod = 417;
} // namespace smtp_error

// The most the attachments of one message may hold together.
constexpr std::uint64_t kSmtpMaxAttachmentBytes = 5243903;
// The MIME boundary between the text part and the attachments.
extern const char* const kSmtpBoundary;

class CSmtp {
public:
    enum RecipientList { To, Cc, Bcc };
    enum SecurityType { NoSecurity = 0, UseStartTls = 1, UseSsl = 2, KeepSecurity = 3 };
    enum Priority { High = 2, Normal = 3, Low = 4 };

    CSmtp();
    virtual ~CSmtp(); // Disconnects when still connected; never throws
    CSmtp(const CSmtp&) = delete;
    CSmtp& operator=(const CSmtp&) = delete;

    // Port 0: the "mail" service's port, else 25.
    void setServer(const std::string& name, std::uint16_t port, bool authenticate);
    void setLogin(const std::string& login);
    void setPassword(const std::string& password);
    void setSecurityType(SecurityType type);
    // The CA file that verifies the server's certificate (empty: the
    // system's store) and whether it is verified at all.
    void setCertificateCheck(const std::string& caFile, bool verify);

    // Header texts: a CR, LF or NUL throws 200. Long texts are folded,
    // display names quoted or encoded so that each reads as one name.
    // The sender address throws 201 unless it is empty (refused when
    // sending) or an address isPlainMailAddress takes (MailHeader.h): no
    // blanks, angle brackets or other characters that would need quotes.
    void setSenderMail(const std::string& address);
    void setSenderName(const std::string& name);
    void setReplyTo(const std::string& replyTo);
    void setSubject(const std::string& subject);
    void setXMailer(const std::string& xMailer);
    void setPriority(Priority priority);

    // Appends to the list; a null address or one isPlainMailAddress refuses
    // throws 209, a name with CR, LF or NUL 200. Bcc recipients get the
    // message by RCPT TO alone: no header names them.
    void AddRecipientEntry(RecipientList list, const char* address, const char* name);
    // The same for texts that may hold a NUL: it is refused (209 in the
    // address, 200 in the name), never taken as the text's end.
    void AddRecipientEntry(RecipientList list, const std::string& address, const std::string& name);
    // A line goes out ended by CRLF. A body with non-ASCII bytes, a line
    // over 998 octets, or a NUL, CR, LF or other control byte (tab aside)
    // in a line goes quoted-printable, so that it arrives byte for byte;
    // otherwise as it is (7bit).
    void addMessageLine(const std::string& line);
    // The attachment's file name (the path after its last "/") is sent as
    // a MIME parameter whatever bytes it holds; a NUL in the path throws
    // 200, a CR, LF or NUL in the MIME type 200.
    void addAttachment(const std::string& path, const std::string& mimeType);

    // Opens the conversation and authenticates (see the class comment).
    bool Connect(const std::string& serverName, std::uint16_t port, int securityType,
                 bool authenticate);
    // Sends the message, connecting first when there is no socket.
    void Transmit();
    // QUIT while connected, then closes the socket.
    void Disconnect();

    // The header block of the message as it would go out now.
    std::string BuildHeader() const;
    // True when the reply holds the keyword (ASCII case ignored) after a
    // blank, "-" or "=" and before a blank, "=" or CRLF; not at the start.
    static bool HasKeyword(const std::string& reply, const std::string& keyword);

    // Every time-out is multiplied by this factor (1 by default); tests
    // shorten them with it. Process-wide.
    static void setTimeoutScale(double scale);
    // The client nonce of DIGEST-MD5 (the time in hex by default), for tests.
    void setDigestClientNonce(const std::string& cnonce);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vantorel::webkit
