// Reading latitude and longitude texts as the coordinate dialogs do, against
// plain strtod on the same texts.

#include "geokit/CoordText.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

// Longitude and latitude texts in the formats users type and formatLatLon
// writes. The first ones carry hemisphere letters, which cost a look-up of
// their translations each.
const std::pair<const char*, const char*> kAngleTexts[] = {
    {"12.5 W", "45 15.5"},
    {"045 30 36 W", "45 30 36 N"},
    {"45\xC2\xB0 30' 36\" W", "45\xC2\xB0 30.6' N"},
    {"-12.50000", "45.25000"},
    {"45 30 36.25", "-10 05 12.75"},
    {"179.99999\xC2\xB0", "-89.99999\xC2\xB0"},
    {"8 32.123", "47 22.456"},
    {"  7.4474 ", "46.9480"},
};
constexpr size_t kLetteredPairs = 3;

// Argument 0: every text; 1: only those without hemisphere letters.
const std::pair<const char*, const char*>* firstText(const benchmark::State& state) {
    return state.range(0) == 0 ? std::begin(kAngleTexts) : std::begin(kAngleTexts) + kLetteredPairs;
}

void BM_ParseAngle_Ours(benchmark::State& state) {
    const auto* first = firstText(state);
    double lon = 0, lat = 0;
    for (auto _ : state) {
        for (const auto* text = first; text != std::end(kAngleTexts); ++text) {
            benchmark::DoNotOptimize(vantorel::geokit::parseAngle(text->first, text->second, lon, lat, false));
            benchmark::DoNotOptimize(lon);
            benchmark::DoNotOptimize(lat);
        }
    }
    state.SetItemsProcessed(state.iterations() * (std::end(kAngleTexts) - first));
}
BENCHMARK(BM_ParseAngle_Ours)->Arg(0)->Arg(1);

void BM_ParseAngle_Peer(benchmark::State& state) {
    const auto* first = firstText(state);
    for (auto _ : state) {
        for (const auto* text = first; text != std::end(kAngleTexts); ++text) {
            benchmark::DoNotOptimize(std::strtod(text->first, nullptr));
            benchmark::DoNotOptimize(std::strtod(text->second, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * (std::end(kAngleTexts) - first));
}
BENCHMARK(BM_ParseAngle_Peer)->Arg(0)->Arg(1);

}  // namespace
