/*
 * Keeps a list of requests in progress and one thread that ends the input of those past their
 * deadline or too slow. Each Watch adds an entry and wakes the thread; watchLoop checks the
 * entries and sleeps until the earliest time still to come. giveWay ends an entry from the
 * caller's own thread. Both set the entry's ended flag under the mutex and skip entries that have
 * it, so an entry is ended at most once.
 */
#include "webkit/RequestDeadlines.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>
#include <string>

namespace vantorel::webkit {

namespace {

// Half a window's minimum, the least a body must gain in each window.
uint64_t leastPerWindow(uint64_t minBytesPerWindow) {
    // The floor of 1 matters for a minimum of 1, where the half would round to 0 and a stalled
    // body would pass.
    return std::max<uint64_t>(minBytesPerWindow / 2, 1);
}

} // namespace

// thread_ is the last member declared, so the mutex, the condition, the list and stopping_ exist
// before watchLoop uses them.
RequestDeadlines::RequestDeadlines() : thread_([this] { watchLoop(); }) {}

RequestDeadlines::~RequestDeadlines() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// bodyLength and minBytesPerWindow are declared before windowEnd and so are set when it tests
// them. 200 bytes per second over 5000 ms give 1000 per window; a windowEnd of max stands for no
// rate.
RequestDeadlines::Watch::Entry::Entry(ConnectionAddress address, Clock::time_point deadline, const BodyRate& rate)
    : address(std::move(address)), deadline(deadline), bodyLength(rate.bodyLength),
      minBytesPerWindow(rate.minBytesPerSecond * uint64_t(rate.window.count()) / 1000), window(rate.window),
      windowEnd(minBytesPerWindow > 0 && bodyLength > 0 ? Clock::now() + rate.window : Clock::time_point::max()) {
    if (windowEnd != Clock::time_point::max())
        progress.readPieceBytes = leastPerWindow(minBytesPerWindow);
}

bool RequestDeadlines::Watch::Entry::tooSlowAt(Clock::time_point now) {
    if (windowEnd > now)
        return false;
    const uint64_t read = progress.bytesRead;
    if (read >= bodyLength) {
        windowEnd = Clock::time_point::max(); // the whole body is in
        return false;
    }
    // With 1000 per window the least gain is 500: from 2000 bytes at the window's start, 2499 is
    // too slow and 2500 passes.
    if (read - bytesAtWindowStart < leastPerWindow(minBytesPerWindow))
        return true;
    bytesAtWindowStart = read;
    windowEnd += window;
    if (windowEnd <= now) // the watch came late: the next window starts now
        windowEnd = now + window;
    return false;
}

RequestDeadlines::Watch::Watch(RequestDeadlines& deadlines, const mg_connection* connection,
                               Clock::time_point deadline, const BodyRate& rate)
    : deadlines_(deadlines) {
    {
        std::lock_guard<std::mutex> lock(deadlines_.mutex_);
        // List iterators stay valid while other watches come and go, so entry_ and the reference
        // progress() returns hold until this watch erases its entry.
        entry_ = deadlines_.entries_.emplace(deadlines_.entries_.end(), connectionAddressOf(connection), deadline,
                                             rate);
    }
    // The new entry may be due before the time the thread is sleeping to.
    deadlines_.changed_.notify_all();
}

RequestDeadlines::Watch::~Watch() {
    std::lock_guard<std::mutex> lock(deadlines_.mutex_);
    deadlines_.entries_.erase(entry_);
}

bool RequestDeadlines::giveWay(const ConnectionAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Watch::Entry& entry : entries_)
        if (!entry.ended && entry.address.remoteAddress == address.remoteAddress &&
            entry.address.remotePort == address.remotePort && entry.address.serverPort == address.serverPort) {
            // Ended under the lock: the watch, and so the socket, lives on.
            entry.ended = true;
            // Marked before the input ends, so the reason is already there when the worker's
            // blocked read returns.
            entry.progress.gaveWay = true;
            return endConnectionInput(entry.address);
        }
    return false;
}

std::string RequestDeadlines::endCause(const Watch::Entry& entry, bool late) {
    if (late)
        return "passed its deadline";
    return "sent less than " + std::to_string(leastPerWindow(entry.minBytesPerWindow)) + " body bytes in " +
           std::to_string(entry.window.count()) + " ms";
}

// Sleeps until the earliest deadline or window end of a request not yet
// ended, ends every request past its deadline or too slow, and again, until
// the object goes.
void RequestDeadlines::watchLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        auto next = Clock::time_point::max();
        const auto now = Clock::now();
        for (Watch::Entry& entry : entries_) {
            // An ended entry stays listed until its watch goes; counting its past deadline again
            // would keep the loop from sleeping.
            if (entry.ended)
                continue;
            const bool late = entry.deadline <= now;
            // The deadline is tested first: a request both late and slow is logged as late and not
            // marked too slow.
            if (late || entry.tooSlowAt(now)) {
                // Ended under the lock: the watch, and so the socket, lives on.
                entry.ended = true;
                entry.progress.tooSlow = !late;
                const bool cut = endConnectionInput(entry.address);
                toolkit::Logger::get("vantorel::webkit::RequestDeadlines")
                    ->warning(toolkit::String::format("request from %s:%d %s; %s", entry.address.remoteAddress.c_str(),
                                                      entry.address.remotePort, endCause(entry, late).c_str(),
                                                      cut ? "its input was ended" : "its socket was not found"),
                              __func__, __LINE__);
            } else {
                next = std::min({next, entry.deadline, entry.windowEnd});
            }
        }
        if (next == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}

} // namespace vantorel::webkit
