// Our readers of the exchange formats beside OGR's readers of the same
// data, in one process: the markup mix of 9,000 markups (8,000 named points
// with three attributes, 800 lines of 200 vertices, 200 polygons of 500)
// read as
//   TwxRead          our TWX reader (a whole conversion run)   | OGR's GML reader
//   GpxImport        our GPX importer                         | OGR's GPX reader
//   ShapefileImport  our plain shapefile import, three sets   | OGR's shapefile reader
//   KmlImport        our KML importer                         | OGR's "KML" driver
// Both sides keep everything they read in memory until the timing stops:
// ours a store, the peer every feature with its geometry and fields. Then
// the memory goes back to the system, so that each read pays for the pages
// it needs, as the first read in a process does.

#include "bench/TwxBenchSupport.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace vantorel::bench;
using vantorel::twx::TwxStore;

constexpr MixReader kComparedReaders[] = {MixReader::kTwxRead, MixReader::kGpxImport, MixReader::kShapefileImport,
                                          MixReader::kKmlImport};

bool mixPath(benchmark::State& state, MixFormat format, std::string& path) {
    std::string why;
    if (MixFiles::instance().path(format, int(state.range(0)), path, why))
        return true;
    state.SkipWithError(("the mix was not written: " + why).c_str());
    return false;
}

void importOurs(benchmark::State& state, MixReader reader) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPath(state, formatOf(reader), path))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<TwxStore>();
        state.ResumeTiming();
        std::string why;
        const bool read = readOurs(reader, path, *store, why);
        state.PauseTiming();
        const int markups = markupCount(*store);
        store.reset();
        releaseFreeMemory();
        state.ResumeTiming();
        if (!read || markups != expectedMarkups(reader, n)) {
            state.SkipWithError((why + " (" + std::to_string(markups) + " markups read)").c_str());
            break;
        }
    }
    reportPerMarkup(state, n);
}

void importPeer(benchmark::State& state, MixReader reader) {
    const int n = int(state.range(0));
    std::string path;
    if (!mixPath(state, peerFormatOf(reader), path))
        return;
    for (auto _ : state) {
        OgrFeatures features;
        std::string why;
        const bool read = readPeer(reader, path, features, why);
        state.PauseTiming();
        const size_t count = features.count();
        features.clear();
        releaseFreeMemory();
        state.ResumeTiming();
        if (!read || count != size_t(expectedMarkups(reader, n))) {
            state.SkipWithError((why + " (" + std::to_string(count) + " features read)").c_str());
            break;
        }
    }
    reportPerMarkup(state, n);
}

const bool importBenchmarksRegistered = [] {
    for (MixReader reader : kComparedReaders) {
        const std::string name = std::string("BM_") + nameOf(reader);
        benchmark::RegisterBenchmark((name + "_Ours").c_str(), importOurs, reader)
            ->Arg(kMixSize)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "_Peer").c_str(), importPeer, reader)
            ->Arg(kMixSize)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
