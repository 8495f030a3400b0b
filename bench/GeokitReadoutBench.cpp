// Coordinate work the readout does on every cursor move: converting points
// between a projected map system and WGS 84, through a fresh engine (cache
// hit) and through a map frame's pool, and writing an MGRS reference.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GridRef.h"
#include "toolkit/yanal/Point.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace vantorel::geokit;
using vantorel::toolkit::String;

// The generated tables (preferred shifts, UTM codes) live in the build
// tree's common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

std::vector<yanal::Point> utmGrid(int count) {
    std::vector<yanal::Point> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(400000.0 + 37.0 * i, 5300000.0 + 53.0 * i);
    return points;
}

void BM_UtmToWgs84(benchmark::State& state) {
    const CoordSys utm("EPSG:32633");
    const CoordSys wgs84("EPSG:4326");
    const CtEngine engine(utm, wgs84);
    const std::vector<yanal::Point> source = utmGrid(static_cast<int>(state.range(0)));
    std::vector<yanal::Point> points;
    for (auto _ : state) {
        points = source;
        benchmark::DoNotOptimize(engine.transform(points.data(), static_cast<int>(points.size())));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UtmToWgs84)->Arg(1)->Arg(1000);

void BM_Bng27700ToWgs84ThroughPool(benchmark::State& state) {
    const CoordSys bng("EPSG:27700");
    const CoordSys wgs84("EPSG:4326");
    CtEnginePool pool;
    for (auto _ : state) {
        yanal::Point point(530000.0, 180000.0);
        CtEnginePool::Lease lease = pool.acquire(bng, wgs84);
        benchmark::DoNotOptimize(lease.transform(&point, 1));
    }
}
BENCHMARK(BM_Bng27700ToWgs84ThroughPool);

void BM_EngineFromCache(benchmark::State& state) {
    const CoordSys utm("EPSG:32633");
    const CoordSys wgs84("EPSG:4326");
    const CtEngine keepAlive(utm, wgs84);
    for (auto _ : state) {
        CtEngine engine(utm, wgs84);
        benchmark::DoNotOptimize(engine.cte());
    }
}
BENCHMARK(BM_EngineFromCache);

void BM_MgrsText(benchmark::State& state) {
    const CoordSys utm("EPSG:32633");
    const CtEngine toGeographic(utm, utm.geographic());
    const yanal::Point point(447000.0, 5411000.0);
    String text;
    for (auto _ : state)
        benchmark::DoNotOptimize(toGridReference(toGeographic, point, "MGRS", text));
}
BENCHMARK(BM_MgrsText);

}  // namespace
