// Our readers of the exchange formats beside OGR's readers of the same
// data, in one process: the markup mix of 9,000 markups (8,000 named points
// with three attributes, 800 lines of 200 vertices, 200 polygons of 500)
// read as
//   TwxRead          our TWX reader (a whole conversion run)   | OGR's GML reader
//   GpxImport        our GPX importer                         | OGR's GPX reader, the layers
//                                                               "waypoints" and "tracks" only
//   ShapefileImport  our plain shapefile import, three sets   | OGR's shapefile reader
//   KmlImport        our KML importer                         | OGR's "KML" driver
// Each read is timed whole: ours makes a store, imports into it and tears
// it down again; the peer opens the file, reads every feature with its
// geometry and fields, and destroys them all again. Every path runs twice:
//   BM_<Path>_Cold_*  the memory freed by the read before goes back to the
//                     system first (outside the timing), so that each read
//                     pays for the fresh pages it needs, as the first read
//                     in a process does;
//   BM_<Path>_Warm_*  the allocator keeps what the reads before freed, and
//                     one untimed read grows it first, so that each read
//                     reuses memory, as a later read in a process does.
// Each benchmark, on either side, starts from the arenas tidied and the free
// heap handed back (releaseFreeMemory), and scripts/bench.sh runs each
// reader's cold pair and warm pair in processes of their own, so that
// neither side inherits what other benchmarks left in the heap.
// The peak memory a read takes per byte of the file is in the scaling run's
// table (TwxScalingBench.cpp).

#include "bench/TwxBenchSupport.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vantorel::bench;
using vantorel::twx::TwxStore;

constexpr MixReader kComparedReaders[] = {MixReader::kTwxRead, MixReader::kGpxImport, MixReader::kShapefileImport,
                                          MixReader::kKmlImport};

// Whether each read starts from memory handed back to the system (cold) or
// from the memory the reads before it freed (warm).
enum class Heap { kCold, kWarm };

bool mixPath(benchmark::State& state, MixFormat format, std::string& path) {
    std::string why;
    if (MixFiles::instance().path(format, int(state.range(0)), path, why))
        return true;
    state.SkipWithError(("the mix was not written: " + why).c_str());
    return false;
}

// One read of ours, the store torn down at the end; false with the reason
// in why when it failed or made another number of markups than expected.
bool readOnceOurs(MixReader reader, const std::string& path, int n, std::string& why) {
    TwxStore store;
    const bool read = readOurs(reader, path, store, why);
    const int markups = markupCount(store);
    if (read && markups == expectedMarkups(reader, n))
        return true;
    why += " (" + std::to_string(markups) + " markups read)";
    return false;
}

// One read of the peer's, the features destroyed at the end.
bool readOncePeer(MixReader reader, const std::string& path, int n, std::string& why) {
    OgrFeatures features;
    const bool read = readPeer(reader, path, features, why);
    const size_t count = features.count();
    if (read && count == size_t(expectedMarkups(reader, n)))
        return true;
    why += " (" + std::to_string(count) + " features read)";
    return false;
}

using ReadOnce = bool (*)(MixReader, const std::string&, int, std::string&);

// The timed loop both sides share: read once per iteration, teardown
// included; cold reads first hand the free memory back, untimed.
void importLoop(benchmark::State& state, MixReader reader, Heap heap, MixFormat format, ReadOnce readOnce) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPath(state, format, path))
        return;
    std::string why;
    // Both sides start from the memory the benchmarks before them left,
    // tidied and handed back alike.
    releaseFreeMemory();
    if (heap == Heap::kWarm && !readOnce(reader, path, n, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state) {
        if (heap == Heap::kCold) {
            state.PauseTiming();
            releaseFreeMemory();
            state.ResumeTiming();
        }
        if (!readOnce(reader, path, n, why)) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    reportPerMarkup(state, n);
}

void importOurs(benchmark::State& state, MixReader reader, Heap heap) {
    importLoop(state, reader, heap, formatOf(reader), readOnceOurs);
}

void importPeer(benchmark::State& state, MixReader reader, Heap heap) {
    importLoop(state, reader, heap, peerFormatOf(reader), readOncePeer);
}

const bool importBenchmarksRegistered = [] {
    for (MixReader reader : kComparedReaders) {
        for (const Heap heap : {Heap::kCold, Heap::kWarm}) {
            const std::string name =
                std::string("BM_") + nameOf(reader) + (heap == Heap::kCold ? "_Cold" : "_Warm");
            benchmark::RegisterBenchmark((name + "_Ours").c_str(), importOurs, reader, heap)
                ->Arg(kMixSize)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "_Peer").c_str(), importPeer, reader, heap)
                ->Arg(kMixSize)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
