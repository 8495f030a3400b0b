// The peer server under several clients at once, on the real server on
// 127.0.0.1: a client that stops sending its body is cut off at the request
// deadline while others are served, one address cannot hold more than its
// share of the workers, slow bodies from several addresses (127.0.0.2 ...)
// and heads dripped from one are ended while a legitimate upload is stored,
// the body rate's bound holds to the byte for uploads paced side by side,
// uploads of one name at once are each kept, and the server stopped while
// uploads are held mid-body returns only once their handlers have ended.

#include "testsupport/LoopbackClient.h"
#include "testsupport/PseudoTerminal.h"
#include "testsupport/RawHttp.h"
#include "testsupport/StressRounds.h"
#include "webkit/HttpMongooseServer.h"
#include "webkit/tests/PeerUploadFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::webkit {
namespace {

class PeerUploadConcurrencyTest : public PeerUploadFixture {};

using testing::LoopbackClient;
using namespace std::chrono_literals;

const std::string kContinueAnswer = "HTTP/1.1 100 Continue\r\n\r\n";
const std::string kBusyAnswer = "HTTP/1.1 503 Service Unavailable\nRetry-After: 1\n\n";
const std::string kTimeoutAnswer = "HTTP/1.1 408 Request Timeout\n\n";

// The head of an upload that asks to be told to go on before its body.
std::string continuedUploadHead(const std::string& name, size_t length) {
    return "POST /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n" +
           peerUploadHeaders(name, length) + "\r\n";
}

std::vector<LoopbackClient*> pointersTo(const std::vector<std::unique_ptr<LoopbackClient>>& clients) {
    std::vector<LoopbackClient*> pointers;
    for (const auto& client : clients)
        pointers.push_back(client.get());
    return pointers;
}

// Sends one more byte on every client the server has not closed.
void dripOneByte(const std::vector<std::unique_ptr<LoopbackClient>>& clients, char byte) {
    for (const auto& client : clients)
        if (!client->closedByServer())
            client->send(std::string(1, byte));
}

// An upload from 127.0.0.1 on a thread of its own, whose answer is read
// when it ends (Python's socket gives up after 20 s without progress).
class LegitimateUpload {
public:
    LegitimateUpload(int port, const std::string& name, const std::string& body)
        : thread_([this, port, name, body] {
              result_ = testing::rawHttpExchange(port, peerPost("/twx/collection",
                                                                 peerUploadHeaders(name, body.size()), body));
          }) {}
    ~LegitimateUpload() {
        if (thread_.joinable())
            thread_.join();
    }
    LegitimateUpload(const LegitimateUpload&) = delete;
    LegitimateUpload& operator=(const LegitimateUpload&) = delete;
    const testing::CommandResult& finish() {
        thread_.join();
        return result_;
    }

private:
    testing::CommandResult result_;
    std::thread thread_;
};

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

// Eight slow bodies from four addresses hold every worker, each sending a
// byte every 50 ms, far below the minimum rate. Window by window the rate
// ends them with "408" long before their deadline, and an upload from
// another address, which waited for a worker, is stored (one slow body may
// have given it its worker first, answered "503").
TEST_F(PeerUploadConcurrencyTest, SlowBodiesFromSeveralAddressesAreCutAtTheMinimumRate) {
    PeerServerOpts opts;
    opts.workerThreads = 8;
    opts.requestsPerPeer = 2;
    opts.reservedWorkers = 0; // the rate alone frees the workers here
    opts.minBodyBytesPerSecond = 2000;
    opts.bodyRateWindowMs = 500;
    startHandler(inbox_, opts);
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int peer = 2; peer <= 5; ++peer)
        for (int upload = 0; upload < 2; ++upload) {
            slow.push_back(std::make_unique<LoopbackClient>("127.0.0." + std::to_string(peer), port_));
            ASSERT_TRUE(slow.back()->connected());
            ASSERT_TRUE(slow.back()->send(continuedUploadHead("slow", 100000)));
        }
    const auto everyOneAnswered = [&slow](const std::string& answer) {
        for (const auto& client : slow)
            if (client->received().rfind(answer, 0) != 0)
                return false;
        return true;
    };
    // Each holds a worker inside our handler, then sends the zip signature.
    ASSERT_TRUE(testing::gatherUntil(pointersTo(slow), [&] { return everyOneAnswered(kContinueAnswer); }, 20s, 50, [] {}));
    for (const auto& client : slow)
        ASSERT_TRUE(client->send(std::string("PK\x03\x04", 4)));

    const std::string package = testing::readFile(writePackage("legit.twz", "legit"));
    LegitimateUpload legit(port_, "legit", package);
    const auto allClosed = [&slow] {
        for (const auto& client : slow)
            if (!client->closedByServer())
                return false;
        return true;
    };
    EXPECT_TRUE(testing::gatherUntil(pointersTo(slow), allClosed, 30s, 50, [&slow] { dripOneByte(slow, 'x'); }));
    const testing::CommandResult& stored = legit.finish();
    EXPECT_EQ(stored.status, 0) << "the legitimate upload got no answer";
    EXPECT_EQ(stored.output, "HTTP/1.1 200 OK\n\n");
    std::map<std::string, int> answers;
    for (const auto& client : slow)
        ++answers[client->received()];
    answers.erase(kContinueAnswer + kBusyAnswer);
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_GE(answers[kContinueAnswer + kTimeoutAnswer], int(slow.size()) - 1);
    EXPECT_EQ(inboxNames(), std::set<std::string>{"legit.twz"});
}

// Slow bodies that send nothing more, from four addresses, one after the
// other: the first connection of each address is admitted, further ones
// only while two workers stay free; the last is refused at once. An upload
// from an address that holds none is stored while the others still hold
// their workers.
TEST_F(PeerUploadConcurrencyTest, WorkersAreKeptForAddressesThatHoldNone) {
    PeerServerOpts opts;
    opts.workerThreads = 8;
    opts.requestsPerPeer = 2;
    opts.reservedWorkers = 2;
    opts.minBodyBytesPerSecond = 0; // the reserve alone keeps a worker here
    startHandler(inbox_, opts);
    std::vector<std::unique_ptr<LoopbackClient>> slow;
    for (int peer = 2; peer <= 5; ++peer)
        for (int upload = 0; upload < 2; ++upload) {
            slow.push_back(std::make_unique<LoopbackClient>("127.0.0." + std::to_string(peer), port_));
            LoopbackClient& client = *slow.back();
            ASSERT_TRUE(client.connected());
            ASSERT_TRUE(client.send(continuedUploadHead("slow", 100000)));
            ASSERT_TRUE(testing::gatherUntil({&client}, [&client] { return !client.received().empty(); }, 20s, 50,
                                             [] {}));
        }
    for (size_t i = 0; i + 1 < slow.size(); ++i) {
        EXPECT_EQ(slow[i]->received(), kContinueAnswer) << i;
        EXPECT_FALSE(slow[i]->closedByServer()) << i;
    }
    EXPECT_TRUE(testing::gatherUntil({slow.back().get()}, [&slow] { return slow.back()->closedByServer(); }, 20s, 50,
                                     [] {}));
    EXPECT_EQ(slow.back()->received(), kBusyAnswer);

    const std::string package = testing::readFile(writePackage("legit.twz", "legit"));
    LegitimateUpload legit(port_, "legit", package);
    const testing::CommandResult& stored = legit.finish();
    EXPECT_EQ(stored.status, 0) << "the legitimate upload got no answer";
    EXPECT_EQ(stored.output, "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(inboxNames(), std::set<std::string>{"legit.twz"});
    // The slow ones held their workers all along.
    for (size_t i = 0; i + 1 < slow.size(); ++i) {
        slow[i]->gather();
        EXPECT_EQ(slow[i]->received(), kContinueAnswer) << i;
        EXPECT_FALSE(slow[i]->closedByServer()) << i;
    }
}

// Twenty connections from one address drip their request heads a byte at
// a time and never end them. Counted from their arrival, two are admitted
// and the others answered "503" at once; the two end with "408" at the head
// deadline however they drip; an upload from 127.0.0.1 is stored meanwhile.
TEST_F(PeerUploadConcurrencyTest, DrippedHeadsFromOneAddressAreCountedFromTheirArrivalAndCutAtTheHeadDeadline) {
    constexpr int kDrippers = 20;
    PeerServerOpts opts;
    opts.workerThreads = 8;
    opts.requestsPerPeer = 2;
    opts.reservedWorkers = 2;
    opts.headDeadlineMs = 1500;
    startHandler(inbox_, opts);
    std::vector<std::unique_ptr<LoopbackClient>> drippers;
    for (int i = 0; i < kDrippers; ++i) {
        drippers.push_back(std::make_unique<LoopbackClient>("127.0.0.2", port_));
        ASSERT_TRUE(drippers.back()->connected());
        ASSERT_TRUE(drippers.back()->send("POST /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Dripped: "));
    }
    const std::string package = testing::readFile(writePackage("legit.twz", "legit"));
    LegitimateUpload legit(port_, "legit", package);
    const auto allClosed = [&drippers] {
        for (const auto& client : drippers)
            if (!client->closedByServer())
                return false;
        return true;
    };
    EXPECT_TRUE(
        testing::gatherUntil(pointersTo(drippers), allClosed, 30s, 50, [&drippers] { dripOneByte(drippers, 'a'); }));
    const testing::CommandResult& stored = legit.finish();
    EXPECT_EQ(stored.status, 0) << "the legitimate upload got no answer";
    EXPECT_EQ(stored.output, "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(inboxNames(), std::set<std::string>{"legit.twz"});
    std::map<std::string, int> answers;
    for (const auto& client : drippers)
        ++answers[client->received()];
    EXPECT_EQ(answers, (std::map<std::string, int>{{kBusyAnswer, kDrippers - 2}, {kTimeoutAnswer, 2}}));
}

// Opens an upload from each address in turn (one connection per entry),
// each waiting for "100 Continue" before the next, so that the server admits
// them in this order; the clients hold their bodies open.
void openHeldUploads(int port, const std::vector<std::string>& addresses,
                     std::vector<std::unique_ptr<LoopbackClient>>& held) {
    for (const std::string& address : addresses) {
        held.push_back(std::make_unique<LoopbackClient>(address, port));
        LoopbackClient& client = *held.back();
        ASSERT_TRUE(client.connected()) << address;
        ASSERT_TRUE(client.send(continuedUploadHead("held", 100000)));
        ASSERT_TRUE(testing::gatherUntil({&client}, [&client] { return !client.received().empty(); }, 20s, 50,
                                         [] {}));
        ASSERT_EQ(client.received(), kContinueAnswer) << address;
    }
}

// Eight uploads in their bodies hold all eight workers: two addresses with
// three each, then two with one each, which take the two workers kept for
// addresses that hold none (whether the held bodies come at a legal rate
// plays no part: the rate rule is off). An upload from a fifth address
// takes a worker from an address that holds most: the newest upload of one
// of the two with three is ended with "503", and the new one is stored
// well within 15 s; every other upload keeps its worker.
TEST_F(PeerUploadConcurrencyTest, AnAddressHoldingNoneTakesAWorkerFromTheAddressHoldingMost) {
    PeerServerOpts opts;
    opts.workerThreads = 8;
    opts.reservedWorkers = 2;
    opts.requestsPerPeer = 3;
    opts.minBodyBytesPerSecond = 0;
    startHandler(inbox_, opts);
    std::vector<std::unique_ptr<LoopbackClient>> held;
    openHeldUploads(port_,
                    {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3", "127.0.0.3", "127.0.0.4",
                     "127.0.0.5"},
                    held);
    ASSERT_FALSE(HasFatalFailure());

    const std::string package = testing::readFile(writePackage("legit.twz", "legit"));
    LoopbackClient legit("127.0.0.9", port_);
    ASSERT_TRUE(legit.connected());
    ASSERT_TRUE(legit.send(peerPost("/twx/collection", peerUploadHeaders("legit", package.size()), package)));
    std::vector<LoopbackClient*> everyone = pointersTo(held);
    everyone.push_back(&legit);
    EXPECT_TRUE(testing::gatherUntil(everyone, [&legit] { return legit.closedByServer(); }, 15s, 50, [] {}))
        << "the upload from an address holding none got no worker";
    EXPECT_EQ(legit.received(), "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(inboxNames(), std::set<std::string>{"legit.twz"});
    // One upload of 127.0.0.2 or 127.0.0.3 gave way; the others hold on.
    std::vector<size_t> ended;
    for (size_t i = 0; i < held.size(); ++i) {
        held[i]->gather();
        if (held[i]->received() != kContinueAnswer || held[i]->closedByServer()) {
            ended.push_back(i);
            EXPECT_EQ(held[i]->received(), kContinueAnswer + kBusyAnswer) << i;
        }
    }
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_LT(ended[0], 6u) << "an address holding one gave way";
}

// Twenty addresses each drip a request head, a byte at a time, onto a
// server of eight workers; their head deadline (10 s) is far off. While they
// crowd the workers, heads still dripping give way after a short while,
// so an upload from another address, its whole request sent at once, is
// stored long before that deadline. Each dripper cut is answered "408".
TEST_F(PeerUploadConcurrencyTest, HeadsDrippedFromManyAddressesGiveWayWhileOthersWait) {
    constexpr int kDrippers = 20;
    PeerServerOpts opts;
    opts.workerThreads = 8;
    opts.reservedWorkers = 2;
    startHandler(inbox_, opts);
    std::vector<std::unique_ptr<LoopbackClient>> drippers;
    for (int i = 0; i < kDrippers; ++i) {
        drippers.push_back(std::make_unique<LoopbackClient>("127.0.0." + std::to_string(2 + i), port_));
        ASSERT_TRUE(drippers.back()->connected());
        ASSERT_TRUE(drippers.back()->send("POST /twx/collection HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Dripped: "));
    }
    const std::string package = testing::readFile(writePackage("legit.twz", "legit"));
    LoopbackClient legit("127.0.0.99", port_);
    ASSERT_TRUE(legit.connected());
    ASSERT_TRUE(legit.send(peerPost("/twx/collection", peerUploadHeaders("legit", package.size()), package)));
    std::vector<LoopbackClient*> everyone = pointersTo(drippers);
    everyone.push_back(&legit);
    // The head deadline is at most 10 s; the upload must not wait for it.
    EXPECT_TRUE(testing::gatherUntil(everyone, [&legit] { return legit.closedByServer(); }, 6s, 50,
                                     [&drippers] { dripOneByte(drippers, 'a'); }))
        << "the upload waited for the dripped heads' deadline";
    EXPECT_EQ(legit.received(), "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(inboxNames(), std::set<std::string>{"legit.twz"});
    for (const auto& client : drippers) {
        if (client->closedByServer()) {
            EXPECT_EQ(client->received(), kTimeoutAnswer);
        }
    }
}

// A body sent well above the minimum rate for four windows, then not at
// all: it is kept while it comes fast, and cut with "408" in the window
// where it stops, long before the request deadline. Each window is judged
// by what it brought itself, not by the bytes of the windows before.
TEST_F(PeerUploadConcurrencyTest, ABodyThatSlowsIsCutInTheWindowWhereItSlows) {
    constexpr int kWindowMs = 500;
    PeerServerOpts opts;
    opts.minBodyBytesPerSecond = 4000; // at least 1000 bytes in each window
    opts.bodyRateWindowMs = kWindowMs;
    opts.requestDeadlineMs = 60000;
    startHandler(inbox_, opts);
    LoopbackClient upload("127.0.0.2", port_);
    ASSERT_TRUE(upload.connected());
    ASSERT_TRUE(upload.send(continuedUploadHead("slowing", 1000000)));
    ASSERT_TRUE(testing::gatherUntil({&upload}, [&upload] { return !upload.received().empty(); }, 20s, 50, [] {}));
    ASSERT_EQ(upload.received(), kContinueAnswer);
    // About 20000 bytes a second, paced by the clock, for four windows.
    ASSERT_TRUE(upload.send(std::string("PK\x03\x04", 4)));
    const auto fastStart = std::chrono::steady_clock::now();
    const auto fastEnd = fastStart + std::chrono::milliseconds(4 * kWindowMs);
    size_t sent = 0;
    testing::gatherUntil({&upload}, [&] { return upload.closedByServer() || std::chrono::steady_clock::now() >= fastEnd; },
                         10s, 20, [&] {
                             const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - fastStart);
                             const size_t due = size_t(elapsed.count()) * 20;
                             if (due > sent && upload.send(std::string(due - sent, 'f')))
                                 sent = due;
                         });
    ASSERT_FALSE(upload.closedByServer()) << "cut while its body came fast: " << upload.received();
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(testing::gatherUntil({&upload}, [&upload] { return upload.closedByServer(); }, 20s, 50, [] {}));
    const auto cutAfter =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped);
    EXPECT_LE(cutAfter.count(), 5 * kWindowMs) << "not cut in the window where the body stopped";
    EXPECT_EQ(upload.received(), kContinueAnswer + kTimeoutAnswer);
    EXPECT_TRUE(inboxNames().empty());
}

// A body at exactly the documented slowest rate, 16 KiB a second, under
// the server's own rate rule, for longer than its first window: it is
// stored whole.
TEST_F(PeerUploadConcurrencyTest, ABodyAtTheDocumentedSlowestRateIsKept) {
    constexpr size_t kBytesPerSecond = 16 * 1024;
    constexpr int kSeconds = 11;
    startHandler(inbox_);
    std::string body("PK\x03\x04", 4);
    body.resize(kBytesPerSecond * kSeconds, 'r');
    LoopbackClient upload("127.0.0.2", port_);
    ASSERT_TRUE(upload.connected());
    ASSERT_TRUE(upload.send(continuedUploadHead("floor", body.size())));
    ASSERT_TRUE(testing::gatherUntil({&upload}, [&upload] { return !upload.received().empty(); }, 20s, 50, [] {}));
    ASSERT_EQ(upload.received(), kContinueAnswer);
    const auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    EXPECT_TRUE(testing::gatherUntil({&upload}, [&upload] { return upload.closedByServer(); }, 40s, 20, [&] {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        const size_t due = std::min(body.size(), size_t(elapsed.count()) * kBytesPerSecond / 1000);
        if (due > sent && upload.send(body.substr(sent, due - sent)))
            sent = due;
    }));
    EXPECT_EQ(upload.received(), kContinueAnswer + "HTTP/1.1 200 OK\n\n");
    EXPECT_EQ(inboxNames(), std::set<std::string>{"floor.twz"});
}

// The body rate's bound, under the server's own minimum of 16 KiB a second
// in windows of a second: each window must bring half of its 16 KiB. Four
// uploads at once, from addresses of their own, each paced by the test's
// clock:
//   - 12000 bytes a second, steady, which a floor of 32 KiB a second cut:
//     stored;
//   - 6000 bytes a second, steady, well under the 8 KiB a second that every
//     window needs: cut with "408";
//   - half the window's minimum at once, the rest half a window after the
//     first window's end: stored;
//   - one byte less at once, the rest at the same time: cut in the first
//     window, before the rest goes out.
// Uploads to be stored count their time from sending their head, a little
// before the server's first window starts; uploads to be cut from the
// server's "100 Continue", a little after it. So a busy machine's delays
// can only make each upload's answer harder to reach, never easier.
TEST_F(PeerUploadConcurrencyTest, EachRateWindowMustBringHalfItsMinimumToTheByte) {
    constexpr int kWindowMs = 1000;
    constexpr size_t kLeastPerWindow = HttpMongooseServer::kMinBodyBytesPerSecond * kWindowMs / 1000 / 2;
    constexpr int kNever = 1 << 30;
    const std::string kStored = "HTTP/1.1 200 OK\n\n";
    PeerServerOpts opts;
    opts.bodyRateWindowMs = kWindowMs;
    startHandler(inbox_, opts);
    std::string body("PK\x03\x04", 4);
    body.resize(30000, 'r');
    struct Row {
        const char* name;
        size_t atOnce;         // bytes sent at the start
        size_t bytesPerSecond; // then steadily
        int restAtMs;          // when the rest of the body goes out at once
        bool stored;
    };
    const std::vector<Row> rows = {
        {"steady-12000", 0, 12000, kNever, true},
        {"steady-6000", 0, 6000, kNever, false},
        {"least", kLeastPerWindow, 0, kWindowMs * 3 / 2, true},
        {"least-less-one", kLeastPerWindow - 1, 0, kWindowMs * 3 / 2, false},
    };
    std::vector<std::unique_ptr<LoopbackClient>> uploads;
    std::vector<std::optional<std::chrono::steady_clock::time_point>> starts(rows.size());
    std::vector<size_t> sent(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        uploads.push_back(std::make_unique<LoopbackClient>("127.0.0." + std::to_string(2 + i), port_));
        ASSERT_TRUE(uploads.back()->connected());
        if (rows[i].stored)
            starts[i] = std::chrono::steady_clock::now();
        ASSERT_TRUE(uploads.back()->send(rows[i].stored ? peerPost("/twx/collection",
                                                                   peerUploadHeaders(rows[i].name, body.size()), "")
                                                        : continuedUploadHead(rows[i].name, body.size())));
    }
    const auto sendWhatIsDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!starts[i] && uploads[i]->received() == kContinueAnswer)
                starts[i] = now;
            if (!starts[i] || uploads[i]->closedByServer())
                continue;
            const auto elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - *starts[i]).count();
            const size_t due =
                elapsedMs >= rows[i].restAtMs
                    ? body.size()
                    : std::min(body.size(), rows[i].atOnce + rows[i].bytesPerSecond * size_t(elapsedMs) / 1000);
            if (due > sent[i] && uploads[i]->send(body.substr(sent[i], due - sent[i])))
                sent[i] = due;
        }
    };
    const auto allClosed = [&uploads] {
        for (const auto& client : uploads)
            if (!client->closedByServer())
                return false;
        return true;
    };
    sendWhatIsDue();
    EXPECT_TRUE(testing::gatherUntil(pointersTo(uploads), allClosed, 30s, 20, sendWhatIsDue));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(uploads[i]->received(), rows[i].stored ? kStored : kContinueAnswer + kTimeoutAnswer) << rows[i].name;
    EXPECT_EQ(inboxNames(), (std::set<std::string>{"steady-12000.twz", "least.twz"}));
}

// Fifty uploads of one name at once: fifty files, each one whole body.
TEST_F(PeerUploadConcurrencyTest, UploadsOfOneNameAtOnceAreEachKeptWhole) {
    constexpr int kUploads = 50;
    PeerServerOpts opts;
    // Every upload from 127.0.0.1 is admitted; those beyond the workers wait.
    opts.requestsPerPeer = kUploads;
    opts.reservedWorkers = 0;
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

// The sizes of the files in the inbox's staging folder, where each upload's
// handler writes its body until it stores or drops it.
std::multiset<uintmax_t> stagingSizes(const std::string& inbox) {
    std::multiset<uintmax_t> sizes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(inbox + "/.incoming", error))
        sizes.insert(entry.file_size());
    return sizes;
}

// Three uploads are each inside our handler, half their bodies written to
// their staging files, their clients sending nothing more. The server is
// stopped from another thread. At the stop's start every handler still
// holds its upload; when the stop returns every one has let go of it (its
// staging file is removed as its handler ends): the stop waited for them.
// The stop cut their bodies off, so nothing reaches the inbox, and no
// answer goes out (the library writes nothing once it stops); the server
// closes each connection.
TEST_F(PeerUploadConcurrencyTest, StoppingTheServerWaitsForUploadsInProgress) {
    constexpr int kUploads = 3;
    // Each read of a body asks for 1 KiB (half the least a window of the
    // minimum rate must bring), so the handler writes what came as it
    // comes; the window is far longer than the test.
    constexpr size_t kPiece = 1024;
    PeerServerOpts opts;
    opts.requestsPerPeer = kUploads;
    opts.minBodyBytesPerSecond = 4;
    opts.bodyRateWindowMs = 512000;
    startHandler(inbox_, opts);
    const std::string body = distinctPackageBody(0);
    const std::string half = body.substr(0, body.size() / 2 / kPiece * kPiece);

    std::vector<std::unique_ptr<LoopbackClient>> uploads;
    for (int u = 0; u < kUploads; ++u) {
        uploads.push_back(std::make_unique<LoopbackClient>("127.0.0.1", port_));
        ASSERT_TRUE(uploads.back()->connected());
        ASSERT_TRUE(uploads.back()->send(continuedUploadHead("held" + std::to_string(u), body.size())));
    }
    const auto everyOneReceived = [&uploads](const std::string& answer) {
        for (const auto& client : uploads)
            if (client->received() != answer)
                return false;
        return true;
    };
    ASSERT_TRUE(
        testing::gatherUntil(pointersTo(uploads), [&] { return everyOneReceived(kContinueAnswer); }, 20s, 50, [] {}));
    for (const auto& client : uploads)
        ASSERT_TRUE(client->send(half));
    const std::vector<uintmax_t> halves(kUploads, half.size());
    const std::multiset<uintmax_t> heldMidBody(halves.begin(), halves.end());
    ASSERT_TRUE(testing::pollUntil([&] { return stagingSizes(inbox_) == heldMidBody; }, 20s))
        << ::testing::PrintToString(stagingSizes(inbox_));

    std::multiset<uintmax_t> stagedAtStart;
    std::multiset<uintmax_t> stagedAtReturn;
    std::set<std::string> storedAtReturn;
    std::thread stopper([&] {
        stagedAtStart = stagingSizes(inbox_);
        handler_.reset();
        stagedAtReturn = stagingSizes(inbox_);
        storedAtReturn = inboxNames();
    });
    stopper.join();
    EXPECT_EQ(stagedAtStart, heldMidBody);
    EXPECT_TRUE(stagedAtReturn.empty()) << ::testing::PrintToString(stagedAtReturn);
    EXPECT_TRUE(storedAtReturn.empty()) << ::testing::PrintToString(storedAtReturn);

    const auto allClosed = [&uploads] {
        for (const auto& client : uploads)
            if (!client->closedByServer())
                return false;
        return true;
    };
    EXPECT_TRUE(testing::gatherUntil(pointersTo(uploads), allClosed, 20s, 50, [] {}));
    EXPECT_TRUE(everyOneReceived(kContinueAnswer));
}

} // namespace
} // namespace vantorel::webkit
