#pragma once
// Reads received packages on a worker thread of its own and hands each
// reading back to the user-interface thread, so that no package, however
// it is made, holds that thread up: a package is read as its import reads
// it (twx/PackageSummary.h), which can take a fraction of a second.
//
// A request names the package, its reader (null: readPackage) and what to
// do with the reading: that delivery runs on the user-interface thread,
// posted through wx's event queue (an asynchronous call queued on an event
// handler of the worker's own), in request order. A delivery is moved to
// that thread, never copied on the worker: what it holds is copied, run and
// destroyed on the user-interface thread only. Requests are read first in,
// first out.
// forget drops the queued requests of one requester (a dialog that closes
// or lists afresh); a reading in progress is still delivered, so a delivery
// checks that its receiver still wants it.
//
// Threads: request, forget and the destructor on the user-interface
// thread; readers on the worker (readPackage may run on any thread; a
// reader given by a test must too). Lock: one mutex of its own, never held
// while reading or posting. Failure: whatever a reader throws is an
// unreadable package (readPackage's rule); nothing here throws but
// std::bad_alloc and the constructor's std::system_error.
// Lifetime: the destructor drops the queue, waits for a reading in progress
// and joins the worker; deliveries not yet run are dropped with the
// handler. The process keeps one (packageReadingWorker), ended at unload.

#include "markuptools/collaboration/InboxItem.h"
#include "toolkit/String.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class wxEvtHandler;

namespace vantorel::markuptools {

class PackageReadingWorker {
public:
    using Delivery = std::function<void(const PackageReading& reading)>;

    PackageReadingWorker();
    ~PackageReadingWorker();
    PackageReadingWorker(const PackageReadingWorker&) = delete;
    PackageReadingWorker& operator=(const PackageReadingWorker&) = delete;

    // Queues the reading of path for the requester tag.
    void request(uint64_t tag, const toolkit::String& path, PackageReader reader, Delivery delivery);
    // Drops the queued requests of tag.
    void forget(uint64_t tag);
    // A tag no requester used before (never 0).
    uint64_t newTag();

    // Waits until every request made so far was read and its delivery
    // posted; false when the patience ran out first. For tests, which then
    // let wx process its pending events to run the deliveries.
    bool waitUntilRead(std::chrono::milliseconds patience) const;

private:
    struct Request {
        uint64_t tag;
        toolkit::String path;
        PackageReader reader;
        Delivery delivery;
    };

    void run();

    std::unique_ptr<wxEvtHandler> deliveries_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    mutable std::condition_variable idle_;
    std::deque<Request> queue_;
    bool reading_ = false;
    bool stopping_ = false;
    uint64_t lastTag_ = 0;
    // Last member: the worker starts once everything above is made.
    std::thread worker_;
};

// The process's worker, made on first use.
PackageReadingWorker& packageReadingWorker();
// Ends the process's worker (unload, before wx is cleaned up); the next
// use makes a new one.
void endPackageReadingWorker();

} // namespace vantorel::markuptools
