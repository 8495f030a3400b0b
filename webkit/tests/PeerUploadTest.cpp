// The peer upload handler behind the real server on 127.0.0.1: uploads sent
// with curl and raw requests from Python sockets (RawHttp.h), stored files compared with
// cmp, and the inbox listed before and after every refused request.

#include "plugin/UserPreferences.h"
#include "plugin/libacro/AVDocManager.h"
#include "testsupport/Command.h"
#include "testsupport/RawHttp.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "toolkit/DirectoryWatcher.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/PeerRequestHandler.h"

#include <gtest/gtest.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace vantorel::webkit {
namespace {

using testing::runCommand;
using testing::shellQuoted;

class PeerUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"curl", "python3", "cmp"})
            ASSERT_TRUE(testing::toolAvailable(tool)) << testing::missingTool(tool);
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
        std::filesystem::create_directories(inbox_);
    }
    void TearDown() override { handler_.reset(); }

    // A handler configured with the collaboration settings' XML body.
    static std::unique_ptr<PeerRequestHandler> makeHandler(const std::string& settings) {
        return std::make_unique<PeerRequestHandler>(
            toolkit::Config("", "", "", "", "<Collaboration>" + settings + "</Collaboration>"));
    }

    // Points the inbox setting at the path and starts the handler on a port
    // the system chooses.
    void startHandler(const std::string& inbox) {
        plugin::UserPreferences preferences;
        preferences.setRegistryString(plugin::UserPreferences::p2pImportInboxDirectory(), inbox);
        handler_ = makeHandler("<twxServer>127.0.0.1</twxServer><listenPort>0</listenPort>");
        ASSERT_TRUE(handler_->running());
        port_ = handler_->server()->listeningPort();
        ASSERT_GT(port_, 0);
    }

    std::string url(const char* target = "/twx/collection") const {
        return "http://127.0.0.1:" + std::to_string(port_) + target;
    }

    // The raw reply to the raw request.
    std::string exchange(const std::string& request, bool halfClose = false) const {
        const auto result = testing::rawHttpExchange(
            port_, request, halfClose ? testing::RawHttpMode::HalfClose : testing::RawHttpMode::Whole);
        EXPECT_TRUE(result.ok()) << request;
        return result.output;
    }

    // curl's status code for the file uploaded under the name.
    std::string curlUpload(const std::string& file, const std::string& name) const {
        const auto result =
            runCommand("curl -sS -o /dev/null -w '%{http_code}' -H 'Content-Type: APPLICATION/TWZ' -H " +
                       shellQuoted("File-Name: " + name) + " --data-binary @" + shellQuoted(file) + " " + url() + " 2>&1");
        return result.output;
    }

    // Every path below the test's folder, hidden ones included, with sizes.
    std::set<std::string> listing() const {
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
            std::string line = entry.path().string();
            if (entry.is_regular_file())
                line += " " + std::to_string(entry.file_size());
            entries.insert(line);
        }
        return entries;
    }

    bool sameFile(const std::string& a, const std::string& b) const {
        return runCommand("cmp " + shellQuoted(a) + " " + shellQuoted(b)).ok();
    }

    testing::TempFolder folder_{"webkit-peer"};
    testing::ScopedEnv env_;
    std::string inbox_ = folder_.pathOf("inbox");
    std::unique_ptr<PeerRequestHandler> handler_;
    int port_ = 0;
};

// A POST with the given headers (each "Name: value\r\n") and body.
std::string post(const std::string& target, const std::string& headers, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

std::string uploadHeaders(const std::string& name, size_t length, const std::string& type = "application/twz") {
    return "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\nFile-Name: " + name +
           "\r\n";
}

TEST_F(PeerUploadTest, CurlUploadIsStoredByteForByteAndAnsweredWithTheBareStatusLine) {
    // An application object, as the host has, so that workers can queue the
    // web event for this thread.
    wxInitializer wx;
    ASSERT_TRUE(wx.IsOk());
    startHandler(inbox_);
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 7 % 256);
    const std::string package = folder_.write("pkg.twz", bytes);
    EXPECT_EQ(curlUpload(package, "pkg_20150102030405"), "200");
    EXPECT_TRUE(sameFile(package, inbox_ + "/pkg_20150102030405.twz"));
    // Queued for the user-interface thread, not handled on the worker.
    EXPECT_EQ(handler_->webEvents().handledCount(), 0);
    handler_->webEvents().ProcessPendingEvents();
    EXPECT_EQ(handler_->webEvents().handledCount(), 1);

    // The same reply read raw: the status line and one empty line, LF only.
    const std::string body = "<twx/>";
    EXPECT_EQ(exchange(post("/twx/store", uploadHeaders("pkg_20150102030405", body.size(), "application/twx"),
                            body)),
              "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(testing::readFile(inbox_ + "/pkg_20150102030405.twx"), body);

    // A name of 200 bytes is still a name; a second upload replaces the file.
    const std::string longName(200, 'n');
    EXPECT_EQ(curlUpload(package, longName), "200");
    const std::string other = folder_.write("other.twz", "other bytes");
    EXPECT_EQ(curlUpload(other, longName), "200");
    EXPECT_TRUE(sameFile(other, inbox_ + "/" + longName + ".twz"));
    EXPECT_EQ(std::filesystem::directory_iterator(inbox_ + "/.incoming"), std::filesystem::directory_iterator());
    handler_.reset();
}

TEST_F(PeerUploadTest, RunningServerIsKeptUnderServerInTheDocumentManager) {
    auto& properties = libacro::AVDocManager::instance().properties();
    startHandler(inbox_);
    EXPECT_EQ(handler_->mimetypes(), "twz=application/twz,twx=application/twx");
    EXPECT_EQ(properties.find("SERVER"), handler_->server());

    // A port in use, or a missing setting: not running, the entry untouched.
    const std::string taken = "<twxServer>127.0.0.1</twxServer><listenPort>" + std::to_string(port_) + "</listenPort>";
    for (const std::string& settings : {taken, std::string("<twxServer>127.0.0.1</twxServer>")}) {
        SCOPED_TRACE(settings);
        const auto refused = makeHandler(settings);
        EXPECT_FALSE(refused->running());
        EXPECT_EQ(refused->server(), nullptr);
        EXPECT_EQ(properties.find("SERVER"), handler_->server());
    }
    handler_.reset();
    EXPECT_FALSE(properties.contains("SERVER"));
}

TEST_F(PeerUploadTest, LargeUploadWithExpectContinueIsToldToGoOn) {
    startHandler(inbox_);
    std::string bytes(2 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 31) >> 3);
    const std::string package = folder_.write("big.twz", bytes);
    const auto result = runCommand("curl -v -sS -o /dev/null -H 'Content-Type: application/twz' "
                                   "-H 'File-Name: big' --data-binary @" +
                                   shellQuoted(package) + " " + url() + " 2>&1");
    EXPECT_NE(result.output.find("Expect: 100-continue"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("< HTTP/1.1 100 Continue"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("< HTTP/1.1 200 OK"), std::string::npos) << result.output;
    EXPECT_TRUE(sameFile(package, inbox_ + "/big.twz"));
}

TEST_F(PeerUploadTest, RefusedRequestsLeaveNothingBehind) {
    startHandler(inbox_);
    // An earlier package in the inbox, which no refusal may touch.
    EXPECT_EQ(exchange(post("/twx/collection", uploadHeaders("earlier", 3), "abc")), "HTTP/1.1 200 OK\n\n");
    const std::string body = "PK-package";
    const std::string okType = "Content-Type: application/twz\r\n";
    const std::string okLength = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Row {
        const char* what;
        std::string request;
        // The status and reason of the reply, whichever side wrote it (the
        // library answers requests it cannot take itself); "" for no reply.
        std::string status;
        bool halfClose = false;
    };
    std::vector<Row> rows = {
        {"other target", post("/twx/other", uploadHeaders("a", body.size()), body),
         "500 Internal Server Error"},
        {"target with other case", post("/TWX/collection", uploadHeaders("a", body.size()), body),
         "500 Internal Server Error"},
        {"lower-case header name",
         post("/twx/collection", "content-type: application/twz\r\n" + okLength + "File-Name: a\r\n", body),
         "415 Unsupported Media Type"},
        {"no length", post("/twx/collection", okType + "File-Name: a\r\n", ""), "411 Length Required"},
        {"type with parameter",
         post("/twx/collection", uploadHeaders("a", body.size(), "application/twz; charset=utf-8"), body),
         "415 Unsupported Media Type"},
        {"other type", post("/twx/collection", uploadHeaders("a", body.size(), "application/zip"), body),
         "415 Unsupported Media Type"},
        {"chunked",
         post("/twx/collection", okType + "Transfer-Encoding: chunked\r\nFile-Name: a\r\n",
              "a\r\nPK-package\r\n0\r\n\r\n"),
         "411 Length Required"},
        {"length not a number", post("/twx/collection", okType + "Content-Length: abc\r\nFile-Name: a\r\n", body),
         "411 Length Required"},
        {"length over the cap",
         post("/twx/collection", okType + "Content-Length: 268435457\r\nFile-Name: a\r\n", body),
         "413 Payload Too Large"},
        {"no name", post("/twx/collection", okType + okLength, body), "400 Bad Request"},
        {"short body then close", post("/twx/collection", uploadHeaders("short", 100), body),
         "400 Bad Request", true},
        {"GET", "GET /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ""},
        {"M-SEARCH", "M-SEARCH * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\n\r\n",
         "500 Internal Server Error"},
    };
    for (const char* name : {"", ".", "..", "/", "\\", "../x", "/etc/x", "a\\b", ".hidden", "a\x01z", "a\x7fz"}) {
        rows.push_back({"bad name", post("/twx/collection", uploadHeaders(name, body.size()), body),
                        "400 Bad Request"});
    }
    rows.push_back({"name over 200 bytes", post("/twx/collection", uploadHeaders(std::string(201, 'n'), body.size()), body),
                    "400 Bad Request"});

    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.what) + ": " + row.request);
        const auto before = listing();
        const std::string reply = exchange(row.request, row.halfClose);
        const std::string statusLine = reply.substr(0, reply.find_first_of("\r\n"));
        EXPECT_EQ(statusLine.substr(std::min(statusLine.size(), statusLine.find(' ') + 1)), row.status) << reply;
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(PeerUploadTest, InboxThatCannotTakeFilesGivesInternalServerError) {
    const std::string blocked = folder_.write("blocked", "not a folder");
    for (const std::string& inbox : {blocked, std::string()}) {
        SCOPED_TRACE("inbox \"" + inbox + "\"");
        startHandler(inbox);
        const auto before = listing();
        EXPECT_EQ(exchange(post("/twx/collection", uploadHeaders("a", 3), "abc")),
                  "HTTP/1.1 500 Internal Server Error\n\n");
        EXPECT_EQ(listing(), before);
        handler_.reset();
    }
}

// Reads the file whenever a change names it and records whether it held
// one whole body.
class WholeFileObserver : public toolkit::Observer {
public:
    WholeFileObserver(std::string path, std::vector<std::string> bodies)
        : path_(std::move(path)), bodies_(std::move(bodies)) {}

    void update(toolkit::Subject*, toolkit::EventArgs* args) override {
        const auto* changes = static_cast<toolkit::DirectoryChangedEventArgs*>(args)->changes;
        std::vector<std::string> names;
        for (const auto* list : {&changes->added, &changes->modified, &changes->newNames})
            for (unsigned i = 0; i < list->count(); ++i)
                names.push_back((*list)[i].toStdString());
        for (const auto& name : names) {
            if (name != "same.twz")
                continue;
            const std::string seen = testing::readFile(path_);
            std::lock_guard<std::mutex> guard(lock_);
            ++reads_;
            if (std::find(bodies_.begin(), bodies_.end(), seen) == bodies_.end())
                ++partial_;
            changed_.notify_all();
        }
    }

    // Waits until the file was reported at least once; false when that
    // never happens (a hang guard, not a measurement).
    bool waitForRead() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::minutes(1), [this] { return reads_ > 0; });
    }
    int partial() {
        std::lock_guard<std::mutex> guard(lock_);
        return partial_;
    }

private:
    std::string path_;
    std::vector<std::string> bodies_;
    std::mutex lock_;
    std::condition_variable changed_;
    int reads_ = 0;
    int partial_ = 0;
};

TEST_F(PeerUploadTest, ParallelUploadsOfOneNameEachLandWhole) {
    startHandler(inbox_);
    std::vector<std::string> bodies;
    std::vector<std::string> files;
    for (char fill : {'x', 'y', 'z'}) {
        bodies.emplace_back(size_t(768) << 10, fill);
        files.push_back(folder_.write(std::string("body-") + fill, bodies.back()));
    }
    WholeFileObserver observer(inbox_ + "/same.twz", bodies);
    toolkit::DirectoryWatcher watcher{toolkit::Path(inbox_.c_str())};
    watcher.attach(&observer);
    ASSERT_TRUE(watcher.start());

    std::vector<std::string> statuses(files.size());
    std::vector<std::thread> senders;
    for (size_t i = 0; i < files.size(); ++i)
        senders.emplace_back([&, i] { statuses[i] = curlUpload(files[i], "same"); });
    for (auto& sender : senders)
        sender.join();

    EXPECT_EQ(statuses, std::vector<std::string>(3, "200"));
    const std::string stored = testing::readFile(inbox_ + "/same.twz");
    EXPECT_NE(std::find(bodies.begin(), bodies.end(), stored), bodies.end());
    EXPECT_TRUE(observer.waitForRead());
    watcher.stop();
    watcher.detach(&observer);
    EXPECT_EQ(observer.partial(), 0);
}

} // namespace
} // namespace vantorel::webkit
