#pragma once
// The process-wide small-block allocator. Every module of a process (each
// plug-in and program carries its own copy of the toolkit) attaches to one
// table of arenas that lives in a named shared-memory block, so that a block
// allocated by one module may be freed by another.
//
// Lock order: the allocator lock (SemaphoreGuard) is the innermost lock of
// the library; while it is held only the heap's own lock is taken (a new
// arena chunk comes from operator new).
//
// While one thread alone has used the arenas it works on them without the
// lock (see SoleUserGate); the first other thread to take the lock ends that
// for good.

#include "toolkit/Growable.h"
#include "toolkit/RefCounted.h"
#include "toolkit/SmallBlocks.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <string>
#include <sys/types.h>

namespace vantorel::toolkit {

// Blocks of 1 to 128 bytes come from the shared arenas; 0 and larger sizes from
// the heap. The caller passes the allocated size back when freeing. Returns
// null when the arena cannot grow. Thread-safe: the arenas are used under the
// allocator lock, or by the sole user through the gate. A freed block is the
// first one handed out again, while it is still in the cache.
//
// A build with VANTOREL_PLAIN_MALLOC routes every size to the heap instead
// (operator new and sized operator delete), so that AddressSanitizer and
// LeakSanitizer see each block and check the size given back; the arenas and
// the shared block below stay built and usable directly. Every module of a
// process must be built the same way.
// (allocSmallBlock and freeSmallBlock are declared in toolkit/SmallBlocks.h.)
void freeSmallBlock8(void* block);

// The arena path of the entry points in every build: a block of 1 to 128
// bytes from its arena (null when the arena cannot grow), and its return.
void* allocArenaBlock(size_t size);
void freeArenaBlock(size_t size, void* block);

// Whether allocSmallBlock hands out arena blocks in this build.
#ifdef VANTOREL_PLAIN_MALLOC
inline constexpr bool kSmallBlocksFromArenas = false;
#else
inline constexpr bool kSmallBlocksFromArenas = true;
#endif

// Tidies every arena of the process (see BufArena::tidy): the wholly free
// chunks go back to the heap, and the free blocks are handed out in address
// order again. For a quiet moment (after a large store has gone), not for
// every free: it sorts each arena's free blocks. Thread-safe.
void tidySmallBlocks();

// Statistics of one arena.
struct ArenaStats {
    uint32_t allocations = 0;
    uint32_t failures = 0;
    uint32_t frees = 0;
    uint32_t peakInUse = 0;
};

// A pool of fixed-size blocks carved from chunks. The capacity counts blocks;
// the growth step is the number of blocks a new chunk adds at least. Blocks
// of 8 bytes and more carry a guard word while they are free, which catches
// double frees. The block freed last is handed out first; a new chunk's
// blocks come after the freed ones, in address order. A chunk's whole pages
// are made present when it is added, in one request to the kernel.
// Not locked: the allocator holds its lock (or the gate) around every call.
class BufArena : public Growable {
public:
    static constexpr uint32_t kMarker = 0x0BADBEEF;

    // With largestChunkBytes 0 every chunk the arena grows by holds growBy
    // blocks. Otherwise a chunk holds as many blocks as the arena already
    // has, so that a large arena takes its pages in large steps, but no
    // more than fit in largestChunkBytes (and never fewer than growBy).
    BufArena(int32_t growBy, uint32_t blockSize, uint32_t capacity, uint32_t largestChunkBytes = 0);
    ~BufArena() override;
    BufArena(const BufArena&) = delete;
    BufArena& operator=(const BufArena&) = delete;

    // Adds chunks until the capacity reaches n; with a smaller n (and
    // checking on) releases wholly free chunks while the capacity stays at or
    // above the larger of n and the initial capacity.
    bool reserve(uint32_t n) override;
    bool grow() override;

    // Gives the wholly free chunks back to the heap while the capacity stays
    // at or above the initial one, and links the remaining free blocks in
    // address order, so that the blocks handed out next lie together
    // however the blocks were freed. False (the arena unchanged) when there
    // is no memory for the sorting. Blocks in use are not touched.
    bool tidy();

    void* alloc();
    // False when refused (a free while no block is in use). A double free of
    // a checked block stops the process.
    bool free(void* block);

    uint32_t blockSize() const { return blockSize_; }
    bool checking() const { return checking_; }
    uint32_t inUse() const { return inUse_; }
    uint32_t chunkCount() const;
    const ArenaStats& stats() const { return stats_; }

private:
    struct Chunk {
        Chunk* next;
        uint32_t freeCounter; // used while shrinking
        uint32_t blocks;
        char* begin;
        char* end;
    };

    bool addChunk(uint32_t blocks);
    // The blocks the next chunk of a growth adds.
    uint32_t nextChunkBlocks() const;
    void appendToFreeList(char* block);
    void pushOnFreeList(char* block);
    void releaseFreeChunks(uint32_t floor);

    Chunk* chunks_ = nullptr;
    bool checking_;
    uint32_t largestChunkBytes_;
    char* freeHead_ = nullptr;
    char* freeTail_ = nullptr;
    uint32_t inUse_ = 0;
    uint32_t blockSize_;
    uint32_t stride_; // bytes between blocks: room for the link and guard, 8-aligned
    ArenaStats stats_;
};

// Lets the one thread that has used the arenas so far call them without the
// allocator lock. The first other thread that takes the lock closes the gate
// for good: it makes the sole user's last store visible (an expedited memory
// barrier over the process's threads, so that the sole user itself needs no
// fence), waits while the sole user is still inside an arena call, and from
// then on every thread takes the lock. A process whose kernel offers no such
// barrier starts with the gate closed.
//
// Lives in the shared block, so that every module of the process sees one
// gate; threads are told apart by pthread_self, which all modules share.
class SoleUserGate {
public:
    static constexpr uint64_t kNobody = 0;
    static constexpr uint64_t kClosed = ~uint64_t(0);

    // Opens the gate for the first thread to come; closes it when the
    // kernel offers no expedited barrier.
    void reset();
    // Whether self may call the arenas without the lock: it is the sole user
    // (the first thread to come becomes it) and the gate is open. After true
    // the caller calls leave() when its arena call is done. Not re-entrant:
    // the sole user entering twice stops the process.
    bool tryEnter(uint64_t self) {
        uint64_t user = user_.load(std::memory_order_relaxed);
        if (user == kNobody && user_.compare_exchange_strong(user, self, std::memory_order_acquire))
            user = self;
        if (user != self)
            return false;
        // Only the sole user ever sets busy: set here, it is set again from
        // inside an arena call (a signal handler), which the lock refuses too.
        if (busy_.load(std::memory_order_relaxed) != 0)
            enteredTwice();
        busy_.store(1, std::memory_order_relaxed);
        // Only the compiler is kept from moving the check above the store:
        // the closer's barrier orders them across processors.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (user_.load(std::memory_order_relaxed) == self)
            return true;
        busy_.store(0, std::memory_order_relaxed);
        return false;
    }
    void leave() { busy_.store(0, std::memory_order_release); }
    // Called by self with the allocator lock held: unless self is the sole
    // user, closes the gate and waits until the sole user has left it.
    void closeUnlessSoleUser(uint64_t self);
    bool isClosed() const { return user_.load(std::memory_order_acquire) == kClosed; }

    static uint64_t currentThread() { return uint64_t(pthread_self()); }

private:
    [[noreturn]] static void enteredTwice();

    std::atomic<uint64_t> user_;
    std::atomic<uint32_t> busy_;
};

// Layout of the shared block. Pointers and the lock are valid only in the
// process that made them, which the process id in the block's name
// guarantees.
struct SharedHeader {
    uint32_t sizeWord;                 // kSizeWord, written by the creator
    std::atomic<uint32_t> owner;       // process that initialised the block
    std::atomic<uint32_t> users;       // attached modules
    uint32_t magic;                    // kMagic once the table is built
    BufArena* table[129];              // arenas by request size 0..128
    pthread_mutex_t lock;              // the allocator lock, see SemaphoreGuard
    uint32_t spinCount;                // attempts on a held lock before sleeping
    uint64_t ownerStartTime;           // tells a live owner from a crashed one that had our pid
    std::atomic<uint32_t> loadedModules; // modules whose static attachment is alive
    std::atomic<uint32_t> outstanding;   // small blocks handed out and not yet freed
    SharedHeader* view;                // the initialising module's view, which every module uses
    SoleUserGate gate;                 // the lock-free way in for a sole user
};

// The named shared-memory block "/kvx-" + process id in 8 upper-case hex digits.
// The view stays mapped until close(), also past the object's life; no
// descriptor is kept.
class SharedBlock {
public:
    static constexpr size_t kMappingSize = 4096;
    static constexpr uint32_t kSizeWord = 4092;

    static std::string nameFor(pid_t processId);

    SharedBlock() = default;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;

    // Creates or opens the block; false leaves it closed. An opener that finds
    // a size word other than kSizeWord refuses the block.
    bool open(pid_t processId);
    // Unmaps the view; with unlinkName the name goes too.
    void close(bool unlinkName);
    // Gives up this block's own view for a view of the same block that
    // another module of the process mapped, and which outlives this one.
    void shareView(void* view);

    bool isOpen() const { return view_ != nullptr; }
    bool created() const { return created_; }
    uint32_t sizeWord() const { return sizeWord_; }
    SharedHeader* header() const { return static_cast<SharedHeader*>(view_); }
    pid_t processId() const { return processId_; }

private:
    bool created_ = false;
    uint32_t sizeWord_ = 0;
    void* view_ = nullptr;
    pid_t processId_ = 0;
};

// One module's attachment to the shared block, held by a static reference from
// the module's load until its unload or exit. The shared state (the arenas)
// goes when the last module has detached and the last block has come back;
// blocks still out at that point must be given back by one thread at a time.
//
// All modules of a process use the block at one address, the view of the
// module that initialised it: the lock then has one address for every module
// (and for a race detector), and a forked child keeps one block for all its
// modules (each module's fork handler gives the child a private copy of that
// view with a free lock; the parent holds the lock across fork() so that the
// child's arenas are consistent).
class Foundation : public RefCounted {
public:
    static constexpr uint32_t kMagic = 0x74747000;
    static constexpr uint32_t kSpinCount = 4567;

    // The module's attachment, created on first use in the module's own
    // memory (other attachments are made with new).
    static Foundation& instance();

    // Attaches to the block of the current process, creating and
    // initialising it when this is the first module. Stops the process when
    // the block cannot be used. layout: optional arena layout text of
    // "size:initial:perChunk" entries separated by ';' (see buildTable).
    explicit Foundation(const char* layout = "");

    BufArena** table() const;
    SharedHeader* header() const { return block_.header(); }
    uint32_t users() const;
    // Called after every small-block free.
    void blockReturned();

protected:
    void destroy() override;

private:
    void initialise(const char* layout);
    bool lastOneOut() const;
    void releaseWhenLastOneOut();
    void releaseSharedState();

    SharedBlock block_;
    std::atomic<bool> detached_{false};
};

// Holds the allocator lock of the shared block for its lifetime, and closes
// the gate of a sole user that is another thread (see SoleUserGate). The lock is
// an error-checking mutex shared between processes (the block is a shared
// mapping): a taker tries it up to spinCount times, then sleeps until the
// mutex hands the lock over, so that no release is ever lost. Not re-entrant:
// a thread that takes it twice stops the process. No recovery from a thread
// that dies holding it: the arenas would be half-changed; a block left by a
// crashed process is initialised afresh instead (see Foundation).
class SemaphoreGuard {
public:
    explicit SemaphoreGuard(SharedHeader* header);
    ~SemaphoreGuard();
    SemaphoreGuard(const SemaphoreGuard&) = delete;
    SemaphoreGuard& operator=(const SemaphoreGuard&) = delete;

private:
    SharedHeader* header_;
};

// Writes the text to standard error and aborts: the allocator's answer to a
// state it cannot continue from.
[[noreturn]] void orderlyStop(const char* text);

// Start time of a process in clock ticks since boot (field 22 of
// /proc/<pid>/stat); 0 when the process does not exist.
uint64_t processStartTime(pid_t processId);

} // namespace vantorel::toolkit
