// How our readers and their OGR peers scale with the file: each reads the
// markup mix of 1,000, 4,000, 16,000 and 64,000 markups in a forked child,
// after a read of a small mix there that maps in what every read touches
// first (see runInChild). The child's rusage before and after the
// read gives its CPU time; wait4's its peak resident set, from which the
// resident set it had when the read began is taken. Counters:
//   per_markup_cpu_us  CPU per markup of the mix, in microseconds
//   peak_rss_MB        peak resident set less the baseline
//   baseline_rss_MB    the resident set when the read began
//   file_MB            the size of the file (the three sets for shapefiles)
// The iteration time is the child's CPU time. Run alone with
// --benchmark_filter=BM_Scaling_.

#include "bench/TwxBenchSupport.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vantorel::bench;
using vantorel::twx::TwxStore;

constexpr MixReader kScaledReaders[] = {MixReader::kTwxRead, MixReader::kGpxImport, MixReader::kShapefileImport,
                                        MixReader::kKmlImport};
// Forking a child per read takes time: a few reads of each size are enough
// for a median.
constexpr int kScalingRepetitions = 3;

// A read of the whole mix in the child; what it read is left to the
// child's exit, so that its teardown is not counted.
bool childReadsOurs(MixReader reader, const std::string& path, int n, std::string& why) {
    auto* store = new TwxStore;
    if (!readOurs(reader, path, *store, why))
        return false;
    const int markups = markupCount(*store);
    if (markups == expectedMarkups(reader, n))
        return true;
    why = std::to_string(markups) + " markups read";
    return false;
}

bool childReadsPeer(MixReader reader, const std::string& path, int n, std::string& why) {
    auto* features = new OgrFeatures;
    if (!readPeer(reader, path, *features, why))
        return false;
    if (features->count() == size_t(expectedMarkups(reader, n)))
        return true;
    why = std::to_string(features->count()) + " features read";
    return false;
}

// The mix a child reads first: small, so that the free heap it leaves (which
// the measured read may reuse without growing) is small too, and with every
// kind of markup, so that it runs the code a read of any mix runs.
constexpr int kWarmUpMarkups = 45;

// A read of the warm-up mix, everything it read freed again: what a child
// does before the read it measures.
bool warmUp(MixReader reader, bool ours, const std::string& path, std::string& why) {
    if (ours) {
        TwxStore store;
        return readOurs(reader, path, store, why);
    }
    OgrFeatures features;
    return readPeer(reader, path, features, why);
}

void scale(benchmark::State& state, MixReader reader, bool ours) {
    const int n = int(state.range(0));
    std::string path;
    std::string why;
    const MixFormat format = ours ? formatOf(reader) : peerFormatOf(reader);
    std::string warmUpPath;
    if (!MixFiles::instance().path(format, n, path, why) ||
        !MixFiles::instance().path(format, kWarmUpMarkups, warmUpPath, why)) {
        state.SkipWithError(("the mix was not written: " + why).c_str());
        return;
    }
    double cpuSeconds = 0;
    double peakMB = 0;
    double baselineMB = 0;
    for (auto _ : state) {
        const ChildCost cost = runInChild([&](std::string& childWhy) { return warmUp(reader, ours, warmUpPath, childWhy); },
                                          [&](std::string& childWhy) {
            return ours ? childReadsOurs(reader, path, n, childWhy) : childReadsPeer(reader, path, n, childWhy);
        });
        if (!cost.ok) {
            state.SkipWithError(("the read failed: " + cost.why).c_str());
            return;
        }
        state.SetIterationTime(cost.cpuSeconds);
        cpuSeconds += cost.cpuSeconds;
        peakMB += cost.peakRssMB - cost.baselineRssMB;
        baselineMB += cost.baselineRssMB;
    }
    const double runs = double(state.iterations());
    state.counters["per_markup_cpu_us"] = cpuSeconds / runs / n * 1e6;
    state.counters["peak_rss_MB"] = peakMB / runs;
    state.counters["baseline_rss_MB"] = baselineMB / runs;
    state.counters["file_MB"] = double(bytesOf(path)) / (1024.0 * 1024.0);
}

const bool scalingBenchmarksRegistered = [] {
    for (MixReader reader : kScaledReaders) {
        for (const bool ours : {true, false}) {
            const std::string name = std::string("BM_Scaling_") + nameOf(reader) + (ours ? "_Ours" : "_Peer");
            benchmark::RegisterBenchmark(name.c_str(), scale, reader, ours)
                ->ArgsProduct({scalingSizes()})
                ->Iterations(1)
                ->Repetitions(kScalingRepetitions)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
