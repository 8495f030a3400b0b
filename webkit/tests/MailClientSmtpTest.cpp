// The mail client's SMTP send against aiosmtpd in each security mode: the
// server settings, texts, recipients and attachment of the client reach the
// message as it arrives (read back with Python's email package).

#include "webkit/MailClient.h"

#include "testsupport/LoopbackClient.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Exception.h"
#include "webkit/smtp/Smtp.h"
#include "webkit/tests/SmtpTestServers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using namespace vantorel::webkit::smtptest;
using vantorel::webkit::MailClient;
using vantorel::webkit::Recipient;
using vantorel::webkit::SmtpServerConfig;

class MailClientSmtpTest : public ::testing::Test {
protected:
    SmtpServerConfig configFor(const AiosmtpdServer& server) const {
        SmtpServerConfig config;
        config.name = "test";
        config.server = "127.0.0.1";
        config.port = server.port();
        config.authenticate = true;
        config.username = kLogin;
        config.password = kPassword;
        config.sendermail = "ann@example.org";
        config.sendername = "Ann Archer";
        config.replyto = "desk@example.org";
        config.caFile = SmtpCertificates::shared().certificate();
        return config;
    }

    void fill(MailClient& client) const {
        client.subject = "Markups of sheet 4";
        client.body = "a\r\n\nb";
        client.attachmentPath = attachment_;
        client.attachmentType = "application/twz";
        client.to.append(new Recipient("Bob Baker", "bob@example.org"));
        client.cc.append(new Recipient("Cy", "cy@example.org"));
        client.bcc.append(new Recipient("Di", "di@example.org"));
    }

    // The send fails with the SMTP client's text for the id.
    static void expectRefusedWith(MailClient& client, int id) {
        try {
            client.SendSMTP();
            ADD_FAILURE() << "sent";
        } catch (const vantorel::common::AdHocException& error) {
            EXPECT_EQ(std::string(error.what()), vantorel::webkit::ECSmtp(id).GetText());
        }
    }

    TempFolder folder_{"mail-smtp"};
    std::string attachment_ = folder_.write("sheet 4.twz", std::string("PK\3\4\0\x80 package", 14));
};

TEST_F(MailClientSmtpTest, SendsInEverySecurityMode) {
    struct Row {
        const char* security;
        bool useSSL, useTLS;
        bool verify;
        bool withCaFile;
    } rows[] = {
        {"plain", false, false, true, true},
        {"starttls", false, true, true, true},
        {"ssl", true, false, true, true},
        // The per-server switch: a certificate nobody vouches for is taken.
        {"ssl", true, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.security) + (row.verify ? "" : " unverified"));
        const AiosmtpdServer server(row.security, "LOGIN,PLAIN");
        SmtpServerConfig config = configFor(server);
        config.useSSL = row.useSSL;
        config.useTLS = row.useTLS;
        config.verifyCertificate = row.verify;
        if (!row.withCaFile)
            config.caFile = "";
        MailClient client(config);
        fill(client);
        ASSERT_TRUE(client.SendSMTP());
        const std::string facts = mailFacts(server.mail(), attachment_);
        for (const char* line : {"from: Ann Archer <ann@example.org>\n", "to: Bob Baker <bob@example.org>\n",
                                 "cc: Cy <cy@example.org>\n", "subject: Markups of sheet 4\n",
                                 "x-mailer: Vantorel\n", "text: 'a\\r\\n\\r\\nb'\n",
                                 "attachment: application/twz sheet 4.twz\n", "attachment-equal: True\n"})
            EXPECT_NE(facts.find(line), std::string::npos) << line << " in\n" << facts;
        EXPECT_NE(readFile(server.mail()).find("\r\nReply-To: desk@example.org\r\n"), std::string::npos);
        // The blind copy goes by the envelope alone.
        EXPECT_EQ(readFile(server.mail()).find("di@example.org"), std::string::npos);
        EXPECT_EQ(server.envelope(), "{\"from\": \"ann@example.org\", \"to\": [\"bob@example.org\", "
                                     "\"cy@example.org\", \"di@example.org\"], \"mechanism\": \"LOGIN\"}");
    }
}

TEST_F(MailClientSmtpTest, AnUnknownCertificateFailsWithTheSmtpClientsText) {
    const AiosmtpdServer server("ssl", "LOGIN");
    SmtpServerConfig config = configFor(server);
    config.useSSL = true;
    config.caFile = SmtpCertificates::shared().certificate("other");
    MailClient client(config);
    fill(client);
    try {
        client.SendSMTP();
        FAIL() << "sent";
    } catch (const vantorel::common::AdHocException& error) {
        EXPECT_EQ(std::string(error.what()), vantorel::webkit::ECSmtp(vantorel::webkit::smtp_error::kTls).GetText());
    }
}

// An address that would carry ESMTP parameters or a second address into a
// command fails the send before anything reaches the server.
TEST_F(MailClientSmtpTest, AddressesWithBlanksOrBracketsSendNothing) {
    const AiosmtpdServer server("plain", "");
    const struct {
        const char* field;
        const char* address;
        int id;
    } rows[] = {
        {"to", "bob@example.org SIZE=1", vantorel::webkit::smtp_error::kRecipient},
        {"cc", "<cy@example.org>", vantorel::webkit::smtp_error::kRecipient},
        {"bcc", "di @example.org", vantorel::webkit::smtp_error::kRecipient},
        {"sender", "ann@example.org NOTIFY=NEVER", vantorel::webkit::smtp_error::kSender},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.address);
        MailClient client(configFor(server));
        fill(client);
        const std::string field = row.field;
        if (field == "sender")
            client.server.sendermail = row.address;
        else
            (field == "to" ? client.to : field == "cc" ? client.cc : client.bcc).append(new Recipient("X", row.address));
        expectRefusedWith(client, row.id);
    }
    EXPECT_EQ(readFile(server.mail()), "");
}

// A NUL in any text bound for a command or a header would cut it there (an
// address cut at a NUL names another mailbox): each is refused with the
// code of its kind before anything reaches the server.
TEST_F(MailClientSmtpTest, TextsHoldingANulSendNothing) {
    const AiosmtpdServer server("plain", "");
    const std::string nulAddress("r@example.org\0x@example.org", 27);
    const std::string nulText("Bob\0Mallory", 11);
    using vantorel::webkit::smtp_error::kHeaderText;
    using vantorel::webkit::smtp_error::kRecipient;
    using vantorel::webkit::smtp_error::kSender;
    const struct {
        const char* field;
        void (*spoil)(MailClient&, const std::string&);
        bool address;
        int id;
    } rows[] = {
        {"to address", [](MailClient& c, const std::string& t) { c.to.append(new Recipient("R", t)); }, true,
         kRecipient},
        {"cc address", [](MailClient& c, const std::string& t) { c.cc.append(new Recipient("R", t)); }, true,
         kRecipient},
        {"bcc address", [](MailClient& c, const std::string& t) { c.bcc.append(new Recipient("R", t)); }, true,
         kRecipient},
        {"to name", [](MailClient& c, const std::string& t) { c.to.append(new Recipient(t, "r@example.org")); },
         false, kHeaderText},
        {"cc name", [](MailClient& c, const std::string& t) { c.cc.append(new Recipient(t, "r@example.org")); },
         false, kHeaderText},
        {"sender", [](MailClient& c, const std::string& t) { c.server.sendermail = t; }, true, kSender},
        {"sender name", [](MailClient& c, const std::string& t) { c.server.sendername = t; }, false, kHeaderText},
        {"reply-to", [](MailClient& c, const std::string& t) { c.server.replyto = t; }, true, kHeaderText},
        {"subject", [](MailClient& c, const std::string& t) { c.subject = t; }, false, kHeaderText},
        {"x-mailer", [](MailClient& c, const std::string& t) { c.xMailer = t; }, false, kHeaderText},
        {"attachment name", [](MailClient& c, const std::string& t) { c.attachmentPath += t; }, false, kHeaderText},
        {"attachment type", [](MailClient& c, const std::string& t) { c.attachmentType = t; }, false, kHeaderText},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        MailClient client(configFor(server));
        fill(client);
        row.spoil(client, row.address ? nulAddress : nulText);
        expectRefusedWith(client, row.id);
    }
    EXPECT_EQ(readFile(server.mail()), "");
    EXPECT_EQ(server.envelope(), "");
}

// What the user wrote arrives: the body's NUL and bare CR as they were,
// its lines ended by CRLF, the part encoded so that no raw control byte
// travels; a file name with quotes and a backslash read back whole.
TEST_F(MailClientSmtpTest, BodyControlsAndFileNameQuotesArriveAsWritten) {
    const AiosmtpdServer server("plain", "");
    MailClient client(configFor(server));
    fill(client);
    static const char kBody[] = "nul\0 cr\r lf\n crlf\r\nend";
    client.body = std::string(kBody, sizeof kBody - 1);
    client.attachmentPath = folder_.write("say \"hi\" \\ \".twz", "package");
    ASSERT_TRUE(client.SendSMTP());
    const std::string raw = readFile(server.mail());
    EXPECT_EQ(raw.find('\0'), std::string::npos);
    EXPECT_EQ(raw.find(" cr\r "), std::string::npos);
    const std::string facts = mailFacts(server.mail(), client.attachmentPath.toStdString());
    for (const char* line : {"text: 'nul\\x00 cr\\r lf\\r\\n crlf\\r\\nend'\n",
                             "attachment: application/twz say \"hi\" \\ \".twz\n", "attachment-equal: True\n"})
        EXPECT_NE(facts.find(line), std::string::npos) << line << " in\n" << facts;
}

// A server that refuses the connection is named, with its port and the
// system's reason, in the text the share shows.
TEST_F(MailClientSmtpTest, ARefusedConnectionNamesTheServer) {
    const vantorel::testing::RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    SmtpServerConfig config;
    config.server = "127.0.0.1";
    config.port = refusing.port();
    config.sendermail = "me@example.org";
    MailClient client(config);
    fill(client);
    try {
        client.SendSMTP();
        ADD_FAILURE() << "sent";
    } catch (const vantorel::common::AdHocException& error) {
        EXPECT_EQ(std::string(error.what()), "Function connect failed: 127.0.0.1 port " +
                                                 std::to_string(config.port) + ": " + std::strerror(ECONNREFUSED));
    }
}

// The SMTP client refuses a recipient address with a line break before it
// connects: the failure reaches the caller with the SMTP client's own text.
TEST_F(MailClientSmtpTest, FailuresCarryTheSmtpClientsText) {
    SmtpServerConfig config;
    config.server = "127.0.0.1";
    config.port = 9;
    config.sendermail = "me@example.org";
    MailClient client(config);
    fill(client);
    client.to.append(new Recipient("Eve", "eve@example.org\r\nRCPT TO:<all@example.org>"));
    try {
        client.SendSMTP();
        FAIL() << "sent";
    } catch (const vantorel::common::AdHocException& error) {
        EXPECT_EQ(std::string(error.what()),
                  vantorel::webkit::ECSmtp(vantorel::webkit::smtp_error::kRecipient).GetText());
    }
}

} // namespace
