#pragma once
// The peer upload handler behind the real server on 127.0.0.1, for the
// upload tests: a fresh inbox, the handler started on a port the system
// chooses, uploads sent with curl and raw requests from Python sockets
// (RawHttp.h), packages made as real zip archives by Python's zipfile.

#include "plugin/UserPreferences.h"
#include "testsupport/Command.h"
#include "testsupport/RawHttp.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/PeerRequestHandler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace vantorel::webkit {

class PeerUploadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& tool : std::vector<std::string>{"curl", testing::systemPython(), "cmp"})
            ASSERT_TRUE(testing::toolAvailable(tool)) << testing::missingTool(tool);
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("data"));
        std::filesystem::create_directories(inbox_);
    }
    void TearDown() override { handler_.reset(); }

    // A handler configured with the collaboration settings' XML body.
    static std::unique_ptr<PeerRequestHandler> makeHandler(const std::string& settings,
                                                           const PeerServerOpts& opts = PeerServerOpts()) {
        return std::make_unique<PeerRequestHandler>(
            toolkit::Config("", "", "", "", "<Collaboration>" + settings + "</Collaboration>"), opts);
    }

    // Points the inbox setting at the path and starts the handler on a port
    // the system chooses.
    void startHandler(const std::string& inbox, const PeerServerOpts& opts = PeerServerOpts()) {
        plugin::UserPreferences preferences;
        preferences.setRegistryString(plugin::UserPreferences::p2pImportInboxDirectory(), inbox);
        handler_ = makeHandler("<twxServer>127.0.0.1</twxServer><listenPort>0</listenPort>", opts);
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
        const auto result = testing::runCommand(
            "curl -sS -o /dev/null -w '%{http_code}' -H 'Content-Type: APPLICATION/TWZ' -H " +
            testing::shellQuoted("File-Name: " + name) + " --data-binary @" + testing::shellQuoted(file) + " " + url() +
            " 2>&1");
        return result.output;
    }

    // A zip archive written by Python's zipfile below the test's folder,
    // holding the bytes as its one entry; its path.
    std::string writePackage(const std::string& fileName, const std::string& entryBytes) const {
        const std::string entry = folder_.write("entries/" + fileName, entryBytes);
        const std::string path = folder_.pathOf(fileName);
        const auto made = testing::runCommand(
            testing::systemPython() + " -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], \"w\").write(sys.argv[2], \"doc.twx\")' " +
            testing::shellQuoted(path) + " " + testing::shellQuoted(entry) + " 2>&1");
        EXPECT_TRUE(made.ok()) << made.output;
        return path;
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

    // The names of the files in the inbox, the staging folder left out.
    std::set<std::string> inboxNames() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(inbox_))
            if (entry.path().filename() != ".incoming")
                names.insert(entry.path().filename().string());
        return names;
    }

    bool sameFile(const std::string& a, const std::string& b) const {
        return testing::runCommand("cmp " + testing::shellQuoted(a) + " " + testing::shellQuoted(b)).ok();
    }

    testing::TempFolder folder_{"webkit-peer"};
    testing::ScopedEnv env_;
    std::string inbox_ = folder_.pathOf("inbox");
    std::unique_ptr<PeerRequestHandler> handler_;
    int port_ = 0;
};

// A POST with the given headers (each "Name: value\r\n") and body.
inline std::string peerPost(const std::string& target, const std::string& headers, const std::string& body) {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

inline std::string peerUploadHeaders(const std::string& name, size_t length,
                                     const std::string& type = "application/twz") {
    return "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\nFile-Name: " + name +
           "\r\n";
}

} // namespace vantorel::webkit
