// The peer upload handler behind the real server on 127.0.0.1: uploads sent
// with curl and raw requests from Python sockets (RawHttp.h), stored files compared with
// cmp, and the inbox listed before and after every refused request.

#include "libacro/AVDocManager.h"
#include "toolkit/DirectoryWatcher.h"
#include "webkit/tests/PeerUploadFixture.h"

#include <gtest/gtest.h>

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

class PeerUploadTest : public PeerUploadFixture {};

TEST_F(PeerUploadTest, CurlUploadIsStoredByteForByteAndAnsweredWithTheBareStatusLine) {
    startHandler(inbox_);
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char(i * 7 % 256);
    const std::string package = writePackage("pkg.twz", bytes);
    EXPECT_EQ(curlUpload(package, "pkg_20150102030405"), "200");
    EXPECT_TRUE(sameFile(package, inbox_ + "/pkg_20150102030405.twz"));

    // The same reply read raw: the status line and one empty line, LF only.
    const std::string body = "<twx/>";
    EXPECT_EQ(exchange(peerPost("/twx/store", peerUploadHeaders("pkg_20150102030405", body.size(), "application/twx"),
                            body)),
              "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(testing::readFile(inbox_ + "/pkg_20150102030405.twx"), body);

    // Blanks after a header's value (the server keeps them) are not part of it.
    EXPECT_EQ(exchange(peerPost("/twx/store",
                                "Content-Type: application/twx  \r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\nFile-Name: spaced name  \r\n",
                                body)),
              "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(testing::readFile(inbox_ + "/spaced name.twx"), body);

    // A name of 200 bytes is still a name; a second upload of it is stored
    // beside the first.
    const std::string longName(200, 'n');
    EXPECT_EQ(curlUpload(package, longName), "200");
    const std::string other = writePackage("other.twz", "other bytes");
    EXPECT_EQ(curlUpload(other, longName), "200");
    EXPECT_TRUE(sameFile(package, inbox_ + "/" + longName + ".twz"));
    EXPECT_TRUE(sameFile(other, inbox_ + "/" + longName + " (2).twz"));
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
    const std::string package = writePackage("big.twz", bytes);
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
    const std::string package = testing::readFile(writePackage("earlier.twz", "abc"));
    EXPECT_EQ(exchange(peerPost("/twx/collection", peerUploadHeaders("earlier", package.size()), package)),
              "HTTP/1.1 200 OK\n\n");
    const std::string body = std::string("PK\x03\x04-package", 12);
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
        {"other target", peerPost("/twx/other", peerUploadHeaders("a", body.size()), body),
         "500 Internal Server Error"},
        {"target with other case", peerPost("/TWX/collection", peerUploadHeaders("a", body.size()), body),
         "500 Internal Server Error"},
        {"lower-case header name",
         peerPost("/twx/collection", "content-type: application/twz\r\n" + okLength + "File-Name: a\r\n", body),
         "415 Unsupported Media Type"},
        {"no length", peerPost("/twx/collection", okType + "File-Name: a\r\n", ""), "411 Length Required"},
        {"type with parameter",
         peerPost("/twx/collection", peerUploadHeaders("a", body.size(), "application/twz; charset=utf-8"), body),
         "415 Unsupported Media Type"},
        {"other type", peerPost("/twx/collection", peerUploadHeaders("a", body.size(), "application/zip"), body),
         "415 Unsupported Media Type"},
        {"chunked",
         peerPost("/twx/collection", okType + "Transfer-Encoding: chunked\r\nFile-Name: a\r\n",
              "a\r\nPK-package\r\n0\r\n\r\n"),
         "411 Length Required"},
        {"length not a number", peerPost("/twx/collection", okType + "Content-Length: abc\r\nFile-Name: a\r\n", body),
         "411 Length Required"},
        {"length over the cap",
         peerPost("/twx/collection", okType + "Content-Length: 268435457\r\nFile-Name: a\r\n", body),
         "413 Payload Too Large"},
        {"no name", peerPost("/twx/collection", okType + okLength, body), "400 Bad Request"},
        {"short body then close", peerPost("/twx/collection", peerUploadHeaders("short", 100), body),
         "400 Bad Request", true},
        {"GET", "GET /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ""},
        {"M-SEARCH", "M-SEARCH * HTTP/1.1\r\nHost: 239.255.255.250:1900\r\n\r\n",
         "500 Internal Server Error"},
    };
    // Path escapes, control characters (C0, DEL, C1), characters that
    // reorder the shown name, and bytes that are not UTF-8.
    for (const char* name :
         {"", " \t ", " .x", ".", "..", "/", "\\", "../x", "/etc/x", "a\\b", ".hidden", "a\x01z", "a\x7fz", "a\xc2\x85z",
          "invoice\xe2\x80\xae" "exe.twz", "a\xe2\x80\xaaz", "a\xe2\x80\xacz", "a\xe2\x81\xa6z", "a\xe2\x81\xa9z",
          "a\xe2\x80\x8ez", "a\xe2\x80\x8fz", "a\xd8\x9cz", "a\xffz", "a\xc3", "a\xc0\xafz", "a\xed\xa0\x80z",
          "a\xf4\x90\x80\x80z"}) {
        rows.push_back({"bad name", peerPost("/twx/collection", peerUploadHeaders(name, body.size()), body),
                        "400 Bad Request"});
    }
    // Bodies that are no package: empty, too short, or not a zip archive;
    // an empty TWX document.
    for (const std::string& bad : {std::string(), std::string("PK"), std::string("<twx/>"),
                                   std::string("PK\x01\x02" "central", 11), std::string("\x7f" "ELF\x02\x01", 6)}) {
        rows.push_back({"not a zip archive", peerPost("/twx/collection", peerUploadHeaders("bad", bad.size()), bad),
                        "415 Unsupported Media Type"});
    }
    rows.push_back({"empty TWX document",
                    peerPost("/twx/store", peerUploadHeaders("bad", 0, "application/twx"), ""),
                    "415 Unsupported Media Type"});
    rows.push_back({"name over 200 bytes", peerPost("/twx/collection", peerUploadHeaders(std::string(201, 'n'), body.size()), body),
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

// A blank between a header's name and its colon is refused in any header,
// though the library would read "Content-Length : 4" as the length; blanks
// after the colon are allowed. The refused requests leave the inbox as it
// was; each well-formed one is stored.
TEST_F(PeerUploadTest, AHeaderNameFollowedByABlankIsRefused) {
    startHandler(inbox_);
    const std::string body = "<t/>";
    const std::string type = "Content-Type: application/twx\r\n";
    struct Row {
        const char* what;
        std::string headers;
        std::string status; // whichever side answered
        std::string stored; // the file the upload adds to the inbox, if any
    };
    const std::vector<Row> rows = {
        {"blank before the length's colon", type + "Content-Length : 4\r\nFile-Name: a\r\n", "400 Bad Request", ""},
        {"tab before the length's colon", type + "Content-Length\t: 4\r\nFile-Name: a\r\n", "400 Bad Request", ""},
        {"blanks before the name's colon", type + "Content-Length: 4\r\nFile-Name   : a\r\n", "400 Bad Request", ""},
        {"blank before the colon of a header no one reads",
         "X-Note : a\r\n" + type + "Content-Length: 4\r\nFile-Name: a\r\n", "400 Bad Request", ""},
        {"well-formed", type + "Content-Length: 4\r\nFile-Name: plain\r\n", "200 OK", "plain.twx"},
        {"blanks after the colons", type + "Content-Length:    4\r\nFile-Name:   padded\r\n", "200 OK",
         "padded.twx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::set<std::string> expected = inboxNames();
        if (!row.stored.empty())
            expected.insert(row.stored);
        const std::string reply = exchange(peerPost("/twx/store", row.headers, body));
        const std::string statusLine = reply.substr(0, reply.find_first_of("\r\n"));
        EXPECT_EQ(statusLine.substr(std::min(statusLine.size(), statusLine.find(' ') + 1)), row.status) << reply;
        EXPECT_EQ(inboxNames(), expected);
    }
}

// A package received earlier is never replaced, even when the user made it
// read-only: later ones of its name are stored beside it.
TEST_F(PeerUploadTest, LaterPackagesOfANameAreStoredBesideTheFirst) {
    startHandler(inbox_);
    std::vector<std::string> packages;
    for (const char* text : {"first", "second", "third"})
        packages.push_back(writePackage(std::string(text) + ".twz", text));
    EXPECT_EQ(curlUpload(packages[0], "kept"), "200");
    std::filesystem::permissions(inbox_ + "/kept.twz", std::filesystem::perms::owner_read);
    EXPECT_EQ(curlUpload(packages[1], "kept"), "200");
    EXPECT_EQ(curlUpload(packages[2], "kept"), "200");
    EXPECT_EQ(inboxNames(), (std::set<std::string>{"kept.twz", "kept (2).twz", "kept (3).twz"}));
    EXPECT_TRUE(sameFile(packages[0], inbox_ + "/kept.twz"));
    EXPECT_TRUE(sameFile(packages[1], inbox_ + "/kept (2).twz"));
    EXPECT_TRUE(sameFile(packages[2], inbox_ + "/kept (3).twz"));
}

// A reserve beyond the free space of any disk: every upload would leave
// too little, so each is refused before its body is read.
TEST_F(PeerUploadTest, UploadThatWouldLeaveLessThanTheReserveIsRefused) {
    PeerServerOpts opts;
    opts.inboxReserveBytes = uint64_t(1) << 62;
    startHandler(inbox_, opts);
    const std::string package = testing::readFile(writePackage("pkg.twz", "abc"));
    const auto before = listing();
    EXPECT_EQ(exchange(peerPost("/twx/collection", peerUploadHeaders("pkg", package.size()), package)),
              "HTTP/1.1 507 Insufficient Storage\n\n");
    EXPECT_EQ(listing(), before);
}

TEST_F(PeerUploadTest, InboxThatCannotTakeFilesGivesInternalServerError) {
    const std::string blocked = folder_.write("blocked", "not a folder");
    const std::string package = testing::readFile(writePackage("a.twz", "abc"));
    for (const std::string& inbox : {blocked, std::string()}) {
        SCOPED_TRACE("inbox \"" + inbox + "\"");
        startHandler(inbox);
        const auto before = listing();
        EXPECT_EQ(exchange(peerPost("/twx/collection", peerUploadHeaders("a", package.size()), package)),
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
        bodies.push_back(std::string("PK\x03\x04", 4) + std::string(size_t(768) << 10, fill));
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
    // Each upload kept under a name of its own.
    std::set<std::string> stored;
    for (const char* name : {"same.twz", "same (2).twz", "same (3).twz"})
        stored.insert(testing::readFile(inbox_ + "/" + name));
    EXPECT_EQ(stored, std::set<std::string>(bodies.begin(), bodies.end()));
    EXPECT_TRUE(observer.waitForRead());
    watcher.stop();
    watcher.detach(&observer);
    EXPECT_EQ(observer.partial(), 0);
}

} // namespace
} // namespace vantorel::webkit
