#pragma once
// Ends requests that outlive their deadline, or whose body comes too slowly.
// The server library restarts its read timeout on every byte, so a client
// that sends one byte now and then could keep a worker for as long as it
// likes; and one library read waits for all the bytes asked of it. A watch
// thread therefore ends the receiving side of every connection whose request
// is still in progress at its deadline: the blocked read returns at once,
// the request sees its body fail and can still answer on the sending side.
//
// A body may also be held to a minimum rate: from the start of the request,
// window after window, the body must be read at least half of the window's
// minimum (minBytesPerSecond times the window) further, or it is ended the
// same way, marked too slow. The first window is the grace period. The body
// is read in pieces of at most that half (BodyProgress::readPieceBytes), so
// a sender at the minimum rate always passes.
//
// A request may also be ended at once so that its worker goes to another
// peer (giveWay): its body fails the same way, marked as having given way.
//
// Threads: construct and destroy on the owning thread (the destructor joins
// the watch thread; no Watch may outlive the object). Watches are made and
// ended on the server's workers, any number at once. One mutex guards the
// watched requests; only the logger is called while it is held.

#include "webkit/BodyProgress.h"
#include "webkit/ConnectionSocket.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::webkit {

// The rate a request's body is held to; none when minBytesPerSecond or the
// window is 0, or the request declares no body.
struct BodyRate {
    uint64_t bodyLength = 0;
    uint64_t minBytesPerSecond = 0;
    std::chrono::milliseconds window{0};
};

class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    RequestDeadlines();
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // Watches one request from construction to destruction. The connection's
    // socket stays open for the whole life of the watch (the worker closes
    // it only after the request), so ending it from the watch thread never
    // touches another connection.
    class Watch {
    public:
        Watch(RequestDeadlines& deadlines, const mg_connection* connection, Clock::time_point deadline,
              const BodyRate& rate = BodyRate());
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // What the request reports its body reading to (its readPieceBytes set
        // from the rate).
        BodyProgress& progress() { return entry_->progress; }

    private:
        struct Entry {
            Entry(ConnectionAddress address, Clock::time_point deadline, const BodyRate& rate);
            // Whether the body is still held to its rate and came too slowly
            // in the window that ends now; moves to the next window when not.
            bool tooSlowAt(Clock::time_point now);

            ConnectionAddress address;
            Clock::time_point deadline;
            bool ended = false;
            BodyProgress progress;
            uint64_t bodyLength;
            uint64_t minBytesPerWindow;
            std::chrono::milliseconds window;
            Clock::time_point windowEnd;
            uint64_t bytesAtWindowStart = 0;
        };
        friend class RequestDeadlines;

        RequestDeadlines& deadlines_;
        std::list<Entry>::iterator entry_;
    };

    // Ends the input of the watched request from those addresses, marked as
    // having given way; false when none is watched (or it was ended already).
    bool giveWay(const ConnectionAddress& address);

private:
    void watchLoop();
    // Why the entry's request was ended, for the log.
    static std::string endCause(const Watch::Entry& entry, bool late);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Watch::Entry> entries_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vantorel::webkit
