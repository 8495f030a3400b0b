// Reading latitude and longitude texts as the coordinate dialogs do
// (parseAngle: degrees, minutes and seconds, marks, hemisphere letters),
// against GeographicLib's DMS::Decode reading the same texts in full. The
// peer takes pieces separated by ':' rather than blanks: its side also
// turns each blank between two numbers into ':' and drops the other blanks
// ("045 30 36 W" is read as "045:30:36W"), which is part of its parse. Both
// sides must read the same values (checked before timing).

#include "geokit/CoordText.h"

#include <GeographicLib/DMS.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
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

// The text as DMS::Decode reads it: a blank between two numbers becomes
// the piece separator ':', other blanks go.
void dmsText(const char* text, std::string& out) {
    out.clear();
    auto isNumberChar = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
    for (const char* p = text; *p; ++p) {
        if (*p != ' ') {
            out += *p;
            continue;
        }
        const char* next = p;
        while (*next == ' ')
            ++next;
        if (!out.empty() && isNumberChar(out.back()) && isNumberChar(*next))
            out += ':';
        p = next - 1;
    }
}

double peerAngle(const char* text, std::string& scratch) {
    dmsText(text, scratch);
    GeographicLib::DMS::flag hemisphere;
    return GeographicLib::DMS::Decode(scratch, hemisphere);
}

// Whether both sides read every text to the same value (to rounding).
bool sameValues(const std::pair<const char*, const char*>* first) {
    std::string scratch;
    for (const auto* text = first; text != std::end(kAngleTexts); ++text) {
        double lon = 0, lat = 0;
        if (!vantorel::geokit::parseAngle(text->first, text->second, lon, lat, false) ||
            std::fabs(lon - peerAngle(text->first, scratch)) > 1e-12 ||
            std::fabs(lat - peerAngle(text->second, scratch)) > 1e-12)
            return false;
    }
    return true;
}

void BM_ParseAngle_Peer(benchmark::State& state) {
    const auto* first = firstText(state);
    if (!sameValues(first)) {
        state.SkipWithError("parseAngle and DMS::Decode read different values");
        return;
    }
    std::string scratch;
    for (auto _ : state) {
        for (const auto* text = first; text != std::end(kAngleTexts); ++text) {
            benchmark::DoNotOptimize(peerAngle(text->first, scratch));
            benchmark::DoNotOptimize(peerAngle(text->second, scratch));
        }
    }
    state.SetItemsProcessed(state.iterations() * (std::end(kAngleTexts) - first));
}
BENCHMARK(BM_ParseAngle_Peer)->Arg(0)->Arg(1);

}  // namespace
