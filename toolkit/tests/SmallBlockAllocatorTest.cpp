#include "testsupport/StressRounds.h"
#include "toolkit/Semaphore.h"
#include "toolkit/SmallBlockAllocator.h"
#include "toolkit/tests/SmallBlockRouting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vantorel::toolkit;
using vantorel::testing::stressRounds;

namespace {

BufArena* arenaFor(size_t size) { return Foundation::instance().table()[size]; }

size_t openDescriptors() {
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Replaces this process's block name with a fresh mapping holding the given
// header fields, so that the next Foundation built in this process finds it.
// Only used inside death-test children.
void plantBlock(uint32_t sizeWord, uint32_t owner, uint64_t startTime) {
    const std::string name = SharedBlock::nameFor(getpid());
    shm_unlink(name.c_str());
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || ftruncate(fd, SharedBlock::kMappingSize) != 0)
        _exit(90);
    void* view = mmap(nullptr, SharedBlock::kMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        _exit(91);
    auto* h = static_cast<SharedHeader*>(view);
    h->sizeWord = sizeWord;
    h->magic = Foundation::kMagic;
    h->owner = owner;
    h->ownerStartTime = startTime;
    munmap(view, SharedBlock::kMappingSize);
    close(fd);
}

// Children that die in death tests leave their block's name behind, as a
// crashed process does; remove the names of processes that are gone.
class SmallBlockAllocatorDeathTest : public ::testing::Test {
protected:
    void TearDown() override {
        DIR* dir = opendir("/dev/shm");
        if (!dir)
            return;
        while (dirent* entry = readdir(dir)) {
            unsigned pid = 0;
            if (std::sscanf(entry->d_name, "kvx-%8X", &pid) == 1 && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
                shm_unlink((std::string("/") + entry->d_name).c_str());
        }
        closedir(dir);
    }
};

} // namespace

TEST(SmallBlockAllocator, SizeClassesShareArenasOfFourBytes) {
    BufArena** table = Foundation::instance().table();
    EXPECT_EQ(table[1], table[4]);
    EXPECT_EQ(table[2], table[4]);
    EXPECT_EQ(table[3], table[4]);
    EXPECT_NE(table[4], table[5]);
    EXPECT_EQ(table[5], table[8]);
    EXPECT_NE(table[0], table[4]);
    EXPECT_EQ(table[128]->blockSize(), 128u);
    EXPECT_EQ(table[36]->growBy(), 2048 / 36);

    const uint32_t before = arenaFor(4)->inUse();
    std::vector<void*> blocks;
    for (size_t size : {1, 2, 3, 4}) {
        blocks.push_back(allocSmallBlock(size));
        expectHeapBlockInPlainBuild(blocks.back(), size);
    }
    EXPECT_EQ(arenaFor(4)->inUse(), before + arenaBlocksFor(4));
    for (size_t size : {1, 2, 3, 4})
        freeSmallBlock(size, blocks[size - 1]);
    EXPECT_EQ(arenaFor(4)->inUse(), before);

    // 0 and 129 bytes come from the heap: no arena changes.
    const uint32_t zeroBefore = table[0]->stats().allocations;
    const uint32_t topBefore = arenaFor(128)->stats().allocations;
    void* zero = allocSmallBlock(0);
    void* big = allocSmallBlock(129);
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(big, nullptr);
    std::memset(big, 0x5A, 129);
    freeSmallBlock(0, zero);
    freeSmallBlock(129, big);
    EXPECT_EQ(table[0]->stats().allocations, zeroBefore);
    EXPECT_EQ(arenaFor(128)->stats().allocations, topBefore);
}

TEST(BufArena, FirstChunkAndFreeListOrder) {
    BufArena arena(2048 / 36, 36, 0);
    EXPECT_EQ(arena.capacity(), 0u);
    void* first = arena.alloc();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(arena.capacity(), 56u);
    EXPECT_EQ(arena.chunkCount(), 1u);
    uint32_t marker;
    std::memcpy(&marker, first, sizeof marker);
    EXPECT_EQ(marker, BufArena::kMarker);

    // The block freed last is reused first, while it is still in the cache;
    // a new chunk's blocks come after the freed ones, in address order.
    BufArena small(3, 8, 3);
    void* a = small.alloc();
    void* b = small.alloc();
    void* c = small.alloc();
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a, b);
    EXPECT_EQ(small.capacity(), 3u);
    ASSERT_TRUE(small.free(b));
    ASSERT_TRUE(small.free(a));
    EXPECT_EQ(small.alloc(), a);
    EXPECT_EQ(small.alloc(), b);
    EXPECT_EQ(small.stats().peakInUse, 3u);
    ASSERT_TRUE(small.free(c));
    ASSERT_TRUE(small.reserve(6)); // a second chunk while c is listed
    void* d = small.alloc();
    void* e = small.alloc();
    void* f = small.alloc();
    EXPECT_EQ(d, c);
    EXPECT_LT(e, f);
    EXPECT_EQ(small.chunkCount(), 2u);
}

TEST(BufArena, ChunksGrowWithTheArenaUpToTheirLargestSize) {
    // Chunks of at least 4 blocks of 24 bytes, at most 16 (384 bytes): the
    // capacity doubles from 4 to 32, then grows by 16 a chunk.
    BufArena arena(4, 24, 0, 16 * 24);
    std::vector<void*> blocks;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 64; ++i) {
        const uint32_t before = arena.capacity();
        blocks.push_back(arena.alloc());
        ASSERT_NE(blocks.back(), nullptr);
        if (arena.capacity() != before)
            capacities.push_back(arena.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 8, 16, 32, 48, 64}));
    EXPECT_EQ(arena.chunkCount(), 6u);
    // The large chunks go back whole, like any other.
    for (void* block : blocks)
        ASSERT_TRUE(arena.free(block));
    ASSERT_TRUE(arena.tidy());
    EXPECT_EQ(arena.capacity(), 0u);
    EXPECT_EQ(arena.chunkCount(), 0u);
    // A largest size below the growth step still grows by the step.
    BufArena stepped(8, 64, 0, 100);
    for (int i = 0; i < 17; ++i)
        ASSERT_NE(stepped.alloc(), nullptr);
    EXPECT_EQ(stepped.capacity(), 24u);
}

// The largest chunk counts blocks at the distance they lie apart (the
// stride: room for the free-list link and guard, 8-aligned), not at the
// size asked for: blocks smaller than their stride would otherwise make
// chunks larger than the bound.
TEST(BufArena, TheLargestChunkCountsBlocksAtTheirStride) {
    for (const uint32_t size : {1u, 7u, 8u, 13u, 20u, 36u, 100u}) {
        SCOPED_TRACE(size);
        BufArena probe(4, size, 2);
        char* first = static_cast<char*>(probe.alloc());
        char* second = static_cast<char*>(probe.alloc());
        ASSERT_TRUE(first && second);
        const uint32_t stride = uint32_t(std::max(first, second) - std::min(first, second));
        ASSERT_GT(stride, size);
        ASSERT_EQ(stride % 8, 0u);
        // At most 16 blocks a chunk: the capacity doubles from 4 to 32, then
        // grows by 16 a chunk, as for blocks that fill their stride.
        BufArena arena(4, size, 0, 16 * stride);
        std::vector<uint32_t> capacities;
        for (int i = 0; i < 64; ++i) {
            const uint32_t before = arena.capacity();
            ASSERT_NE(arena.alloc(), nullptr);
            if (arena.capacity() != before)
                capacities.push_back(arena.capacity());
        }
        EXPECT_EQ(capacities, (std::vector<uint32_t>{4, 8, 16, 32, 48, 64}));
    }
}

TEST(BufArena, FixedArenaFailsAndUncheckedFreeIsRefused) {
    BufArena fixed(0, 4, 1);
    EXPECT_FALSE(fixed.checking());
    void* only = fixed.alloc();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(fixed.alloc(), nullptr);
    EXPECT_EQ(fixed.stats().failures, 1u);
    EXPECT_TRUE(fixed.free(only));
    EXPECT_FALSE(fixed.free(only)); // nothing in use
}

TEST(BufArena, ShrinkingReserveReleasesOnlyWhollyFreeChunks) {
    BufArena arena(4, 16, 4);
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(arena.alloc());
    EXPECT_EQ(arena.capacity(), 12u);
    for (int i = 4; i < 12; ++i)
        arena.free(blocks[i]); // the two later chunks become wholly free
    arena.free(blocks[0]);     // the first chunk keeps three blocks in use
    EXPECT_TRUE(arena.reserve(0));
    EXPECT_EQ(arena.capacity(), 4u);
    EXPECT_EQ(arena.chunkCount(), 1u);
    EXPECT_EQ(arena.alloc(), blocks[0]); // the survivor's free block is still listed
}

TEST(BufArena, TidyingReleasesWhollyFreeChunksAndHandsOutTheRestInAddressOrder) {
    // Three chunks of four, none held initially: blocks freed in a scattered
    // order come back lowest address first, and the chunk left wholly free
    // goes.
    BufArena arena(4, 24, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i)
        blocks.push_back(arena.alloc());
    ASSERT_EQ(arena.chunkCount(), 3u);
    std::vector<void*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    // Chunks do not overlap: sorted[4k..4k+3] is one chunk. The middle one
    // becomes wholly free, two blocks of each other one are freed too.
    std::vector<void*> freed;
    for (int i : {11, 5, 2, 7, 8, 4, 0, 6})
        freed.push_back(sorted[size_t(i)]);
    for (void* block : freed)
        ASSERT_TRUE(arena.free(block));
    ASSERT_TRUE(arena.tidy());
    EXPECT_EQ(arena.chunkCount(), 2u);
    EXPECT_EQ(arena.capacity(), 8u);
    EXPECT_EQ(arena.inUse(), 4u);
    EXPECT_EQ(arena.alloc(), sorted[0]);
    EXPECT_EQ(arena.alloc(), sorted[2]);
    EXPECT_EQ(arena.alloc(), sorted[8]);
    EXPECT_EQ(arena.alloc(), sorted[11]);
    EXPECT_EQ(arena.inUse(), 8u);
    // The initial capacity is kept even when its chunk is wholly free.
    BufArena kept(4, 16, 4);
    void* only = kept.alloc();
    kept.free(only);
    ASSERT_TRUE(kept.tidy());
    EXPECT_EQ(kept.capacity(), 4u);
    EXPECT_EQ(kept.alloc(), only);
}

TEST(SmallBlocks, TidyingKeepsBlocksInUseAndTheirContents) {
    std::vector<char*> kept;
    std::vector<char*> dropped;
    for (int i = 0; i < 2000; ++i) {
        char* block = static_cast<char*>(allocSmallBlock(40));
        ASSERT_NE(block, nullptr);
        std::memset(block, char(i), 40);
        (i % 3 ? dropped : kept).push_back(block);
    }
    for (char* block : dropped)
        freeSmallBlock(40, block);
    tidySmallBlocks();
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(kept[i][39], char(i * 3)) << i;
        freeSmallBlock(40, kept[i]);
    }
    tidySmallBlocks();
    void* again = allocSmallBlock(40);
    EXPECT_NE(again, nullptr);
    freeSmallBlock(40, again);
}

TEST_F(SmallBlockAllocatorDeathTest, DoubleFreeStops) {
    EXPECT_DEATH(
        {
            BufArena arena(4, 8, 0);
            void* block = arena.alloc();
            arena.free(block);
            arena.free(block);
        },
        "BufArena::free: freeing freed buffer!!");
    // Through the entry points the arena's guard stops it, or in a
    // plain-malloc build the heap's or the sanitizer's check, whose text
    // depends on which one (and may go to the terminal).
    EXPECT_DEATH(
        {
            void* block = allocSmallBlock(8);
            freeSmallBlock8(block);
            freeSmallBlock8(block);
        },
        kSmallBlocksFromArenas ? "BufArena::free: freeing freed buffer!!" : "");
}

TEST_F(SmallBlockAllocatorDeathTest, WrongSizeWordIsRefused) {
    // A foreign block of a pid that is not ours: open refuses it.
    const pid_t fakePid = 0x7FFFFFF0;
    const std::string name = SharedBlock::nameFor(fakePid);
    EXPECT_EQ(name, "/kvx-7FFFFFF0");
    shm_unlink(name.c_str());
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, SharedBlock::kMappingSize), 0);
    const uint32_t wrongSize = 4096;
    ASSERT_EQ(pwrite(fd, &wrongSize, sizeof wrongSize, 0), ssize_t(sizeof wrongSize));
    close(fd);
    SharedBlock block;
    EXPECT_FALSE(block.open(fakePid));
    EXPECT_FALSE(block.isOpen());
    shm_unlink(name.c_str());

    EXPECT_DEATH(
        {
            plantBlock(17, 0, 0);
            new Foundation();
        },
        "Foundation::Foundation: no access to shared memory!!");
}

TEST_F(SmallBlockAllocatorDeathTest, StaleBlockOfCrashedProcessIsTakenOver) {
    // A block left by a crashed process that had our pid: same owner id, other
    // start time. It is taken over and initialised afresh, here with a layout.
    EXPECT_EXIT(
        {
            plantBlock(SharedBlock::kSizeWord, uint32_t(getpid()), 1);
            Foundation* fresh = new Foundation("36:10:5");
            bool ok = fresh->users() == 1 && fresh->header()->ownerStartTime == processStartTime(getpid()) &&
                      fresh->table()[36]->capacity() == 10 && fresh->table()[36]->growBy() == 5 &&
                      fresh->table()[33] == fresh->table()[36] && fresh->table()[40]->growBy() == 2048 / 40;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // A block whose owner is another process that still runs is not taken.
    EXPECT_DEATH(
        {
            pid_t parent = getppid();
            plantBlock(SharedBlock::kSizeWord, uint32_t(parent), processStartTime(parent));
            new Foundation();
        },
        "Foundation::Foundation: shared memory incompatible\\? in-use\\?");
}

TEST_F(SmallBlockAllocatorDeathTest, LastBlockBackAfterDetachingReleasesTheSharedState) {
    // A module detaches while a block is still out: the arenas stay until the
    // block comes back, and then go.
    EXPECT_EXIT(
        {
            plantBlock(SharedBlock::kSizeWord, uint32_t(getpid()), 1);
            Foundation* late = new Foundation();
            late->addRef();
            ++late->header()->outstanding;
            late->release();
            const bool kept = late->header()->magic == Foundation::kMagic && late->users() == 0;
            --late->header()->outstanding;
            late->blockReturned(); // deletes late once the state is released
            SharedBlock probe;
            const bool released = probe.open(getpid()) && probe.header()->magic == 0 && probe.header()->users == 0;
            _exit(kept && released ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SmallBlockAllocator, ConcurrentAllocationsNeverShareABlock) {
    constexpr int kThreads = 8, kRounds = 4000;
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &corrupt] {
            std::mt19937 random(t);
            std::vector<std::pair<size_t, unsigned char*>> held;
            for (int i = 0; i < kRounds; ++i) {
                size_t size = 1 + random() % 128;
                auto* block = static_cast<unsigned char*>(allocSmallBlock(size));
                std::memset(block, t + 1, size);
                held.emplace_back(size, block);
                if (held.size() > 32 || random() % 3 == 0) {
                    auto [oldSize, old] = held.front();
                    for (size_t b = 0; b < oldSize; ++b)
                        if (old[b] != t + 1)
                            ++corrupt;
                    freeSmallBlock(oldSize, old);
                    held.erase(held.begin());
                }
            }
            for (auto [size, block] : held)
                freeSmallBlock(size, block);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(corrupt, 0);
}

TEST(SmallBlockAllocator, TwoLoadedModulesShareOneTable) {
    const std::string dir = VANTOREL_TEST_BINARY_DIR;
    const size_t descriptorsBefore = openDescriptors();
    void* moduleA = dlopen((dir + "/alloc_module_a.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    void* moduleB = dlopen((dir + "/alloc_module_b.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(moduleA, nullptr) << dlerror();
    ASSERT_NE(moduleB, nullptr) << dlerror();
    using AllocFn = void* (*)(size_t);
    using FreeFn = void (*)(size_t, void*);
    using PointerFn = void* (*)();
    auto allocA = reinterpret_cast<AllocFn>(dlsym(moduleA, "moduleAlloc"));
    auto freeB = reinterpret_cast<FreeFn>(dlsym(moduleB, "moduleFree"));
    auto tableA = reinterpret_cast<PointerFn>(dlsym(moduleA, "moduleTable"));
    auto tableB = reinterpret_cast<PointerFn>(dlsym(moduleB, "moduleTable"));
    auto foundationA = reinterpret_cast<PointerFn>(dlsym(moduleA, "moduleFoundation"));
    auto foundationB = reinterpret_cast<PointerFn>(dlsym(moduleB, "moduleFoundation"));
    ASSERT_TRUE(allocA && freeB && tableA && tableB && foundationA && foundationB);

    // Each module has its own attachment (its own copy of the code) ...
    EXPECT_NE(foundationA(), foundationB());
    EXPECT_NE(foundationA(), static_cast<void*>(&Foundation::instance()));
    EXPECT_EQ(Foundation::instance().users(), 3u);
    // ... but all use the block, and its lock, at one address.
    EXPECT_EQ(tableA(), tableB());
    EXPECT_EQ(tableA(), static_cast<void*>(Foundation::instance().table()));

    const uint32_t before = arenaFor(24)->inUse();
    void* block = allocA(24);
    ASSERT_NE(block, nullptr);
    expectHeapBlockInPlainBuild(block, 24);
    EXPECT_EQ(arenaFor(24)->inUse(), before + arenaBlocksFor(1));
    freeB(24, block);
    EXPECT_EQ(arenaFor(24)->inUse(), before);

    // A forked child's modules keep sharing one (private) block: one module
    // going is seen by the others.
    EXPECT_EXIT(
        {
            dlclose(moduleA);
            _exit(Foundation::instance().users() == 2 && tableB() == Foundation::instance().table() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Unloading a module keeps the others working.
    dlclose(moduleA);
    void* again = allocSmallBlock(24);
    EXPECT_NE(again, nullptr);
    freeSmallBlock(24, again);
    dlclose(moduleB);
    EXPECT_EQ(Foundation::instance().users(), 1u);
    // The attachments the modules left behind hold no descriptor.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

namespace {

// A plain counter that threads raise through a gate as the allocator uses
// it: the sole user through the gate, every other thread under a lock that
// closes the gate first. A thread let in while another is inside shows as
// a lost raise (and as a race under ThreadSanitizer).
struct GatedCounter {
    SoleUserGate gate;
    std::mutex lock;
    uint64_t value = 0;
    std::atomic<uint64_t> throughGate{0};

    void raise() {
        const uint64_t self = SoleUserGate::currentThread();
        if (gate.tryEnter(self)) {
            ++value;
            gate.leave();
            ++throughGate;
            return;
        }
        std::lock_guard<std::mutex> guard(lock);
        gate.closeUnlessSoleUser(self);
        ++value;
    }
};

} // namespace

TEST(SoleUserGate, SoleUserGoesWithoutTheLockUntilASecondThreadComes) {
    constexpr int kThreads = 4, kRaises = 3000, kAloneFirst = 200;
    const int rounds = stressRounds(20);
    for (int round = 0; round < rounds; ++round) {
        GatedCounter counter;
        counter.gate.reset();
        ASSERT_FALSE(counter.gate.isClosed()) << "the kernel offers no expedited memory barrier";
        // The first thread works alone for a while, then goes on while the
        // others come: the gate closes under it, mid-stream.
        std::atomic<bool> othersMayStart{false};
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            for (int i = 0; i < kRaises; ++i) {
                counter.raise();
                if (i == kAloneFirst)
                    othersMayStart = true;
            }
        });
        for (int t = 1; t < kThreads; ++t)
            threads.emplace_back([&] {
                while (!othersMayStart)
                    std::this_thread::yield();
                for (int i = 0; i < kRaises; ++i)
                    counter.raise();
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(counter.value, uint64_t(kThreads) * kRaises);
        EXPECT_GT(counter.throughGate, uint64_t(kAloneFirst));
        EXPECT_LT(counter.throughGate, uint64_t(kThreads) * kRaises);
        EXPECT_TRUE(counter.gate.isClosed());
    }
}

TEST(SoleUserGate, AllocatorLockClosesTheGateOfAnotherThreadOnly) {
    GatedCounter counter;
    counter.gate.reset();
    ASSERT_TRUE(counter.gate.tryEnter(SoleUserGate::currentThread()));
    counter.gate.leave();
    // The sole user itself taking the lock keeps its way in ...
    counter.gate.closeUnlessSoleUser(SoleUserGate::currentThread());
    EXPECT_FALSE(counter.gate.isClosed());
    // ... another thread taking it closes it, for the sole user too.
    std::thread([&] { counter.gate.closeUnlessSoleUser(SoleUserGate::currentThread()); }).join();
    EXPECT_TRUE(counter.gate.isClosed());
    EXPECT_FALSE(counter.gate.tryEnter(SoleUserGate::currentThread()));
}

TEST_F(SmallBlockAllocatorDeathTest, SoleUserEnteringTwiceStops) {
    EXPECT_DEATH(
        {
            SoleUserGate gate;
            gate.reset();
            const uint64_t self = SoleUserGate::currentThread();
            if (gate.tryEnter(self))
                gate.tryEnter(self);
        },
        "SoleUserGate: entered twice by the sole user!!");
}

TEST(SoleUserGate, ArenaCallsSwitchToTheLockWhenASecondThreadAllocates) {
    // A fresh process, whose main thread is the sole user so far.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SharedHeader* h = Foundation::instance().header();
            const uint32_t outstandingBefore = h->outstanding;
            const uint32_t inUseBefore = arenaFor(40)->inUse();
            std::vector<void*> mine;
            for (int i = 0; i < 100; ++i)
                mine.push_back(allocArenaBlock(40));
            const bool openWhileAlone = !h->gate.isClosed();
            // The freed block is the next one handed out.
            freeArenaBlock(40, mine.back());
            const bool reused = allocArenaBlock(40) == mine.back();
            // A second thread frees the main thread's blocks and takes its
            // own; then both go on under the lock.
            std::vector<void*> theirs;
            std::thread([&] {
                for (void* block : mine)
                    freeArenaBlock(40, block);
                for (int i = 0; i < 50; ++i)
                    theirs.push_back(allocArenaBlock(40));
            }).join();
            const bool closed = h->gate.isClosed();
            void* again = allocArenaBlock(40);
            theirs.push_back(again);
            for (void* block : theirs)
                freeArenaBlock(40, block);
            const bool balanced = h->outstanding == outstandingBefore && arenaFor(40)->inUse() == inUseBefore;
            _exit(openWhileAlone && reused && closed && balanced ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Semaphore, ClipsAndRefusesOutOfRangeRequests) {
    Semaphore big(40000);
    EXPECT_EQ(big.available(), Semaphore::kMaximum);
    EXPECT_TRUE(big.acquire(0).isEmpty());
    EXPECT_TRUE(big.acquire(Semaphore::kMaximum + 1).isEmpty());
    {
        SemaphoreLock lock = big.acquire(100);
        EXPECT_EQ(lock.units(), 100u);
        EXPECT_EQ(big.available(), Semaphore::kMaximum - 100);
    }
    EXPECT_EQ(big.available(), Semaphore::kMaximum);
}

TEST(Semaphore, KeepOnlyGivesBackTheRest) {
    Semaphore pool(10);
    {
        SemaphoreLock lock = pool.acquire(10);
        lock.keepOnly(1);
        EXPECT_EQ(lock.units(), 1u);
        EXPECT_EQ(pool.available(), 9u);
        lock.keepOnly(3); // holds fewer: nothing changes
        EXPECT_EQ(lock.units(), 1u);
    }
    EXPECT_EQ(pool.available(), 10u);
}

TEST(Semaphore, ManyUnitRequestsNeverDeadlock) {
    // Two or more callers asking for most of the units: with units taken one
    // by one each could hold part and wait forever.
    Semaphore pool(10);
    std::atomic<int> maxHeld{0};
    std::atomic<int> held{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                SemaphoreLock lock = pool.acquire(7);
                int now = held += 7;
                int seen = maxHeld;
                while (now > seen && !maxHeld.compare_exchange_weak(seen, now)) {
                }
                held -= 7;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(maxHeld, 7);
    EXPECT_EQ(pool.available(), 10u);
}
