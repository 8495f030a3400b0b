// The magnetic model on every mouse move of the measure mode: a point that
// moves a little each time, at a fixed date. The peer is GeographicLib's
// MagneticModel evaluating the same coefficients (the shipped file converted
// into its format at build time) at the same points; both end with the
// declination, inclination and total intensity.
#include "viewtools/WorldMagneticModel.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/MagneticModel.hpp>
#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr double kBenchYear = 2012.5;

// A cursor's walk across a map: small steps north-east, back to its start
// after a few thousand moves.
struct MovingPoint {
    long step = 0;

    double latitude() const { return 40.0 + 1e-4 * double(step % 5000); }
    double longitude() const { return 10.0 + 1.5e-4 * double(step % 5000); }
    void move() { ++step; }
};

void BM_WmmMovingPoint_Ours(benchmark::State& state) {
    vantorel::viewtools::MagneticModel model;
    if (!model.load(std::string(VANTOREL_BENCH_SOURCE_DIR) + "/data/WMM2010/WMM.COF")) {
        state.SkipWithError("the shipped coefficient file cannot be read");
        return;
    }
    MovingPoint point;
    vantorel::viewtools::MagneticElements elements;
    for (auto _ : state) {
        const vantorel::viewtools::MagneticQuery query{0.0, point.latitude(), point.longitude(), kBenchYear};
        model.evaluate(query, elements);
        benchmark::DoNotOptimize(elements);
        point.move();
    }
}
BENCHMARK(BM_WmmMovingPoint_Ours);

void BM_WmmMovingPoint_Peer(benchmark::State& state) {
    try {
        const GeographicLib::MagneticModel model("wmm2010", VANTOREL_BENCH_MAGNETIC_DIR);
        MovingPoint point;
        for (auto _ : state) {
            double east = 0, north = 0, up = 0;
            model(kBenchYear, point.latitude(), point.longitude(), 0.0, east, north, up);
            double horizontal = 0, total = 0, declination = 0, inclination = 0;
            GeographicLib::MagneticModel::FieldComponents(east, north, up, horizontal, total, declination,
                                                          inclination);
            benchmark::DoNotOptimize(declination);
            benchmark::DoNotOptimize(inclination);
            benchmark::DoNotOptimize(total);
            point.move();
        }
    } catch (const GeographicLib::GeographicErr& error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_WmmMovingPoint_Peer);

} // namespace
