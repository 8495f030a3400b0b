// Building coordinate systems from text, against PROJ making its own system
// from the same text:
// - RepeatedText: a text seen before while an equal system is held (the
//   common case: every layer, page and engine names its system again);
//   PROJ answers the same code from its object cache.
// - KeptCode: a code made and dropped every round, nothing equal held: the
//   definitions our cache keeps after their last holder let go answer, as
//   PROJ's object cache does on the peer side. Neither side parses.
// - RereadCodes: 120 UTM codes in turn, more than our cache keeps: ours
//   builds each system again (GDAL and PROJ underneath answer the database
//   look-ups from their caches), PROJ answers from its object cache.
// - FirstParseCodes: a true first parse on both sides. Each round runs in a
//   process of its own (this program started again), which makes one
//   geographic and one projected system first, so that databases and tables
//   are open, then makes 199 systems from distinct EPSG codes of every kind
//   it never saw before; the time is the CPU time per code of those 199.
//   The peer makes the same codes with proj_create in a process of its own.
// - FirstParseWkt: a WKT never seen before, so that no cache on either side
//   answers.
// - Geographic: the geographic part of a system, against PROJ's
//   proj_crs_get_geodetic_crs.
// - HostilePlusText: a text beginning with "+" that is no PROJ string.

#include "geokit/CoordSys.h"
#include "testsupport/EpsgSample.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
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
// it, and the definition our cache kept answers; PROJ's object cache answers
// on the peer side.
void BM_CoordSysKeptCode_Ours(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    for (auto _ : state) {
        CoordSys system(code);
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysKeptCode_Ours)->Arg(0)->Arg(1);

void BM_CoordSysKeptCode_Peer(benchmark::State& state) {
    const char* code = kCodes[state.range(0)];
    for (auto _ : state)
        peerCreate(state, code);
}
BENCHMARK(BM_CoordSysKeptCode_Peer)->Arg(0)->Arg(1);

// All 120 WGS 84 UTM zone codes (32601-32660 north, 32701-32760 south):
// more than the definitions the cache keeps, so that cycling through them
// builds every system again on our side.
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

void BM_CoordSysRereadCodes_Ours(benchmark::State& state) {
    const std::vector<std::string>& codes = utmCodes();
    size_t n = 0;
    for (auto _ : state) {
        CoordSys system(codes[n++ % codes.size()].c_str());
        ensureValid(state, system);
    }
}
BENCHMARK(BM_CoordSysRereadCodes_Ours);

// PROJ keeps the objects it made from codes in a cache of its own far
// larger than 120: after the first round this measures that cache.
void BM_CoordSysRereadCodes_Peer(benchmark::State& state) {
    const std::vector<std::string>& codes = utmCodes();
    size_t n = 0;
    for (auto _ : state)
        peerCreate(state, codes[n++ % codes.size()].c_str());
}
BENCHMARK(BM_CoordSysRereadCodes_Peer);

// ---------------------------------------------------------------------------
// First parses, each round in a fresh process.

// The 199 codes of the sample (testsupport/EpsgSample.h).
const auto& kFirstParseCodes = vantorel::testing::kEpsgSampleCodes;

// Made first in every fresh process, on both sides: a process that makes
// a system pays once for opening databases and reading tables. Codes that
// GDAL reads from PROJ's database (it makes WGS 84 and its UTM zones
// without), so that its connection is open as the peer's is.
const char* const kWarmUpCodes[] = {"EPSG:4258", "EPSG:3035"};

// The environment variable that makes this program a first-parse child:
// "ours" or "peer".
const char* const kFirstParseSide = "VANTOREL_BENCH_FIRST_PARSE";

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Makes the warm-up systems, then every code once, in this process; the
// systems live until the time is taken. Prints a line "first parse: ok <CPU
// seconds per code>" or "first parse: failed <what>", and ends the process.
[[noreturn]] void firstParseChild(bool ours) {
    std::vector<std::unique_ptr<CoordSys>> systems;
    std::vector<PJ*> peers;
    auto make = [&](const std::string& code) -> std::string {
        if (ours) {
            systems.push_back(std::make_unique<CoordSys>(code.c_str()));
            return systems.back()->error() ? code + ": " + systems.back()->error() + "; " : std::string();
        }
        peers.push_back(proj_create(peerContext(), code.c_str()));
        return peers.back() ? std::string() : code + ": PROJ refused it; ";
    };
    std::string failure;
    for (const char* code : kWarmUpCodes)
        failure += make(code);
    const double start = processCpuSeconds();
    for (int code : kFirstParseCodes)
        failure += make("EPSG:" + std::to_string(code));
    const double perCode = (processCpuSeconds() - start) / double(std::size(kFirstParseCodes));
    if (failure.empty())
        std::printf("\nfirst parse: ok %.9g\n", perCode);
    else
        std::printf("\nfirst parse: failed %s\n", failure.c_str());
    std::fflush(stdout);
    // The systems are left to the process's end, which is not measured.
    _exit(0);
}

// In a child, the only benchmark is the child's work, run once main has
// started (every library's static objects are made by then).
const char* const kFirstParseChildName = "FirstParseChild";
const bool firstParseChildRegistered = [] {
    const char* side = std::getenv(kFirstParseSide);
    if (!side)
        return false;
    const bool ours = std::string(side) == "ours";
    benchmark::RegisterBenchmark(kFirstParseChildName, [ours](benchmark::State&) { firstParseChild(ours); })
        ->Iterations(1);
    return true;
}();

// One round: this program started again as a child of that side.
void firstParseCodes(benchmark::State& state, const char* side) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("the program's own path is unknown");
        return;
    }
    const std::string command = std::string(kFirstParseSide) + "=" + side + " '" + self +
                                "' --benchmark_filter=" + kFirstParseChildName + " 2>&1";
    const std::string marker = "first parse: ";
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        std::string report;
        char line[4096];
        while (child && std::fgets(line, sizeof line, child))
            if (std::string(line).rfind(marker, 0) == 0)
                report = line + marker.size();
        const int status = child ? pclose(child) : -1;
        double perCode = 0;
        if (status != 0 || std::sscanf(report.c_str(), "ok %lf", &perCode) != 1) {
            state.SkipWithError(report.empty() ? "the child printed no report" : report.c_str());
            return;
        }
        state.SetIterationTime(perCode);
    }
}

void BM_CoordSysFirstParseCodes_Ours(benchmark::State& state) { firstParseCodes(state, "ours"); }
BENCHMARK(BM_CoordSysFirstParseCodes_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CoordSysFirstParseCodes_Peer(benchmark::State& state) { firstParseCodes(state, "peer"); }
BENCHMARK(BM_CoordSysFirstParseCodes_Peer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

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
