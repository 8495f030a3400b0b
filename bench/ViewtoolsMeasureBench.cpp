// The length of one segment on a geographic map, as the measure mode works
// it out on every mouse move (the moving end shifts a little each time),
// beside the geodesic inverse problem on the same points.

#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "viewtools/MeasureGeometry.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const bool measureCommonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// The fixed end and the moving end's start, (longitude, latitude).
constexpr double kFixedLongitude = 10.0, kFixedLatitude = 45.0;
constexpr double kMovingLongitude = 10.03, kMovingLatitude = 45.02;
// How far the moving end goes per mouse move, degrees; it comes back after
// 1000 moves so that the points stay a few kilometres apart.
constexpr double kStep = 1e-6;

double movingOffset(long move) { return static_cast<double>(move % 1000) * kStep; }

void BM_SegmentLength_Ours(benchmark::State& state) {
    vantorel::geokit::Mapframe frame(nullptr);
    frame.setCoordSys("EPSG:4326");
    vantorel::libacro::CursorLocation fixed, moving;
    fixed.mapframe = moving.mapframe = &frame;
    fixed.mapframePoint = yanal::Point(kFixedLongitude, kFixedLatitude);
    long move = 0;
    for (auto _ : state) {
        const double offset = movingOffset(move++);
        moving.mapframePoint = yanal::Point(kMovingLongitude + offset, kMovingLatitude + offset);
        double length = 0;
        vantorel::viewtools::geoMeasureDistance(length, fixed, moving);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_SegmentLength_Ours);

void BM_SegmentLength_Peer(benchmark::State& state) {
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    long move = 0;
    for (auto _ : state) {
        const double offset = movingOffset(move++);
        double length = 0;
        geodesic.Inverse(kFixedLatitude, kFixedLongitude, kMovingLatitude + offset, kMovingLongitude + offset, length);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_SegmentLength_Peer);

} // namespace
