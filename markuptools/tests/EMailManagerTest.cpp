// The mail manager's settings from the "Collaboration" configuration, the
// mail clients and peers it makes of a share's recipient groups, and the
// peer addresses contacts write. The manager watches a folder of the test's
// own; no wx application runs, so nothing it queues is handled.
#include "markuptools/collaboration/EMailManager.h"
#include "plugin/UserPreferences.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "webkit/MailClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace mt = vantorel::markuptools;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::Config;
using vantorel::toolkit::String;
using vantorel::webkit::MailClient;
using vantorel::webkit::Recipient;
using vantorel::webkit::SmtpServerConfig;

Config collaboration(const std::string& body) {
    return Config("", "", "", "", String(("<Collaboration>" + body + "</Collaboration>").c_str()));
}

// Every field of a server entry, in one line.
std::string describe(const SmtpServerConfig& s) {
    std::ostringstream out;
    out << "name=" << s.name << " server=" << s.server << " port=" << s.port << " ssl=" << s.useSSL
        << " tls=" << s.useTLS << " auth=" << s.authenticate << " user=" << s.username << " password=" << s.password
        << " sendername=" << s.sendername << " sendermail=" << s.sendermail << " replyto=" << s.replyto
        << " ca=" << s.caFile << " verify=" << s.verifyCertificate;
    return out.str();
}

// A mail client with its transport and recipients, in one line.
std::string describe(const MailClient& client) {
    std::ostringstream out;
    if (client.useMapi)
        out << "MAPI ui=" << client.mapiUserInteraction;
    else
        out << "SMTP " << client.server.name << "@" << client.server.server;
    out << " body=" << client.body << " to=";
    for (uint32_t i = 0; i < client.to.count(); ++i)
        out << (i ? "," : "") << client.to[i]->displayName << "|" << client.to[i]->address;
    out << " xmailer=" << client.xMailer << " subject=" << client.subject << " cc=" << client.cc.count()
        << " bcc=" << client.bcc.count();
    return out.str();
}

class EMailManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        UserPreferences::instance().setRegistryString(UserPreferences::p2pImportInboxDirectory(),
                                                      String(folder_.pathOf("Inbox").c_str()));
    }

    std::unique_ptr<mt::EMailManager> manager(const std::string& body) {
        return std::make_unique<mt::EMailManager>(collaboration(body));
    }

    vantorel::testing::TempFolder folder_{"mail-manager"};
    vantorel::testing::ScopedEnv env_;
};

// What each configuration gives: the defaults of every key, the reply-to
// address following the sender's, a negative count, more entries counted
// than written (the missing ones take the defaults), the 16-bit port and
// the certificate switch.
TEST_F(EMailManagerTest, ReadsTheMailSettingsWithTheirDefaults) {
    const std::string defaults =
        "name= server= port=0 ssl=0 tls=0 auth=0 user= password= sendername= sendermail= replyto= ca= verify=1";
    struct Row {
        const char* what;
        std::string body;
        bool userInteraction;
        std::string defaultTransport;
        std::vector<std::string> servers;
    };
    const std::vector<Row> rows = {
        {"nothing configured", "", false, "mapi", {}},
        {"flags and default",
         "<email><mapi><userinteraction>yes</userinteraction></mapi><default>http</default></email>", true, "http",
         {}},
        {"a negative count", "<email><smtpcount>-2</smtpcount><smtp0 name='a'/></email>", false, "mapi", {}},
        {"a full entry",
         "<email><smtpcount>1</smtpcount><smtp0 name='Office'><server>mail.example.org</server>"
         "<port>70000</port><useSSL>true</useSSL><useTLS>no</useTLS><authenticate>1</authenticate>"
         "<username>ann</username><password>s3cret</password><sendername>Ann A</sendername>"
         "<sendermail>ann@example.org</sendermail><replyto>desk@example.org</replyto>"
         "<caFile>/etc/ca.pem</caFile><verifyCertificate>false</verifyCertificate></smtp0></email>",
         false,
         "mapi",
         {"name=Office server=mail.example.org port=4464 ssl=1 tls=0 auth=1 user=ann password=s3cret "
          "sendername=Ann A sendermail=ann@example.org replyto=desk@example.org ca=/etc/ca.pem verify=0"}},
        {"reply-to from the sender, a missing entry",
         "<email><smtpcount>2</smtpcount><smtp0 name='b'><sendermail>bob@example.org</sendermail>"
         "<port>25</port></smtp0></email>",
         false,
         "mapi",
         {"name=b server= port=25 ssl=0 tls=0 auth=0 user= password= sendername= sendermail=bob@example.org "
          "replyto=bob@example.org ca= verify=1",
          defaults}},
    };
    auto built = manager("");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        built->readMailSettings(collaboration(row.body));
        EXPECT_EQ(built->mapiUserInteraction(), row.userInteraction);
        EXPECT_EQ(built->defaultTransport().toStdString(), row.defaultTransport);
        std::vector<std::string> servers;
        for (const SmtpServerConfig& server : built->smtpServers())
            servers.push_back(describe(server));
        EXPECT_EQ(servers, row.servers);
    }
}

// Mail clients in byte-wise order of their transports ("Relay" before
// "default" before "http"...), "default" standing for the configured
// default transport, SMTP entries found ignoring case with the first one
// winning, unknown names and capitalised "HTTP" falling back to MAPI, and
// the peers of "http" in their order.
TEST_F(EMailManagerTest, MakesOneMailPerTransportAndPeersOfHttp) {
    const std::string servers =
        "<email><mapi><userinteraction>true</userinteraction></mapi><smtpcount>2</smtpcount>"
        "<smtp0 name='Relay'><server>first.example.org</server></smtp0>"
        "<smtp1 name='RELAY'><server>second.example.org</server></smtp1>";
    struct Row {
        const char* what;
        std::string defaultKey;
        mt::RecipientGroups groups;
        std::vector<std::string> clients;
        std::vector<std::string> peers;
    };
    const std::string tail = " xmailer=Vantorel subject= cc=0 bcc=0";
    const std::vector<Row> rows = {
        {"no default: plain contacts go to MAPI",
         "",
         {{"default", {Recipient("Ann", "ann@x")}}, {"relay", {Recipient("Bob", "bob@y"), Recipient("Cy", "cy@z")}}},
         {"MAPI ui=1 body=note to=Ann|ann@x" + tail, "SMTP Relay@first.example.org body=note to=Bob|bob@y,Cy|cy@z" + tail},
         {}},
        {"default http: plain contacts are peers",
         "<default>http</default>",
         {{"default", {Recipient("P", "host:8080"), Recipient("Q", "host")}},
          {"http", {Recipient("R", "10.1.2.3")}},
          {"mapi", {Recipient("Dee", "dee@x")}}},
         {"MAPI ui=1 body=note to=Dee|dee@x" + tail},
         {"host:8080", "host:0", "10.1.2.3:10"}},
        {"capitals and unknown names",
         "<default>RELAY</default>",
         {{"HTTP", {Recipient("E", "e@x")}}, {"default", {Recipient("F", "f@x")}}, {"nowhere", {Recipient("G", "g@x")}}},
         {"MAPI ui=1 body=note to=E|e@x" + tail, "SMTP Relay@first.example.org body=note to=F|f@x" + tail,
          "MAPI ui=1 body=note to=G|g@x" + tail},
         {}},
        {"nothing chosen", "", {}, {"MAPI ui=1 body=note to=blank|blank" + tail}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        auto built = manager(servers + row.defaultKey + "</email>");
        const mt::ShareRecipients share = built->recipientsByTransport(row.groups, "note");
        std::vector<std::string> clients, peers;
        for (const auto& client : share.mailClients)
            clients.push_back(describe(*client));
        for (const auto& peer : share.peers)
            peers.push_back(peer.host.toStdString() + ":" + std::to_string(peer.port));
        EXPECT_EQ(clients, row.clients);
        EXPECT_EQ(peers, row.peers);
    }
}

// A MAPI mail without the configured flag does not ask the user; the
// empty share's mail always does.
TEST_F(EMailManagerTest, MapiMailsFollowTheUserInteractionSetting) {
    auto built = manager("");
    const mt::ShareRecipients chosen = built->recipientsByTransport({{"mapi", {Recipient("A", "a@x")}}}, "c");
    ASSERT_EQ(chosen.mailClients.size(), 1u);
    EXPECT_FALSE(chosen.mailClients[0]->mapiUserInteraction);
    EXPECT_EQ(chosen.mailClients[0]->to[0]->mapiAddress.toStdString(), "SMTP:a@x");
    const mt::ShareRecipients none = built->recipientsByTransport({}, "c");
    ASSERT_EQ(none.mailClients.size(), 1u);
    EXPECT_TRUE(none.mailClients[0]->mapiUserInteraction);
}

TEST(PeerAddressTest, SplitsHostAndPortAtTheFirstColon) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"host:8080", "host 8080"}, {"host", "host 0"},         {"10.1.2.3", "10.1.2.3 10"},
        {"h:80:90", "h 80"},        {"h:", "h 0"},               {"", " 0"},
    };
    for (const auto& [address, expected] : rows) {
        const auto peer = mt::peerAddressOf(String(address.c_str()));
        EXPECT_EQ(peer.host.toStdString() + " " + std::to_string(peer.port), expected) << address;
    }
}

} // namespace
