#pragma once
// Work that a worker thread needs done on the user-interface thread (wx
// windows and the dialog seam may only be used there), with the worker
// waiting until it is done: a worker's message box blocks that worker until
// the user has closed it, while the user-interface thread stays free.
//
// A worker queues a call with runAndWait; the call runs on the
// user-interface thread when wx gets to the CallAfter that runAndWait posts
// to the application object, or when that thread serves the queue itself
// (serve, serveUntilClosed). Calls run one at a time, in order.
// Without a wx application object nothing is posted: queued calls wait
// until the user-interface thread serves them.
//
// Lifetime: the queue is shared with the posted calls, so a call posted for
// a hand-off that is gone finds an empty queue and does nothing.
// Threads: runAndWait and close on workers; serve and serveUntilClosed on
// the user-interface thread only. An exception of a call is logged and
// counts as the call done.

#include <functional>
#include <memory>

namespace vantorel::webkit {

class UiThreadHandOff {
public:
    UiThreadHandOff();
    ~UiThreadHandOff();
    UiThreadHandOff(const UiThreadHandOff&) = delete;
    UiThreadHandOff& operator=(const UiThreadHandOff&) = delete;

    // Worker: queues the call and returns once it has run.
    void runAndWait(std::function<void()> call);
    // Worker: no more calls will come from it.
    void close();

    // User-interface thread: runs the calls queued now.
    void serve();
    // User-interface thread: runs the calls as they are queued, and returns
    // once close() was called and the queue is empty.
    void serveUntilClosed();

    struct Queue;

private:
    std::shared_ptr<Queue> queue_;
};

} // namespace vantorel::webkit
