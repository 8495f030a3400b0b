// Conversions through CtEngine against a prepared PROJ transformation of the
// same pair: one point at a time (the readout's case), arrays, and several
// threads converting through one pool.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "toolkit/yanal/Point.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using namespace vantorel::geokit;

// The generated tables (preferred shifts) live in the build tree's common
// data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// The coordinates are in the source system's own axes and unit, easting before northing in metres
// for both pairs below. The target is not part of the pair, as the benchmarks here all convert to
// EPSG:4326.
struct Pair {
    const char* source;
    double x, y; // a point of the source system
};
// The easting is 53 km west of the zone's central meridian (500000 - 447000), well inside the
// zone. Source and target share the WGS 84 datum, so the work is the inverse projection alone.
const Pair kUtm33{"EPSG:32633", 447000.0, 5411000.0};
// This grid stands on the OSGB36 datum, so reaching EPSG:4326 takes a datum shift on top of the
// inverse projection.
const Pair kBritishGrid{"EPSG:27700", 530000.0, 180000.0};

// A PROJ transformation prepared as applications prepare one: longitude
// first, on a context of its own.
class PreparedProj {
public:
    explicit PreparedProj(const char* source) : context_(proj_context_create()) {
        proj_log_level(context_, PJ_LOG_NONE);
        // A null area leaves the choice of operation open to the whole area of use of both
        // systems. The result is null when PROJ can't relate them.
        PJ* raw = proj_create_crs_to_crs(context_, source, "EPSG:4326", nullptr);
        // EPSG:4326 puts latitude first by definition. Normalizing returns a second object that
        // gives longitude first and leaves raw untouched, so raw is destroyed separately, which
        // does nothing when it is null.
        transformation_ = raw ? proj_normalize_for_visualization(context_, raw) : nullptr;
        proj_destroy(raw);
        if (!transformation_)
            throw std::runtime_error("PROJ could not make the transformation");
    }
    // The transformation was made on the context, so it has to go before the context does.
    ~PreparedProj() {
        proj_destroy(transformation_);
        proj_context_destroy(context_);
    }
    // The object owns two raw handles, and a copy would destroy both a second time.
    PreparedProj(const PreparedProj&) = delete;
    PreparedProj& operator=(const PreparedProj&) = delete;

    // The handle stays owned by this object and must not be destroyed by the caller or used after
    // it.
    PJ* get() const { return transformation_; }

private:
    PJ_CONTEXT* context_;
    PJ* transformation_ = nullptr;
};

// System and engine are made before the loop, so their set-up is not in the measured time.
void pointThroughEngine(benchmark::State& state, const Pair& pair) {
    const CoordSys source(pair.source);
    const CtEngine engine(source, CoordSys("EPSG:4326"));
    for (auto _ : state) {
        // transform writes its result over the point, so each round needs a new one; otherwise the
        // second round would take degrees for metres.
        yanal::Point point(pair.x, pair.y);
        benchmark::DoNotOptimize(engine.transform(&point, 1));
        benchmark::DoNotOptimize(point);
    }
}

void pointThroughProj(benchmark::State& state, const Pair& pair) {
    const PreparedProj proj(pair.source);
    for (auto _ : state) {
        // HUGE_VAL as the time tells PROJ that the coordinate has no epoch.
        PJ_COORD coord = proj_coord(pair.x, pair.y, 0, HUGE_VAL);
        coord = proj_trans(proj.get(), PJ_FWD, coord);
        benchmark::DoNotOptimize(coord);
    }
}

void BM_EngineUtmPoint_Ours(benchmark::State& state) { pointThroughEngine(state, kUtm33); }
void BM_EngineUtmPoint_Peer(benchmark::State& state) { pointThroughProj(state, kUtm33); }
void BM_EngineBritishGridPoint_Ours(benchmark::State& state) { pointThroughEngine(state, kBritishGrid); }
void BM_EngineBritishGridPoint_Peer(benchmark::State& state) { pointThroughProj(state, kBritishGrid); }
BENCHMARK(BM_EngineUtmPoint_Ours);
BENCHMARK(BM_EngineUtmPoint_Peer);
BENCHMARK(BM_EngineBritishGridPoint_Ours);
BENCHMARK(BM_EngineBritishGridPoint_Peer);

// The points run along a diagonal and are all distinct. With 1000 of them the last is at 447000 +
// 37 * 999 = 483963 east, still west of the central meridian and within the zone.
std::vector<yanal::Point> utmGrid(int count) {
    std::vector<yanal::Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(kUtm33.x + 37.0 * i, kUtm33.y + 53.0 * i);
    return points;
}

void BM_EngineUtmArray_Ours(benchmark::State& state) {
    const CtEngine engine(CoordSys(kUtm33.source), CoordSys("EPSG:4326"));
    const std::vector<yanal::Point> source = utmGrid(static_cast<int>(state.range(0)));
    std::vector<yanal::Point> points = source;
    for (auto _ : state) {
        // Restores the metres that the previous round overwrote with degrees. The copy is timed,
        // but the peer makes the same one, and points already has its full size, so nothing is
        // allocated here.
        std::copy(source.begin(), source.end(), points.begin());
        benchmark::DoNotOptimize(engine.transform(points.data(), static_cast<int>(points.size())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EngineUtmArray_Peer(benchmark::State& state) {
    const PreparedProj proj(kUtm33.source);
    const std::vector<yanal::Point> source = utmGrid(static_cast<int>(state.range(0)));
    std::vector<yanal::Point> points = source;
    for (auto _ : state) {
        std::copy(source.begin(), source.end(), points.begin());
        const size_t n = points.size();
        // The stride of one Point lets PROJ walk x and y inside the array and convert in place,
        // without separate coordinate arrays. Heights and times are absent, hence the null
        // pointers with count 0.
        proj_trans_generic(proj.get(), PJ_FWD, &points[0].x, sizeof(yanal::Point), n, &points[0].y,
                           sizeof(yanal::Point), n, nullptr, 0, 0, nullptr, 0, 0);
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EngineUtmArray_Ours)->Arg(1000);
BENCHMARK(BM_EngineUtmArray_Peer)->Arg(1000);

// Every thread converts single points through one pool, each holding a lease
// for one point as the readout does. items_per_second is the throughput of
// all threads together.
void BM_EnginePoolThreads_Ours(benchmark::State& state) {
    // The benchmark threads each run this function, and the static makes them share one pool,
    // initialized once. It is never deleted, so no destructor runs at program exit.
    static CtEnginePool* const pool = new CtEnginePool;
    const CoordSys source(kUtm33.source);
    const CoordSys target("EPSG:4326");
    for (auto _ : state) {
        yanal::Point point(kUtm33.x, kUtm33.y);
        // Acquired inside the loop, so the time includes finding an engine and, at the end of the
        // round, letting the lease go.
        CtEnginePool::Lease lease = pool->acquire(source, target);
        benchmark::DoNotOptimize(lease.transform(&point, 1));
        benchmark::DoNotOptimize(point);
    }
    state.SetItemsProcessed(state.iterations());
}

// The ideal: every thread its own context and prepared transformation.
void BM_EnginePoolThreads_Peer(benchmark::State& state) {
    // A PROJ context must not be used by two threads at once. This local belongs to the calling
    // thread, so the loop needs no locking.
    const PreparedProj proj(kUtm33.source);
    for (auto _ : state) {
        PJ_COORD coord = proj_coord(kUtm33.x, kUtm33.y, 0, HUGE_VAL);
        coord = proj_trans(proj.get(), PJ_FWD, coord);
        benchmark::DoNotOptimize(coord);
    }
    state.SetItemsProcessed(state.iterations());
}
// Rates are taken from wall-clock time. CPU time would leave out the time threads spend blocked on
// one another, which is what the shared pool may cost.
BENCHMARK(BM_EnginePoolThreads_Ours)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_EnginePoolThreads_Peer)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

} // namespace
