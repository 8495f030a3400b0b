// Opening a map series of 200 pages and reading every page's
// georeferencing, each run a whole process of its own, as a person opening
// the file meets it: process start-up, library loading and every first-time
// cost included.
//
//   HyxOpen200Process  a series whose pages carry both encodings: ours reads
//                      the HYX dictionaries only (encodings mask 1), GDAL the
//                      ISO 32000 viewports of the same file.
//   IsoOpen200Process  the series written by GDAL's PDF driver (ISO 32000).
//
// Ours is bench/helpers/PdfGeoOpenOurs.cpp: open by path, every map frame's
// matrix, neatline and system WKT. The peer is what gdalinfo does for every
// page, in one process (bench/helpers/PdfGeoOpenGdal.cpp): gdalinfo reads
// one dataset a run and GDAL makes each page a subdataset "PDF:<n>:<path>",
// so the helper runs GDALInfo, gdalinfo's library call with its default
// options, on each page's subdataset. Running the gdalinfo program 200
// times instead would charge GDAL 199 start-ups more than us.
//
// The time of an iteration is the child's CPU time (user and system, from
// wait4), exit included; both helpers are single-threaded.

#include "bench/PdfGeoBenchSupport.h"
#include "bench/TwxBenchSupport.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace vantorel;

// The helpers read the generated tables of the build tree's common data
// folder; children inherit it.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

constexpr int kPages = 200;
constexpr int kHyxOnly = 1;
constexpr int kIsoOnly = 2;

class SeriesFiles {
public:
    static SeriesFiles& instance() {
        static SeriesFiles files;
        return files;
    }

    // Empty when the file could not be made.
    const std::string& dual() const { return dual_; }
    const std::string& iso() const { return iso_; }

private:
    SeriesFiles() {
        const std::string dual = scratch_.path() + "/dual.pdf";
        if (bench::writeDualSeries(dual, kPages))
            dual_ = dual;
        const std::string iso = scratch_.path() + "/iso.pdf";
        if (bench::makeIsoSeries(iso, kPages))
            iso_ = iso;
    }

    bench::ScratchFolder scratch_{"vantorel-pdfgeo-series"};
    std::string dual_;
    std::string iso_;
};

// Runs the helper with the arguments and waits for it: its CPU seconds, or
// a negative value when it could not start or did not exit with 0.
double childCpuSeconds(const std::string& helper, const std::vector<std::string>& arguments) {
    const std::string program = std::string(VANTOREL_BENCH_HELPER_DIR) + "/" + helper;
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void runChildren(benchmark::State& state, const std::string& path, const std::string& helper,
                 const std::vector<std::string>& arguments) {
    if (path.empty()) {
        state.SkipWithError("the series was not made");
        return;
    }
    std::vector<std::string> all{path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (auto _ : state) {
        const double seconds = childCpuSeconds(helper, all);
        if (seconds < 0) {
            state.SkipWithError((helper + " failed on " + path).c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

const std::string kPageCount = std::to_string(kPages);

void BM_HyxOpen200Process_Ours(benchmark::State& state) {
    runChildren(state, SeriesFiles::instance().dual(), "pdfgeo_open_ours", {std::to_string(kHyxOnly), kPageCount});
}
void BM_HyxOpen200Process_Peer(benchmark::State& state) {
    runChildren(state, SeriesFiles::instance().dual(), "pdfgeo_open_gdal", {kPageCount});
}
void BM_IsoOpen200Process_Ours(benchmark::State& state) {
    runChildren(state, SeriesFiles::instance().iso(), "pdfgeo_open_ours", {std::to_string(kIsoOnly), kPageCount});
}
void BM_IsoOpen200Process_Peer(benchmark::State& state) {
    runChildren(state, SeriesFiles::instance().iso(), "pdfgeo_open_gdal", {kPageCount});
}
BENCHMARK(BM_HyxOpen200Process_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HyxOpen200Process_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoOpen200Process_Ours)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoOpen200Process_Peer)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
