/*
 * Delivers notifications to attached observers while the list may change underneath. visit
 * registers a cursor on its own stack, advance steps it under the lock, and the observer is called
 * with the lock released, so update may itself attach, detach or notify. detach corrects the
 * registered cursors, which is why a cursor must stay registered for as long as its visit runs.
 */
#include "toolkit/Observer.h"

#include <algorithm>

namespace vantorel::toolkit {

Subject::Subject() : observers_(-1, 64, false) {}

Subject::~Subject() {
    std::lock_guard<std::mutex> guard(lock_);
    observers_.clear();
}

void Subject::attach(Observer* observer) {
    if (!observer)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    observers_.append(observer);
}

void Subject::detach(Observer* observer) {
    std::lock_guard<std::mutex> guard(lock_);
    uint32_t index = 0;
    if (!observers_.findIndex(observer, index))
        return;
    // With A, B, C and B being visited at index 1, detaching B moves the cursor to 0, and the next
    // advance steps to 1, where C now is.
    observers_.removeAt(index);
    // Running notifications at or past the removed entry step back one, so
    // the entry that moved into its place is not skipped.
    for (Cursor* cursor : cursors_)
        if (cursor->index != UINT32_MAX && cursor->index >= index)
            cursor->index = cursor->index == 0 ? UINT32_MAX : cursor->index - 1;
}

uint32_t Subject::observerCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return observers_.count();
}

bool Subject::advance(Cursor& cursor, Observer*& observer) {
    std::lock_guard<std::mutex> guard(lock_);
    for (;;) {
        cursor.index = cursor.index == UINT32_MAX ? 0 : cursor.index + 1;
        if (cursor.index >= observers_.count())
            return false;
        observer = observers_.at(cursor.index);
        if (observer)
            return true;
    }
}

bool Subject::visit(EventArgs* args, bool stopWhenHandled, int& visited) {
    Cursor cursor{UINT32_MAX}; // before the first entry
    {
        std::lock_guard<std::mutex> guard(lock_);
        cursors_.push_back(&cursor);
    }
    bool completed = true;
    Observer* observer = nullptr;
    while (advance(cursor, observer)) {
        ++visited;
        try {
            observer->update(this, args);
        } catch (...) {
            // An observer's failure must not keep the others from hearing.
        }
        // handled is not cleared here, so args that arrive already marked stop the visit after its
        // first observer.
        if (stopWhenHandled && args && args->handled) {
            completed = false;
            break;
        }
    }
    // Observers' exceptions are held back above, so the cursor is unregistered even after a failed
    // update; left behind, it would be a dangling pointer for detach.
    std::lock_guard<std::mutex> guard(lock_);
    cursors_.erase(std::find(cursors_.begin(), cursors_.end(), &cursor));
    return completed;
}

int Subject::notify(int code) {
    if (observerCount() == 0)
        return 0;
    EventArgs args(code);
    return notifyAll(&args);
}

int Subject::notifyAll(EventArgs* args) {
    int visited = 0;
    visit(args, false, visited);
    return visited;
}

bool Subject::notify(EventArgs* args) {
    int visited = 0;
    return visit(args, true, visited);
}

} // namespace vantorel::toolkit
