// The peer server under several clients at once, on the real server on
// 127.0.0.1: a client that stops sending its body is cut off at the request
// deadline while others are served, one address cannot hold more than its
// share of the workers, and uploads of one name at once are each kept.

#include "testsupport/RawHttp.h"
#include "testsupport/StressRounds.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/tests/PeerUploadFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::webkit {
namespace {

class PeerUploadConcurrencyTest : public PeerUploadFixture {};

// A package body of its own for each index: the zip signature, then bytes
// that differ from every other index's.
std::string distinctPackageBody(int index) {
    std::string body("PK\x03\x04", 4);
    for (int i = 0; i < 40000; ++i)
        body += char((i * 31 + index * 7) % 251);
    return body + std::to_string(index);
}

// Three clients announce a large body and send only its first bytes. The
// deadline ends them, each with "408", while a whole upload made meanwhile
// is stored; nothing of theirs reaches the inbox.
TEST_F(PeerUploadConcurrencyTest, ClientsThatStopSendingAreCutOffAtTheDeadline) {
    PeerServerOpts opts;
    opts.requestDeadlineMs = 1000;
    startHandler(inbox_, opts);
    const std::string stalled = peerPost("/twx/collection", peerUploadHeaders("stalled", 100000),
                                         std::string("PK\x03\x04", 4) + "begun");
    std::vector<testing::CommandResult> stalledReplies(3);
    std::vector<std::thread> clients;
    for (auto& reply : stalledReplies)
        clients.emplace_back([&reply, &stalled, this] { reply = testing::rawHttpExchange(port_, stalled); });

    const std::string package = writePackage("whole.twz", "whole");
    EXPECT_EQ(curlUpload(package, "whole"), "200");
    for (auto& client : clients)
        client.join();
    for (const auto& reply : stalledReplies) {
        EXPECT_EQ(reply.status, 0) << "no answer before the helper gave up";
        EXPECT_EQ(reply.output, "HTTP/1.1 408 Request Timeout\n\n");
    }
    EXPECT_EQ(inboxNames(), std::set<std::string>{"whole.twz"});
    EXPECT_TRUE(sameFile(package, inbox_ + "/whole.twz"));
}

// With two requests of 127.0.0.1 inside their bodies, a third is refused at
// once; with one, it is served.
TEST_F(PeerUploadConcurrencyTest, RequestsBeyondThePeerLimitAreRefusedAtOnce) {
    PeerServerOpts opts;
    opts.requestsPerPeer = 2;
    const std::string held = "POST /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n" +
                             peerUploadHeaders("held", 1000) + "\r\n";
    const std::string package = testing::readFile(writePackage("pkg.twz", "abc"));
    const std::string probe = peerPost("/twx/collection", peerUploadHeaders("probe", package.size()), package);
    struct Row {
        int held;
        std::string reply;
    };
    for (const Row& row : {Row{1, "HTTP/1.1 200 OK\n\n"}, Row{2, "HTTP/1.1 503 Service Unavailable\nRetry-After: 1\n\n"}}) {
        SCOPED_TRACE(row.held);
        // A fresh server for each row: the one before has let go of its held
        // requests once it stopped.
        startHandler(inbox_, opts);
        const auto result = testing::rawHttpExchangeWhileHolding(port_, held, row.held, probe);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, row.reply);
        handler_.reset();
    }
    // The served probe alone; the held uploads never completed.
    EXPECT_EQ(inboxNames(), std::set<std::string>{"probe.twz"});
}

// Fifty uploads of one name at once: fifty files, each one whole body.
TEST_F(PeerUploadConcurrencyTest, UploadsOfOneNameAtOnceAreEachKeptWhole) {
    constexpr int kUploads = 50;
    PeerServerOpts opts;
    opts.requestsPerPeer = HttpMongooseServer::kWorkerThreads; // every upload from 127.0.0.1 is admitted
    startHandler(inbox_, opts);
    std::vector<std::string> bodies;
    for (int i = 0; i < kUploads; ++i)
        bodies.push_back(distinctPackageBody(i));
    std::set<std::string> expectedNames{"same.twz"};
    for (int copy = 2; copy <= kUploads; ++copy)
        expectedNames.insert("same (" + std::to_string(copy) + ").twz");

    const int rounds = testing::stressRounds(1);
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> replies(kUploads);
        std::vector<std::thread> senders;
        for (int i = 0; i < kUploads; ++i)
            senders.emplace_back([&, i] {
                replies[i] = testing::rawHttpExchange(port_, peerPost("/twx/collection",
                                                                      peerUploadHeaders("same", bodies[i].size()),
                                                                      bodies[i]))
                                 .output;
            });
        for (auto& sender : senders)
            sender.join();

        EXPECT_EQ(replies, std::vector<std::string>(kUploads, "HTTP/1.1 200 OK\n\n"));
        EXPECT_EQ(inboxNames(), expectedNames);
        std::set<std::string> stored;
        for (const std::string& name : expectedNames) {
            stored.insert(testing::readFile(inbox_ + "/" + name));
            std::filesystem::remove(inbox_ + "/" + name); // the next round starts from an empty inbox
        }
        EXPECT_EQ(stored, std::set<std::string>(bodies.begin(), bodies.end()));
    }
}

} // namespace
} // namespace vantorel::webkit
