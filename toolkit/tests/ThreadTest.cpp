#include "toolkit/Thread.h"

#include <gtest/gtest.h>

namespace vantorel::toolkit {
namespace {

struct Seen {
    Thread::State* state = nullptr;
    int32_t status = -1;
};

int recordCurrentState(void* userData) {
    auto* seen = static_cast<Seen*>(userData);
    seen->state = Thread::currentState();
    seen->status = seen->state ? seen->state->status() : -1;
    return 7;
}

TEST(ThreadTest, RunsTheFunctionAndReportsItsResultOnce) {
    Seen seen;
    Thread thread(recordCurrentState, &seen);
    ASSERT_TRUE(thread.joinable());
    EXPECT_NE(thread.id(), Thread::InvalidId);
    EXPECT_TRUE(thread.join());
    EXPECT_EQ(thread.exitCode(), 7);
    EXPECT_EQ(thread.state()->status(), Thread::State::Finished);
    // The function found its own state through the thread-local slot.
    EXPECT_EQ(seen.state, thread.state());
    EXPECT_EQ(seen.status, Thread::State::Running);
    EXPECT_FALSE(thread.join());
    EXPECT_FALSE(thread.joinable());
}

TEST(ThreadTest, OtherThreadsHaveNoState) { EXPECT_EQ(Thread::currentState(), nullptr); }

TEST(ThreadTest, StateOutlivesTheThreadWhileReferenced) {
    // One record each: the two threads run at the same time.
    Seen seen, seenByOther;
    Thread* thread = new Thread(recordCurrentState, &seen);
    Thread* other = new Thread(recordCurrentState, &seenByOther);
    EXPECT_NE(thread->id(), other->id());
    Thread::State* otherState = other->state();
    EXPECT_TRUE(other->join());
    // Each thread found its own state, not the other's.
    EXPECT_EQ(seenByOther.state, otherState);
    deleteThread(other);
    Thread::State* state = thread->state();
    state->addRef();
    deleteThread(thread); // joins first
    EXPECT_EQ(seen.state, state);
    EXPECT_EQ(state->refCount(), 1u);
    EXPECT_EQ(state->status(), Thread::State::Finished);
    EXPECT_TRUE(state->release());
    deleteThread(nullptr);
}

} // namespace
} // namespace vantorel::toolkit
