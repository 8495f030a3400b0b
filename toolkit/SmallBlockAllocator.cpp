#include "toolkit/SmallBlockAllocator.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/membarrier.h>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// LeakSanitizer comes with AddressSanitizer (GCC says so by a macro, clang
// by a feature test).
#if defined(__SANITIZE_ADDRESS__)
#define VANTOREL_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTOREL_LEAK_CHECKED 1
#endif
#endif
#ifdef VANTOREL_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace vantorel::toolkit {

static_assert(sizeof(SharedHeader) <= SharedBlock::kMappingSize, "shared header exceeds the block");

namespace {

constexpr uint32_t kSmallLimit = 128;
constexpr uint32_t kChunkBytes = 2048;
// The largest chunk the table's arenas grow by (see BufArena's constructor).
constexpr uint32_t kLargestChunkBytes = 64 * 1024;
constexpr size_t kLinkSize = sizeof(void*);
constexpr size_t kGuardOffset = kLinkSize; // the word after the free-list link

char* nextOf(const char* block) {
    char* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setNext(char* block, char* next) { std::memcpy(block, &next, sizeof next); }

uint32_t readWord(const char* block, size_t offset) {
    uint32_t word;
    std::memcpy(&word, block + offset, sizeof word);
    return word;
}

void writeWord(char* block, size_t offset, uint32_t word) { std::memcpy(block + offset, &word, sizeof word); }

uint32_t roundUp8(uint32_t n) { return (n + 7) & ~7u; }

// Has the kernel give the memory's whole pages at once. A page touched
// first one by one costs a fault each, and a fault costs several times the
// page's share of one request for many (over ten times in some virtual
// machines). A kernel without the request leaves the pages to fault one by
// one, as before.
void populatePages(char* begin, char* end) {
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = uintptr_t(end) & ~(page - 1);
    if (last > first)
        (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)end;
#endif
}

} // namespace

// ---------------------------------------------------------------- BufArena

BufArena::BufArena(int32_t growBy, uint32_t blockSize, uint32_t capacity, uint32_t largestChunkBytes)
    : Growable(growBy, capacity),
      checking_(blockSize >= 8),
      largestChunkBytes_(largestChunkBytes),
      blockSize_(std::max<uint32_t>(blockSize, 4)) {
    stride_ = roundUp8(std::max<uint32_t>(blockSize_, checking_ ? kGuardOffset + 4 : kLinkSize));
    setCapacity(0);
    if (capacity)
        addChunk(capacity);
}

BufArena::~BufArena() {
    while (chunks_) {
        Chunk* next = chunks_->next;
        delete[] chunks_->begin;
        delete chunks_;
        chunks_ = next;
    }
}

uint32_t BufArena::chunkCount() const {
    uint32_t n = 0;
    for (Chunk* c = chunks_; c; c = c->next)
        ++n;
    return n;
}

bool BufArena::addChunk(uint32_t blocks) {
    if (blocks == 0)
        return false;
    char* memory = new (std::nothrow) char[size_t(stride_) * blocks];
    Chunk* chunk = memory ? new (std::nothrow) Chunk{chunks_, 0, blocks, memory, memory + size_t(stride_) * blocks} : nullptr;
    if (!chunk) {
        delete[] memory;
        return false;
    }
    // The blocks are written right below, and handed out soon after.
    populatePages(chunk->begin, chunk->end);
    chunks_ = chunk;
    // Link the blocks in address order and append the chain to the free
    // list, after the freed blocks, which are warmer.
    for (char* block = chunk->begin; block < chunk->end; block += stride_) {
        if (checking_)
            writeWord(block, kGuardOffset, kMarker);
        appendToFreeList(block);
    }
    setCapacity(capacity() + blocks);
    return true;
}

void BufArena::pushOnFreeList(char* block) {
    setNext(block, freeHead_);
    if (!freeHead_)
        freeTail_ = block;
    freeHead_ = block;
}

void BufArena::appendToFreeList(char* block) {
    setNext(block, nullptr);
    if (freeTail_)
        setNext(freeTail_, block);
    else
        freeHead_ = block;
    freeTail_ = block;
}

bool BufArena::grow() {
    if (growBy() <= 0)
        return false;
    const uint32_t blocks = nextChunkBlocks();
    if (blocks > UINT32_MAX - capacity())
        return false;
    return addChunk(blocks);
}

uint32_t BufArena::nextChunkBlocks() const {
    const uint32_t step = uint32_t(growBy());
    if (largestChunkBytes_ == 0)
        return step;
    // As many blocks as the arena holds (it doubles), within the bounds.
    const uint32_t largest = std::max(step, largestChunkBytes_ / stride_);
    return std::clamp(capacity(), step, largest);
}

bool BufArena::reserve(uint32_t n) {
    if (n > capacity()) {
        if (growBy() <= 0)
            return false;
        while (capacity() < n) {
            if (!addChunk(uint32_t(growBy())))
                return false;
        }
        return true;
    }
    if (n < capacity() && checking_)
        releaseFreeChunks(std::max(n, initialCapacity()));
    return true;
}

void BufArena::releaseFreeChunks(uint32_t floor) {
    for (Chunk* c = chunks_; c; c = c->next)
        c->freeCounter = 0;
    for (char* block = freeHead_; block; block = nextOf(block)) {
        for (Chunk* c = chunks_; c; c = c->next) {
            if (block >= c->begin && block < c->end) {
                ++c->freeCounter;
                break;
            }
        }
    }
    Chunk** link = &chunks_;
    while (*link) {
        Chunk* c = *link;
        if (c->freeCounter != c->blocks || capacity() - c->blocks < floor) {
            link = &c->next;
            continue;
        }
        // Drop the chunk's blocks from the free list, keeping the others' order.
        char* head = nullptr;
        char* tail = nullptr;
        for (char* block = freeHead_; block;) {
            char* next = nextOf(block);
            if (block < c->begin || block >= c->end) {
                setNext(block, nullptr);
                if (tail)
                    setNext(tail, block);
                else
                    head = block;
                tail = block;
            }
            block = next;
        }
        freeHead_ = head;
        freeTail_ = tail;
        setCapacity(capacity() - c->blocks);
        *link = c->next;
        delete[] c->begin;
        delete c;
    }
}

bool BufArena::tidy() {
    std::vector<char*> blocks;
    std::vector<Chunk*> chunks;
    try {
        blocks.reserve(capacity() - inUse_);
        for (Chunk* c = chunks_; c; c = c->next)
            chunks.push_back(c);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (char* block = freeHead_; block; block = nextOf(block))
        blocks.push_back(block);
    std::sort(blocks.begin(), blocks.end());
    const auto byAddress = [](const Chunk* a, const Chunk* b) { return a->begin < b->begin; };
    std::sort(chunks.begin(), chunks.end(), byAddress);
    // Chunks and free blocks are both in address order: one sweep finds
    // each chunk's free blocks, drops wholly free chunks and links the rest.
    freeHead_ = freeTail_ = nullptr;
    chunks_ = nullptr;
    Chunk** link = &chunks_;
    size_t next = 0;
    for (Chunk* c : chunks) {
        const size_t first = next;
        while (next < blocks.size() && blocks[next] < c->end)
            ++next;
        if (next - first == c->blocks && capacity() - c->blocks >= initialCapacity()) {
            setCapacity(capacity() - c->blocks);
            delete[] c->begin;
            delete c;
            continue;
        }
        for (size_t i = first; i < next; ++i)
            appendToFreeList(blocks[i]);
        *link = c;
        link = &c->next;
    }
    *link = nullptr;
    return true;
}

void* BufArena::alloc() {
    if (!freeHead_ && !BufArena::grow()) {
        ++stats_.failures;
        return nullptr;
    }
    char* block = freeHead_;
    freeHead_ = nextOf(block);
    if (freeHead_) {
        // The next block handed out is fetched while the caller works: a
        // free list that has come apart over many chunks would otherwise
        // cost a cache miss at each allocation.
        __builtin_prefetch(freeHead_, 1);
    } else {
        freeTail_ = nullptr;
    }
    writeWord(block, 0, kMarker);
    if (checking_)
        writeWord(block, kGuardOffset, 0);
    ++stats_.allocations;
    ++inUse_;
    stats_.peakInUse = std::max(stats_.peakInUse, inUse_);
    return block;
}

bool BufArena::free(void* p) {
    char* block = static_cast<char*>(p);
    if (checking_) {
        if (readWord(block, kGuardOffset) == kMarker)
            orderlyStop("BufArena::free: freeing freed buffer!!");
        writeWord(block, kGuardOffset, kMarker);
    }
    if (inUse_ == 0)
        return false;
    pushOnFreeList(block);
    ++stats_.frees;
    --inUse_;
    return true;
}

// ------------------------------------------------------------- SharedBlock

std::string SharedBlock::nameFor(pid_t processId) {
    char name[32];
    std::snprintf(name, sizeof name, "/kvx-%08X", unsigned(processId));
    return name;
}

bool SharedBlock::open(pid_t processId) {
    processId_ = processId;
    const std::string name = nameFor(processId);
    created_ = true;
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created_ = false;
        fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return false;
    struct stat info {};
    bool sized = created_ ? ftruncate(fd, kMappingSize) == 0
                          : fstat(fd, &info) == 0 && size_t(info.st_size) >= kMappingSize;
    void* view = sized ? mmap(nullptr, kMappingSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor: an attachment left behind by an
    // unloaded module holds no descriptor.
    ::close(fd);
    if (view == MAP_FAILED) {
        if (created_)
            shm_unlink(name.c_str());
        return false;
    }
    if (created_)
        std::memcpy(view, &kSizeWord, sizeof kSizeWord);
    std::memcpy(&sizeWord_, view, sizeof sizeWord_);
    if (sizeWord_ != kSizeWord) {
        munmap(view, kMappingSize);
        return false;
    }
    view_ = view;
    return true;
}

void SharedBlock::shareView(void* view) {
    if (view_ && view_ != view)
        munmap(view_, kMappingSize);
    view_ = view;
}

void SharedBlock::close(bool unlinkName) {
    if (view_)
        munmap(view_, kMappingSize);
    view_ = nullptr;
    if (unlinkName)
        shm_unlink(nameFor(processId_).c_str());
}

// ----------------------------------------------------------- lock and stop

void orderlyStop(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
}

uint64_t processStartTime(pid_t processId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(processId));
    FILE* file = std::fopen(path, "re");
    if (!file)
        return 0;
    char buffer[1024];
    size_t length = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    // The command name (field 2) may hold spaces and parentheses: count the
    // fields from the last ')'.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return 0;
    int field = 2;
    while (*p && field < 22) {
        if (*p++ == ' ')
            ++field;
    }
    return std::strtoull(p, nullptr, 10);
}

namespace {

void pauseWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

void initialiseLock(SharedHeader* header) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
    const int result = pthread_mutex_init(&header->lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (result != 0)
        orderlyStop("Foundation::Foundation: no allocator lock!!");
}

// 0 when taken; EDEADLK when this thread holds it already.
int takeLock(SharedHeader* header) {
    for (uint32_t i = 0; i < header->spinCount; ++i) {
        if (pthread_mutex_trylock(&header->lock) == 0)
            return 0;
        pauseWhileSpinning();
    }
    return pthread_mutex_lock(&header->lock);
}

// Registers the process for expedited barriers (a forked child inherits
// the registration); false when the kernel offers none.
bool expeditedBarrierAvailable() {
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Makes every other running thread of the process pass a full memory barrier.
void expeditedBarrier() {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) != 0)
        orderlyStop("SoleUserGate: no memory barrier over the threads!!");
}

// Spins on a waited-for condition this often before giving the processor up.
constexpr uint32_t kSpinsBeforeYield = 64;

} // namespace

// ------------------------------------------------------------ SoleUserGate

void SoleUserGate::reset() {
    user_.store(expeditedBarrierAvailable() ? kNobody : kClosed);
    busy_.store(0);
}

void SoleUserGate::enteredTwice() { orderlyStop("SoleUserGate: entered twice by the sole user!!"); }

void SoleUserGate::closeUnlessSoleUser(uint64_t self) {
    uint64_t user = user_.load(std::memory_order_relaxed);
    if (user == kClosed || user == self)
        return;
    user = user_.exchange(kClosed, std::memory_order_acq_rel);
    if (user == kNobody || user == kClosed || user == self)
        return;
    // The sole user stores busy before it checks the gate; the barrier makes
    // that store seen here, or the closed gate seen there.
    expeditedBarrier();
    for (uint32_t spins = 0; busy_.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < kSpinsBeforeYield)
            pauseWhileSpinning();
        else
            sched_yield();
    }
}

SemaphoreGuard::SemaphoreGuard(SharedHeader* header) : header_(header) {
    const int result = takeLock(header_);
    if (result == EDEADLK)
        orderlyStop("SemaphoreGuard: allocator lock taken twice by one thread!!");
    if (result != 0)
        orderlyStop("SemaphoreGuard: allocator lock unusable!!");
    header_->gate.closeUnlessSoleUser(SoleUserGate::currentThread());
}

SemaphoreGuard::~SemaphoreGuard() { pthread_mutex_unlock(&header_->lock); }

// -------------------------------------------------------------- Foundation

namespace {

Foundation* gFoundation = nullptr; // this module's attachment
// Where the module's attachment lives: in the module's own memory, never
// destroyed at exit, so that an attachment an unloaded module leaves behind
// (while other modules keep the block) goes with the module.
alignas(Foundation) unsigned char gFoundationStorage[sizeof(Foundation)];

bool processIsAlive(pid_t processId, uint64_t startTime) {
    if (kill(processId, 0) != 0 && errno != EPERM)
        return false;
    return processStartTime(processId) == startTime;
}

uint32_t processorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return uint32_t(CPU_COUNT(&set));
}

// Reads a number in decimal, octal (leading 0) or hexadecimal (leading 0x).
bool readNumber(const char*& p, unsigned long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtoul(p, &end, 0);
    if (end == p || errno)
        return false;
    p = end;
    return true;
}

// Creates the arenas a layout text names: entries "size:initial:perChunk"
// separated by ';', sizes multiples of 4 from 4 to 128. Malformed entries are
// skipped.
void applyLayout(BufArena** table, const char* layout) {
    const char* p = layout ? layout : "";
    while (*p) {
        unsigned long size = 0, initial = 0, perChunk = 0;
        bool ok = readNumber(p, size) && *p++ == ':' && readNumber(p, initial) && *p++ == ':' &&
                  readNumber(p, perChunk);
        if (ok && size >= 4 && size <= kSmallLimit && size % 4 == 0 && !table[size] && perChunk <= INT32_MAX)
            table[size] = new BufArena(int32_t(perChunk), uint32_t(size), uint32_t(initial));
        while (*p && *p != ';')
            ++p;
        if (*p == ';')
            ++p;
    }
}

void buildTable(BufArena** table, const char* layout) {
    std::fill(table, table + kSmallLimit + 1, nullptr);
    applyLayout(table, layout);
    table[0] = new BufArena(0, 4, 0);
    for (uint32_t size = 4; size <= kSmallLimit; size += 4) {
        if (!table[size])
            table[size] = new BufArena(int32_t(kChunkBytes / size), size, 0, kLargestChunkBytes);
        table[size - 3] = table[size - 2] = table[size - 1] = table[size];
    }
}

// LeakSanitizer looks for pointers in the heap, stacks and globals, never in
// a shared mapping: the arenas of the table, which the shared block alone
// points to, would read as leaked at every leak check made while the
// process runs (a fuzzer makes them after inputs). The block is scanned too
// while it holds a table.
void watchTable(SharedHeader* header) {
#ifdef VANTOREL_LEAK_CHECKED
    __lsan_register_root_region(header, SharedBlock::kMappingSize);
#else
    (void)header;
#endif
}

void unwatchTable(SharedHeader* header) {
#ifdef VANTOREL_LEAK_CHECKED
    __lsan_unregister_root_region(header, SharedBlock::kMappingSize);
#else
    (void)header;
#endif
}

void destroyArena(BufArena* arena) {
    // Non-virtual destruction: the arena's vtable may belong to a module that
    // has been unloaded since.
    arena->BufArena::~BufArena();
    ::operator delete(arena);
}

void destroyTable(BufArena** table) {
    for (uint32_t size = kSmallLimit; size >= 4; size -= 4)
        destroyArena(table[size]);
    destroyArena(table[0]);
    std::fill(table, table + kSmallLimit + 1, nullptr);
}

// Fork handlers, one set per module. The forking thread holds the lock across
// fork() so that no arena is half-changed in the child. Every module's
// prepare handler runs on the one lock; the first takes it, the others find
// it held by their own thread (EDEADLK) and leave the release to the first.
bool gLockHeldForFork = false;

SharedHeader* attachedHeader() { return gFoundation ? gFoundation->header() : nullptr; }

// A sole user other than the forking thread might be inside an arena call:
// the gate closes first.
void lockBeforeFork() {
    if (SharedHeader* h = attachedHeader()) {
        gLockHeldForFork = takeLock(h) == 0;
        if (gLockHeldForFork)
            h->gate.closeUnlessSoleUser(SoleUserGate::currentThread());
    }
}

void unlockAfterForkInParent() {
    if (gLockHeldForFork)
        pthread_mutex_unlock(&attachedHeader()->lock);
    gLockHeldForFork = false;
}

// A forked child would otherwise share the parent's lock and counters through
// the MAP_SHARED view while holding its own copies of the arenas: give the
// child a private copy of the header with a free lock. All modules use the
// one view, so the child's modules keep sharing one copy (the handlers of the
// later modules copy the copy).
void privatiseViewInChild() {
    gLockHeldForFork = false;
    SharedHeader* h = attachedHeader();
    if (!h)
        return;
    unsigned char copy[SharedBlock::kMappingSize];
    std::memcpy(copy, h, sizeof copy);
    if (mmap(h, sizeof copy, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
        return;
    std::memcpy(static_cast<void*>(h), copy, sizeof copy);
    // The lock is held by the forking thread of the parent (or by a thread
    // that does not exist here): start it afresh.
    initialiseLock(h);
}

// Keeps the module attached while it is loaded, and removes the block's name
// when the last loaded module goes (at exit, or when the last one unloads).
struct ModuleAttachment {
    SharedHeader* header;
    pid_t processId;
    ModuleAttachment() {
        Foundation& foundation = Foundation::instance();
        foundation.addRef();
        header = foundation.header();
        processId = getpid();
        ++header->loadedModules;
    }
    ~ModuleAttachment() {
        // A forked child must not remove its parent's block.
        bool lastModule = --header->loadedModules == 0 && getpid() == processId;
        if (lastModule)
            shm_unlink(SharedBlock::nameFor(processId).c_str());
        if (gFoundation)
            gFoundation->release();
    }
};

ModuleAttachment gModuleAttachment;

} // namespace

Foundation& Foundation::instance() {
    // First used during module initialisation, before other threads start.
    if (!gFoundation)
        gFoundation = new (gFoundationStorage) Foundation();
    return *gFoundation;
}

Foundation::Foundation(const char* layout) {
    static const bool forkHandled = pthread_atfork(lockBeforeFork, unlockAfterForkInParent, privatiseViewInChild) == 0;
    (void)forkHandled;
    const pid_t self = getpid();
    const uint64_t startTime = processStartTime(self);
    if (!block_.open(self))
        orderlyStop("Foundation::Foundation: no access to shared memory!!");
    SharedHeader* h = header();
    if (block_.created()) {
        h->owner = uint32_t(self);
        h->ownerStartTime = startTime;
        initialise(layout);
        return;
    }
    if (h->magic != kMagic)
        orderlyStop("Foundation::Foundation: shared memory incompatible? in-use?");
    if (h->owner == uint32_t(self) && h->ownerStartTime == startTime) {
        // Another module of this process initialised the block: use its view.
        block_.shareView(h->view);
        ++header()->users;
        return;
    }
    // The block was left behind by an earlier process that had our id (a
    // crash leaves the name behind). Take it over unless that process lives.
    if (h->owner != uint32_t(self) && processIsAlive(pid_t(h->owner.load()), h->ownerStartTime))
        orderlyStop("Foundation::Foundation: shared memory incompatible? in-use?");
    h->owner.exchange(uint32_t(self));
    h->ownerStartTime = startTime;
    h->loadedModules = 0;
    initialise(layout);
}

void Foundation::initialise(const char* layout) {
    SharedHeader* h = header();
    h->users = 1;
    h->outstanding = 0;
    h->view = h;
    initialiseLock(h);
    h->spinCount = processorCount() > 1 ? kSpinCount : 0;
    h->gate.reset();
    watchTable(h);
    buildTable(h->table, layout);
    h->magic = kMagic;
}

BufArena** Foundation::table() const { return header()->table; }

uint32_t Foundation::users() const { return header()->users.load(); }

bool Foundation::lastOneOut() const {
    const SharedHeader* h = header();
    return h->users.load() == 0 && h->outstanding.load() == 0;
}

void Foundation::releaseSharedState() {
    SharedHeader* h = header();
    destroyTable(h->table);
    unwatchTable(h);
    pthread_mutex_destroy(&h->lock);
    h->magic = 0;
    block_.close(false);
}

// The module's static reference has gone (unload or exit). Blocks may still
// be outstanding anywhere in the process and be freed later through this
// module (its own static objects die after its attachment), so the view stays
// mapped until the last module has gone and the last block is back.
void Foundation::destroy() {
    if (!detached_.exchange(true))
        --header()->users;
    releaseWhenLastOneOut();
}

// After a late free (the module already detached), the last block back ends
// the shared state.
void Foundation::blockReturned() {
    if (detached_)
        releaseWhenLastOneOut();
}

void Foundation::releaseWhenLastOneOut() {
    if (!lastOneOut())
        return;
    releaseSharedState();
    if (gFoundation != this) {
        delete this;
        return;
    }
    gFoundation = nullptr;
    this->~Foundation();
}

// ------------------------------------------------------------ arena path

// Outstanding blocks are counted process-wide in the shared block, not per
// module: a block allocated by one module and freed by another must not
// unbalance either module's attachment. Through the gate the sole user
// counts with a plain load and store: no other thread changes the count
// until the gate has closed behind it.
namespace {

void countOutstanding(SharedHeader* h, bool sole, int32_t step) {
    if (sole)
        h->outstanding.store(h->outstanding.load(std::memory_order_relaxed) + uint32_t(step), std::memory_order_relaxed);
    else
        h->outstanding += uint32_t(step);
}

void* allocFromArena(SharedHeader* h, size_t size, bool sole) {
    void* block = h->table[size]->alloc();
    if (block)
        countOutstanding(h, sole, 1);
    return block;
}

void freeToArena(SharedHeader* h, size_t size, void* block, bool sole) {
    if (h->table[size]->free(block))
        countOutstanding(h, sole, -1);
}

} // namespace

void tidySmallBlocks() {
    SharedHeader* h = Foundation::instance().header();
    const auto tidyAll = [h] {
        h->table[0]->tidy();
        for (uint32_t size = 4; size <= kSmallLimit; size += 4)
            h->table[size]->tidy();
    };
    if (h->gate.tryEnter(SoleUserGate::currentThread())) {
        tidyAll();
        h->gate.leave();
        return;
    }
    SemaphoreGuard guard(h);
    tidyAll();
}

void* allocArenaBlock(size_t size) {
    SharedHeader* h = Foundation::instance().header();
    if (h->gate.tryEnter(SoleUserGate::currentThread())) {
        void* block = allocFromArena(h, size, true);
        h->gate.leave();
        return block;
    }
    SemaphoreGuard guard(h);
    return allocFromArena(h, size, false);
}

void freeArenaBlock(size_t size, void* block) {
    Foundation& foundation = Foundation::instance();
    SharedHeader* h = foundation.header();
    if (h->gate.tryEnter(SoleUserGate::currentThread())) {
        freeToArena(h, size, block, true);
        h->gate.leave();
    } else {
        SemaphoreGuard guard(h);
        freeToArena(h, size, block, false);
    }
    foundation.blockReturned();
}

// -------------------------------------------------------------- interface

#ifdef VANTOREL_PLAIN_MALLOC

// Every block from the heap, where the sanitizers watch it; the sized delete
// lets them check the size the caller gives back.
void* allocSmallBlock(size_t size) { return ::operator new(size, std::nothrow); }

void freeSmallBlock(size_t size, void* block) {
    if (block)
        ::operator delete(block, size);
}

#else

void* allocSmallBlock(size_t size) {
    if (size == 0 || size > kSmallLimit)
        return new (std::nothrow) char[size];
    return allocArenaBlock(size);
}

void freeSmallBlock(size_t size, void* block) {
    if (!block)
        return;
    if (size == 0 || size > kSmallLimit) {
        delete[] static_cast<char*>(block);
        return;
    }
    freeArenaBlock(size, block);
}

#endif

void* newSmallBlock(size_t size) {
    void* block = allocSmallBlock(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void freeSmallBlock8(void* block) { freeSmallBlock(8, block); }

} // namespace vantorel::toolkit
