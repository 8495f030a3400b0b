// Reading latitude and longitude texts as the coordinate dialogs do, against
// plain strtod on the same texts.

#include "geokit/CoordText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <utility>

namespace {

// Longitude and latitude texts in the formats users type and formatLatLon
// writes.
const std::pair<const char*, const char*> kAngleTexts[] = {
    {"-12.50000", "45.25000"},
    {"12.5 W", "45 15.5"},
    {"045 30 36 W", "45 30 36 N"},
    {"45 30 36.25", "-10 05 12.75"},
    {"45\xC2\xB0 30' 36\" W", "45\xC2\xB0 30.6' N"},
    {"179.99999\xC2\xB0", "-89.99999\xC2\xB0"},
    {"8 32.123", "47 22.456"},
    {"  7.4474 ", "46.9480"},
};

void BM_ParseAngle_Ours(benchmark::State& state) {
    double lon = 0, lat = 0;
    for (auto _ : state) {
        for (const auto& [longitude, latitude] : kAngleTexts) {
            benchmark::DoNotOptimize(vantorel::geokit::parseAngle(longitude, latitude, lon, lat, false));
            benchmark::DoNotOptimize(lon);
            benchmark::DoNotOptimize(lat);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kAngleTexts)));
}
BENCHMARK(BM_ParseAngle_Ours);

void BM_ParseAngle_Peer(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& [longitude, latitude] : kAngleTexts) {
            benchmark::DoNotOptimize(std::strtod(longitude, nullptr));
            benchmark::DoNotOptimize(std::strtod(latitude, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(kAngleTexts)));
}
BENCHMARK(BM_ParseAngle_Peer);

}  // namespace
