// The SMTP client against aiosmtpd in every security mode and
// authentication method, against a scripted server that fails in one way at
// a time, and its reply reading on its own. Mails are read back with
// Python's email package (testsupport/helpers/mail_facts.py).
#include "webkit/smtp/Smtp.h"
#include "webkit/smtp/SmtpReply.h"

#include "testsupport/Command.h"
#include "testsupport/LoopbackClient.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/TempFolder.h"
#include "webkit/tests/SmtpTestServers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace vantorel::webkit {
namespace {

using namespace smtptest;

using testing::LoopbackHttpServer;
using testing::TempFolder;
using testing::readFile;
using testing::runCommand;
using testing::shellQuoted;

std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xff);
    return bytes;
}

// A client for the loopback server, a sender and one To recipient.
void fillClient(CSmtp& smtp, std::uint16_t port, CSmtp::SecurityType security, bool authenticate) {
    smtp.setServer("127.0.0.1", port, authenticate);
    smtp.setLogin(kLogin);
    smtp.setPassword(kPassword);
    smtp.setSecurityType(security);
    smtp.setCertificateCheck(SmtpCertificates::shared().certificate(), true);
    smtp.setSenderMail("sender@x.test");
    smtp.setSenderName("Sender Name");
    smtp.AddRecipientEntry(CSmtp::To, "ann@x.test", "Ann");
}

int failureId(const std::function<void()>& action) {
    try {
        action();
    } catch (const ECSmtp& error) {
        return error.id();
    }
    return 0;
}

TEST(SmtpReplyTest, CodeComesFromTheFinalLine) {
    const int more = kSmtpReplyIncomplete;
    const int malformed = kSmtpReplyMalformed;
    const struct {
        const char* received;
        int code;
    } rows[] = {
        {"250 OK\r\n", 250},           {"250-smtp.test\r\n250-SIZE 10\r\n250 OK\r\n", 250},
        {"250-smtp.test\r\n", more},   {"220\r\n", 220},
        {"250 OK", more},              {"", more},
        {"250-a\r\n250 b\r\n354 c\r\n", 250},
        // Partial lines that can still become a reply.
        {"2", more}, {"25", more}, {"250", more}, {"250\r", more}, {"250-a\r\n25", more},
        // Lines that cannot, complete or not: refused without waiting.
        {"25 x\r\n", malformed},     {"22\r\n", malformed},       {"2200 ok\r\n", malformed},
        {"2200", malformed},         {"abc\r\n", malformed},      {"a", malformed},
        {"hello\r\n334 PDE4\r\n", malformed}, {"250-a\r\n25x", malformed}, {"250\rx", malformed},
        {"\r\n", malformed},
    };
    for (const auto& row : rows)
        EXPECT_EQ(smtpReplyCode(row.received), row.code) << row.received;
}

TEST(SmtpReplyTest, KeywordsStandBetweenSeparators) {
    const std::string both = "250-smtp.test\r\n250-AUTH PLAIN LOGIN\r\n250 STARTTLS\r\n";
    const std::string cramOnly = "250-smtp.test\r\n250 AUTH=CRAM-MD5\r\n";
    const struct {
        std::string reply;
        const char* keyword;
        bool found;
    } rows[] = {
        {both, "AUTH", true},         {both, "LOGIN", true},        {both, "plain", true},
        {both, "STARTTLS", true},     {both, "CRAM-MD5", false},    {cramOnly, "CRAM-MD5", true},
        {cramOnly, "AUTH", true},     {cramOnly, "LOGIN", false},   {"AUTH LOGIN\r\n", "AUTH", false},
        {"250-XAUTH LOGIN\r\n", "AUTH", false}, {"250 AUTHX\r\n", "AUTH", false},
        {"250 LOGIN", "LOGIN", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CSmtp::HasKeyword(row.reply, row.keyword), row.found) << row.reply << " / " << row.keyword;
}

TEST(SmtpClientTest, LineBreaksInAddressesAndHeaderTextsAreRefused) {
    const std::string injected = "a@x.test\r\nDATA";
    const struct {
        const char* what;
        int id;
        std::function<void(CSmtp&)> action;
    } rows[] = {
        {"recipient address", 209, [&](CSmtp& s) { s.AddRecipientEntry(CSmtp::To, injected.c_str(), "A"); }},
        {"null address", 209, [](CSmtp& s) { s.AddRecipientEntry(CSmtp::Cc, nullptr, "A"); }},
        {"recipient name", 200, [](CSmtp& s) { s.AddRecipientEntry(CSmtp::Bcc, "a@x.test", "A\nBcc: b@y"); }},
        {"sender address", 201, [&](CSmtp& s) { s.setSenderMail(injected); }},
        {"sender name", 200, [](CSmtp& s) { s.setSenderName("Me\r\n"); }},
        {"subject", 200, [](CSmtp& s) { s.setSubject("Hi\nBcc: all@y"); }},
        {"reply-to", 200, [](CSmtp& s) { s.setReplyTo("r@x\r"); }},
        {"x-mailer", 200, [](CSmtp& s) { s.setXMailer(std::string("V\0", 2)); }},
        {"attachment path", 200, [](CSmtp& s) { s.addAttachment(std::string("/tmp/a\0b.twz", 13), "application/twz"); }},
        {"attachment type", 200, [](CSmtp& s) { s.addAttachment("/tmp/a.twz", "application/twz\r\nX: y"); }},
    };
    for (const auto& row : rows) {
        CSmtp smtp;
        EXPECT_EQ(failureId([&] { row.action(smtp); }), row.id) << row.what;
    }
}

// An address stands between "<" and ">" in RCPT TO, MAIL FROM and the
// header: one that would need quotes there could carry ESMTP parameters,
// a second address or the end of the brackets, so it is refused.
TEST(SmtpClientTest, AddressesThatWouldNeedQuotesAreRefused) {
    const std::string refused[] = {
        "",  " ",  "a b@x.test", "<a@x.test>", "a@x.test>", "a<b@x.test", "a@x.test SIZE=1", "a@x.test\tNOTIFY=NEVER",
        "\"a b\"@x.test", "a,b@x.test", "a@b@x.test", "a..b@x.test", ".a@x.test", "a@", "@x.test", "a@x_y.test",
        "a@[1.2.3.4", "a@[1.2 3.4]", "a@[1,2]", "zo\xc3\xab@x.test", std::string(250, 'a') + "@x.test",
    };
    for (const std::string& address : refused) {
        for (const CSmtp::RecipientList list : {CSmtp::To, CSmtp::Cc, CSmtp::Bcc}) {
            CSmtp smtp;
            EXPECT_EQ(failureId([&] { smtp.AddRecipientEntry(list, address.c_str(), "A"); }), smtp_error::kRecipient)
                << "'" << address << "' in list " << list;
        }
        CSmtp smtp;
        if (!address.empty()) { // an empty sender is refused when sending
            EXPECT_EQ(failureId([&] { smtp.setSenderMail(address); }), smtp_error::kSender) << "'" << address << "'";
        }
    }
    const std::string taken[] = {"a.b+c@x-y.test", "o'neil@x.test", "u@[127.0.0.1]", "u@[IPv6:::1]", "postmaster",
                                 std::string(64, 'a') + "@" + std::string(180, 'b') + ".test"};
    for (const std::string& address : taken) {
        CSmtp smtp;
        EXPECT_EQ(failureId([&] {
                      smtp.AddRecipientEntry(CSmtp::To, address.c_str(), "A");
                      smtp.setSenderMail(address);
                  }),
                  0)
            << address;
    }
}

// An all-ASCII mail keeps its bytes as built: header order and spellings,
// the boundary, dot doubling, base64 lines of 72 characters.
TEST(SmtpClientTest, AsciiMailArrivesAsBuilt) {
    AiosmtpdServer server("plain", "");
    TempFolder files("smtp-files");
    const std::string package = files.write("pack.twz", binaryBytes(108));
    const std::string empty = files.write("dir/empty.twx", "");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    smtp.AddRecipientEntry(CSmtp::To, "bob@x.test", nullptr);
    smtp.AddRecipientEntry(CSmtp::Cc, "cid@x.test", "Cid");
    smtp.AddRecipientEntry(CSmtp::Bcc, "dee@x.test", "Dee");
    smtp.setXMailer("Vantorel");
    smtp.setReplyTo("reply@x.test");
    smtp.setSubject("Share 1");
    for (const char* line : {"First line", ".", "..two", "", "last"})
        smtp.addMessageLine(line);
    smtp.addAttachment(package, "application/twz");
    smtp.addAttachment(empty, "application/twx");
    const std::string header = smtp.BuildHeader();
    smtp.Transmit();
    smtp.Disconnect();

    EXPECT_EQ(server.envelope(), R"({"from": "sender@x.test", "to": ["ann@x.test", "bob@x.test", "cid@x.test", "dee@x.test"], "mechanism": null})");
    const std::string raw = readFile(server.mail());
    // The blind copy's recipient is in the envelope only.
    EXPECT_EQ(raw.find("dee@x.test"), std::string::npos) << raw;
    // The header as built, from "From:" on (the Date line may differ by a second).
    EXPECT_EQ(raw.substr(raw.find("From:"), header.size() - header.find("From:")), header.substr(header.find("From:")));
    EXPECT_NE(raw.find("Content-Type: multipart/mixed; boundary=\"__MESSAGE__ID__54yg6f6h6y456345\"\r\n\r\n"
                       "--__MESSAGE__ID__54yg6f6h6y456345\r\nContent-type: text/plain; charset=US-ASCII\r\n"
                       "Content-Transfer-Encoding: 7bit\r\n\r\nFirst line\r\n"),
              std::string::npos);
    EXPECT_NE(raw.find("--__MESSAGE__ID__54yg6f6h6y456345\r\nContent-Type: application/twz; name=\"pack.twz\"\r\n"
                       "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"pack.twz\"\r\n\r\n"),
              std::string::npos);
    // The closing boundary, then the CRLF that begins the end of data.
    EXPECT_EQ(raw.substr(raw.size() - 41), "\r\n--__MESSAGE__ID__54yg6f6h6y456345--\r\n\r\n");
    EXPECT_EQ(mailFacts(server.mail(), package),
              "headers: Date,From,X-Mailer,Reply-To,X-Priority,To,Cc,Subject,MIME-Version,Content-Type\n"
              "from: Sender Name <sender@x.test>\n"
              "to: Ann <ann@x.test>, <bob@x.test>\n"
              "cc: Cid <cid@x.test>\n"
              "subject: Share 1\n"
              "x-mailer: Vantorel\n"
              "x-priority: 3 (Normal)\n"
              "content-type: multipart/mixed\n"
              "boundary: __MESSAGE__ID__54yg6f6h6y456345\n"
              "text: 'First line\\r\\n.\\r\\n..two\\r\\n\\r\\nlast'\n"
              "attachment: application/twz pack.twz\n"
              "attachment-equal: True\n"
              "base64-lines: 2 longest 72\n"
              "attachment: application/twx empty.twx\n"
              "base64-lines: 0 longest 0\n");
}

TEST(SmtpClientTest, MailWithoutLinesOrAttachmentsHoldsOneBlank) {
    AiosmtpdServer server("plain", "");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, true); // no AUTH offered: sent without
    smtp.Transmit();
    smtp.Disconnect();
    const std::string raw = readFile(server.mail());
    EXPECT_NE(raw.find("\r\nSubject:  \r\nMIME-Version: 1.0\r\nContent-type: text/plain; charset=\"US-ASCII\"\r\n"
                       "Content-Transfer-Encoding: 7bit\r\n\r\n \r\n"),
              std::string::npos)
        << raw;
    // The blank line, then the CRLF that begins the end of data.
    EXPECT_NE(mailFacts(server.mail()).find("text: ' \\r\\n\\r\\n'\n"), std::string::npos);
}

TEST(SmtpClientTest, NonAsciiTextArrivesIntact) {
    AiosmtpdServer server("plain", "");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    smtp.setSenderName("Zoë");
    smtp.AddRecipientEntry(CSmtp::To, "j@x.test", "Jürgen Groß");
    smtp.setSubject("Prüfung ✓ der Markierungen");
    for (const char* line : {"Grüße aus Köln", ".ü", "plain"})
        smtp.addMessageLine(line);
    smtp.Transmit();
    smtp.Disconnect();
    const std::string raw = readFile(server.mail());
    EXPECT_NE(raw.find("Content-type: text/plain; charset=\"UTF-8\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"),
              std::string::npos);
    const std::string facts = mailFacts(server.mail());
    for (const char* fact : {"from: Zoë <sender@x.test>\n", "to: Ann <ann@x.test>, Jürgen Groß <j@x.test>\n",
                             "subject: Prüfung ✓ der Markierungen\n", "text: 'Grüße aus Köln\\r\\n.ü\\r\\nplain\\r\\n\\r\\n'\n"})
        EXPECT_NE(facts.find(fact), std::string::npos) << fact << " in\n" << facts;
}

// Python's repr of the decoded text part of a mail without attachments:
// the lines, then the CRLF that ends the last and the one that begins the
// end of data. For lines without quotes, backslashes or controls.
std::string textPartRepr(const std::vector<std::string>& lines) {
    std::string out = "'";
    for (const std::string& line : lines)
        out += line + "\\r\\n";
    return out + "\\r\\n'";
}

// The longest line of the text, and of the text up to its first empty line.
std::pair<std::size_t, std::size_t> longestLines(const std::string& raw) {
    std::size_t longest = 0, longestInHeader = 0;
    bool inHeader = true;
    std::size_t start = 0;
    for (std::size_t end = raw.find("\r\n"); end != std::string::npos; end = raw.find("\r\n", start)) {
        inHeader = inHeader && end > start;
        longest = std::max(longest, end - start);
        if (inHeader)
            longestInHeader = longest;
        start = end + 2;
    }
    return {longest, longestInHeader};
}

// Lines past the limit of a mail line, in the subject or the body, arrive
// intact: the body quoted-printable, the subject folded at its blanks or as
// encoded words; no line of the mail passes 998 octets, none of its header 78.
TEST(SmtpClientTest, LongLinesArriveIntactWithinTheLineLimit) {
    std::string wordy = "Markups";
    while (wordy.size() < 1200)
        wordy += " of sheet " + std::to_string(wordy.size());
    std::string umlauts = "Prüfung";
    while (umlauts.size() < 1100)
        umlauts += " der Änderungen";
    const struct {
        std::string subject;
        std::vector<std::string> lines;
        const char* encoding;
    } rows[] = {
        {wordy, {std::string(2500, 'x'), "." + std::string(998, 'y'), "short"}, "quoted-printable"},
        // 998 octets, a doubled leading "." counted, is the longest line sent as it is.
        {std::string(1500, 'z'), {std::string(998, 'w'), "." + std::string(996, 'v')}, "7bit"},
        {umlauts, {umlauts, "plain"}, "quoted-printable"},
    };
    AiosmtpdServer server("plain", "");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        CSmtp smtp;
        fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
        smtp.setSubject(rows[i].subject);
        for (const std::string& line : rows[i].lines)
            smtp.addMessageLine(line);
        EXPECT_EQ(failureId([&] {
                      smtp.Transmit();
                      smtp.Disconnect();
                  }),
                  0);
        const std::string raw = readFile(server.mail(int(i) + 1));
        EXPECT_NE(raw.find(std::string("\r\nContent-Transfer-Encoding: ") + rows[i].encoding + "\r\n"), std::string::npos);
        const auto [longest, longestInHeader] = longestLines(raw);
        EXPECT_LE(longest, 998u);
        EXPECT_LE(longestInHeader, 78u);
        const std::string facts = mailFacts(server.mail(int(i) + 1));
        for (const std::string& fact : {"subject: " + rows[i].subject + "\n", "text: " + textPartRepr(rows[i].lines) + "\n"})
            EXPECT_NE(facts.find(fact), std::string::npos) << fact.substr(0, 100) << " in\n" << facts.substr(0, 3000);
    }
}

// Python's repr of an ASCII text without quotes: controls escaped as
// Python escapes them.
std::string pythonRepr(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\r' || c == '\n' || c == '\t')
            out += c == '\\' ? "\\\\" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t";
        else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else
            out += c;
    }
    return out + "'";
}

// True when every CR of the text is followed by LF, every LF follows a CR,
// and no NUL is in it: what a mail's data may hold.
bool onlyCrlfLineEnds(const std::string& raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\0' || (raw[i] == '\r' && (i + 1 == raw.size() || raw[i + 1] != '\n')) ||
            (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')))
            return false;
    }
    return true;
}

// A NUL, a bare CR or LF or another control byte in a body line would go
// raw into a 7bit part, where servers drop or mangle it: the part goes
// quoted-printable and each arrives as the byte it was.
TEST(SmtpClientTest, ControlBytesInTheBodyArriveByteForByte) {
    const std::vector<std::string> lines = {std::string("nul\0byte", 8), "bare\rcr", "bare\nlf", "lf at end\n",
                                            "\r", "tab\tescape\x1b delete\x7f", ".\n.", "plain"};
    AiosmtpdServer server("plain", "");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    std::string text;
    for (const std::string& line : lines) {
        smtp.addMessageLine(line);
        text += line + "\r\n";
    }
    smtp.Transmit();
    smtp.Disconnect();
    const std::string raw = readFile(server.mail());
    EXPECT_TRUE(onlyCrlfLineEnds(raw)) << pythonRepr(raw);
    EXPECT_NE(raw.find("charset=\"US-ASCII\"\r\nContent-Transfer-Encoding: quoted-printable\r\n"), std::string::npos)
        << raw;
    // The text, then the CRLF that begins the end of data.
    const std::string facts = mailFacts(server.mail());
    EXPECT_NE(facts.find("text: " + pythonRepr(text + "\r\n") + "\n"), std::string::npos) << facts;
}

// An attachment's file name arrives as it was, whatever it holds: quotes,
// a backslash, a semicolon, a line break, non-ASCII, a percent sign,
// length. No line of the mail passes 78 octets.
TEST(SmtpClientTest, AttachmentFileNamesArriveAsNamed) {
    const std::vector<std::string> names = {
        "say \"hi\".twz", "back\\slash \\\".twz", "semi;colon = x.twz", "line\r\nbreak\n.twz",
        "Prüfung ✓ Köln.twz", "'quoted' %41 *.twz", std::string(120, 'n') + ".twz",
        "Grüße " + std::string(60, 'u') + " \"ü\".twz", "tab\tand\x7f.twz"};
    AiosmtpdServer server("plain", "");
    TempFolder files("smtp-names");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    smtp.addMessageLine("names");
    for (std::size_t i = 0; i < names.size(); ++i)
        smtp.addAttachment(files.write(std::to_string(i) + "/" + names[i], "bytes " + std::to_string(i)),
                           "application/twz");
    smtp.Transmit();
    smtp.Disconnect();
    const std::string raw = readFile(server.mail());
    EXPECT_LE(longestLines(raw).first, 78u);
    EXPECT_TRUE(onlyCrlfLineEnds(raw)) << raw;
    const std::string facts = mailFacts(server.mail());
    for (const std::string& name : names)
        EXPECT_NE(facts.find("\nattachment: application/twz " + name + "\n"), std::string::npos)
            << pythonRepr(name) << " in\n" << facts;
}

// A refused connection names the server, its port and the system's reason.
TEST(SmtpClientTest, ARefusedConnectionNamesServerPortAndReason) {
    const vantorel::testing::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const int port = refusing.port();
    CSmtp smtp;
    fillClient(smtp, port, CSmtp::NoSecurity, false);
    smtp.addMessageLine("text");
    try {
        smtp.Transmit();
        ADD_FAILURE() << "sent";
    } catch (const ECSmtp& error) {
        EXPECT_EQ(error.id(), smtp_error::kConnect);
        EXPECT_EQ(error.GetText(), "Function connect failed: 127.0.0.1 port " + std::to_string(port) + ": " +
                                       std::strerror(ECONNREFUSED));
        EXPECT_EQ(std::string(error.what()), error.GetText());
    }
}

// Every id the client raises has a text of its own; an unknown id reads
// "Undefined error id".
TEST(SmtpClientTest, EveryRaisedIdHasItsText) {
    for (const int id : {102, 103, 104, 105, 106, 107, 108, 109, 200, 201, 203, 204, 205, 207, 208, 209, 300, 301,
                         302, 303, 304, 305, 306, 307, 308, 309, 310, 400, 402, 403, 404, 405, 406, 407, 408, 409,
                         413, 414, 415, 416, 417})
        EXPECT_NE(ECSmtp(id).GetText(), "Undefined error id") << id;
    EXPECT_EQ(ECSmtp(999).GetText(), "Undefined error id");
    EXPECT_EQ(ECSmtp(0).GetText(), "");
}

// A display name holding an address, a comma, quotes, a backslash or other
// specials still reads as the name of exactly one recipient.
TEST(SmtpClientTest, DisplayNamesReadAsOneRecipientEach) {
    const std::string names[] = {
        "Ann Archer", "Eve <eve@evil.example> Archer", "Archer, Eve", "Bob \"the builder\" Baker",
        "back\\slash \\\" quote", "eve@evil.example", "(not a comment)", "group: x; y", "Zoë <zoe@evil.example>, Al",
        "O'Neil", "",
    };
    const std::string sender = "Boss, \"Big\" <boss@evil.example>";
    AiosmtpdServer server("plain", "");
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    smtp.setSenderName(sender);
    std::string expected = "From\t" + sender + "\tsender@x.test\nTo\tAnn\tann@x.test\n";
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string address = "r" + std::to_string(i) + "@x.test";
        smtp.AddRecipientEntry(CSmtp::To, address.c_str(), names[i].c_str());
        expected += "To\t" + names[i] + "\t" + address + "\n";
    }
    smtp.AddRecipientEntry(CSmtp::Cc, "cc@x.test", "Cc: \"all\" <all@evil.example>");
    expected += "Cc\tCc: \"all\" <all@evil.example>\tcc@x.test\n";
    smtp.Transmit();
    smtp.Disconnect();
    EXPECT_EQ(mailAddresses(server.mail()), expected);
    EXPECT_LE(longestLines(readFile(server.mail())).second, 78u);
}

// Every security mode with every authentication method delivers the mail
// with its attachment.
TEST(SmtpClientTest, EverySecurityModeAndMethodDelivers) {
    TempFolder files("smtp-files");
    const std::string package = files.write("share.twz", binaryBytes(20000));
    const struct {
        const char* name;
        CSmtp::SecurityType type;
    } modes[] = {{"plain", CSmtp::NoSecurity}, {"starttls", CSmtp::UseStartTls}, {"ssl", CSmtp::UseSsl}};
    for (const auto& mode : modes) {
        for (const std::string mechanism : {"LOGIN", "PLAIN", "CRAM-MD5", "DIGEST-MD5"}) {
            SCOPED_TRACE(std::string(mode.name) + " " + mechanism);
            AiosmtpdServer server(mode.name, mechanism);
            CSmtp smtp;
            fillClient(smtp, server.port(), mode.type, true);
            smtp.setDigestClientNonce("OA6MHXh6VqTrRk");
            smtp.addMessageLine("The package.");
            smtp.addAttachment(package, "application/twz");
            EXPECT_EQ(failureId([&] {
                          smtp.Transmit();
                          smtp.Disconnect();
                      }),
                      0);
            EXPECT_NE(server.envelope().find("\"mechanism\": \"" + mechanism + "\""), std::string::npos)
                << server.envelope();
            EXPECT_NE(mailFacts(server.mail(), package).find("attachment-equal: True\n"), std::string::npos);
        }
    }
}

TEST(SmtpClientTest, CertificateIsVerifiedUnlessSwitchedOff) {
    const struct {
        std::string caFile;
        bool verify;
        int id;
    } rows[] = {
        {SmtpCertificates::shared().certificate("other"), true, smtp_error::kTls},
        {"", true, smtp_error::kTls}, // the system's store does not know it
        {SmtpCertificates::shared().certificate("other"), false, 0},
    };
    for (const auto& row : rows) {
        for (const char* mode : {"starttls", "ssl"}) {
            SCOPED_TRACE(std::string(mode) + " " + row.caFile);
            AiosmtpdServer server(mode, "");
            CSmtp smtp;
            fillClient(smtp, server.port(), mode[0] == 's' && mode[1] == 's' ? CSmtp::UseSsl : CSmtp::UseStartTls, false);
            smtp.setCertificateCheck(row.caFile, row.verify);
            EXPECT_EQ(failureId([&] {
                          smtp.Transmit();
                          smtp.Disconnect();
                      }),
                      row.id);
            EXPECT_EQ(readFile(server.mail()).empty(), row.id != 0);
        }
    }
}

// The scripted fault server: one misbehaviour each, logging the lines it got.
class FaultServer {
public:
    explicit FaultServer(const std::string& scenario)
        : server_(std::make_unique<LoopbackHttpServer>(
              std::vector<std::string>{LoopbackHttpServer::helper("smtp_fault_server.py"), scenario, log_.pathOf("log")})) {
        EXPECT_NE(server_->port(), 0);
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(server_->port()); }
    // The lines it received; ends the server first.
    std::string log() {
        server_.reset();
        return readFile(log_.pathOf("log"));
    }

private:
    TempFolder log_{"smtp-fault"};
    std::unique_ptr<LoopbackHttpServer> server_;
};

// Waits are scaled down so that silence costs a second or two.
class SmtpFaultTest : public ::testing::Test {
protected:
    void SetUp() override { CSmtp::setTimeoutScale(0.005); }
    void TearDown() override { CSmtp::setTimeoutScale(1.0); }
};

TEST_F(SmtpFaultTest, EachFaultFailsWithItsId) {
    const int any = -1;
    const struct {
        const char* scenario;
        CSmtp::SecurityType security;
        int id;
        int quit; // 1: QUIT sent, 0: not sent, any: either
    } rows[] = {
        {"greeting554", CSmtp::NoSecurity, 402, 0}, {"silence", CSmtp::NoSecurity, 402, 0},
        {"ehlo500", CSmtp::NoSecurity, 301, 0},     {"nostarttls", CSmtp::UseStartTls, 416, 1},
        {"starttls454", CSmtp::UseStartTls, 413, 1}, {"starttlsplain", CSmtp::UseStartTls, 414, any},
        {"unknownauth", CSmtp::NoSecurity, 417, 1}, {"login535", CSmtp::NoSecurity, 406, 1},
        {"plain535", CSmtp::NoSecurity, 302, 1},    {"auth530", CSmtp::NoSecurity, 303, 0},
        {"rcpt550", CSmtp::NoSecurity, 309, 1},     {"final554", CSmtp::NoSecurity, 310, 0},
        {"longreply", CSmtp::NoSecurity, 408, 0},   {"closeafterehlo", CSmtp::NoSecurity, 400, any},
        {"digestnononce", CSmtp::NoSecurity, 207, 1},
        // A reply dripped a byte at a time is cut off at the reply's deadline.
        {"dripehlo", CSmtp::NoSecurity, 402, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        FaultServer server(row.scenario);
        {
            CSmtp smtp;
            fillClient(smtp, server.port(), row.security, true);
            smtp.addMessageLine("text");
            EXPECT_EQ(failureId([&] { smtp.Transmit(); }), row.id);
        }
        const std::string log = server.log();
        if (row.quit != any) {
            EXPECT_EQ(log.find("QUIT\n") != std::string::npos, row.quit == 1) << log;
        }
    }
}

// A missing attachment or one over the limit is found before MAIL FROM.
TEST_F(SmtpFaultTest, AttachmentsAreCheckedBeforeMailFrom) {
    TempFolder files("smtp-files");
    const std::string tooBig = files.write("big.twz", std::string(kSmtpMaxAttachmentBytes + 1, 'x'));
    const struct {
        std::string path;
        bool connectFirst;
        int id;
        const char* log;
    } rows[] = {
        {files.pathOf("missing.twz"), false, smtp_error::kFileMissing, ""},
        {tooBig, false, smtp_error::kTooBig, ""},
        {tooBig, true, smtp_error::kTooBig, "AUTH LOGIN\n"},
    };
    for (const auto& row : rows) {
        FaultServer server("rcpt550");
        {
            CSmtp smtp;
            fillClient(smtp, server.port(), CSmtp::NoSecurity, true);
            smtp.addAttachment(row.path, "application/twz");
            if (row.connectFirst)
                smtp.Connect("127.0.0.1", server.port(), CSmtp::KeepSecurity, true);
            EXPECT_EQ(failureId([&] { smtp.Transmit(); }), row.id);
        }
        const std::string log = server.log();
        EXPECT_EQ(log.find("MAIL FROM"), std::string::npos) << log;
        EXPECT_EQ(log.find("QUIT\n") != std::string::npos, row.connectFirst) << log;
    }
}

// Waits are made huge: a client that waited out a malformed reply instead
// of refusing it at once would hang here until ctest's limit ends it.
class SmtpMalformedReplyTest : public ::testing::Test {
protected:
    void SetUp() override { CSmtp::setTimeoutScale(1000.0); }
    void TearDown() override { CSmtp::setTimeoutScale(1.0); }
};

TEST_F(SmtpMalformedReplyTest, MalformedFinalLinesFailTheCommandAtOnce) {
    for (const char* scenario : {"mail2200", "mail22", "mailabc"}) {
        SCOPED_TRACE(scenario);
        FaultServer server(scenario);
        {
            CSmtp smtp;
            fillClient(smtp, server.port(), CSmtp::NoSecurity, true);
            smtp.addMessageLine("text");
            EXPECT_EQ(failureId([&] { smtp.Transmit(); }), 300);
        }
        const std::string log = server.log();
        EXPECT_EQ(log.find("RCPT"), std::string::npos) << log;
        EXPECT_NE(log.find("QUIT\n"), std::string::npos) << log;
    }
}

TEST(SmtpClientTest, AttachmentsUpToTheLimitAreSent) {
    AiosmtpdServer server("plain", "");
    TempFolder files("smtp-files");
    const std::string first = files.write("a.twz", binaryBytes(kSmtpMaxAttachmentBytes - 1000));
    const std::string second = files.write("b.twz", binaryBytes(1000));
    CSmtp smtp;
    fillClient(smtp, server.port(), CSmtp::NoSecurity, false);
    smtp.addAttachment(first, "application/twz");
    smtp.addAttachment(second, "application/twz");
    smtp.Transmit();
    smtp.Disconnect();
    const std::string facts = mailFacts(server.mail(), first);
    EXPECT_NE(facts.find("attachment: application/twz a.twz\nattachment-equal: True\n"), std::string::npos) << facts;
}

} // namespace
} // namespace vantorel::webkit
