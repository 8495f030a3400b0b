#pragma once
// The SMTP tests' servers and readers: certificates for 127.0.0.1, aiosmtpd
// in a security mode with one account, and a mail read back with Python's
// email package (testsupport/helpers/mail_facts.py).

#include "testsupport/Command.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::webkit::smtptest {

using vantorel::testing::LoopbackHttpServer;
using vantorel::testing::readFile;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::systemPython;
using vantorel::testing::TempFolder;

inline const char* const kLogin = "share.user";
// Over 64 bytes, so that CRAM-MD5 keys with its digest.
inline const std::string kPassword(70, 'p');

// Two self-signed certificates for 127.0.0.1: the server's and another CA.
class SmtpCertificates {
public:
    SmtpCertificates() {
        for (const char* name : {"server", "other"}) {
            const auto result = runCommand(
                "openssl req -x509 -newkey rsa:2048 -nodes -keyout " + shellQuoted(folder_.pathOf(std::string(name) + "-key.pem")) +
                " -out " + shellQuoted(folder_.pathOf(std::string(name) + ".pem")) +
                " -days 1 -subj /CN=localhost -addext subjectAltName=IP:127.0.0.1 2>&1");
            EXPECT_TRUE(result.ok()) << result.output;
        }
    }
    std::string certificate(const char* name = "server") const { return folder_.pathOf(std::string(name) + ".pem"); }
    std::string key() const { return folder_.pathOf("server-key.pem"); }

    static const SmtpCertificates& shared() {
        static const SmtpCertificates certificates;
        return certificates;
    }

private:
    TempFolder folder_{"smtp-certificates"};
};

// aiosmtpd in one security mode ("plain", "starttls", "ssl") offering the
// given mechanisms, writing what it receives into its folder; with a log,
// also appending "mail N" to it for every message.
class AiosmtpdServer {
public:
    AiosmtpdServer(const std::string& security, const std::string& mechanisms, const std::string& log = std::string()) {
        std::vector<std::string> arguments{LoopbackHttpServer::helper("smtp_test_server.py"), "--out", out_.path(),
                                           "--security", security, "--login", kLogin, "--password", kPassword};
        if (security != "plain")
            arguments.insert(arguments.end(), {"--cert", SmtpCertificates::shared().certificate(), "--key",
                                               SmtpCertificates::shared().key()});
        if (!mechanisms.empty())
            arguments.insert(arguments.end(), {"--mechanisms", mechanisms});
        if (!log.empty())
            arguments.insert(arguments.end(), {"--log", log});
        server_ = std::make_unique<LoopbackHttpServer>(arguments);
        EXPECT_NE(server_->port(), 0) << "aiosmtpd did not start (python3-aiosmtpd for /usr/bin/python3)";
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(server_->port()); }
    std::string mail(int number = 1) const { return out_.pathOf("mail-" + std::to_string(number) + ".eml"); }
    std::string envelope(int number = 1) const { return readFile(out_.pathOf("mail-" + std::to_string(number) + ".json")); }

private:
    TempFolder out_{"smtp-server"};
    std::unique_ptr<LoopbackHttpServer> server_;
};

// What Python's email package reads in a mail (mail_facts.py).
inline std::string mailFacts(const std::string& mail, const std::string& attachment = std::string()) {
    const auto result = runCommand(systemPython() + " " + shellQuoted(LoopbackHttpServer::helper("mail_facts.py")) + " " +
                                   shellQuoted(mail) + (attachment.empty() ? "" : " " + shellQuoted(attachment)) +
                                   " 2>&1");
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

// Every address of the mail's From, To and Cc fields as Python's
// email.utils.getaddresses reads them: "FIELD\tNAME\tADDRESS\n" each.
inline std::string mailAddresses(const std::string& mail) {
    const auto result = runCommand(systemPython() + " " + shellQuoted(LoopbackHttpServer::helper("mail_facts.py")) +
                                   " --addresses " + shellQuoted(mail) + " 2>&1");
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

} // namespace vantorel::webkit::smtptest
