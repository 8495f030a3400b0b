/*
 * Callers' threads record paths in a map of pending files, and one worker thread takes them out
 * again once two looks at a file agree. Each note stores the file's state and pushes back the time
 * of the next check; the worker sleeps until that time, checks the files, and passes on those
 * unchanged since their last look. All shared state is guarded by one mutex. The worker's loop
 * holds it throughout, except while it waits, checks files or runs the hand-off callback.
 */
#include "markuptools/collaboration/InboxArrivals.h"

#include "toolkit/logging/Logger.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

void logArrivalFailure(const char* what) {
    toolkit::Logger::get("vantorel::markuptools::InboxArrivals")
        ->error(String::format("Inbox arrivals could not be handed on: %s", what), __func__, __LINE__);
}

} // namespace

// Any failure of stat, not only a missing file, leaves exists false, and checkPending then drops
// the file.
InboxFileState inboxFileState(const String& path) {
    InboxFileState state;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return state;
    state.exists = true;
    state.size = int64_t(status.st_size);
    // Nanoseconds tell apart two writes within one second: 5 s and 20 ns become 5000000020.
    state.modifiedNs = int64_t(status.st_mtim.tv_sec) * 1000000000 + int64_t(status.st_mtim.tv_nsec);
    return state;
}

InboxArrivals::InboxArrivals(InboxArrivalsOpts opts)
    : opts_(std::move(opts)), lastNote_(Clock::now()), worker_([this] { run(); }) {}

InboxArrivals::~InboxArrivals() {
    {
        // Set under the lock, so the stop cannot fall between the worker's test of stopping_ and
        // its wait, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void InboxArrivals::arrived(const std::vector<String>& paths) { note(paths, true); }

void InboxArrivals::changed(const std::vector<String>& paths) { note(paths, false); }

void InboxArrivals::note(const std::vector<String>& paths, bool arrivals) {
    if (paths.empty())
        return;
    // Checked before the lock: the worker's checks never wait for a stat.
    std::vector<InboxFileState> states;
    states.reserve(paths.size());
    for (const String& path : paths)
        states.push_back(probe(path));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const Clock::time_point now = Clock::now();
        bool noted = false;
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::string key = paths[i].toStdString();
            auto found = pending_.find(key);
            if (found == pending_.end()) {
                // A change to a file that was never noted as arrived, or was already handed on,
                // must not make it pending.
                if (!arrivals)
                    continue;
                // since is set only here, so later notes cannot push back the limit that nextCheck
                // counts from the oldest arrival.
                found = pending_.emplace(key, Pending{states[i], 0, nextOrder_++, now}).first;
            }
            found->second.seen = states[i];
            ++found->second.generation;
            noted = true;
        }
        // Changes that name no pending file leave lastNote_ alone and so do not delay the others.
        if (!noted)
            return;
        lastNote_ = now;
    }
    wake_.notify_all();
}

InboxFileState InboxArrivals::probe(const String& path) const {
    return opts_.probe ? opts_.probe(path) : inboxFileState(path);
}

size_t InboxArrivals::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

size_t InboxArrivals::handedOffCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handedOffCount_;
}

bool InboxArrivals::waitForHandOffs(size_t count, std::chrono::milliseconds patience) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return handedOff_.wait_for(lock, patience, [&] { return handedOffCount_ >= count; });
}

// Needs the lock and a non-empty pending_, as the sum with Clock::time_point::max() would
// overflow. With a settle of 1 s, an oldest arrival at 0 s and a last note at 4.5 s, the check is
// due at 5 s, not 5.5 s; if notes go on, the next comes 1 s after that check ended.
InboxArrivals::Clock::time_point InboxArrivals::nextCheck() const {
    Clock::time_point oldest = Clock::time_point::max();
    for (const auto& entry : pending_)
        oldest = std::min(oldest, entry.second.since);
    // Never sooner than a period after the last check: a file that keeps
    // changing is not checked in a busy loop.
    return std::max(std::min(lastNote_ + opts_.settle, oldest + kMaxSettleRounds * opts_.settle),
                    lastCheck_ + opts_.settle);
}

void InboxArrivals::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock, [&] { return stopping_ || !pending_.empty(); });
            continue;
        }
        const Clock::time_point due = nextCheck();
        if (Clock::now() < due) {
            // A note moves the due time: the wait starts over.
            wake_.wait_until(lock, due);
            continue;
        }
        std::vector<String> ready = checkPending(lock);
        // A stop during the checks discards the batch, which has already left pending_.
        if (!ready.empty() && !stopping_)
            handOff(std::move(ready), lock);
    }
}

std::vector<String> InboxArrivals::checkPending(std::unique_lock<std::mutex>& lock) {
    std::vector<Check> checks;
    checks.reserve(pending_.size());
    // Copies, because notes may alter pending_ while the lock is released.
    for (const auto& [path, entry] : pending_)
        checks.push_back({path, entry.generation, InboxFileState(), false});
    lock.unlock();
    for (Check& check : checks) {
        try {
            check.state = probe(String(check.path.c_str()));
            check.known = true;
        } catch (const std::exception& e) {
            logArrivalFailure(e.what());
        }
    }
    lock.lock();
    std::vector<std::pair<uint64_t, String>> ready;
    for (const Check& check : checks) {
        auto found = pending_.find(check.path);
        // Noted again meanwhile, or not seen: its wait starts afresh.
        if (found == pending_.end() || found->second.generation != check.generation || !check.known)
            continue;
        Pending& entry = found->second;
        if (!check.state.exists) {
            pending_.erase(found);
        } else if (check.state == entry.seen) {
            ready.emplace_back(entry.order, String(check.path.c_str()));
            pending_.erase(found);
        } else {
            // The new state becomes the one to match: noted at 100 bytes and found at 150, the
            // file is ready if the next check finds 150 again with the same modification time.
            entry.seen = check.state;
        }
    }
    lastCheck_ = Clock::now();
    // pending_ is sorted by path, so arrival order has to be restored: "b" noted before "a" goes
    // first.
    std::sort(ready.begin(), ready.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<String> paths;
    paths.reserve(ready.size());
    for (auto& entry : ready)
        paths.push_back(std::move(entry.second));
    return paths;
}

void InboxArrivals::handOff(std::vector<String> ready, std::unique_lock<std::mutex>& lock) {
    // Taken now, since ready is moved from before the count is added.
    const size_t count = ready.size();
    lock.unlock();
    try {
        if (opts_.handOff)
            opts_.handOff(std::move(ready));
    } catch (const std::exception& e) {
        logArrivalFailure(e.what());
    } catch (...) {
        logArrivalFailure("unknown exception");
    }
    lock.lock();
    handedOffCount_ += count;
    handedOff_.notify_all();
}

} // namespace vantorel::markuptools
