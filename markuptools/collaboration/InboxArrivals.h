#pragma once
// Files that arrived in the inbox folder, held on a worker thread of their
// own until they are ready to be read, then handed on in batches: whatever
// waiting an arrival needs happens here, never on the user-interface thread.
//
// Ready: the inbox watcher cannot tell a file created in the folder (which
// its writer may still be writing) from one moved in complete (peer uploads
// are renamed in from a staging folder), nor a write from the writer's
// closing. So every arrival waits for the folder to be quiet: it is ready
// when its size and modification time are the same as when it was last
// noted, no change named it since, and no arrival or change was noted for
// one settle period. A writer that pauses longer than that is taken to be
// done (the reader then refuses an incomplete package, which is announced as
// unreadable). A file that is gone when checked is dropped.
//
// Batches: all pending files are checked together once the folder has been
// quiet for the settle period, or kMaxSettleRounds periods after the oldest
// pending arrival when changes never stop, and never sooner than a period
// after the previous check; the files ready then go to handOff in one call,
// in the order they arrived. Files not ready wait another period. A settle
// period of zero checks at once.
//
// Threads: arrived and changed on any thread (the watcher's); handOff and
// the file checks on the worker only. The destructor runs on the owner's
// thread: it wakes the worker out of any wait, waits for a hand-off in
// progress and joins it; pending files are dropped.
// Lock order: one mutex of its own, never held while calling handOff or
// checking files, so handOff may take any lock (wx's event queue) and
// callers may hold theirs when they note files.
// Failure: an exception of handOff or of a check is logged; the worker
// carries on (a file whose check threw waits another period; a batch whose
// handOff threw counts as handed off). Nothing here throws except std::bad_alloc and the
// constructor's std::system_error when no thread can be started.

#include "toolkit/String.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::markuptools {

// What a check sees of a file; two checks that see the same state saw no
// write in between.
struct InboxFileState {
    bool exists = false;
    int64_t size = 0;
    int64_t modifiedNs = 0;

    bool operator==(const InboxFileState& other) const {
        return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator!=(const InboxFileState& other) const { return !(*this == other); }
};

// The file's state now (stat); a file that cannot be stat'ed does not exist.
InboxFileState inboxFileState(const toolkit::String& path);

struct InboxArrivalsOpts {
    // How long the folder must be quiet before pending files are checked.
    std::chrono::milliseconds settle{1000};
    // Receives each batch of ready files (full paths) on the worker.
    std::function<void(std::vector<toolkit::String>)> handOff;
    // Checks a file; null: inboxFileState. A seam for tests.
    std::function<InboxFileState(const toolkit::String&)> probe;
};

class InboxArrivals {
public:
    // Periods after the oldest pending arrival when the files are checked
    // even though changes keep coming.
    static constexpr int kMaxSettleRounds = 5;

    // Starts the worker.
    explicit InboxArrivals(InboxArrivalsOpts opts);
    ~InboxArrivals();
    InboxArrivals(const InboxArrivals&) = delete;
    InboxArrivals& operator=(const InboxArrivals&) = delete;

    // Files that arrived (full paths); one already pending starts waiting
    // afresh, as if it had changed.
    void arrived(const std::vector<toolkit::String>& paths);
    // Files that changed; only pending ones matter, they wait afresh.
    void changed(const std::vector<toolkit::String>& paths);

    // Files waiting to be ready.
    size_t pendingCount() const;
    // Files handed off so far, counted once handOff returned.
    size_t handedOffCount() const;
    // Waits until at least count files were handed off; false when the
    // patience ran out first. For tests, which cannot see the worker.
    bool waitForHandOffs(size_t count, std::chrono::milliseconds patience) const;

private:
    using Clock = std::chrono::steady_clock;

    struct Pending {
        InboxFileState seen;
        // Raised by every note, so that a check that ran meanwhile does
        // not take the file as ready.
        uint64_t generation = 0;
        // Arrival order, for the batch.
        uint64_t order = 0;
        Clock::time_point since;
    };
    struct Check {
        std::string path;
        uint64_t generation;
        InboxFileState state;
        // False when the check threw: the file waits another period.
        bool known;
    };

    void note(const std::vector<toolkit::String>& paths, bool arrivals);
    InboxFileState probe(const toolkit::String& path) const;
    Clock::time_point nextCheck() const;
    void run();
    // Checks the pending files outside the lock; returns the ready ones in
    // arrival order and forgets them. Called and returns with the lock held.
    std::vector<toolkit::String> checkPending(std::unique_lock<std::mutex>& lock);
    void handOff(std::vector<toolkit::String> ready, std::unique_lock<std::mutex>& lock);

    const InboxArrivalsOpts opts_;
    mutable std::mutex mutex_;
    // Wakes the worker: a note, or the stop.
    std::condition_variable wake_;
    // Wakes waitForHandOffs.
    mutable std::condition_variable handedOff_;
    std::map<std::string, Pending> pending_;
    Clock::time_point lastNote_;
    Clock::time_point lastCheck_;
    uint64_t nextOrder_ = 0;
    size_t handedOffCount_ = 0;
    bool stopping_ = false;
    // Last member: the worker starts once everything above is made.
    std::thread worker_;
};

} // namespace vantorel::markuptools
