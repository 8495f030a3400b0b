#include "webkit/RequestDeadlines.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>

namespace vantorel::webkit {

RequestDeadlines::RequestDeadlines() : thread_([this] { watchLoop(); }) {}

RequestDeadlines::~RequestDeadlines() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

RequestDeadlines::Watch::Watch(RequestDeadlines& deadlines, const mg_connection* connection,
                               Clock::time_point deadline)
    : deadlines_(deadlines) {
    Entry entry{connectionAddressOf(connection), deadline};
    {
        std::lock_guard<std::mutex> lock(deadlines_.mutex_);
        entry_ = deadlines_.entries_.insert(deadlines_.entries_.end(), std::move(entry));
    }
    deadlines_.changed_.notify_all();
}

RequestDeadlines::Watch::~Watch() {
    std::lock_guard<std::mutex> lock(deadlines_.mutex_);
    deadlines_.entries_.erase(entry_);
}

// Sleeps until the earliest deadline of a request not yet ended, ends every
// request past its deadline, and again, until the object goes.
void RequestDeadlines::watchLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        auto next = Clock::time_point::max();
        const auto now = Clock::now();
        for (Watch::Entry& entry : entries_) {
            if (entry.ended)
                continue;
            if (entry.deadline <= now) {
                // Ended under the lock: the watch, and so the socket, lives on.
                entry.ended = true;
                const bool cut = endConnectionInput(entry.address);
                toolkit::Logger::get("vantorel::webkit::RequestDeadlines")
                    ->warning(toolkit::String::format("request from %s:%d passed its deadline; %s",
                                                      entry.address.remoteAddress.c_str(), entry.address.remotePort,
                                                      cut ? "its input was ended" : "its socket was not found"),
                              __func__, __LINE__);
            } else {
                next = std::min(next, entry.deadline);
            }
        }
        if (next == Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}

} // namespace vantorel::webkit
