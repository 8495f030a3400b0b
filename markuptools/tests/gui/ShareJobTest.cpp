// The share job on the GDAL-made two-page UTM map with markups on its first
// page, against real servers on 127.0.0.1: aiosmtpd for the mail, the peer
// upload handler on the embedded server, a Python peer answering 404 and a
// port nobody listens on. The servers append to one log, which orders mails
// and uploads; packages are read with unzip and ogrinfo, stored uploads
// compared with cmp, and boxes recorded by the dialog seam's answerer.
#include "geokit/tests/GeoDocDoubles.h"
#include "host/Driver.h"
#include "libacro/HostLookups.h"
#include "markuptools/collaboration/ShareJob.h"
#include "markuptools/tests/support/GeoMarkupsFixture.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/UserPreferences.h"
#include "plugin/tests/support/MapHalves.h"
#include "plugin/tests/support/WxTestSession.h"
#include "testsupport/Command.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/OutputText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "toolkit/Exception.h"
#include "toolkit/files/DirectoryListing.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/tests/gui/MapframeSelectFixture.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/MailClient.h"
#include "webkit/PeerRequestHandler.h"
#include "webkit/tests/SmtpTestServers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace vt = vantorel::testing;
using vantorel::markuptools::ShareJob;
using vantorel::plugin::UserPreferences;
using vantorel::toolkit::String;
using vantorel::webkit::MailClient;
using vantorel::webkit::PeerAddress;
using vt::runCommand;
using vt::shellQuoted;

using MailClients = std::vector<std::unique_ptr<MailClient>>;

// "_", fourteen digits: a package or upload name with an empty TwzRootName.
const std::regex kStampedName("_[0-9]{14}");

std::string fileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string stemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

class ShareJobTest : public markuptools_test::GeoMarkupsTest {
protected:
    void SetUp() override {
        // The packages go below the program's own temporary folder, which
        // outlives the suite: the system fixes its temporary folder at its
        // first use in the process.
        env_.set("TMPDIR", temporaryFolder());
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry-" + std::to_string(++round_)));
        ASSERT_NO_FATAL_FAILURE(GeoMarkupsTest::SetUp());
        for (const char* tool : {"unzip", "ogrinfo", "cs2cs", "cmp", "date"})
            ASSERT_TRUE(vt::toolAvailable(tool)) << vt::missingTool(tool);
        ASSERT_NO_FATAL_FAILURE(vt::ensureWxStarted());
        UserPreferences& preferences = UserPreferences::instance();
        preferences.setRegistryString(UserPreferences::twzRootName(), String());
        preferences.setRegistryBool(UserPreferences::includeGoogleKml(), true);
        preferences.setRegistryBool(UserPreferences::includeMapInTwz(), true);
        preferences.setRegistryBool(UserPreferences::allAnnotationTypes(), false);
        preferences.setRegistryInt(UserPreferences::specifiedMapFrame(), 1);
        preferences.hostEncoding = false;
        scoped_ = std::make_unique<platform::ScopedAnswerer>(answerer_);
        log_ = folder().pathOf("servers-" + std::to_string(round_) + ".log");
    }
    void TearDown() override {
        scoped_.reset();
        peerHandler_.reset();
        GeoMarkupsTest::TearDown();
    }

    virtual std::string temporaryFolder() { return vt::processTemporaryFolder(); }

    // The embedded peer server storing uploads in the inbox.
    int startPeerHandler() {
        std::filesystem::create_directories(inbox_);
        UserPreferences::instance().setRegistryString(UserPreferences::p2pImportInboxDirectory(), String(inbox_));
        peerHandler_ = std::make_unique<vantorel::webkit::PeerRequestHandler>(vantorel::toolkit::Config(
            "", "", "", "", "<Collaboration><twxServer>127.0.0.1</twxServer><listenPort>0</listenPort></Collaboration>"));
        EXPECT_TRUE(peerHandler_->running());
        return peerHandler_->running() ? peerHandler_->server()->listeningPort() : 0;
    }
    // A Python peer that answers every upload with the status.
    std::unique_ptr<vt::LoopbackHttpServer> startStatusPeer(int status) const {
        auto server = std::make_unique<vt::LoopbackHttpServer>(std::vector<std::string>{
            vt::LoopbackHttpServer::helper("peer_status_server.py"), "--status", std::to_string(status), "--log",
            log_});
        EXPECT_NE(server->port(), 0) << "the Python peer did not start";
        return server;
    }
    static std::unique_ptr<MailClient> smtpClient(int port, const std::string& comment) {
        vantorel::webkit::SmtpServerConfig server;
        server.name = "test";
        server.server = "127.0.0.1";
        server.port = uint16_t(port);
        server.sendermail = "ann@example.org";
        auto client = std::make_unique<MailClient>(server);
        client->to.append(new vantorel::webkit::Recipient("Bob Baker", "bob@example.org"));
        client->body = String(comment);
        return client;
    }

    // A share of the active page: made, exported and waited for.
    std::unique_ptr<ShareJob> share(MailClients clients, std::vector<PeerAddress> peers,
                                    const std::string& comment = std::string()) {
        auto job = std::make_unique<ShareJob>(std::move(clients), std::move(peers));
        job->setComment(String(comment));
        job->exportAndSend(vantorel::toolkit::StringVec());
        job->finish();
        return job;
    }

    std::vector<std::string> serverLog() const { return vt::linesOf(vt::readFile(log_)); }
    static std::string entries(const std::string& package) {
        const auto listed = runCommand("unzip -Z1 " + shellQuoted(package));
        EXPECT_TRUE(listed.ok()) << listed.output;
        return listed.output;
    }
    static std::string storeText(const std::string& package) {
        return runCommand("unzip -p " + shellQuoted(package) + " '*.twx'").output;
    }
    static size_t placemarks(const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("<Placemark"); at != std::string::npos; at = text.find("<Placemark", at + 1))
            ++count;
        return count;
    }
    host::PDAnnot addPlainNote() { return addAnnot(0, newAnnotDict("Text")); }

    platform::RecordingAnswerer answerer_;
    std::unique_ptr<platform::ScopedAnswerer> scoped_;
    std::unique_ptr<vantorel::webkit::PeerRequestHandler> peerHandler_;
    std::string inbox_ = folder().pathOf("inbox-" + std::to_string(round_ + 1));
    std::string log_;
    vt::ScopedEnv env_;
    static inline int round_ = 0;
};

// One share to a mail server and three peers: the 404 peer first, then the
// embedded server, then a closed port. The mail carries the package, then
// come the uploads; the embedded server stores the package byte for byte,
// and the 404 and the refused connection each get one box.
TEST_F(ShareJobTest, MailsThenUploadsAndReportsEachFailedPeer) {
    addSampleMarkups();
    const vantorel::webkit::smtptest::AiosmtpdServer smtp("plain", "", log_);
    const auto missing = startStatusPeer(404);
    const vt::RefusingLoopbackPort closed;
    const int handlerPort = startPeerHandler();
    ASSERT_GT(handlerPort, 0);
    MailClients clients;
    clients.push_back(smtpClient(smtp.port(), "Look at the well"));
    const auto job = share(std::move(clients),
                           {{String("127.0.0.1"), missing->port()},
                            {String("127.0.0.1"), handlerPort},
                            {String("127.0.0.1"), closed.port()}},
                           "Look at the well");
    EXPECT_TRUE(job->sending());
    const std::string package = job->packagePath().toStdString();
    EXPECT_TRUE(std::regex_match(stemOf(package), kStampedName)) << package;
    EXPECT_EQ(package.substr(0, vantorel::toolkit::tempDirectory().byteLength() - 1),
              vantorel::toolkit::tempDirectory().toStdString());

    // The mail, with the package attached and the generated texts.
    const std::string facts = vantorel::webkit::smtptest::mailFacts(smtp.mail(), package);
    EXPECT_NE(facts.find("attachment: application/twz " + fileNameOf(package) + "\n"), std::string::npos) << facts;
    EXPECT_NE(facts.find("attachment-equal: True"), std::string::npos) << facts;
    EXPECT_NE(facts.find("subject: Vantorel Email Collaboration on "), std::string::npos) << facts;
    EXPECT_NE(facts.find("text: \"Look at the well\\r\\n\\r\\nThis message was generated by Vantorel's Email "
                         "Collaboration tool.\\r\\n"),
              std::string::npos)
        << facts;
    const auto tested = runCommand("unzip -t " + shellQuoted(package));
    EXPECT_TRUE(tested.ok()) << tested.output;
    const std::string names = entries(package);
    EXPECT_NE(names.find(fileNameOf(documentPath())), std::string::npos) << names;
    EXPECT_NE(names.find(stemOf(package) + ".kml"), std::string::npos) << names;

    // The KML copy in WGS 84: the three markups' squares (page 100..140)
    // span what cs2cs makes of the corners.
    const auto kml = runCommand("ogrinfo -ro -al " + shellQuoted("/vsizip/{" + package + "}/" + stemOf(package) + ".kml"));
    ASSERT_TRUE(kml.ok()) << kml.output;
    EXPECT_NE(kml.output.find("WGS 84"), std::string::npos) << kml.output;
    EXPECT_NE(kml.output.find("Feature Count: 3"), std::string::npos) << kml.output;
    double extent[4] = {NAN, NAN, NAN, NAN};
    for (const std::string& line : vt::linesOf(kml.output))
        std::sscanf(line.c_str(), "Extent: (%lf, %lf) - (%lf, %lf)", &extent[0], &extent[1], &extent[2], &extent[3]);
    const yanal::Point low = plugin_test::cs2csWgs84OfMapPoint(100, 100);
    const yanal::Point high = plugin_test::cs2csWgs84OfMapPoint(140, 140);
    EXPECT_NEAR(extent[0], low.x, 2e-6) << kml.output;
    EXPECT_NEAR(extent[1], low.y, 2e-6) << kml.output;
    EXPECT_NEAR(extent[2], high.x, 2e-6) << kml.output;
    EXPECT_NEAR(extent[3], high.y, 2e-6) << kml.output;

    // The embedded server stored it under the File-Name it was sent with.
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::directory_iterator(inbox_))
        if (entry.is_regular_file())
            stored.push_back(entry.path().string());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(std::filesystem::path(stored[0]).extension(), ".twz");
    EXPECT_TRUE(std::regex_match(stemOf(stored[0]), kStampedName)) << stored[0];
    EXPECT_TRUE(runCommand("cmp " + shellQuoted(package) + " " + shellQuoted(stored[0])).ok());

    // The mail came before the first upload (the 404 peer's).
    const std::vector<std::string> order = serverLog();
    ASSERT_EQ(order.size(), 2u) << vt::readFile(log_);
    EXPECT_EQ(order[0], "mail 1");
    EXPECT_TRUE(std::regex_match(order[1], std::regex("POST /twx/collection _[0-9]{14} " +
                                                      std::to_string(std::filesystem::file_size(package)))))
        << order[1];

    ASSERT_EQ(answerer_.boxes().size(), 2u);
    const platform::MessageBoxRequest& notFound = answerer_.boxes()[0];
    EXPECT_EQ(notFound.caption, "Error");
    EXPECT_EQ(notFound.text, "Error 404: Not Found\nUnable to update data to peer at " + missing->url("/twx/collection"));
    const platform::MessageBoxRequest& refused = answerer_.boxes()[1];
    EXPECT_EQ(refused.caption, "Error");
    EXPECT_NE(refused.text.find("onnect"), std::string::npos) << refused.text;
}

// With an empty TwzRootName the collection is named by the document
// manager's id; the comment file and the store's description come only
// with a comment.
TEST_F(ShareJobTest, CommentFileAndDescriptionOnlyWithAComment) {
    addSampleMarkups();
    const std::string collection = vantorel::libacro::AVDocManager::instance().identifier().text(0).toStdString();
    for (const std::string comment : {"", "Gate is open"}) {
        SCOPED_TRACE("comment '" + comment + "'");
        const auto job = share({}, {}, comment);
        const std::string package = job->packagePath().toStdString();
        EXPECT_TRUE(std::regex_match(stemOf(package), kStampedName)) << package;
        const std::string names = entries(package);
        EXPECT_EQ(names.find("KVX") != std::string::npos, !comment.empty()) << names;
        const std::string text = storeText(package);
        EXPECT_NE(text.find(collection), std::string::npos) << text.substr(0, 3000);
        EXPECT_EQ(placemarks(text), 3u);
        EXPECT_EQ(text.find("Gate is open") != std::string::npos, !comment.empty()) << text.substr(0, 3000);
        if (!comment.empty()) {
            const std::string file = runCommand("unzip -p " + shellQuoted(package) + " 'KVX*'").output;
            EXPECT_EQ(file, comment);
        }
    }
    EXPECT_TRUE(answerer_.boxes().empty());
}

// The map PDF and the KML copy go into the package as IncludeMapInTwz and
// IncludeGoogleKml say.
TEST_F(ShareJobTest, PackageCarriesMapAndKmlAsThePreferencesSay) {
    addSampleMarkups();
    for (const auto& [map, kml] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
        SCOPED_TRACE(std::string("map ") + (map ? "on" : "off") + ", kml " + (kml ? "on" : "off"));
        UserPreferences::instance().setRegistryBool(UserPreferences::includeMapInTwz(), map);
        UserPreferences::instance().setRegistryBool(UserPreferences::includeGoogleKml(), kml);
        const auto job = share({}, {});
        const std::string names = entries(job->packagePath().toStdString());
        EXPECT_EQ(names.find(fileNameOf(documentPath())) != std::string::npos, map) << names;
        EXPECT_EQ(names.find(".kml") != std::string::npos, kml) << names;
        EXPECT_NE(names.find(".twx"), std::string::npos) << names;
    }
}

// AllAnnotationTypes takes a plain note (and the sample's link) as new
// markups; the note gains a markup record.
TEST_F(ShareJobTest, AllAnnotationTypesTakesAPlainNote) {
    addSampleMarkups();
    const host::CosObj note = host::pdAnnotCosObj(addPlainNote());
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all);
        UserPreferences::instance().setRegistryBool(UserPreferences::allAnnotationTypes(), all);
        const auto job = share({}, {});
        EXPECT_EQ(placemarks(storeText(job->packagePath().toStdString())), all ? 5u : 3u);
        EXPECT_EQ(vantorel::pdflkit::hasInfoDict(note), all);
    }
}

// A page of three map frames: a small UTM one, the largest (UTM) and a
// small one in page units, which has no shift to WGS 84.
class ShareMapframeTest : public ShareJobTest {
protected:
    static constexpr int kSmallUtm = 0;
    static constexpr int kLargestUtm = 1;
    static constexpr int kLocal = 2;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShareJobTest::SetUp());
        addSampleMarkups();
        vantorel::acrokit::PdflGeoPage* page =
            vantorel::libacro::activeGeoPage(vantorel::libacro::AVDocManager::instance());
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->mapframeCount(), 1u);
        page->mapframe(0).setNeatline(plugin_test::pageRectangle(0, 0, 100, 100));
        using vantorel::geokit::testing::rectangleOpts;
        ASSERT_NE(page->addMapframe(*rectangleOpts("EPSG:32633", 0, 0, 600, 400, 10, 500000, 5000000)), nullptr);
        ASSERT_NE(page->addMapframe(*rectangleOpts("PDF", 300, 240, 360, 300)), nullptr);
        ASSERT_EQ(page->largestMapframeIndex(), uint32_t(kLargestUtm));
        ASSERT_FALSE(page->mapframe(kLocal).coordSys().hasWgs84Shift());
    }

    // Picks the frame in the selector and presses OK once it shows.
    void pickInSelector(int frame) {
        vt::whenModalDialogShown([frame](wxDialog& shown) {
            auto* selector = dynamic_cast<vantorel::viewtools::MapframeSelectDialog*>(&shown);
            ASSERT_NE(selector, nullptr) << shown.GetTitle();
            viewtools_gui_test::pick(selector->panel()->listBox(), frame);
            viewtools_gui_test::click(selector->panel()->okButton());
            if (shown.IsModal())
                shown.EndModal(wxID_OK);
        });
    }
};

// SpecifiedMapFrame 0: a frame without a WGS 84 shift is refused (KML is
// wanted) and nothing is sent; a UTM frame is used; SpecifiedMapFrame 1
// takes the largest frame without asking.
TEST_F(ShareMapframeTest, SpecifiedMapFrameZeroAsksForTheFrame) {
    const auto peer = startStatusPeer(200);
    const std::vector<PeerAddress> peers = {{String("127.0.0.1"), peer->port()}};
    UserPreferences::instance().setRegistryInt(UserPreferences::specifiedMapFrame(), 0);

    pickInSelector(kLocal);
    const auto refused = share({}, peers);
    EXPECT_FALSE(refused->sending());
    EXPECT_TRUE(refused->packagePath().isEmpty());
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].caption, "Error");
    EXPECT_EQ(answerer_.boxes()[0].text, "The application is unable to generate a file because there is no WGS84 "
                                         "transformation from the map coordinate system.");
    EXPECT_TRUE(serverLog().empty());

    pickInSelector(kSmallUtm);
    const auto chosen = share({}, peers);
    EXPECT_TRUE(chosen->sending());
    EXPECT_EQ(chosen->mapframeIndex(), kSmallUtm);
    EXPECT_EQ(serverLog().size(), 1u);

    UserPreferences::instance().setRegistryInt(UserPreferences::specifiedMapFrame(), 1);
    const auto largest = share({}, peers);
    EXPECT_TRUE(largest->sending());
    EXPECT_EQ(largest->mapframeIndex(), kLargestUtm);
    EXPECT_EQ(serverLog().size(), 2u);
    EXPECT_EQ(answerer_.boxes().size(), 1u);
}

// TMPDIR names a plain file: no folder, so no package; neither the mail
// server nor the peer hears anything, and the failure is shown.
class ShareWithoutTemporaryFolderTest : public ShareJobTest {
protected:
    std::string temporaryFolder() override { return folder().write("not-a-folder", "plain file"); }
};

TEST_F(ShareWithoutTemporaryFolderTest, FailedExportSendsNothing) {
    // The temporary folder is fixed at its first use: when earlier tests of
    // this program fixed it, the test runs again in a program of its own
    // (TMPDIR unset there, since the fixture's folder is made below it).
    const std::string notAFolder = folder().pathOf("not-a-folder") + "/";
    if (vantorel::toolkit::tempDirectory().toStdString() != notAFolder && !vantorel::testing::runningAlone()) {
        const std::string failure = vantorel::testing::failureOfTestAlone(
            "ShareWithoutTemporaryFolderTest.FailedExportSendsNothing", "-u TMPDIR");
        EXPECT_TRUE(failure.empty()) << failure;
        return;
    }
    ASSERT_EQ(vantorel::toolkit::tempDirectory().toStdString(), notAFolder)
        << "the temporary folder was fixed before this test set TMPDIR";
    addSampleMarkups();
    const vantorel::webkit::smtptest::AiosmtpdServer smtp("plain", "", log_);
    const auto peer = startStatusPeer(200);
    MailClients clients;
    clients.push_back(smtpClient(smtp.port(), "lost"));
    const auto job = share(std::move(clients), {{String("127.0.0.1"), peer->port()}});
    EXPECT_FALSE(job->sending());
    EXPECT_TRUE(serverLog().empty());
    ASSERT_EQ(answerer_.boxes().size(), 1u);
    EXPECT_EQ(answerer_.boxes()[0].caption, "Export Annotations");
}

// Without an active document there is no store to share from.
TEST_F(ShareJobTest, NoActiveDocumentNoJob) {
    host::driver::close(view());
    try {
        ShareJob job({}, {});
        ADD_FAILURE() << "made a job without a document";
    } catch (const vantorel::common::AdHocException& e) {
        EXPECT_STREQ(e.what(), "Unable to get TwxStore");
    }
}

} // namespace
