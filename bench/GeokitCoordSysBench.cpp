// Building coordinate systems from text, against PROJ making its own system
// from the same text: a text seen before while an equal system is held (the
// common case: every layer, page and engine names its system again), a code
// made again with nothing equal held, a true first parse of codes and of
// WKT, and the geographic part of a system.

#include "geokit/CoordSys.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantorel::geokit;

// The generated tables (preferred shifts, UTM codes) live in the build
// tree's common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

const char* const kCodes[] = {"EPSG:32633", "EPSG:27700"};

// PROJ's own context, quiet, for the peer side.
PJ_CONTEXT* peerContext() {
    static PJ_CONTEXT* const context = [] {
        PJ_CONTEXT* made = proj_context_create();
        proj_log_level(made, PJ_LOG_NONE);
        return made;
    }();
    return context;
}

// A benchmark of a failing parse would measure the failure.
void ensureValid(benchmark::State& state, const CoordSys& system) {
    if (system.error())
        state.SkipWithError(system.error());
}

void peerCreate(benchmark::State& state, const char* text) {
    PJ* made = proj_create(peerContext(), text);
    if (!made)
        state.SkipWithError("PROJ refused the text");
    proj_destroy(made);
}

// UTM zone 33N as WKT with a false easting that changes with n, so that no
// two texts give an equal system.
std::string utmWkt(uint64_t n) {
    return "PROJCS[\"UTM 33N variant\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
           "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
           "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],"
           "PARAMETER[\"central_meridian\",15],PARAMETER[\"scale_factor\",0.9996],"
           "PARAMETER[\"false_easting\"," +
           std::to_string(500000 + n % 1000000) + "],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
}

void BM_CoordSysRepeatedText_Ours(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    const CoordSys held(code);
    ensureValid(state, held);
    for (auto _ : state) {
        CoordSys system(code);
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysRepeatedText_Ours)->Arg(0)->Arg(1);

void BM_CoordSysRepeatedText_Peer(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    for (auto _ : state)
        peerCreate(state, code);
}
BENCHMARK(BM_CoordSysRepeatedText_Peer)->Arg(0)->Arg(1);

// Nothing equal held: every round makes the system from the code and drops
// it. Like PROJ's own object cache on the peer side, the definitions the
// cache keeps after their last holder let go answer here; the ManyCodes
// pair below measures true first parses.
void BM_CoordSysFirstParseCode_Ours(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    for (auto _ : state) {
        CoordSys system(code);
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysFirstParseCode_Ours)->Arg(0)->Arg(1);

void BM_CoordSysFirstParseCode_Peer(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    for (auto _ : state)
        peerCreate(state, code);
}
BENCHMARK(BM_CoordSysFirstParseCode_Peer)->Arg(0)->Arg(1);

// All 120 WGS 84 UTM zone codes (32601-32660 north, 32701-32760 south):
// more than the definitions the cache keeps, so that cycling through them
// parses every time on our side.
const std::vector<std::string>& utmCodes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> made;
        for (int base : {32600, 32700})
            for (int zone = 1; zone <= 60; ++zone)
                made.push_back("EPSG:" + std::to_string(base + zone));
        return made;
    }();
    return codes;
}

// A code whose definition is neither held nor kept: a true first parse.
void BM_CoordSysFirstParseManyCodes_Ours(benchmark::State& state) {
    const std::vector<std::string>& codes = utmCodes();
    size_t n = 0;
    for (auto _ : state) {
        CoordSys system(codes[n++ % codes.size()].c_str());
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysFirstParseManyCodes_Ours);

// The same codes through PROJ, which keeps the objects it made from codes in
// a cache of its own far larger than 120: after the first round this mostly
// measures that cache, not a parse.
void BM_CoordSysFirstParseManyCodes_Peer(benchmark::State& state) {
    const std::vector<std::string>& codes = utmCodes();
    size_t n = 0;
    for (auto _ : state)
        peerCreate(state, codes[n++ % codes.size()].c_str());
}
BENCHMARK(BM_CoordSysFirstParseManyCodes_Peer);

// A WKT never seen before, so that no cache on either side answers.
void BM_CoordSysFirstParseWkt_Ours(benchmark::State& state) {
    uint64_t n = 0;
    for (auto _ : state) {
        CoordSys system(utmWkt(++n));
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysFirstParseWkt_Ours);

void BM_CoordSysFirstParseWkt_Peer(benchmark::State& state) {
    uint64_t n = 0;
    for (auto _ : state)
        peerCreate(state, utmWkt(++n).c_str());
}
BENCHMARK(BM_CoordSysFirstParseWkt_Peer);

void BM_CoordSysGeographic_Ours(benchmark::State& state) {
    const CoordSys system(kCodes[state.range(0)]);
    for (auto _ : state) {
        CoordSys geographic = system.geographic();
        ensureValid(state, geographic);
    }
}
BENCHMARK(BM_CoordSysGeographic_Ours)->Arg(0)->Arg(1);

void BM_CoordSysGeographic_Peer(benchmark::State& state) {
    PJ* system = proj_create(peerContext(), kCodes[state.range(0)]);
    for (auto _ : state) {
        PJ* geographic = proj_crs_get_geodetic_crs(peerContext(), system);
        benchmark::DoNotOptimize(geographic);
        proj_destroy(geographic);
    }
    proj_destroy(system);
}
BENCHMARK(BM_CoordSysGeographic_Peer)->Arg(0)->Arg(1);

// A text that begins with "+" but is no PROJ string, new every round (as a
// file of many such systems gives them): ours refuses it by its form, PROJ
// searches its database for an object of that name.
std::string hostilePlusText(uint64_t n) { return "+init" + std::to_string(30000 + n); }

void BM_CoordSysHostilePlusText_Ours(benchmark::State& state) {
    uint64_t n = 0;
    for (auto _ : state) {
        CoordSys system(hostilePlusText(n++).c_str());
        if (!system.error())
            state.SkipWithError("a hostile text was read as a system");
    }
}
BENCHMARK(BM_CoordSysHostilePlusText_Ours);

void BM_CoordSysHostilePlusText_Peer(benchmark::State& state) {
    uint64_t n = 0;
    for (auto _ : state) {
        PJ* made = proj_create(peerContext(), hostilePlusText(n++).c_str());
        benchmark::DoNotOptimize(made);
        proj_destroy(made);
    }
}
BENCHMARK(BM_CoordSysHostilePlusText_Peer);

} // namespace
