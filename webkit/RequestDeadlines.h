#pragma once
// Ends requests that outlive their deadline. The server library restarts its
// read timeout on every byte, so a client that sends one byte now and then
// could keep a worker for as long as it likes; and one library read waits
// for all the bytes asked of it. A watch thread therefore ends the receiving
// side of every connection whose request is still in progress at its
// deadline: the blocked read returns at once, the request sees its body
// fail and can still answer on the sending side.
//
// Threads: construct and destroy on the owning thread (the destructor joins
// the watch thread; no Watch may outlive the object). Watches are made and
// ended on the server's workers, any number at once. One mutex guards the
// watched requests; only the logger is called while it is held.

#include "webkit/ConnectionSocket.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace vantorel::webkit {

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
        Watch(RequestDeadlines& deadlines, const mg_connection* connection, Clock::time_point deadline);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        struct Entry {
            ConnectionAddress address;
            Clock::time_point deadline;
            bool ended = false;
        };
        friend class RequestDeadlines;

        RequestDeadlines& deadlines_;
        std::list<Entry>::iterator entry_;
    };

private:
    void watchLoop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::list<Watch::Entry> entries_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vantorel::webkit
