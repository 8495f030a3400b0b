#pragma once
// The collaboration manager's stand-in on a loopback port
// (testsupport/helpers/fake_collaboration_manager.py) with its request log,
// for the tests of the manager's client and of the form locks.

#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/TempFolder.h"
#include "toolkit/Config.h"
#include "toolkit/String.h"
#include "webkit/QmzClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace webkit_test {

struct FakeManager {
    vantorel::testing::TempFolder folder{"qmz-manager"};
    std::string log = folder.pathOf("requests.log");
    vantorel::testing::LoopbackHttpServer server;

    explicit FakeManager(const std::vector<std::string>& options = {})
        : server(arguments(vantorel::testing::LoopbackHttpServer::helper("fake_collaboration_manager.py"), log,
                           options)) {}

    static std::vector<std::string> arguments(const std::string& script, const std::string& log,
                                              const std::vector<std::string>& options) {
        std::vector<std::string> all{script, log};
        all.insert(all.end(), options.begin(), options.end());
        return all;
    }
    // The logged requests, one line each: path, then tab-separated name=value.
    std::vector<std::string> requests() const {
        std::vector<std::string> lines;
        const std::string text = vantorel::testing::readFile(log);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // A GET of the stand-in's own route (not logged); its body.
    std::string ask(const std::string& pathAndQuery) const {
        vantorel::toolkit::String body;
        EXPECT_TRUE(vantorel::qmzkit::httpGetText(vantorel::toolkit::String(server.url(pathAndQuery)), body,
                                                  vantorel::webkit::HttpClientOpts{5000, 90000}));
        return body.toStdString();
    }
    // Blocks until the manager has been asked "/IsRunning" n times.
    void waitForPolls(int n) const { EXPECT_EQ(ask("/WaitPolls?n=" + std::to_string(n)), "Yes"); }
};

// The manager's configuration: the loopback interface on or off at the port.
inline vantorel::toolkit::Config qmzConfig(bool enabled, int port) {
    const std::string xml = "<CollaborationManager><ipc><enabled>" + std::string(enabled ? "True" : "no") +
                            "</enabled><port>" + std::to_string(port) + "</port></ipc></CollaborationManager>";
    return vantorel::toolkit::Config("QmzClientTest", vantorel::toolkit::String(), "none",
                                     vantorel::toolkit::String(), vantorel::toolkit::String(xml));
}

} // namespace webkit_test
