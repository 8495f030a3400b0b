// The mail manager's shares of the GDAL-made UTM map's first page: the
// mail clients and peers of the job it starts, read back from the job; the
// empty share's one interactive mail to "blank"; uploads reaching the
// manager's own peer server on 127.0.0.1; and a second share that waits for
// the first job's sending thread. MAPI mails go to the mail recorder
// library, boxes to the dialog seam's recording answerer.
#include "markuptools/collaboration/EMailManager.h"
#include "markuptools/collaboration/ShareJob.h"
#include "markuptools/tests/support/GeoMarkupsFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/MailClient.h"
#include "webkit/PeerRequestHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace mt = vantorel::markuptools;
namespace vt = vantorel::testing;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;
using vantorel::webkit::Recipient;

class EMailManagerShareTest : public markuptools_test::GeoMarkupsTest {
protected:
    void SetUp() override {
        const std::string round = std::to_string(++round_);
        // The program's own temporary folder, not the suite's: the system
        // keeps the one it found first for the rest of the process.
        env_.set("TMPDIR", vt::processTemporaryFolder());
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + round));
        env_.set("VANTOREL_MAIL_LIBRARY", VANTOREL_TEST_MAIL_RECORDER);
        env_.set("VANTOREL_MAIL_RECORD", record_ = folder().pathOf("mails-" + round + ".txt"));
        ASSERT_NO_FATAL_FAILURE(GeoMarkupsTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        UserPreferences& preferences = UserPreferences::instance();
        inbox_ = folder().pathOf("inbox-" + round);
        preferences.setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inbox_.c_str()));
        preferences.setRegistryString(UserPreferences::twzRootName(), String());
        preferences.setRegistryBool(UserPreferences::includeGoogleKml(), false);
        preferences.setRegistryBool(UserPreferences::includeMapInTwz(), false);
        preferences.setRegistryInt(UserPreferences::specifiedMapFrame(), 1);
        preferences.hostEncoding = false;
        addSampleMarkups();
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answerer_);
    }
    void TearDown() override {
        manager_.reset();
        scoped_.reset();
        GeoMarkupsTest::TearDown();
    }

    mt::EMailManager& makeManager(const std::string& body = std::string()) {
        manager_ = std::make_unique<mt::EMailManager>(vantorel::toolkit::Config(
            "", "", "", "", String(("<Collaboration>" + body + "</Collaboration>").c_str())));
        return *manager_;
    }
    // The latest job, once its sending thread has ended.
    mt::ShareJob& finishedJob() {
        mt::ShareJob* job = manager_->shareJob();
        EXPECT_NE(job, nullptr);
        job->finish();
        return *job;
    }
    // The recorded mails' lines that start with one of the keys; a text
    // only up to its first line break (the sender adds its footer).
    std::vector<std::string> recorded(const std::vector<std::string>& keys) const {
        std::vector<std::string> lines;
        for (const std::string& line : vt::linesOf(vt::readFile(record_)))
            for (const std::string& key : keys)
                if (line.rfind(key, 0) == 0)
                    lines.push_back(line.substr(0, line.find("\\n")));
        return lines;
    }

    // The names of the packages stored in the inbox, sorted.
    std::vector<std::string> inboxPackages() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(inbox_))
            if (entry.is_regular_file() && entry.path().extension() == ".twz")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    vt::ScopedEnv env_;
    std::string record_;
    std::string inbox_;
    std::unique_ptr<mt::EMailManager> manager_;
    platform::RecordingAnswerer answerer_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    static inline int round_ = 0;
};

// Nothing chosen: one MAPI mail that opens the mail program's dialog,
// addressed to "blank", with the comment as its text and the package.
TEST_F(EMailManagerShareTest, NothingChosenOpensOneMailToBlank) {
    makeManager().dispatchByTransport({}, "see the pond", vantorel::toolkit::StringVec());
    mt::ShareJob& job = finishedJob();
    ASSERT_EQ(job.sender().mailClients().size(), 1u);
    const auto& client = *job.sender().mailClients()[0];
    EXPECT_TRUE(client.useMapi);
    EXPECT_TRUE(client.mapiUserInteraction);
    EXPECT_TRUE(job.sender().peers().empty());
    EXPECT_EQ(job.comment().toStdString(), "see the pond");
    const std::string package = job.packagePath().toStdString();
    ASSERT_TRUE(std::filesystem::exists(package));
    EXPECT_EQ(recorded({"call=", "note=", "recipient=", "file="}),
              (std::vector<std::string>{"call=9 session=0 window=0", "note=see the pond", "recipient=1|blank|SMTP:blank",
                                        "file=0|" + package + "|" +
                                            std::filesystem::path(package).filename().string()}));
    EXPECT_TRUE(answerer_.boxes().empty());
}

// With "http" as the default transport, plain contacts and "http" ones are
// peers, in transport order; the package reaches the manager's own peer
// server, whose port is read from the server it started, once per peer.
// Each upload is named by the second it was sent, which may be later than
// the second in the package's own name: the inbox holds two copies, each
// stamped no earlier than the package; when both were sent in one second,
// the second copy is stored as "... (2).twz".
TEST_F(EMailManagerShareTest, PeersGetThePackageInTransportOrder) {
    mt::EMailManager& manager = makeManager(
        "<email><default>http</default></email><twxServer>127.0.0.1</twxServer><listenPort>0</listenPort>");
    ASSERT_NE(manager.peerHandler(), nullptr);
    ASSERT_TRUE(manager.peerHandler()->running());
    const std::string port = std::to_string(manager.peerHandler()->server()->listeningPort());
    manager.dispatchByTransport(
        {{"http", {Recipient("Loop", String(("localhost:" + port).c_str()))}}, {"default", {Recipient("Own", String(("127.0.0.1:" + port).c_str()))}}},
        "for peers", vantorel::toolkit::StringVec());
    mt::ShareJob& job = finishedJob();
    std::vector<std::string> peers;
    for (const auto& peer : job.sender().peers())
        peers.push_back(peer.host.toStdString() + ":" + std::to_string(peer.port));
    EXPECT_EQ(peers, (std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port}));
    EXPECT_TRUE(job.sender().mailClients().empty());
    EXPECT_TRUE(answerer_.boxes().empty());
    const std::string package = job.packagePath().toStdString();
    const std::string packageStamp = std::filesystem::path(package).stem().string();
    const std::vector<std::string> stored = inboxPackages();
    ASSERT_EQ(stored.size(), 2u) << ::testing::PrintToString(stored);
    const std::regex uploadName("(_[0-9]{14})( \\(2\\))?\\.twz");
    for (const std::string& name : stored) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(name, parts, uploadName)) << name;
        EXPECT_GE(parts[1].str(), packageStamp) << name;
        EXPECT_EQ(vt::runCommand("cmp " + vt::shellQuoted(package) + " " + vt::shellQuoted(inbox_ + "/" + name)).status,
                  0)
            << name;
    }
}

// The first share's first mail fails (a line break in the address), so its
// sending thread waits for its box to be answered on this thread; the
// second share answers it while it waits for that thread, so the first
// share's second mail is handed over before the second share's mail.
TEST_F(EMailManagerShareTest, ASecondShareWaitsForTheFirstJobsThread) {
    mt::EMailManager& manager = makeManager();
    manager.dispatchByTransport({{"mapi", {Recipient("Bad", "a\nb@x")}}, {"zz", {Recipient("Ann", "ann@x")}}},
                                "first", vantorel::toolkit::StringVec());
    ASSERT_NE(manager.shareJob(), nullptr);
    EXPECT_TRUE(manager.shareJob()->sending());
    manager.dispatchByTransport({{"mapi", {Recipient("Cy", "cy@x")}}}, "second", vantorel::toolkit::StringVec());
    finishedJob();
    EXPECT_EQ(recorded({"note=", "recipient="}),
              (std::vector<std::string>{"note=first", "recipient=1|Ann|SMTP:ann@x", "note=second",
                                        "recipient=1|Cy|SMTP:cy@x"}));
    EXPECT_EQ(answerer_.boxes().size(), 1u);
}

} // namespace
