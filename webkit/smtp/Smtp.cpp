/*
 * Holds one mail message and the SMTP conversation that delivers it. The setters check their input
 * where it could break a command or a header line and store it in Impl; nothing touches the
 * network before Connect or Transmit. Transmit then checks the message, connects and logs in if no
 * socket is open, sends the envelope, and streams header, body and attachments as message data.
 * Each command takes its time-outs, expected reply and error id from one table row, and the last
 * reply stays in a shared member that the next step reads. Two flags, connected and inData, decide
 * whether a failure may still say QUIT before the socket closes.
 */
#include "webkit/smtp/Smtp.h"

#include "webkit/smtp/MailHeader.h"
#include "webkit/smtp/MimeText.h"
#include "webkit/smtp/SmtpDigest.h"
#include "webkit/smtp/SmtpReply.h"
#include "webkit/smtp/SmtpTransport.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vantorel::webkit {

// Written by header(), attachmentPartHeader() and the closing line in sendData(); the three must
// use the same text or the parts don't separate.
const char* const kSmtpBoundary = "__MESSAGE__ID__54yg6f6h6y456345";

namespace {

// One row of the command table: time-outs in seconds, the reply expected
// (0: none is read) and the error id of any other reply.
struct SmtpCommandRow {
    int sendSeconds;
    int receiveSeconds;
    int expected;
    int errorId;
};

// The enumerators index kSmtpRows, so a new one must be added at the same position in both.
enum SmtpRow {
    kRowGreeting, kRowEhlo, kRowAuthPlain, kRowAuthLogin, kRowAuthCram, kRowAuthDigest,
    kRowDigestResponse, kRowUserName, kRowPassword, kRowMailFrom, kRowRcptTo, kRowData,
    kRowDataBlock, kRowEndOfData, kRowQuit, kRowStartTls
};

// For example kRowData is index 11: 300 s to send, 120 s to wait for the reply, 354 expected,
// error 307 for any other reply. The greeting has no send time because the server speaks first.
constexpr SmtpCommandRow kSmtpRows[] = {
    {0, 300, 220, 402},   {300, 300, 250, 301}, {300, 300, 235, 302}, {300, 300, 334, 303},
    {300, 300, 334, 304}, {300, 300, 334, 305}, {300, 300, 334, 306}, {300, 300, 334, 407},
    {300, 300, 235, 406}, {300, 300, 250, 300}, {300, 300, 250, 309}, {300, 120, 354, 307},
    {180, 0, 0, 415},     {180, 600, 250, 310}, {300, 300, 221, 308}, {300, 300, 220, 413},
};

// Applies to the connect and again, as a fresh deadline, to the TLS handshake.
constexpr int kSmtpConnectSeconds = 180;
// Bounds the memory a server can make us fill; a reply reaching this size fails even if its last
// line has arrived.
constexpr std::size_t kSmtpReplyLimit = 10240;
// A multiple of 3, so 54 / 3 * 4 = 72 characters without padding; padding can then appear only in
// the last line of a file.
constexpr std::size_t kSmtpGroupBytes = 54;   // one base64 line of 72 characters
// Counts file bytes plus 2 per line, not base64 characters: a full group adds 56, so 91 groups
// make 5096 and the 92nd, at 5152, triggers the send.
constexpr std::size_t kSmtpBlockCount = 5119; // collected lines go out past this count
// The longest body line sent as it is (octets without CRLF, a doubled
// leading "." included); a body with a longer one goes quoted-printable.
constexpr std::size_t kSmtpLongestPlainLine = 998;

std::atomic<double> smtpTimeoutScale{1.0};

// The scale is read when a deadline is made, so changing it doesn't move deadlines already
// running. With a scale of 0.01, 300 seconds become 3.
SmtpDeadline smtpDeadline(int seconds) { return SmtpDeadline(seconds * smtpTimeoutScale.load()); }

// A CR, LF or NUL in a text bound for a command or a header line would
// start a line of its own there.
bool smtpBreaksLine(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

void smtpRefuseBreaks(const std::string& text, int id) {
    if (smtpBreaksLine(text))
        throw ECSmtp(id);
}

// An address goes into a command and a header between "<" and ">": a line
// break would start a command of its own, a blank would carry ESMTP
// parameters or a second address, a bracket would end it early.
void smtpRefuseAddress(const std::string& address, int id) {
    if (!isPlainMailAddress(address))
        throw ECSmtp(id);
}

// Doubles a "." that starts a line, so that no line of the data ends it.
std::string smtpDotStuffed(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 1);
    // The text is taken to begin a line, so callers must pass whole lines and not fragments.
    bool lineStart = true;
    for (const char c : text) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        // Quoted-printable text can hold soft breaks, so a "." may start a line in the middle of
        // the text and not just at its beginning.
        lineStart = c == '\n';
    }
    return out;
}

// "dir/a.txt" gives "a.txt"; a path without a slash is returned whole.
std::string smtpFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct SmtpFileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Fixed English names indexed by tm_mon (0 to 11), so the Date header doesn't depend on the
// locale.
const char* const kSmtpMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string ECSmtp::GetText() const {
    const std::string text = fixedText(id_);
    return detail_.empty() ? text : text + ": " + detail_;
}

// Id 0 yields an empty text, and an unlisted id a generic one, so this never fails for an unknown
// number.
std::string ECSmtp::fixedText(int id) {
    switch (id) {
    case 0: return "";
    case 100: return "Unable to initialise winsock2";
    case 101: return "Wrong version of the winsock2";
    case 102: return "Function send() failed";
    case 103: return "Function recv() failed";
    case 104: return "Function connect failed";
    case 105: return "Unable to determine remote server";
    case 106: return "Invalid winsock2 socket";
    case 107: return "Function hostname() failed";
    case 108: return "Function ioctlsocket() failed";
    case 109: return "Function poll() failed";
    case 110: return "Improper IPv4 address";
    case 200: return "Undefined message header";
    case 201: return "Undefined mail sender";
    case 202: return "Undefined message subject";
    case 203: return "Undefined at least one reciepent";
    case 204: return "Undefined user login";
    case 205: return "Undefined user password";
    case 206: return "Invalid user login or password";
    case 207: return "Server returned a bad digest MD5 response";
    case 208: return "Unable to determine server name for digest MD5 response";
    case 209: return "Undefined recipent mail";
    case 300: return "Server returned error after sending MAIL FROM";
    case 301: return "Server returned error after sending EHLO";
    case 302: return "Server returned error after sending AUTH PLAIN";
    case 303: return "Server returned error after sending AUTH LOGIN";
    case 304: return "Server returned error after sending AUTH CRAM-MD5";
    case 305: return "Server returned error after sending AUTH DIGEST-MD5";
    case 306: return "Server returned error after sending MD5 DIGEST";
    case 307: return "Server returned error after sending DATA";
    case 308: return "Server returned error after sending QUIT";
    case 309: return "Server returned error after sending RCPT TO";
    case 310: return "Error in message body";
    case 400: return "Server has closed the connection";
    case 401: return "Server is not ready";
    case 402: return "Server not responding";
    case 403: return "Connection timed out";
    case 404: return "File not exist";
    case 405: return "Message is too big";
    case 406: return "Bad login or password";
    case 407: return "Undefined xyz SMTP response";
    case 408: return "Lack of memory";
    case 409: return "time() error";
    case 410: return "RecvBuf is empty";
    case 411: return "SendBuf is empty";
    case 412: return "Specified line number is out of message size";
    case 413: return "Server returned error after sending STARTTLS";
    case 414: return "SSL problem";
    case 415: return "Failed to send data block";
    case 416: return "The STARTTLS command is not supported by the server";
    case 417: return "AUTH LOGIN is not supported by the server";
    default: return "Undefined error id";
    }
}

// The text is rebuilt in a mutable member at each call, so the pointer holds until the next call
// or the end of the exception. Building it may run out of memory, and an exception leaving a
// noexcept function would end the process; hence the constant fallback.
const char* ECSmtp::what() const noexcept {
    try {
        text_ = GetText();
    } catch (...) {
        return "Undefined error id";
    }
    return text_.c_str();
}

struct CSmtp::Impl {
    using Entry = MailNamedAddress;

    std::string localHostName;
    std::string mailFrom, nameFrom, subject, xMailer, replyTo;
    std::string login, password;
    std::string serverName;
    std::uint16_t port = 0;
    bool authenticate = true;
    Priority priority = Normal;
    int securityType = NoSecurity;
    // Indexed by RecipientList (To, Cc, Bcc); in each entry the name comes first and the address
    // second.
    std::vector<Entry> lists[3];
    // attachments and mimeTypes run in parallel: index i of one belongs to index i of the other,
    // so both must grow together.
    std::vector<std::string> lines, attachments, mimeTypes;
    std::string caFile;
    bool verifyCertificate = true;
    std::string clientNonce;

    SmtpTransport transport;
    bool connected = false; // EHLO succeeded: QUIT is due
    bool inData = false;    // the server takes our bytes as message data
    // Overwritten by each command that reads an answer, so the EHLO keywords and a login challenge
    // must be used before the next command is sent.
    std::string reply;      // the last reply, all lines

    void sendText(SmtpRow row, const std::string& text) {
        transport.send(text.data(), text.size(), smtpDeadline(kSmtpRows[row].sendSeconds));
    }

    // One deadline bounds the whole reply, however its bytes are spread out;
    // a line out of form fails the command as a wrong reply would, at once.
    void readReply(SmtpRow row) {
        // Made once before the loop; a deadline made per receive would let a slow server stretch
        // the reply without end.
        const SmtpDeadline deadline = smtpDeadline(kSmtpRows[row].receiveSeconds);
        reply.clear();
        int code;
        while ((code = smtpReplyCode(reply)) == kSmtpReplyIncomplete) {
            transport.receive(reply, deadline);
            if (reply.size() >= kSmtpReplyLimit)
                throw ECSmtp(smtp_error::kReplyTooLong);
        }
        // A malformed reply also leaves the loop with a code other than the expected one, so it
        // ends here too.
        if (code != kSmtpRows[row].expected)
            throw ECSmtp(kSmtpRows[row].errorId);
    }

    void command(SmtpRow row, const std::string& text) {
        sendText(row, text);
        if (kSmtpRows[row].expected != 0)
            readReply(row);
    }

    void greet() {
        command(kRowEhlo, "EHLO " + localHostName + "\r\n");
        // Set only after a 250, so a failed first EHLO closes the socket without QUIT.
        connected = true;
    }

    void startTls(const std::string& server) {
        transport.startTls(server, caFile, verifyCertificate, smtpDeadline(kSmtpConnectSeconds));
    }

    // Leaves the socket open and, where asked for and offered, logged in. An exception can leave
    // it half open; connectAndLogIn() does the clean-up.
    void open(const std::string& server, std::uint16_t serverPort, int security, bool withAuth) {
        transport.connect(server, serverPort, smtpDeadline(kSmtpConnectSeconds));
        // Stored for later connections as well; KeepSecurity uses what was set before.
        if (security != KeepSecurity)
            securityType = security;
        // With implicit TLS the handshake comes before the greeting, which the server sends
        // already encrypted.
        if (securityType == UseSsl)
            startTls(server);
        readReply(kRowGreeting);
        greet();
        if (securityType == UseStartTls) {
            if (!HasKeyword(reply, "STARTTLS"))
                throw ECSmtp(smtp_error::kNoStartTls);
            command(kRowStartTls, "STARTTLS\r\n");
            startTls(server);
            // After the handshake the session starts afresh, so EHLO is repeated and the keywords
            // checked below come from the encrypted reply.
            greet();
        }
        // A server that doesn't offer AUTH is used without login, even when withAuth is set, and
        // missing credentials then raise no error.
        if (withAuth && HasKeyword(reply, "AUTH"))
            logIn();
    }

    void logIn() {
        if (login.empty())
            throw ECSmtp(smtp_error::kNoLogin);
        if (password.empty())
            throw ECSmtp(smtp_error::kNoPassword);
        const std::string offer = reply;
        // The order of these tests is the order of preference: the first method offered is used,
        // and if it fails no other is tried.
        if (HasKeyword(offer, "LOGIN"))
            return logInPlainText();
        // The answer is NUL, login, NUL, password: "a" and "b" give four bytes, encoded as
        // "AGEAYg==". The first NUL is built as a one-character string because a "\0" literal
        // would convert to an empty one.
        if (HasKeyword(offer, "PLAIN"))
            return command(kRowAuthPlain, "AUTH PLAIN " +
                                              base64Encode(std::string(1, '\0') + login + '\0' + password) +
                                              "\r\n");
        if (HasKeyword(offer, "CRAM-MD5"))
            return logInCramMd5();
        if (HasKeyword(offer, "DIGEST-MD5"))
            return logInDigestMd5();
        throw ECSmtp(smtp_error::kNoAuthMethod);
    }

    // Expects 334, 334 and 235 in turn; the prompts inside the 334 replies aren't looked at.
    void logInPlainText() {
        command(kRowAuthLogin, "AUTH LOGIN\r\n");
        command(kRowUserName, base64Encode(login) + "\r\n");
        command(kRowPassword, base64Encode(password) + "\r\n");
    }

    // The challenge of a 334 reply: the text after "334 ", base64-decoded.
    std::string challenge() const { return base64Decode(reply.size() > 4 ? reply.substr(4) : ""); }

    void logInCramMd5() {
        command(kRowAuthCram, "AUTH CRAM-MD5\r\n");
        // Uses the password row because this answer ends the login: 235 is success and anything
        // else is error 406. The challenge is read from reply before command() overwrites it.
        command(kRowPassword, base64Encode(cramMd5Answer(login, password, challenge())) + "\r\n");
    }

    void logInDigestMd5() {
        command(kRowAuthDigest, "AUTH DIGEST-MD5\r\n");
        DigestChallenge parsed;
        if (!parseDigestChallenge(challenge(), parsed))
            throw ECSmtp(smtp_error::kBadDigestChallenge);
        // The peer's address serves as the server name in the digest, so an empty one stops the
        // login.
        const std::string address = transport.peerAddress();
        if (address.empty())
            throw ECSmtp(smtp_error::kNoDigestServerName);
        std::string cnonce = clientNonce;
        if (cnonce.empty()) {
            // Eight hex digits at most, thanks to the 32-bit mask, plus the final NUL fit in 16
            // bytes.
            char text[16];
            std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(std::time(nullptr) & 0xffffffffu));
            cnonce = text;
        }
        const std::string answer = digestMd5Answer(login, password, parsed, cnonce, address);
        command(kRowDigestResponse, base64Encode(answer) + "\r\n");
        // The digest is answered with another 334; an empty line acknowledges it and the server
        // then closes the login with 235.
        command(kRowPassword, "\r\n");
    }

    // After a failure: no QUIT while the server reads message data or after
    // a 530 reply; the socket is closed in every case.
    void abandon() noexcept {
        // Clearing the flag makes disconnect() skip QUIT, which the server would otherwise take
        // for message text. Comparing an empty reply is allowed and simply doesn't match.
        if (inData || reply.compare(0, 3, "530") == 0)
            connected = false;
        inData = false;
        // A second error while closing is dropped, so the caller's rethrow still reports the first
        // one.
        try {
            disconnect();
        } catch (...) {
        }
    }

    void disconnect() {
        if (connected) {
            // Cleared before QUIT is sent, so neither a failure nor a second call sends it again.
            connected = false;
            try {
                command(kRowQuit, "QUIT\r\n");
            } catch (...) {
                // The socket closes even when QUIT fails; the error is still passed on.
                transport.close();
                throw;
            }
        }
        transport.close();
    }

    // What can be known before the conversation: sender, recipients, every
    // attachment readable and their total within the limit.
    void checkMessage() const {
        if (mailFrom.empty())
            throw ECSmtp(smtp_error::kSender);
        // Cc or Bcc entries alone aren't enough: the To list must have at least one.
        if (lists[To].empty())
            throw ECSmtp(smtp_error::kNoRecipient);
        std::uint64_t total = 0;
        for (const std::string& path : attachments) {
            struct stat info {};
            std::unique_ptr<std::FILE, SmtpFileCloser> file(std::fopen(path.c_str(), "rb"));
            // Checks the opened file, not the path, and refuses directories and devices, whose
            // size says nothing about what a read would give.
            if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
                throw ECSmtp(smtp_error::kFileMissing);
            total += static_cast<std::uint64_t>(info.st_size);
            // The limit itself is allowed: a total of 5243903 bytes passes, one more fails.
            if (total > kSmtpMaxAttachmentBytes)
                throw ECSmtp(smtp_error::kTooBig);
        }
    }

    bool asciiBody() const {
        for (const std::string& line : lines)
            if (!isAsciiText(line))
                return false;
        return true;
    }

    // Lines past the mail line limit (a server refuses the message) go
    // quoted-printable, whose soft breaks keep every line short.
    bool longLineInBody() const {
        // A line of 998 octets stays plain, but one of 998 starting with "." counts as 999 once
        // doubled and turns the whole body quoted-printable.
        for (const std::string& line : lines)
            if (line.size() + (line.compare(0, 1, ".") == 0 ? 1 : 0) > kSmtpLongestPlainLine)
                return true;
        return false;
    }

    // A NUL, a CR or LF inside a line, or another control byte may not
    // stand in a 7bit part (servers drop or mangle them, a bare LF ends a
    // line): quoted-printable carries each as "=XX".
    bool controlInBody() const {
        // The cast matters where char is signed: a byte of 0x80 or above would be negative and
        // pass for a control byte.
        for (const std::string& line : lines)
            for (const char c : line)
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
                    return true;
        return false;
    }

    // Asked by header() for the declared encoding and by sendData() for the real one; both must
    // get the same answer, so the lines may not change in between.
    bool quotedPrintableBody() const { return !asciiBody() || longLineInBody() || controlInBody(); }

    void transmit() {
        try {
            // Runs before connecting, so an incomplete message costs no conversation; a socket
            // opened earlier by Connect is closed on failure.
            checkMessage();
        } catch (const ECSmtp&) {
            if (transport.isOpen())
                abandon();
            throw;
        }
        // Stands outside the try block below because connectAndLogIn() already cleans up after its
        // own failures.
        if (!transport.isOpen() && !connectAndLogIn(serverName, port, securityType, authenticate))
            throw ECSmtp(106);
        // On success the connection stays open; Disconnect or the destructor ends it.
        try {
            sendEnvelope();
            sendData();
        } catch (const ECSmtp&) {
            abandon();
            throw;
        }
    }

    void sendEnvelope() {
        command(kRowMailFrom, "MAIL FROM:<" + mailFrom + ">\r\n");
        // Goes through To, Cc and Bcc alike. One refused recipient fails the whole message, before
        // any data is sent.
        for (const std::vector<Entry>& list : lists)
            for (const Entry& entry : list)
                command(kRowRcptTo, "RCPT TO:<" + entry.second + ">\r\n");
        // Set before DATA goes out: if the reply times out or the connection breaks, we can't tell
        // whether the server already reads data, so no QUIT may follow.
        inData = true;
        try {
            command(kRowData, "DATA\r\n");
        } catch (const ECSmtp& error) {
            // A reply other than 354 leaves the server reading commands.
            if (error.id() == kSmtpRows[kRowData].errorId)
                inData = false;
            throw;
        }
    }

    void sendData() {
        sendText(kRowDataBlock, header());
        const bool encoded = quotedPrintableBody();
        // Stuffing comes after the encoding, since the encoding's soft breaks create new line
        // starts.
        for (const std::string& line : lines)
            sendText(kRowDataBlock, smtpDotStuffed(encoded ? quotedPrintableLine(line) : line) + "\r\n");
        // An empty body still gets one line, holding a single blank.
        if (lines.empty())
            sendText(kRowDataBlock, " \r\n");
        // Shared by all attachments through a reference, so the size limit covers their sum.
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < attachments.size(); ++i)
            sendAttachment(attachments[i], mimeTypes[i], total);
        if (!attachments.empty())
            sendText(kRowDataBlock, std::string("\r\n--") + kSmtpBoundary + "--\r\n");
        // The leading CRLF makes sure the "." stands on a line of its own, whatever was sent
        // before.
        command(kRowEndOfData, "\r\n.\r\n");
        // Reached only after the 250; any earlier failure keeps the flag set, and the socket
        // closes without QUIT.
        inData = false;
    }

    // The file name goes in as a MIME parameter that any name survives
    // (quotes, backslashes, line breaks, non-ASCII: MailHeader.h).
    static std::string attachmentPartHeader(const std::string& name, const std::string& mimeType) {
        std::vector<std::string> type{" " + mimeType + ";"};
        for (std::string& piece : mailParameterPieces("name", name))
            type.push_back(std::move(piece));
        std::vector<std::string> disposition{" attachment;"};
        for (std::string& piece : mailParameterPieces("filename", name))
            disposition.push_back(std::move(piece));
        // Needs no CRLF in front of the boundary: the text lines and the base64 lines before it
        // already end in one. The last "\r\n" is the blank line between part header and content.
        return std::string("--") + kSmtpBoundary + "\r\n" + mailHeaderField("Content-Type", type) +
               "Content-Transfer-Encoding: base64\r\n" + mailHeaderField("Content-Disposition", disposition) + "\r\n";
    }

    void sendAttachment(const std::string& path, const std::string& mimeType, std::uint64_t& total) {
        sendText(kRowDataBlock, attachmentPartHeader(smtpFileName(path), mimeType));
        // Opened anew, as checkMessage() has closed its handle; the file may have changed since,
        // so opening and total size are checked again.
        std::unique_ptr<std::FILE, SmtpFileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file)
            throw ECSmtp(smtp_error::kFileMissing);
        unsigned char group[kSmtpGroupBytes];
        std::string block;
        std::size_t count = 0;
        std::size_t got;
        while ((got = std::fread(group, 1, sizeof group, file.get())) > 0) {
            total += got;
            if (total > kSmtpMaxAttachmentBytes)
                throw ECSmtp(smtp_error::kTooBig);
            // fread gives full groups until the end of the file, so the encoded lines join into
            // one valid base64 text.
            block += base64Encode(group, got);
            block += "\r\n";
            count += got + 2;
            if (count > kSmtpBlockCount) {
                sendText(kRowDataBlock, block);
                block.clear();
                count = 0;
            }
        }
        // fread returns 0 both at the end and on an error; without this test a read error would
        // send a cut-off file as complete.
        if (std::ferror(file.get()))
            throw ECSmtp(smtp_error::kFileMissing);
        // Sends what remained below the block threshold; an empty file sends nothing here.
        if (!block.empty())
            sendText(kRowDataBlock, block);
    }

    std::string dateLine() const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local))
            throw ECSmtp(409);
        char text[64];
        std::snprintf(text, sizeof text, "Date: %d %s %d %d:%d:%d\r\n", local.tm_mday, kSmtpMonths[local.tm_mon],
                      local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
        return text;
    }

    std::string header() const {
        std::string out = dateLine();
        // Repeats two tests of checkMessage() because BuildHeader comes here without it.
        if (lists[To].empty())
            throw ECSmtp(smtp_error::kNoRecipient);
        if (mailFrom.empty())
            throw ECSmtp(smtp_error::kSender);
        out += mailHeaderField("From", mailAddressListPieces({{nameFrom, mailFrom}}));
        if (!xMailer.empty())
            out += mailHeaderField("X-Mailer", mailTextPieces(xMailer));
        // Written as given, without encoding or folding; setReplyTo() has refused line breaks.
        if (!replyTo.empty())
            out += "Reply-To: " + replyTo + "\r\n";
        out += priority == High  ? "X-Priority: 2 (High)\r\n"
               : priority == Low ? "X-Priority: 4 (Low)\r\n"
                                 : "X-Priority: 3 (Normal)\r\n";
        // Blind copies go by RCPT TO alone: a header would show them to all.
        out += mailHeaderField("To", mailAddressListPieces(lists[To]));
        if (!lists[Cc].empty())
            out += mailHeaderField("Cc", mailAddressListPieces(lists[Cc]));
        out += subject.empty() ? std::string("Subject:  \r\n") : mailHeaderField("Subject", mailTextPieces(subject));
        out += "MIME-Version: 1.0\r\n";
        const bool ascii = asciiBody();
        // Depends on non-ASCII bytes alone, unlike the transfer encoding: an ASCII body with a
        // line of 1200 octets is declared US-ASCII and still quoted-printable.
        const std::string charset = ascii ? "US-ASCII" : "UTF-8";
        // With attachments the header block already opens the first part, so the encoding line
        // added below belongs to the text part and not to the whole message.
        if (!attachments.empty())
            out += std::string("Content-Type: multipart/mixed; boundary=\"") + kSmtpBoundary + "\"\r\n\r\n--" +
                   kSmtpBoundary + "\r\nContent-type: text/plain; charset=" + charset + "\r\n";
        else
            out += "Content-type: text/plain; charset=\"" + charset + "\"\r\n";
        out += quotedPrintableBody() ? "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                     : "Content-Transfer-Encoding: 7bit\r\n\r\n";
        return out;
    }

    // Returns true or throws; on an ECSmtp the socket is closed first, with QUIT if EHLO had
    // succeeded and the last reply isn't a 530.
    bool connectAndLogIn(const std::string& server, std::uint16_t serverPort, int security, bool withAuth) {
        try {
            open(server, serverPort, security, withAuth);
        } catch (const ECSmtp&) {
            abandon();
            throw;
        }
        return true;
    }
};

CSmtp::CSmtp() : impl_(std::make_unique<Impl>()) {
    // Zero-filled and passed one byte short, so the name ends in a NUL even if it gets cut.
    char name[255] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        throw ECSmtp(107);
    impl_->localHostName = name;
}

CSmtp::~CSmtp() {
    try {
        if (impl_->connected)
            impl_->disconnect();
    } catch (...) {
    }
    // Also covers a socket that is open without a successful EHLO; after disconnect() it is a
    // second close.
    impl_->transport.close();
}

// Only stored, for a Transmit that finds no open socket; Connect uses its own arguments instead.
void CSmtp::setServer(const std::string& name, std::uint16_t port, bool authenticate) {
    impl_->serverName = name;
    impl_->port = port;
    impl_->authenticate = authenticate;
}

void CSmtp::setLogin(const std::string& login) { impl_->login = login; }
void CSmtp::setPassword(const std::string& password) { impl_->password = password; }
void CSmtp::setSecurityType(SecurityType type) {
    if (type != KeepSecurity)
        impl_->securityType = type;
}

// Read at the TLS handshake, so it must be called before connecting.
void CSmtp::setCertificateCheck(const std::string& caFile, bool verify) {
    impl_->caFile = caFile;
    impl_->verifyCertificate = verify;
}

// The check comes before the assignment, so a refused address leaves the old one in place.
void CSmtp::setSenderMail(const std::string& address) {
    if (!address.empty())
        smtpRefuseAddress(address, smtp_error::kSender);
    impl_->mailFrom = address;
}

void CSmtp::setSenderName(const std::string& name) {
    smtpRefuseBreaks(name, smtp_error::kHeaderText);
    impl_->nameFrom = name;
}

void CSmtp::setReplyTo(const std::string& replyTo) {
    smtpRefuseBreaks(replyTo, smtp_error::kHeaderText);
    impl_->replyTo = replyTo;
}

void CSmtp::setSubject(const std::string& subject) {
    smtpRefuseBreaks(subject, smtp_error::kHeaderText);
    impl_->subject = subject;
}

void CSmtp::setXMailer(const std::string& xMailer) {
    smtpRefuseBreaks(xMailer, smtp_error::kHeaderText);
    impl_->xMailer = xMailer;
}

void CSmtp::setPriority(Priority priority) { impl_->priority = priority; }

void CSmtp::AddRecipientEntry(RecipientList list, const char* address, const char* name) {
    if (!address)
        throw ECSmtp(smtp_error::kRecipient);
    // A null name counts as no name; a null address is refused above because a std::string can't
    // be built from it.
    AddRecipientEntry(list, std::string(address), std::string(name ? name : ""));
}

// Both checks run before the entry is added, so a refused one leaves the list unchanged. The list
// value is used as an array index and must be To, Cc or Bcc.
void CSmtp::AddRecipientEntry(RecipientList list, const std::string& address, const std::string& name) {
    smtpRefuseAddress(address, smtp_error::kRecipient);
    smtpRefuseBreaks(name, smtp_error::kHeaderText);
    impl_->lists[list].emplace_back(name, address);
}

// Takes any bytes; which encoding they need is decided for the whole body when it is sent.
void CSmtp::addMessageLine(const std::string& line) { impl_->lines.push_back(line); }

// The file isn't opened here: a missing or oversized one shows up in Transmit.
void CSmtp::addAttachment(const std::string& path, const std::string& mimeType) {
    // The type goes into a header line as it is; the file name is encoded
    // there, but a NUL would cut the path that is opened.
    if (path.find('\0') != std::string::npos)
        throw ECSmtp(smtp_error::kHeaderText);
    smtpRefuseBreaks(mimeType, smtp_error::kHeaderText);
    impl_->attachments.push_back(path);
    impl_->mimeTypes.push_back(mimeType);
}

bool CSmtp::Connect(const std::string& serverName, std::uint16_t port, int securityType, bool authenticate) {
    return impl_->connectAndLogIn(serverName, port, securityType, authenticate);
}

void CSmtp::Transmit() { impl_->transmit(); }

// Unlike the destructor this can throw, when QUIT fails; the socket is closed all the same.
void CSmtp::Disconnect() { impl_->disconnect(); }

// The Date line is taken at each call, so two calls may differ. Throws 203 without a To recipient
// and 201 without a sender.
std::string CSmtp::BuildHeader() const { return impl_->header(); }

bool CSmtp::HasKeyword(const std::string& reply, const std::string& keyword) {
    return smtpReplyHasKeyword(reply, keyword);
}

// Zero, a negative number or NaN fails the comparison and restores the factor 1.
void CSmtp::setTimeoutScale(double scale) { smtpTimeoutScale.store(scale > 0 ? scale : 1.0); }

// An empty value brings back the nonce made from the time.
void CSmtp::setDigestClientNonce(const std::string& cnonce) { impl_->clientNonce = cnonce; }

} // namespace vantorel::webkit
