/*
 * Supplies the markup benchmarks with input files, with readers to time and with measurements
 * taken in a child process. A mix is written to the scratch folder on first request and its path
 * remembered, so later requests for the same format and size reuse the file. From that path our
 * converters fill a store, while GDAL fills a list of features that it must later destroy. For
 * memory and CPU figures, the work runs in a forked child that warms up, frees memory, resets its
 * peak and then sends one fixed-size report through a pipe. The parent combines that report with
 * the peak that wait4 returns.
 */
#include "bench/TwxBenchSupport.h"

#include "testsupport/MarkupMix.h"
#include "toolkit/SmallBlockAllocator.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConversion.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace vantorel::bench {

namespace fs = std::filesystem;
using toolkit::Path;
using toolkit::String;

namespace {

// Re-expressing markups and parsing their systems needs the common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// File stems of a shapefile set. Our reader and the peer both walk this list, so they load the
// same files in the same order.
const char* const kShapefileNames[] = {"points", "lines", "polygons"};

// GDAL quiet while the peers read: the KML and GPX drivers warn about
// fields and elements they pass over.
struct QuietGdal {
    // GDAL keeps error handlers on a stack, so each push needs its pop. Tying the pair to a scope
    // covers the early returns of readWithOgr too.
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
};

// Each field of the feature taken out once, as its own type.
void takeFields(OGRFeatureH feature, OGRFeatureDefnH definition) {
    // Values go through DoNotOptimize so that the calls are not dropped as unused. Types without a
    // case of their own, such as dates, are fetched as strings.
    const int fields = OGR_FD_GetFieldCount(definition);
    for (int i = 0; i < fields; ++i) {
        switch (OGR_Fld_GetType(OGR_FD_GetFieldDefn(definition, i))) {
        case OFTInteger:
            benchmark::DoNotOptimize(OGR_F_GetFieldAsInteger(feature, i));
            break;
        case OFTInteger64:
            benchmark::DoNotOptimize(OGR_F_GetFieldAsInteger64(feature, i));
            break;
        case OFTReal:
            benchmark::DoNotOptimize(OGR_F_GetFieldAsDouble(feature, i));
            break;
        default:
            benchmark::DoNotOptimize(OGR_F_GetFieldAsString(feature, i));
        }
    }
    benchmark::DoNotOptimize(OGR_G_GetPointCount(OGR_F_GetGeometryRef(feature)));
}

// Every feature of the named layers (all layers when none is named) of the
// file, opened with that driver only. GDAL's drivers are registered once:
// each registration looks for driver plug-ins on disk again.
bool readWithOgr(const std::string& path, const char* driver, const std::vector<const char*>& layerNames,
                 OgrFeatures& features, std::string& why) {
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
    QuietGdal quiet;
    // GDALOpenEx expects a list of driver names that ends with a null pointer.
    const char* const drivers[] = {driver, nullptr};
    GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
    if (!dataset) {
        why = std::string("GDAL's ") + driver + " driver cannot open " + path;
        return false;
    }
    // The layer handles belong to the dataset: they are not released here and must not be used
    // after GDALClose.
    std::vector<OGRLayerH> layers;
    if (layerNames.empty()) {
        for (int i = 0; i < GDALDatasetGetLayerCount(dataset); ++i)
            layers.push_back(GDALDatasetGetLayer(dataset, i));
    }
    // A missing layer ends the read before any feature has been added, so the caller's list is
    // left as it was.
    for (const char* name : layerNames) {
        if (OGRLayerH layer = GDALDatasetGetLayerByName(dataset, name)) {
            layers.push_back(layer);
        } else {
            why = std::string("GDAL finds no layer ") + name + " in " + path;
            GDALClose(dataset);
            return false;
        }
    }
    for (OGRLayerH layer : layers) {
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        OGR_L_ResetReading(layer);
        // The caller owns each feature that OGR_L_GetNextFeature returns. Adding it to the list
        // passes that ownership on, and the list destroys it in clear().
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            takeFields(feature, definition);
            features.add(feature);
        }
    }
    GDALClose(dataset);
    return true;
}

// GDAL writes what it learnt of a GML file's layout beside it the first
// time it reads the file: read once now, so that no timed read does it.
bool writeGmlSchema(const std::string& path, std::string& why) {
    OgrFeatures features;
    return readWithOgr(path, "GML", {}, features, why);
}

// For shapefiles the path names a folder, which must exist before the set is written into it. For
// GML the schema read runs only if the document itself was written.
bool writeMix(MixFormat format, const testing::MarkupMix& mix, const std::string& path, std::string& why) {
    switch (format) {
    case MixFormat::kTwx:
        return testing::writeMixTwx(mix, path, why);
    case MixFormat::kKml:
        return testing::writeMixKml(mix, path, why);
    case MixFormat::kGpx:
        return testing::writeMixGpx(mix, path, why);
    case MixFormat::kGml:
        return testing::writeMixGml(mix, path, why) && writeGmlSchema(path, why);
    case MixFormat::kShapefiles:
        break;
    }
    std::error_code error;
    fs::create_directories(path, error);
    return testing::writeMixShapefiles(mix, path, why);
}

// The ending also keeps the formats of one size apart in the shared scratch folder: size 9000
// gives mix-9000.twx as a file and mix-9000-shapefiles as a folder.
const char* extensionOf(MixFormat format) {
    switch (format) {
    case MixFormat::kTwx:
        return ".twx";
    case MixFormat::kKml:
        return ".kml";
    case MixFormat::kGpx:
        return ".gpx";
    case MixFormat::kGml:
        return ".gml";
    case MixFormat::kShapefiles:
        break;
    }
    return "-shapefiles";
}

// Our TWX reader as the application runs it: registered, then chosen by a
// conversion run that recognises the file.
bool readTwxDocument(const std::string& path, twx::TwxStore& store, std::string& why) {
    // The static makes registration happen once however many reads follow, so the first read in a
    // process also bears its cost.
    static const bool registered = [] {
        twx::registerImporter(new twx::TwxXmlConverter);
        return true;
    }();
    (void)registered;
    twx::TwxImporter::Opts options{Path(path.c_str())};
    twx::TwxConversion run(options);
    if (run.runImport(store))
        return true;
    // The reason may stand in the run's message or in that of the options, so both are appended.
    why = std::string("the TWX document was not read: ") + run.message().c_str() + options.message.c_str();
    return false;
}

bool readThrough(twx::TwxImporter& importer, const std::string& path, twx::TwxStore& store, std::string& why) {
    twx::TwxImporter::Opts options{Path(path.c_str())};
    if (importer.importStore(options, store))
        return true;
    why = path + " was not imported: " + options.message.c_str();
    return false;
}

// The first two numbers in statm are the total and the resident size, in pages. With 4096-byte
// pages, 25600 resident pages give 100 MB. The result is 0 if the file cannot be read.
double residentMB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Seconds and microseconds are summed apart, so no carry is needed: 1.6 s user and 0.7 s system
// become 1 + 1300000 / 1e6 = 2.3.
double cpuSecondsOf(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The process's peak resident set becomes its resident set now (Linux:
// "5" written to clear_refs), so that the peak wait4 reports is the peak of
// what follows, not of what fork copied or the warm-up freed.
bool resetPeakResidentSet() {
    const int file = open("/proc/self/clear_refs", O_WRONLY);
    if (file < 0)
        return false;
    const bool reset = write(file, "5", 1) == 1;
    close(file);
    return reset;
}

// What the child tells its parent through a pipe.
struct ChildReport {
    double workCpuSeconds = 0;
    double baselineRssMB = 0;
    bool ok = false;
    // A fixed array, because the report crosses the pipe as raw bytes and a std::string would
    // carry a pointer into the child's memory. Longer reasons are cut to 511 characters.
    char why[512] = {};
};

// Leaves only through _exit, so no static destructor runs in the child. The parent's scratch
// folder would otherwise be deleted while the parent still uses it.
[[noreturn]] void runChild(int out, const ChildWork& warmUp, const ChildWork& work) {
    ChildReport report;
    std::string why;
    if (!warmUp(why)) {
        std::snprintf(report.why, sizeof report.why, "the warm-up failed: %s", why.c_str());
        // The exit status says only whether the whole report was written. A failed warm-up still
        // exits with 0, and report.ok, left false, carries the failure.
        _exit(write(out, &report, sizeof report) == ssize_t(sizeof report) ? 0 : 1);
    }
    // Must come before the reset: a peak reset first would still include the pages the warm-up
    // left behind.
    releaseFreeMemory();
    if (!resetPeakResidentSet()) {
        std::snprintf(report.why, sizeof report.why, "the peak resident set cannot be reset: %s",
                      std::strerror(errno));
        _exit(write(out, &report, sizeof report) == ssize_t(sizeof report) ? 0 : 1);
    }
    // The child's rusage already includes the warm-up, so it is read before and after the work and
    // subtracted: 0.40 s before and 1.65 s after report 1.25 s.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double baselineCpuSeconds = cpuSecondsOf(usage);
    report.baselineRssMB = residentMB();
    report.ok = work(why);
    // Read as soon as the work returns. Whatever the work frees before returning is therefore
    // counted, while what it leaves allocated is not.
    getrusage(RUSAGE_SELF, &usage);
    report.workCpuSeconds = cpuSecondsOf(usage) - baselineCpuSeconds;
    std::snprintf(report.why, sizeof report.why, "%s", why.c_str());
    _exit(write(out, &report, sizeof report) == ssize_t(sizeof report) ? 0 : 1);
}

} // namespace

const std::vector<int64_t>& scalingSizes() {
    static const std::vector<int64_t> sizes{1000, 4000, 16000, 64000};
    return sizes;
}

// Built on first use and destroyed at normal program exit, which removes the scratch folder and
// the files in it.
MixFiles& MixFiles::instance() {
    static MixFiles files;
    return files;
}

MixFiles::MixFiles() = default;

// The path argument is overwritten even when writing fails, so use it only after true. A file
// first requested inside a forked child is recorded only in the child's copy of the map.
bool MixFiles::path(MixFormat format, int n, std::string& path, std::string& why) {
    const auto key = std::make_pair(int(format), n);
    const auto found = written_.find(key);
    if (found != written_.end()) {
        path = found->second;
        return true;
    }
    if (scratch_.path().empty()) {
        why = "no scratch folder below /tmp";
        return false;
    }
    path = scratchPath("mix-" + std::to_string(n) + extensionOf(format));
    if (!writeMix(format, testing::MarkupMix::ofSize(n), path, why))
        return false;
    // Recorded only after a complete write, so a failed request is tried again next time.
    written_.emplace(key, path);
    return true;
}

std::string MixFiles::scratchPath(const std::string& name) const {
    return scratch_.path() + "/" + name;
}

int64_t bytesOf(const std::string& path) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
        const auto size = fs::file_size(path, error);
        // On error file_size returns the largest unsigned value, which the cast would turn into
        // -1, so a missing file is reported as 0 instead.
        return error ? 0 : int64_t(size);
    }
    int64_t total = 0;
    for (const auto& entry : fs::directory_iterator(path, error))
        if (entry.is_regular_file(error))
            total += int64_t(entry.file_size(error));
    return total;
}

MixFormat formatOf(MixReader reader) {
    switch (reader) {
    case MixReader::kTwxRead:
        return MixFormat::kTwx;
    case MixReader::kGpxImport:
        return MixFormat::kGpx;
    case MixReader::kShapefileImport:
        return MixFormat::kShapefiles;
    case MixReader::kKmlImport:
        break;
    }
    return MixFormat::kKml;
}

MixFormat peerFormatOf(MixReader reader) {
    return reader == MixReader::kTwxRead ? MixFormat::kGml : formatOf(reader);
}

const char* nameOf(MixReader reader) {
    switch (reader) {
    case MixReader::kTwxRead:
        return "TwxRead";
    case MixReader::kGpxImport:
        return "GpxImport";
    case MixReader::kShapefileImport:
        return "ShapefileImport";
    case MixReader::kKmlImport:
        break;
    }
    return "KmlImport";
}

// Counts come from the mix itself rather than from n: 50 points and 30 lines make 80 for GPX,
// whatever the polygons. The mix is built anew on each call.
int expectedMarkups(MixReader reader, int n) {
    const testing::MarkupMix mix = testing::MarkupMix::ofSize(n);
    return reader == MixReader::kGpxImport ? mix.points + mix.lines : mix.markups();
}

int markupCount(const twx::TwxStore& store) {
    int count = 0;
    for (const twx::TwixieCollection* collection : store.provider().collections())
        count += int(collection->count());
    return count;
}

bool readOurs(MixReader reader, const std::string& path, twx::TwxStore& store, std::string& why) {
    switch (reader) {
    case MixReader::kTwxRead:
        return readTwxDocument(path, store, why);
    case MixReader::kGpxImport: {
        twx::GpxTwxConverter gpx;
        return readThrough(gpx, path, store, why);
    }
    case MixReader::kShapefileImport: {
        // One importer takes all the files into the same store. A failure stops the loop and
        // leaves the markups of the earlier files in the store.
        shpkit::ShapeImpExp shapefiles;
        for (const char* name : kShapefileNames)
            if (!readThrough(shapefiles, path + "/" + name + ".shp", store, why))
                return false;
        return true;
    }
    case MixReader::kKmlImport:
        break;
    }
    twx::TwxKmlConverter kml;
    return readThrough(kml, path, store, why);
}

// Callers asking for the same n get the same mutable store, so a change made through the pointer
// is seen by later callers. A failed read is not kept, and the next call tries again.
twx::TwxStore* mixStore(int n, std::string& why) {
    static std::map<int, std::unique_ptr<twx::TwxStore>> stores;
    const auto found = stores.find(n);
    if (found != stores.end())
        return found->second.get();
    std::string path;
    if (!MixFiles::instance().path(MixFormat::kTwx, n, path, why))
        return nullptr;
    auto store = std::make_unique<twx::TwxStore>();
    if (!readOurs(MixReader::kTwxRead, path, *store, why))
        return nullptr;
    return stores.emplace(n, std::move(store)).first->second.get();
}

OgrFeatures::~OgrFeatures() {
    clear();
}

// Emptying the list after destroying the features keeps the destructor from destroying them twice.
// The vector keeps its capacity for the next round.
void OgrFeatures::clear() {
    for (void* feature : features_)
        OGR_F_Destroy(static_cast<OGRFeatureH>(feature));
    features_.clear();
}

// For kTwxRead the path must be that of the GML file, as peerFormatOf says, not of the TWX
// document.
bool readPeer(MixReader reader, const std::string& path, OgrFeatures& features, std::string& why) {
    switch (reader) {
    case MixReader::kTwxRead:
        return readWithOgr(path, "GML", {}, features, why);
    case MixReader::kGpxImport:
        // These two layers match the points and lines that expectedMarkups counts. Reading all
        // layers would add the routes, and the vertices again as separate point features.
        return readWithOgr(path, "GPX", {"waypoints", "tracks"}, features, why);
    case MixReader::kShapefileImport:
        for (const char* name : kShapefileNames)
            if (!readWithOgr(path + "/" + name + ".shp", "ESRI Shapefile", {}, features, why))
                return false;
        return true;
    case MixReader::kKmlImport:
        break;
    }
    return readWithOgr(path, "KML", {}, features, why);
}

void releaseFreeMemory() {
    toolkit::tidySmallBlocks();
    malloc_trim(0);
}

ChildCost runInChild(const ChildWork& warmUp, const ChildWork& work) {
    ChildCost cost;
    int channel[2];
    if (pipe(channel) != 0) {
        cost.why = std::string("no pipe: ") + std::strerror(errno);
        return cost;
    }
    releaseFreeMemory();
    // Flushed before the fork, since both processes would otherwise hold the same buffered text
    // and it could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        cost.why = std::string("no child: ") + std::strerror(errno);
        close(channel[0]);
        close(channel[1]);
        return cost;
    }
    if (child == 0) {
        close(channel[0]);
        runChild(channel[1], warmUp, work);
    }
    // The parent must drop its own write end before reading. With it open, a child that died
    // without a report would leave the read waiting forever.
    close(channel[1]);
    ChildReport report;
    // One read is enough: the report is a few hundred bytes sent in a single write, below the size
    // that Linux pipes pass on undivided.
    const ssize_t got = read(channel[0], &report, sizeof report);
    close(channel[0]);
    int status = 0;
    rusage usage{};
    // Waits even when no report came, so that no zombie remains, and starts again if a signal
    // interrupts it. The usage returned is that of this child alone.
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (got != ssize_t(sizeof report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The number is the raw wait status, not the exit code: exit code 1 shows as 256, and
        // death by signal 9 without a core dump as 9.
        cost.why = "the child ended without its report (status " + std::to_string(status) + ")";
        return cost;
    }
    cost.ok = report.ok;
    cost.why = report.why;
    cost.cpuSeconds = report.workCpuSeconds;
    cost.baselineRssMB = report.baselineRssMB;
    // Linux gives ru_maxrss in kilobytes, so 204800 becomes 200 MB, the same unit as the baseline.
    cost.peakRssMB = double(usage.ru_maxrss) / 1024.0;
    return cost;
}

} // namespace vantorel::bench
