// The rules by which the server admits connections per peer address, and
// what an inbox upload's failure means, without a server.

#include "webkit/InboxUpload.h"
#include "webkit/PeerAdmission.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace vantorel::webkit {
namespace {

using namespace std::chrono_literals;
using Clock = PeerAdmission::Clock;
using State = PeerAdmission::State;
using Begin = PeerAdmission::Begin;

// Connections from "10.0.0.<peer>", their ports and inodes growing with the
// order they are made in.
class PeerAdmissionTest : public ::testing::Test {
protected:
    static PeerAdmission::Limits limits() {
        PeerAdmission::Limits limits;
        limits.perPeer = 2;
        limits.workers = 6;
        limits.reserved = 2;
        limits.headDeadline = 1000ms;
        return limits;
    }

    OpenConnection make(int peer) {
        ++made_;
        return OpenConnection{ConnectionAddress{"10.0.0." + std::to_string(peer), 40000 + made_, 8080},
                              1000ULL + unsigned(made_)};
    }

    // Looks at the open connections now; the addresses refused.
    std::vector<std::string> look(const std::vector<OpenConnection>& open) {
        std::vector<std::string> refused;
        for (const auto& refusal : admission_.update(open, now_, now_))
            refused.push_back(refusal.address.remoteAddress + ":" + std::to_string(refusal.address.remotePort));
        return refused;
    }

    static std::string name(const OpenConnection& connection) {
        return connection.address.remoteAddress + ":" + std::to_string(connection.address.remotePort);
    }

    PeerAdmission admission_{limits()};
    Clock::time_point now_ = Clock::now();
    int made_ = 0;
};

// Judged in the order they were made, whatever order the look lists them
// in: two per address, and a second one of an address only while two of the
// six workers stay free.
TEST_F(PeerAdmissionTest, AddressesGetTheirShareAndTheReserveStaysForNewcomers) {
    std::vector<OpenConnection> open;
    for (int peer : {1, 1, 1, 2, 2, 3, 4, 4})
        open.push_back(make(peer));
    std::vector<OpenConnection> listed(open.rbegin(), open.rend());
    EXPECT_EQ(look(listed), (std::vector<std::string>{name(open[2]), name(open[7])}));
    EXPECT_EQ(admission_.admitted(), 6);
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 2);
    // A look that finds them again changes nothing.
    EXPECT_TRUE(look(open).empty());
    EXPECT_EQ(admission_.admitted(), 6);
    // A newcomer takes the reserve even when the look has not seen it yet.
    EXPECT_EQ(admission_.beginRequest(make(5).address, now_), Begin::Serve);
    std::string why;
    EXPECT_EQ(admission_.beginRequest(make(5).address, now_, &why), Begin::RefuseNow);
    EXPECT_NE(why.find("kept for addresses that hold none"), std::string::npos) << why;
    // A refused connection whose head arrives anyway was answered already.
    EXPECT_EQ(admission_.beginRequest(open[2].address, now_), Begin::AnsweredAlready);
}

// Connections that end free their share; a look forgets the ones it no
// longer finds, unless they changed after it began.
TEST_F(PeerAdmissionTest, EndedConnectionsNoLongerCount) {
    const OpenConnection first = make(1);
    const OpenConnection second = make(1);
    EXPECT_TRUE(look({first, second}).empty());
    EXPECT_EQ(admission_.beginRequest(first.address, now_), Begin::Serve);
    EXPECT_EQ(admission_.close(first.address, now_), State::InRequest);
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 1);
    const OpenConnection third = make(1);
    EXPECT_TRUE(look({first, second, third}).empty()); // the closing one lingers, uncounted
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 2);
    // The second goes away unseen by the library; a look begun before its
    // last change keeps it, a later one forgets it.
    now_ += 10ms;
    EXPECT_EQ(admission_.beginRequest(second.address, now_), Begin::Serve);
    EXPECT_TRUE(admission_.update({third}, now_ - 5ms, now_).empty());
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 2);
    EXPECT_TRUE(admission_.update({third}, now_ + 1ms, now_ + 1ms).empty());
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 1);
    // A new socket on the addresses of an old one is a new connection.
    OpenConnection again = third;
    again.inode += 1000;
    now_ += 10ms;
    EXPECT_TRUE(look({again}).empty());
    EXPECT_EQ(admission_.admittedFrom("10.0.0.1"), 1);
}

// A refused or timed-out connection whose client hung up leaves the list of
// sockets before its worker reads the head it had sent. Even once the
// connections that filled its address's share have ended, the worker finds
// it refused, not a newcomer to serve; once closed, a look forgets it.
TEST_F(PeerAdmissionTest, RefusalsOutlastTheirSocketsUntilClosed) {
    const OpenConnection held[] = {make(1), make(1)};
    const OpenConnection refused = make(1);
    const OpenConnection slow = make(2);
    EXPECT_EQ(look({held[0], held[1], refused, slow}), std::vector<std::string>{name(refused)});
    ASSERT_EQ(admission_.expireHeads(now_ + 1000ms).size(), 3u);
    now_ += 2000ms;
    for (const OpenConnection& connection : held)
        EXPECT_EQ(admission_.close(connection.address, now_), State::TimedOut);
    now_ += 10ms;
    EXPECT_TRUE(look({}).empty());
    EXPECT_EQ(admission_.admitted(), 0);
    EXPECT_EQ(admission_.beginRequest(refused.address, now_), Begin::AnsweredAlready);
    EXPECT_EQ(admission_.beginRequest(slow.address, now_), Begin::TimedOut);
    for (const OpenConnection& connection : {refused, slow})
        admission_.close(connection.address, now_);
    now_ += 10ms;
    EXPECT_TRUE(look({}).empty());
    // Forgotten: a new connection of the same addresses is judged afresh.
    EXPECT_EQ(admission_.beginRequest(refused.address, now_), Begin::Serve);
}

// A head not read by its deadline after the connection was first seen is
// timed out, however close it came; one read in time is not.
TEST_F(PeerAdmissionTest, HeadsAreTimedOutAtTheirDeadline) {
    const OpenConnection slow = make(1);
    const OpenConnection quick = make(2);
    EXPECT_TRUE(look({slow, quick}).empty());
    EXPECT_EQ(admission_.nextHeadDeadline(), now_ + 1000ms);
    EXPECT_EQ(admission_.beginRequest(quick.address, now_ + 500ms), Begin::Serve);
    EXPECT_TRUE(admission_.expireHeads(now_ + 999ms).empty());
    const std::vector<ConnectionAddress> expired = admission_.expireHeads(now_ + 1000ms);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].remotePort, slow.address.remotePort);
    EXPECT_EQ(admission_.nextHeadDeadline(), Clock::time_point::max());
    EXPECT_EQ(admission_.admitted(), 1);
    EXPECT_EQ(admission_.beginRequest(slow.address, now_ + 1001ms), Begin::TimedOut);
    EXPECT_EQ(admission_.close(slow.address, now_ + 1002ms), State::TimedOut);
}

// Four workers, all taken by requests of 10.0.0.1 (three) and 10.0.0.2
// (one). A whole head from 10.0.0.3 waits: the newest request of the
// address holding most gives way, once. A head still coming is cut two
// seconds after it came, while others wait; the waiting whole head, older
// still, is not. With every address holding one request, a whole head
// waiting takes nobody's worker.
TEST_F(PeerAdmissionTest, WorkersAreSharedOutWhileSomeWaitForOne) {
    PeerAdmission::Limits limits;
    limits.perPeer = 3;
    limits.workers = 4;
    limits.headDeadline = 10000ms;
    limits.crowdedHeadDeadline = 2000ms;
    PeerAdmission admission(limits);
    const auto portsOf = [](const std::vector<ConnectionAddress>& addresses) {
        std::vector<int> ports;
        for (const ConnectionAddress& address : addresses)
            ports.push_back(address.remotePort);
        return ports;
    };
    std::vector<OpenConnection> open;
    for (int peer : {1, 1, 1, 2}) {
        open.push_back(make(peer));
        ASSERT_TRUE(admission.update(open, now_, now_).empty());
        now_ += 10ms;
        ASSERT_EQ(admission.beginRequest(open.back().address, now_), Begin::Serve);
    }
    EXPECT_TRUE(portsOf(admission.relieve(open, now_).gaveWay).empty()) << "nobody waits";
    OpenConnection waiting = make(3);
    waiting.headWaiting = true;
    open.push_back(waiting);
    ASSERT_TRUE(admission.update(open, now_, now_).empty());
    EXPECT_EQ(portsOf(admission.relieve(open, now_).gaveWay), std::vector<int>{open[2].address.remotePort});
    EXPECT_TRUE(portsOf(admission.relieve(open, now_).gaveWay).empty()) << "its worker is coming free";
    EXPECT_EQ(admission.beginRequest(open[2].address, now_), Begin::AnsweredAlready);

    const OpenConnection dripping = make(4);
    open.push_back(dripping);
    ASSERT_TRUE(admission.update(open, now_, now_).empty());
    EXPECT_EQ(admission.admitted(), 5);
    EXPECT_TRUE(admission.relieve(open, now_ + 1999ms).headsCut.empty());
    EXPECT_EQ(portsOf(admission.relieve(open, now_ + 2000ms).headsCut), std::vector<int>{dripping.address.remotePort});
    EXPECT_EQ(admission.beginRequest(dripping.address, now_ + 2001ms), Begin::TimedOut);

    // Every address holding one request: a newcomer waits its turn.
    for (const OpenConnection& gone : {open[0], open[1], open[2], dripping})
        admission.close(gone.address, now_);
    EXPECT_EQ(admission.beginRequest(waiting.address, now_), Begin::Serve);
    for (int peer : {6, 7}) {
        open.push_back(make(peer));
        ASSERT_EQ(admission.beginRequest(open.back().address, now_), Begin::Serve);
    }
    OpenConnection newcomer = make(8);
    newcomer.headWaiting = true;
    open.push_back(newcomer);
    ASSERT_TRUE(admission.update(open, now_, now_).empty());
    EXPECT_EQ(admission.admitted(), 5);
    EXPECT_TRUE(portsOf(admission.relieve(open, now_).gaveWay).empty());
}

// Out of blocks, of inodes (both ENOSPC) or of quota is the inbox's lack of
// room (answered 507); any other failure is not (500).
TEST(InboxUploadFailureTest, RoomIsLackingOnlyForNoSpaceAndQuota) {
    struct Case {
        int error;
        bool outOfRoom;
    };
    for (const Case& c : {Case{ENOSPC, true}, Case{EDQUOT, true}, Case{EACCES, false}, Case{EROFS, false},
                          Case{EIO, false}, Case{EEXIST, false}, Case{0, false}}) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(InboxUpload::outOfRoom(c.error), c.outOfRoom);
    }
}

// A failed operation keeps its cause.
TEST(InboxUploadFailureTest, FailuresKeepTheirErrno) {
    InboxUpload missing("/proc/self/no-such-inbox");
    EXPECT_FALSE(missing.open());
    EXPECT_EQ(missing.lastError(), ENOENT);
    InboxUpload unset("");
    EXPECT_FALSE(unset.open());
    EXPECT_EQ(unset.lastError(), ENOENT);
    EXPECT_FALSE(unset.write("x", 1));
    EXPECT_EQ(unset.lastError(), EBADF);
}

} // namespace
} // namespace vantorel::webkit
