// The allocator lock under contention, for thousands of rounds: a lock that
// loses a wake-up leaves a thread asleep on a free lock and the test hangs
// (ctest's time-out ends it); a lock that lets two threads in at once shows as
// overwritten blocks or arena counts that do not come back. And fork() while
// other threads allocate.
#include "toolkit/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vantorel::toolkit;

namespace {

constexpr int kRounds = 3000;
constexpr int kThreads = 4;
constexpr int kOperationsPerThread = 400;
// Without the lock held across fork() about one child in fifty found an arena
// half-changed.
constexpr int kForks = 1000;

using AllocFn = void* (*)(size_t);
using FreeFn = void (*)(size_t, void*);

// Arena blocks under the lock, taken directly so that the lock is exercised
// whatever the build routes the public entry points to.
void* lockedAlloc(size_t size) {
    Foundation& foundation = Foundation::instance();
    SemaphoreGuard guard(foundation.header());
    return foundation.table()[size]->alloc();
}

void lockedFree(size_t size, void* block) {
    Foundation& foundation = Foundation::instance();
    SemaphoreGuard guard(foundation.header());
    foundation.table()[size]->free(block);
}

// Where a thread takes its blocks and where it gives them back.
struct Route {
    AllocFn alloc;
    FreeFn free;
};

// Every distinct arena of the table.
std::vector<BufArena*> distinctArenas() {
    BufArena** table = Foundation::instance().table();
    std::vector<BufArena*> arenas{table[0]};
    for (size_t size = 4; size <= 128; size += 4)
        arenas.push_back(table[size]);
    return arenas;
}

uint32_t blocksInUse() {
    SemaphoreGuard guard(Foundation::instance().header());
    uint32_t total = 0;
    for (BufArena* arena : distinctArenas())
        total += arena->inUse();
    return total;
}

// The free blocks an arena really lists, counted by taking them until it has
// to grow. Empties the arena: only for a forked child's private copy.
uint32_t takeListedFreeBlocks(BufArena* arena) {
    const uint32_t capacity = arena->capacity();
    uint32_t listed = 0;
    while (listed <= capacity && arena->alloc() && arena->capacity() == capacity)
        ++listed;
    return listed;
}

// Whether every arena lists as many free blocks as its counts say.
bool arenasConsistent() {
    SemaphoreGuard guard(Foundation::instance().header());
    for (BufArena* arena : distinctArenas()) {
        const uint32_t expected = arena->capacity() - arena->inUse();
        if (takeListedFreeBlocks(arena) != expected)
            return false;
    }
    return true;
}

// One thread's share of a round: holds up to a few dozen blocks of varied
// sizes filled with its tag, and checks the tag of each before giving it
// back. Returns the number of blocks another thread overwrote, -1 when the
// route gave no block.
int churn(Route route, unsigned char tag, uint32_t seed) {
    std::mt19937 random(seed);
    unsigned char filled[128];
    std::memset(filled, tag, sizeof filled);
    std::deque<std::pair<size_t, unsigned char*>> held;
    int overwritten = 0;
    auto giveBackOldest = [&] {
        auto [size, block] = held.front();
        held.pop_front();
        overwritten += std::memcmp(block, filled, size) != 0;
        route.free(size, block);
    };
    for (int i = 0; i < kOperationsPerThread; ++i) {
        const size_t size = 1 + random() % 128;
        auto* block = static_cast<unsigned char*>(route.alloc(size));
        if (!block)
            return -1;
        std::memset(block, tag, size);
        held.emplace_back(size, block);
        if (held.size() > 24 || random() % 2 == 0)
            giveBackOldest();
    }
    while (!held.empty())
        giveBackOldest();
    return overwritten;
}

// Runs the rounds, thread t of each round on routes[t % routes.size()].
void runRounds(const std::vector<Route>& routes) {
    const uint32_t inUseBefore = blocksInUse();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<int> overwritten(kThreads, 0);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                overwritten[t] = churn(routes[t % routes.size()], static_cast<unsigned char>(t + 1),
                                       uint32_t(round * kThreads + t));
            });
        for (auto& thread : threads)
            thread.join();
        for (int t = 0; t < kThreads; ++t)
            ASSERT_EQ(overwritten[t], 0) << "round " << round << ", thread " << t;
        ASSERT_EQ(blocksInUse(), inUseBefore) << "round " << round;
    }
}

// Threads that churn blocks through the lock until the object goes.
class Churners {
public:
    explicit Churners(int count) {
        for (int t = 0; t < count; ++t)
            threads_.emplace_back([this, t] {
                for (uint32_t seed = t; !stop_; seed += kThreads)
                    overwritten_ += churn({lockedAlloc, lockedFree}, static_cast<unsigned char>(t + 1), seed);
            });
    }
    ~Churners() {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
    }
    Churners(const Churners&) = delete;
    Churners& operator=(const Churners&) = delete;

    int overwritten() const { return overwritten_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> overwritten_{0};
    std::vector<std::thread> threads_;
};

// A loadable module with its own copy of the toolkit and of the lock code.
class LoadedModule {
public:
    explicit LoadedModule(const char* name)
        : handle_(dlopen((std::string(VANTOREL_TEST_BINARY_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedModule() {
        if (handle_)
            dlclose(handle_);
    }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    Route route() const {
        return {reinterpret_cast<AllocFn>(dlsym(handle_, "moduleLockedAlloc")),
                reinterpret_cast<FreeFn>(dlsym(handle_, "moduleLockedFree"))};
    }

private:
    void* handle_;
};

} // namespace

TEST(SmallBlockAllocatorStress, ThreadsContendingForTheLockAllGetThrough) {
    runRounds({{lockedAlloc, lockedFree}});
}

// Each module has its own copy of the lock code: the lock must hand over
// between waiters and holders in different modules.
TEST(SmallBlockAllocatorStress, ThreadsOfSeveralModulesShareTheLock) {
    LoadedModule moduleA("alloc_module_a.so");
    LoadedModule moduleB("alloc_module_b.so");
    ASSERT_TRUE(moduleA.loaded() && moduleB.loaded()) << dlerror();
    const Route a = moduleA.route();
    const Route b = moduleB.route();
    ASSERT_TRUE(a.alloc && a.free && b.alloc && b.free);
    // Blocks cross modules: each is given back through another module.
    runRounds({{a.alloc, b.free}, {b.alloc, lockedFree}, {lockedAlloc, a.free}});
}

// The forking thread holds the lock across fork(), so a child never starts
// with an arena that another thread was changing.
TEST(SmallBlockAllocatorStress, ChildrenForkedWhileThreadsAllocateGetConsistentArenas) {
    int inconsistentChildren = 0;
    {
        Churners churners(2);
        for (int round = 0; round < kForks; ++round) {
            const pid_t child = fork();
            if (child == 0)
                _exit(arenasConsistent() ? 0 : 1);
            ASSERT_GT(child, 0);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the child crashed";
            inconsistentChildren += WEXITSTATUS(status) != 0;
        }
        EXPECT_EQ(churners.overwritten(), 0);
    }
    EXPECT_EQ(inconsistentChildren, 0);
}
