#include "geokit/ProjContext.h"

#include <proj.h>
#include <pthread.h>

#include <mutex>
#include <vector>

namespace vantorel::geokit {

namespace {

PJ_CONTEXT* makeQuietContext() {
    PJ_CONTEXT* made = proj_context_create();
    proj_log_level(made, PJ_LOG_NONE);
    return made;
}

// Every thread context ever made, and those whose thread has ended. Lives
// until the process ends and keeps every context reachable.
class ThreadContexts {
public:
    static ThreadContexts& instance() {
        static ThreadContexts* const contexts = new ThreadContexts;
        return *contexts;
    }

    // A free context for a thread that has none; remembered for its end.
    ThreadProjContext take() {
        ThreadProjContext taken{};
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!free_.empty()) {
                taken = free_.back();
                free_.pop_back();
            } else {
                taken = {makeQuietContext(), static_cast<uint32_t>(made_.size())};
                made_.push_back(taken.context);
            }
        }
        pthread_setspecific(threadEnd_, &thisThread());
        return taken;
    }

    static ThreadProjContext& thisThread() {
        // Trivially destructible: valid until the thread's very end.
        static thread_local ThreadProjContext mine{nullptr, 0};
        return mine;
    }

private:
    ThreadContexts() { pthread_key_create(&threadEnd_, &giveBack); }

    // Runs when a thread that took a context ends.
    static void giveBack(void* slot) {
        auto& mine = *static_cast<ThreadProjContext*>(slot);
        ThreadContexts& contexts = instance();
        std::lock_guard<std::mutex> guard(contexts.lock_);
        contexts.free_.push_back(mine);
        mine = {nullptr, 0};
    }

    std::mutex lock_;
    std::vector<PJ_CONTEXT*> made_;
    std::vector<ThreadProjContext> free_;
    pthread_key_t threadEnd_;
};

} // namespace

// Both live until the process ends: definitions and transformations released
// by other static objects at exit still take the lock and free PROJ objects.
toolkit::CriticalSection& projLock() {
    static toolkit::CriticalSection* const lock = new toolkit::CriticalSection;
    return *lock;
}

pj_ctx* projContext() {
    static PJ_CONTEXT* const context = makeQuietContext();
    return context;
}

const char* projErrorText() {
    PJ_CONTEXT* context = projContext();
    const int code = proj_context_errno(context);
    if (code == 0)
        return "";
    const char* text = proj_context_errno_string(context, code);
    return text ? text : "";
}

const ThreadProjContext& threadProjContext() {
    ThreadProjContext& mine = ThreadContexts::thisThread();
    if (!mine.context)
        mine = ThreadContexts::instance().take();
    return mine;
}

} // namespace vantorel::geokit
