#include "toolkit/Exception.h"
#include "toolkit/RefCounted.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace vantorel::toolkit;

namespace {

struct Counted : RefCounted {
    explicit Counted(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
    void destroy() override {
        ++destroyed_;
        delete this;
    }
    std::atomic<int>& destroyed_;
};

} // namespace

TEST(Atomic32, OperationsReportPreviousValues) {
    Atomic32 a(7);
    EXPECT_EQ(a++, 7u);
    EXPECT_EQ(a.asU32(), 8u);
    EXPECT_EQ(++a, 9u);
    EXPECT_EQ(a--, 9u);
    EXPECT_EQ(--a, 7u);

    uint32_t previous = 0;
    a.incrementBy(5, previous);
    EXPECT_EQ(previous, 7u);
    a.decrementBy(2, previous);
    EXPECT_EQ(previous, 12u);
    a.set(42, previous);
    EXPECT_EQ(previous, 10u);

    Atomic32 three(3);
    three.setIfEqual(5, 3, previous);
    EXPECT_EQ(previous, 3u);
    EXPECT_EQ(three.asU32(), 5u);
    Atomic32 four(4);
    four.setIfEqual(5, 3, previous);
    EXPECT_EQ(previous, 4u);
    EXPECT_EQ(four.asU32(), 4u);
}

TEST(RefCounted, ReleaseDestroysAtZeroOnly) {
    std::atomic<int> destroyed{0};
    auto* object = new Counted(destroyed);
    object->addRef();
    object->addRef();
    EXPECT_FALSE(object->release());
    EXPECT_EQ(object->refCount(), 1u);
    object->incrementRefBy(3);
    object->decrementRefBy(3);
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(object->release());
    EXPECT_EQ(destroyed, 1);
}

TEST(RefCounted, AddRefUnlessZeroLeavesADyingObjectAlone) {
    struct Unowned : RefCounted {
        void destroy() override {}
    } object;
    EXPECT_FALSE(object.addRefUnlessZero());
    EXPECT_EQ(object.refCount(), 0u);
    object.addRef();
    EXPECT_TRUE(object.addRefUnlessZero());
    EXPECT_EQ(object.refCount(), 2u);
}

TEST(RefCounted, ConcurrentAddAndReleaseDestroyOnce) {
    std::atomic<int> destroyed{0};
    auto* object = new Counted(destroyed);
    object->addRef(); // the test's own reference
    constexpr int kThreads = 8, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i) {
                object->addRef();
                object->release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->refCount(), 1u);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Exception, AdHocMessageSurvivesCopyAndDefaultText) {
    auto* first = new vantorel::common::AdHocException("disk full");
    vantorel::common::AdHocException copy(*first);
    delete first;
    EXPECT_STREQ(copy.what(), "disk full");

    try {
        throw vantorel::common::AdHocException("thrown");
    } catch (const vantorel::common::Exception& e) {
        EXPECT_STREQ(e.what(), "thrown");
    }
    EXPECT_STREQ(vantorel::common::Exception().what(), "There was a Vantorel Library Exception.");
    EXPECT_STREQ(vantorel::common::divideByZeroText(), "There was a divide by zero error.");
}
