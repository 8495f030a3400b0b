#include "toolkit/Thread.h"

#include <pthread.h>

#include <cstdint>
#include <type_traits>

namespace vantorel::toolkit {

static_assert(std::is_same<pthread_t, unsigned long>::value, "pthread_t is kept as unsigned long");

namespace {

// Lets code find the state of the thread it runs on.
thread_local Thread::State* currentThreadState = nullptr;

std::atomic<uint32_t> lastThreadId{0};

// Handed to the new thread, which deletes it.
struct StartRecord {
    Thread::State* state; // the thread's own reference
    Thread::Function function;
    void* userData;
};

void* threadProcedure(void* arg) {
    auto* record = static_cast<StartRecord*>(arg);
    Thread::State* state = record->state;
    currentThreadState = state;
    state->setStatus(Thread::State::Running);
    int result = record->function(record->userData);
    // A stop request stays visible until the function has returned.
    state->setStatus(Thread::State::Finished);
    currentThreadState = nullptr;
    state->release();
    delete record;
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

} // namespace

Thread::Thread(Function function, void* userData) : state_(new State) {
    auto* record = new StartRecord{state_, function, userData};
    state_->addRef();
    pthread_t handle;
    if (pthread_create(&handle, nullptr, threadProcedure, record) != 0) {
        state_->release();
        delete record;
        state_->setStatus(State::Finished);
        return;
    }
    handle_ = handle;
    hasHandle_ = true;
    uint32_t id = ++lastThreadId;
    id_ = id == InvalidId ? ++lastThreadId : id;
}

Thread::~Thread() {
    join();
    state_->release();
}

bool Thread::join() {
    if (!hasHandle_)
        return false;
    void* result = nullptr;
    bool ended = pthread_join(handle_, &result) == 0;
    hasHandle_ = false;
    if (ended)
        exitCode_ = static_cast<int>(reinterpret_cast<intptr_t>(result));
    return ended;
}

Thread::State* Thread::currentState() { return currentThreadState; }

void deleteThread(Thread* thread) { delete thread; }

} // namespace vantorel::toolkit
