#pragma once
// Operating-system threads started on a function with a user pointer, and
// the small shared record that tells whether a thread has started and ended.

#include "toolkit/RefCounted.h"

#include <atomic>
#include <cstdint>

namespace vantorel::toolkit {

class Thread : NonCopyable {
public:
    // The thread's function; its result becomes the thread's exit code.
    using Function = int (*)(void* userData);

    // Shared between the owner and the running thread: each holds one
    // reference, so the record outlives whichever of the two ends first.
    class State : public RefCounted {
    public:
        enum Status : int32_t { Created = 0, Running = 1, Finished = 2, StopRequested = 3 };

        // Created with the count 1, the creator's reference.
        State() { addRef(); }

        int32_t status() const { return status_.load(); }
        void setStatus(int32_t status) { status_.store(status); }

    protected:
        void destroy() override { delete this; }

    private:
        std::atomic<int32_t> status_{Created};
    };

    // Starts the thread at once with the default stack size.
    Thread(Function function, void* userData);
    // Waits for the thread and releases the state reference.
    ~Thread();

    // Waits for the thread without time-out and forgets it; true when the
    // wait ended because the thread ended. False when there is no thread to
    // wait for: it could not be started or was joined already.
    bool join();

    State* state() const { return state_; }
    // A process-unique number of the thread; InvalidId when starting failed.
    uint32_t id() const { return id_; }
    // True while there is a started thread that was not joined yet.
    bool joinable() const { return hasHandle_; }
    // The function's result, once join() returned true; 0 before.
    int exitCode() const { return exitCode_; }

    // The state of the thread the caller runs on; null on threads that
    // were not started by a Thread.
    static State* currentState();

    static constexpr uint32_t InvalidId = 0xFFFFFFFFu;

private:
    State* state_;
    uint32_t id_ = InvalidId;
    bool hasHandle_ = false;
    unsigned long handle_ = 0; // pthread_t
    int exitCode_ = 0;
};

// Joins the thread, releases its state reference and deletes it (null is
// ignored).
void deleteThread(Thread* thread);

} // namespace vantorel::toolkit
