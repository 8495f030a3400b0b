// The allocator lock under contention: a lock that loses a wake-up leaves a
// thread asleep on a free lock and the test hangs (ctest's time-out ends it);
// a lock that lets two threads in at once shows as overwritten blocks or
// arena counts that do not come back. And fork() while other threads
// allocate.
//
// The threads work in short phases separated by a barrier: each takes the
// lock a few dozen times, then waits for the others. A waiter whose wake-up
// is lost is then not rescued by a later release (the others soon stop
// taking the lock and wait at the barrier for it), so that every lost
// wake-up hangs the test. More threads than CI's two cores keep holders being
// preempted and waiters going to sleep, which is when a wake-up can be lost:
// the spin-then-wait lock this allocator once had hung within about a
// thousand phases.
#include "testsupport/StressRounds.h"
#include "toolkit/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::testing::stressRounds;

namespace {

constexpr int kPhases = 15000;
constexpr int kThreads = 8;
// Blocks each thread takes and gives back per phase, each under the lock.
constexpr int kBlocksPerPhase = 32;
constexpr int kForks = 300;
// Blocks taken and given back per hold of the lock while the test forks.
constexpr size_t kBlocksPerHold = 32;

using AllocFn = void* (*)(size_t);
using FreeFn = void (*)(size_t, void*);

// Arena blocks taken directly, so that the lock is exercised whatever the
// build routes the public entry points to. The caller holds the lock.
void* arenaAlloc(size_t size) { return Foundation::instance().table()[size]->alloc(); }

void arenaFree(size_t size, void* block) { Foundation::instance().table()[size]->free(block); }

// Arena blocks, each under the lock.
void* lockedAlloc(size_t size) {
    SemaphoreGuard guard(Foundation::instance().header());
    return arenaAlloc(size);
}

void lockedFree(size_t size, void* block) {
    SemaphoreGuard guard(Foundation::instance().header());
    arenaFree(size, block);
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

// A small, fast generator of block sizes: the threads' own work between
// takes of the lock stays short even in a build without optimisation, so
// that they press on the lock as hard as they can.
class SizeSource {
public:
    explicit SizeSource(uint32_t seed) : state_(seed * 2654435761u + 1) {}

    // 1 to 128 bytes.
    size_t next() { return 1 + nextWord() % 128; }
    bool coinFlip() { return nextWord() & 0x100; }

private:
    uint32_t nextWord() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    uint32_t state_;
};

// One thread's blocks: takes blocks of varied sizes through its route, fills
// each with its tag, and checks the tag of each before giving it back. Holds
// up to kMostHeld at a time, given back oldest first.
class Churner {
public:
    Churner(Route route, unsigned char tag, uint32_t seed) : route_(route), sizes_(seed) {
        std::memset(filled_, tag, sizeof filled_);
    }
    ~Churner() { giveBackAll(); }
    Churner(const Churner&) = delete;
    Churner& operator=(const Churner&) = delete;

    // Takes `blocks` blocks, giving back the oldest held ones at random.
    // False when the route gave no block.
    bool churn(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            const size_t size = sizes_.next();
            auto* block = static_cast<unsigned char*>(route_.alloc(size));
            if (!block)
                return false;
            std::memcpy(block, filled_, size);
            held_[(first_ + count_++) % kMostHeld] = {size, block};
            if (count_ == kMostHeld || sizes_.coinFlip())
                giveBackOldest();
        }
        return true;
    }

    void giveBackAll() {
        while (count_ > 0)
            giveBackOldest();
    }

    // Blocks another thread wrote into while this one held them.
    int overwritten() const { return overwritten_; }

private:
    static constexpr int kMostHeld = 25;

    void giveBackOldest() {
        auto [size, block] = held_[first_];
        first_ = (first_ + 1) % kMostHeld;
        --count_;
        overwritten_ += std::memcmp(block, filled_, size) != 0;
        route_.free(size, block);
    }

    Route route_;
    SizeSource sizes_;
    unsigned char filled_[128];
    std::array<std::pair<size_t, unsigned char*>, kMostHeld> held_{};
    int first_ = 0;
    int count_ = 0;
    int overwritten_ = 0;
};

// Lets a fixed number of threads go on only once all of them have arrived;
// the last to arrive first runs the phase's check. It sleeps on a lock of its
// own, never the allocator lock, so waiting here wakes no allocator waiter.
class PhaseBarrier {
public:
    PhaseBarrier(int parties, std::function<void()> onPhaseEnd)
        : parties_(parties), onPhaseEnd_(std::move(onPhaseEnd)) {}

    void arriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const uint64_t phase = phase_;
        if (++arrived_ < parties_) {
            allArrived_.wait(lock, [&] { return phase_ != phase; });
            return;
        }
        onPhaseEnd_();
        arrived_ = 0;
        ++phase_;
        allArrived_.notify_all();
    }

private:
    const int parties_;
    const std::function<void()> onPhaseEnd_;
    std::mutex mutex_;
    std::condition_variable allArrived_;
    int arrived_ = 0;
    uint64_t phase_ = 0;
};

// Runs the phases, thread t on routes[t % routes.size()]. At the end of every
// phase each thread has given its blocks back, so the arenas must count as
// many blocks in use as before.
void runPhases(const std::vector<Route>& routes) {
    const int phases = stressRounds(kPhases);
    const uint32_t inUseBefore = blocksInUse();
    int phase = 0;
    int firstLeakingPhase = -1;
    PhaseBarrier barrier(kThreads, [&] {
        if (firstLeakingPhase < 0 && blocksInUse() != inUseBefore)
            firstLeakingPhase = phase;
        ++phase;
    });
    std::vector<int> overwritten(kThreads, 0);
    std::vector<char> starved(kThreads, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Churner churner(routes[t % routes.size()], static_cast<unsigned char>(t + 1), uint32_t(t));
            for (int p = 0; p < phases; ++p) {
                if (!churner.churn(kBlocksPerPhase))
                    starved[t] = true;
                churner.giveBackAll();
                barrier.arriveAndWait();
            }
            overwritten[t] = churner.overwritten();
        });
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(overwritten[t], 0) << "thread " << t;
        EXPECT_FALSE(starved[t]) << "thread " << t << " got no block";
    }
    EXPECT_EQ(firstLeakingPhase, -1) << "blocks in use did not come back to " << inUseBefore;
}

// Takes blocks of random sizes and gives them back, all under one hold of
// the lock: nearly all the time an arena is half-changed.
void changeArenasInOneHold(SizeSource& sizes) {
    std::array<std::pair<size_t, void*>, kBlocksPerHold> blocks;
    SemaphoreGuard guard(Foundation::instance().header());
    for (auto& [size, block] : blocks) {
        size = sizes.next();
        block = arenaAlloc(size);
    }
    for (auto& [size, block] : blocks)
        if (block)
            arenaFree(size, block);
}

// Threads that change the arenas until the object goes: a fork() that did not
// hold the lock would copy a half-changed arena into several children in
// every hundred on two cores. They use the heap only under the lock (an
// arena's growth), so that a child never inherits a heap lock that one of
// them held.
class ArenaChangers {
public:
    explicit ArenaChangers(int count) {
        for (int t = 0; t < count; ++t)
            threads_.emplace_back([this, t] {
                SizeSource sizes(t);
                while (!stop_)
                    changeArenasInOneHold(sizes);
            });
    }
    ~ArenaChangers() {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
    }
    ArenaChangers(const ArenaChangers&) = delete;
    ArenaChangers& operator=(const ArenaChangers&) = delete;

private:
    std::atomic<bool> stop_{false};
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
    runPhases({{lockedAlloc, lockedFree}});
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
    runPhases({{a.alloc, b.free}, {b.alloc, lockedFree}, {lockedAlloc, a.free}});
}

// The forking thread holds the lock across fork(), so a child never starts
// with an arena that another thread was changing.
TEST(SmallBlockAllocatorStress, ChildrenForkedWhileThreadsAllocateGetConsistentArenas) {
    const int forks = stressRounds(kForks);
    int inconsistentChildren = 0;
    ArenaChangers changers(2);
    for (int round = 0; round < forks; ++round) {
        const pid_t child = fork();
        if (child == 0)
            _exit(arenasConsistent() ? 0 : 1);
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round << ": the child crashed";
        inconsistentChildren += WEXITSTATUS(status) != 0;
    }
    EXPECT_EQ(inconsistentChildren, 0);
}
