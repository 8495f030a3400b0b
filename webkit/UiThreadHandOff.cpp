/*
 * Passes calls through one mutex-guarded deque, which both the posted wx events and the serving
 * functions empty through runOne. runAndWait queues an item and sleeps until the item's done flag
 * is set; runOne pops an item, runs it and sets that flag. Workers and the serving thread sleep on
 * the same condition variable, so a notification wakes them all and each checks its own condition
 * again.
 */
#include "webkit/UiThreadHandOff.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <wx/app.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace vantorel::webkit {

namespace {

struct HandOffCall {
    std::function<void()> call;
    bool done = false;
};

void logFailedCall(const char* what) {
    toolkit::Logger::get("vantorel::webkit::UiThreadHandOff")
        ->error(toolkit::String::format("A call handed to the user-interface thread failed: %s", what), __func__,
                __LINE__);
}

} // namespace

struct UiThreadHandOff::Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<HandOffCall>> calls;
    bool closed = false;

    // Runs the oldest queued call, if any; false when there was none.
    bool runOne() {
        std::shared_ptr<HandOffCall> next;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (calls.empty())
                return false;
            next = calls.front();
            calls.pop_front();
        }
        // The mutex is free while the call runs, so other workers can queue theirs meanwhile.
        try {
            next->call();
        } catch (const std::exception& e) {
            logFailedCall(e.what());
        } catch (...) {
            logFailedCall("unknown exception");
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex, after a failed call too; otherwise the worker could test the
            // flag, miss the notification and sleep on.
            next->done = true;
        }
        changed.notify_all();
        return true;
    }
};

UiThreadHandOff::UiThreadHandOff() : queue_(std::make_shared<Queue>()) {}

UiThreadHandOff::~UiThreadHandOff() = default;

void UiThreadHandOff::runAndWait(std::function<void()> call) {
    auto item = std::make_shared<HandOffCall>();
    item->call = std::move(call);
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->calls.push_back(item);
    }
    queue_->changed.notify_all();
    // CallAfter is safe from any thread: it queues an event for the
    // application object, which the user-interface thread's loop handles.
    if (wxAppConsole* app = wxAppConsole::GetInstance()) {
        // The event runs whichever call is oldest by then, not necessarily this one; if serve took
        // the call first, the event finds nothing to do.
        std::shared_ptr<Queue> queue = queue_;
        app->CallAfter([queue] { queue->runOne(); });
    }
    std::unique_lock<std::mutex> lock(queue_->mutex);
    queue_->changed.wait(lock, [&] { return item->done; });
}

void UiThreadHandOff::close() {
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->closed = true;
    }
    queue_->changed.notify_all();
}

void UiThreadHandOff::serve() {
    while (queue_->runOne()) {
    }
}

void UiThreadHandOff::serveUntilClosed() {
    for (;;) {
        serve();
        std::unique_lock<std::mutex> lock(queue_->mutex);
        queue_->changed.wait(lock, [&] { return queue_->closed || !queue_->calls.empty(); });
        // Calls still queued at close are run first: the loop ends only when both conditions hold.
        if (queue_->closed && queue_->calls.empty())
            return;
    }
}

} // namespace vantorel::webkit
