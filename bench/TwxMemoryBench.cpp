// What the markup mix of 9,000 markups costs in memory once read, beside
// what OGR keeps of the same data:
//   BM_MemoryOf_<Path>_Store        our store read by the reader of <Path>
//   BM_MemoryOf_<Path>_OgrFeatures  OGR's features of the peer format
//   BM_Teardown_<Path>_Store        the time our store takes to go
// Counters (per markup of the mix):
//   bytes_per_markup   heap bytes in use after the read less before it
//                      (glibc's mallinfo2, every arena and mapped block)
//   allocs_per_markup  calls of operator new during the read (OGR's plain
//                      malloc calls are not seen: counted for ours only)
//   file_bytes_per_markup  the size of the file read
// The iteration time is the read (teardown: the store's deletion alone).
// Nothing else of the program runs while a read is counted: the benchmarks
// run one after another on one thread.

#include "bench/TwxBenchSupport.h"
#include "toolkit/SmallBlockAllocator.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>

namespace {

// Counted only while a read is measured; plain counters, since the reads
// under measurement run on this one thread.
bool gCountingNews = false;
uint64_t gNewCalls = 0;

void* countedAllocation(size_t size) {
    if (gCountingNews)
        ++gNewCalls;
    return std::malloc(size ? size : 1);
}

} // namespace

// The program's allocation functions, so that the reads' calls can be
// counted; they allocate as the default ones do.
void* operator new(size_t size) {
    if (void* block = countedAllocation(size))
        return block;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

using namespace vantorel::bench;
using vantorel::twx::TwxStore;

constexpr MixReader kMeasuredReaders[] = {MixReader::kTwxRead, MixReader::kShapefileImport, MixReader::kKmlImport,
                                          MixReader::kGpxImport};

// The bytes of the small-block arenas' free blocks. Their chunks are heap
// blocks in use, and stay so when a store gives its blocks back: a read
// after another one reuses them without the heap growing.
int64_t freeArenaBytes() {
    int64_t bytes = 0;
    vantorel::toolkit::BufArena** table = vantorel::toolkit::Foundation::instance().table();
    for (uint32_t size = 1; size <= 128; ++size) {
        const vantorel::toolkit::BufArena* arena = table[size];
        // Arenas may serve several sizes: each is counted once, at its own.
        if (!arena || arena->blockSize() != size)
            continue;
        const uint32_t stride = (std::max<uint32_t>(arena->blockSize(), arena->checking() ? 12 : 8) + 7) & ~7u;
        bytes += int64_t(arena->capacity() - arena->inUse()) * stride;
    }
    return bytes;
}

// Heap bytes in use: the mapped blocks and the heap's blocks, less the
// arenas' free blocks, so that blocks a read takes from an arena count as
// the heap blocks they would otherwise be.
int64_t heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks) + int64_t(info.hblkhd) - freeArenaBytes();
}

bool mixPathOf(benchmark::State& state, MixFormat format, std::string& path) {
    std::string why;
    if (MixFiles::instance().path(format, int(state.range(0)), path, why))
        return true;
    state.SkipWithError(("the mix was not written: " + why).c_str());
    return false;
}

// False, with the benchmark skipped and the reason given, when the read
// failed or made another number of items than the mix holds.
bool readAsExpected(benchmark::State& state, bool read, size_t count, size_t expected, const std::string& why,
                    const char* items) {
    if (read && count == expected)
        return true;
    state.SkipWithError((why + " (" + std::to_string(count) + " " + items + " read)").c_str());
    return false;
}

struct MemoryTally {
    int64_t bytes = 0;
    uint64_t news = 0;
    int64_t runs = 0;

    void report(benchmark::State& state, int n, const std::string& path, bool withNews) const {
        const double markups = double(n) * double(runs ? runs : 1);
        state.counters["bytes_per_markup"] = double(bytes) / markups;
        if (withNews)
            state.counters["allocs_per_markup"] = double(news) / markups;
        state.counters["file_bytes_per_markup"] = double(bytesOf(path)) / n;
    }
};

void storeMemory(benchmark::State& state, MixReader reader) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPathOf(state, formatOf(reader), path))
        return;
    MemoryTally tally;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        const int64_t before = heapBytesInUse();
        auto store = std::make_unique<TwxStore>();
        gNewCalls = 0;
        gCountingNews = true;
        state.ResumeTiming();
        std::string why;
        const bool read = readOurs(reader, path, *store, why);
        state.PauseTiming();
        gCountingNews = false;
        tally.news += gNewCalls;
        tally.bytes += heapBytesInUse() - before;
        ++tally.runs;
        const int markups = markupCount(*store);
        store.reset();
        state.ResumeTiming();
        if (!readAsExpected(state, read, size_t(markups), size_t(expectedMarkups(reader, n)), why, "markups"))
            return;
    }
    tally.report(state, n, path, true);
}

void peerMemory(benchmark::State& state, MixReader reader) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPathOf(state, peerFormatOf(reader), path))
        return;
    MemoryTally tally;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        const int64_t before = heapBytesInUse();
        state.ResumeTiming();
        OgrFeatures features;
        std::string why;
        const bool read = readPeer(reader, path, features, why);
        state.PauseTiming();
        tally.bytes += heapBytesInUse() - before;
        ++tally.runs;
        const size_t count = features.count();
        features.clear();
        state.ResumeTiming();
        if (!readAsExpected(state, read, count, size_t(expectedMarkups(reader, n)), why, "features"))
            return;
    }
    tally.report(state, n, path, false);
}

void storeTeardown(benchmark::State& state, MixReader reader) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPathOf(state, formatOf(reader), path))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<TwxStore>();
        std::string why;
        const bool read = readOurs(reader, path, *store, why);
        state.ResumeTiming();
        store.reset();
        if (!read) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    reportPerMarkup(state, n);
}

const bool memoryBenchmarksRegistered = [] {
    for (MixReader reader : kMeasuredReaders) {
        const std::string path = nameOf(reader);
        benchmark::RegisterBenchmark(("BM_MemoryOf_" + path + "_Store").c_str(), storeMemory, reader)
            ->Arg(kMixSize)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_MemoryOf_" + path + "_OgrFeatures").c_str(), peerMemory, reader)
            ->Arg(kMixSize)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Teardown_" + path + "_Store").c_str(), storeTeardown, reader)
            ->Arg(kMixSize)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
