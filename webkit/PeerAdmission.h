#pragma once
// Which connections of the server may hold a worker, judged per peer address
// from the moment a connection is first seen (open in the process, whether a
// worker took it or it waits in the library's queue), not only once its
// request head has been read:
//   - one address may have `perPeer` connections admitted at once;
//   - an address that has a connection admitted already gets another only
//     while fewer than `workers - reserved` are admitted in all: `reserved`
//     workers stay for addresses that hold none;
//   - an admitted connection still without its whole request head
//     `headDeadline` after it was first seen is timed out, however many
//     bytes it dripped meanwhile;
//   - while more connections are admitted than there are workers (some wait
//     for one), relieve() shares them out: a head still coming
//     `crowdedHeadDeadline` after it was first seen is timed out, and for
//     each connection whose whole head waits unread beyond the workers
//     about to come free, from an address with no request in progress, the
//     address with the most requests in progress (two at least) gives way
//     with its newest one.
// The caller answers a refused connection "503" at once, unread, ends a
// timed-out one's input, and ends the input of a request that gave way (its
// handler answers "503"). Admitted means reading its head or in its request;
// a connection that is closing (its request over, or the library answering
// it) no longer counts.
//
// Connections are known by their addresses and, once a look at the
// process's sockets found them, by their socket's inode, which tells a new
// connection apart from an old one of the same addresses.
//
// Threads: none of its own and no lock: its owner serialises every call.

#include "webkit/ConnectionSocket.h"

#include <chrono>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace vantorel::webkit {

class PeerAdmission {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int perPeer = 1;
        int workers = 1;
        int reserved = 0;
        std::chrono::milliseconds headDeadline{0};
        // At most headDeadline; 0 for headDeadline.
        std::chrono::milliseconds crowdedHeadDeadline{0};
    };

    enum class State {
        Unseen,      // not known (only ever returned)
        ReadingHead, // admitted, its head not yet read
        InRequest,   // admitted, its request being served
        Refused,     // refused: answered and ended
        TimedOut,    // its head came too slowly: its input ended
        GaveWay,     // its request gave its worker to another address: its input ended
        Closing,     // over; no longer counted
    };

    // A connection refused, and why (for the log).
    struct Refusal {
        ConnectionAddress address;
        std::string why;
    };

    explicit PeerAdmission(const Limits& limits);

    // The connections found open by a look at the process's sockets begun
    // at lookedAt. New ones are judged in the order they were made (their
    // inodes) and the refused ones returned; known ones the look did not
    // find, and unchanged since before it began, are forgotten, except
    // refused and timed-out ones, which stay until closed.
    std::vector<Refusal> update(const std::vector<OpenConnection>& open, Clock::time_point lookedAt,
                                Clock::time_point now);
    // What becomes of a request whose head has been read.
    enum class Begin {
        Serve,           // admitted: in its request now
        RefuseNow,       // judged now and refused: the caller answers 503
        AnsweredAlready, // refused before: answered and ended already
        TimedOut,        // its head came too late: the caller answers 408
    };
    // A connection reading its head is in its request from now on; one not
    // seen yet is judged now (why tells the cause of a refusal).
    Begin beginRequest(const ConnectionAddress& address, Clock::time_point now, std::string* why = nullptr);
    // The connection's request is over, or the library answers or closes
    // it: it is Closing from now on. Returns the state it was in.
    State close(const ConnectionAddress& address, Clock::time_point now);
    // Admitted connections still reading their head past their head
    // deadline, TimedOut from now on.
    std::vector<ConnectionAddress> expireHeads(Clock::time_point now);
    // The earliest head deadline of a connection reading its head;
    // Clock::time_point::max() when none is.
    Clock::time_point nextHeadDeadline() const;

    // What relieve() decided: the heads to end, and the requests to end so
    // that they give their workers away.
    struct Relief {
        std::vector<ConnectionAddress> headsCut;
        std::vector<ConnectionAddress> gaveWay;
    };
    // Shares the workers out while some connections wait for one (see
    // above). open: the connections a look found at now, with headWaiting
    // filled.
    Relief relieve(const std::vector<OpenConnection>& open, Clock::time_point now);
    // True while the admitted connections take every worker, so that a new
    // one would wait.
    bool workersAllTaken() const { return admitted_ >= limits_.workers; }

    int admitted() const { return admitted_; }
    int admittedFrom(const std::string& remoteAddress) const;

private:
    using Key = std::tuple<std::string, int, int>;
    struct Entry {
        unsigned long long inode = 0;
        State state = State::Unseen;
        Clock::time_point seen;
        Clock::time_point changed;
    };

    static Key keyOf(const ConnectionAddress& address);
    static ConnectionAddress addressOf(const Key& key);
    // The newest request of the address with the most requests in progress
    // (two at least, ties to the newest request); null when none has two.
    // inRequest: the requests in progress per address.
    std::map<Key, Entry>::iterator nextToGiveWay(const std::map<std::string, int>& inRequest);
    static bool counts(State state) { return state == State::ReadingHead || state == State::InRequest; }
    // Decided against, and the decision not yet seen through by the
    // connection's worker (it ends with close).
    static bool awaitsItsWorker(State state) {
        return state == State::Refused || state == State::TimedOut || state == State::GaveWay;
    }
    // Empty when the address may have one more connection admitted, else why not.
    std::string refusalOf(const std::string& remoteAddress) const;
    void setState(const Key& key, Entry& entry, State state, Clock::time_point now);
    void forget(std::map<Key, Entry>::iterator found);

    Limits limits_;
    std::map<Key, Entry> entries_;
    std::map<std::string, int> admittedPerAddress_;
    int admitted_ = 0;
};

} // namespace vantorel::webkit
