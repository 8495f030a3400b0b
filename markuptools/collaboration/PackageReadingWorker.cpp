#include "markuptools/collaboration/PackageReadingWorker.h"

#include "markuptools/collaboration/ReceivedPackages.h"

#include <wx/event.h>

#include <utility>

namespace vantorel::markuptools {

namespace {

// A delivery with its reading, queued on the worker's handler and run there.
// The delivery is moved in, never copied on the worker (CallAfter would copy
// it there and destroy the original there): what it holds, a receiver's weak
// reference for one, is only copied, run and destroyed on the user-interface
// thread, which handles the event or deletes it with the handler.
class DeliveryEvent : public wxAsyncMethodCallEvent {
public:
    DeliveryEvent(wxEvtHandler* handler, PackageReadingWorker::Delivery delivery, PackageReading reading)
        : wxAsyncMethodCallEvent(handler), delivery_(std::move(delivery)), reading_(std::move(reading)) {}

    wxEvent* Clone() const override { return new DeliveryEvent(*this); }
    void Execute() override { delivery_(reading_); }

private:
    PackageReadingWorker::Delivery delivery_;
    PackageReading reading_;
};

} // namespace

PackageReadingWorker::PackageReadingWorker()
    : deliveries_(std::make_unique<wxEvtHandler>()), worker_([this] { run(); }) {}

PackageReadingWorker::~PackageReadingWorker() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    worker_.join();
    // The handler goes last: with it, the deliveries it still holds.
}

void PackageReadingWorker::request(uint64_t tag, const toolkit::String& path, PackageReader reader,
                                   Delivery delivery) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        queue_.push_back(Request{tag, path, std::move(reader), std::move(delivery)});
    }
    wake_.notify_all();
}

void PackageReadingWorker::forget(uint64_t tag) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto at = queue_.begin(); at != queue_.end();)
        at = at->tag == tag ? queue_.erase(at) : at + 1;
    if (queue_.empty() && !reading_)
        idle_.notify_all();
}

uint64_t PackageReadingWorker::newTag() {
    std::lock_guard<std::mutex> guard(mutex_);
    return ++lastTag_;
}

bool PackageReadingWorker::waitUntilRead(std::chrono::milliseconds patience) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, patience, [this] { return queue_.empty() && !reading_; });
}

void PackageReadingWorker::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            break;
        Request next = std::move(queue_.front());
        queue_.pop_front();
        reading_ = true;
        lock.unlock();
        PackageReading reading = readPackageWith(next.path, next.reader);
        // QueueEvent may be called from any thread; the handler outlives the
        // worker.
        deliveries_->QueueEvent(new DeliveryEvent(deliveries_.get(), std::move(next.delivery), std::move(reading)));
        lock.lock();
        reading_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
    reading_ = false;
    idle_.notify_all();
}

namespace {

std::unique_ptr<PackageReadingWorker>& processWorker() {
    static std::unique_ptr<PackageReadingWorker> worker;
    return worker;
}

} // namespace

PackageReadingWorker& packageReadingWorker() {
    std::unique_ptr<PackageReadingWorker>& worker = processWorker();
    if (!worker)
        worker = std::make_unique<PackageReadingWorker>();
    return *worker;
}

void endPackageReadingWorker() { processWorker().reset(); }

} // namespace vantorel::markuptools
