// Reading TWX documents of one folder of point markups, each with its
// built-in id and time stamp, through a whole conversion run (recognition
// included): the time per markup should stay flat from 1,000 to 64,000
// markups. The peer is GDAL reading the same points, with the same two
// fields, from a GML file written by GDAL itself.

#include "bench/TwxBenchSupport.h"
#include "twx/TwxConversion.h"
#include "twx/TwxConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxUuid.h"
#include "twx/TwxXmlConverter.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vantorel::twx;
namespace fs = std::filesystem;
using vantorel::bench::gridLatitude;
using vantorel::bench::gridLongitude;
using vantorel::bench::reportPerMarkup;

// Both writers put this text in every record, so the two readers face the same time stamps.
constexpr const char* kTimestamp = "2023-05-01T12:00:00Z";

// A scratch folder holding the documents of every size, written once and
// removed when the program ends.
class Documents {
public:
    // The object is built on the first call, so a run whose filter leaves out both read benchmarks
    // creates no scratch folder.
    static Documents& instance() {
        static Documents documents;
        return documents;
    }

    // Writes the document on the first request for n and afterwards only looks it up, so repeated
    // calls of a benchmark for one size share a file. The returned reference stays good while
    // other sizes are added, since a std::map does not move its entries.
    const std::string& twx(int n) {
        auto found = twx_.find(n);
        if (found == twx_.end())
            found = twx_.emplace(n, writeTwx(n)).first;
        return found->second;
    }

    // Works as twx() does, but an empty path from a failed write is kept too: later calls for that
    // n get it again without another try, and BM_TwxRead_Peer reports the error.
    const std::string& gml(int n) {
        auto found = gml_.find(n);
        if (found == gml_.end())
            found = gml_.emplace(n, writeGml(n)).first;
        return found->second;
    }

private:
    Documents() = default;

    std::string writeTwx(int n) const {
        const std::string path = folder_ + "/points-" + std::to_string(n) + ".twx";
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<twx version=\"1.2\"><Document><Folder><name>points</name>";
        // For coordinates in degrees the longest text is of the form -180.000000,-90.000000: 22
        // characters and the terminator, well within the 64 bytes.
        char coordinates[64];
        for (int i = 0; i < n; ++i) {
            // Copied into a std::string because the temporaries behind c_str() end with this
            // statement, while the id is written twice below: as the Placemark's attribute and as
            // its "id" data.
            const std::string id = TwxUuid().toText().c_str();
            std::snprintf(coordinates, sizeof coordinates, "%f,%f", gridLongitude(i), gridLatitude(i));
            out << "<Placemark id=\"" << id << "\"><name>point " << i
                << "</name><snippet/><description/><Point><coordinates>" << coordinates
                << "</coordinates></Point><ExtendedData><SchemaData schemaUrl=\"#twx/twixie/1.2\">"
                << "<SimpleData name=\"id\">" << id << "</SimpleData><SimpleData name=\"timestamp\">" << kTimestamp
                << "</SimpleData></SchemaData></ExtendedData></Placemark>";
        }
        out << "</Folder></Document></twx>";
        // Leaving the function destroys the stream, which flushes and closes the file before the
        // caller can open it.
        return path;
    }

    // Written through OGR, then opened once so that GDAL's schema file
    // beside it exists before the timing starts.
    std::string writeGml(int n) const {
        const std::string path = folder_ + "/points-" + std::to_string(n) + ".gml";
        // Has to come before the driver lookup. It also serves BM_TwxRead_Peer, which registers no
        // drivers itself and gets its path through this function.
        GDALAllRegister();
        GDALDriverH driver = GDALGetDriverByName("GML");
        // A vector dataset has no raster, hence the zero width, height and band count and the
        // unknown pixel type.
        GDALDatasetH dataset = driver ? GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
        if (!dataset)
            return std::string();
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr);
        bool written = layer != nullptr;
        // The order of the names fixes the field indices: id is 0 and timestamp is 1, both in the
        // feature loop below and in BM_TwxRead_Peer.
        for (const char* name : {"id", "timestamp"}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
            written = written && OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
            // The layer keeps its own copy of the definition, so this one is freed whether or not
            // the field was created.
            OGR_Fld_Destroy(field);
        }
        // Fetched once the fields exist. It belongs to the layer, so it is not freed here and must
        // not be used after GDALClose.
        OGRFeatureDefnH definition = written ? OGR_L_GetLayerDefn(layer) : nullptr;
        for (int i = 0; written && i < n; ++i) {
            OGRFeatureH feature = OGR_F_Create(definition);
            OGR_F_SetFieldString(feature, 0, TwxUuid().toText().c_str());
            OGR_F_SetFieldString(feature, 1, kTimestamp);
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, gridLongitude(i), gridLatitude(i));
            // Hands the point over to the feature, so destroying the feature frees both;
            // destroying the point as well would free it twice.
            OGR_F_SetGeometryDirectly(feature, point);
            written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
        // Closing completes the file, so it has to happen before the file is reopened, and it
        // happens after a failed write too.
        GDALClose(dataset);
        if (!written)
            return std::string();
        if (GDALDatasetH reopened = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr))
            GDALClose(reopened);
        return path;
    }

    // Declared before folder_, whose initializer calls scratch_.path(); members are initialized in
    // the order of declaration.
    vantorel::bench::ScratchFolder scratch_{"vantorel-twx-read"};
    const std::string folder_ = scratch_.path();
    std::map<int, std::string> twx_;
    std::map<int, std::string> gml_;
};

// Times the setting up of the options and the conversion run as well as the import itself. The
// store is created and destroyed with the timer paused, so neither is counted.
void BM_TwxRead_Ours(benchmark::State& state) {
    // The benchmark library calls this function anew for each size and may repeat a size with more
    // iterations. The static's initializer runs once per process, so the converter is not
    // registered again.
    static const bool registered = [] {
        registerImporter(new TwxXmlConverter);
        return true;
    }();
    (void)registered;
    const int n = int(state.range(0));
    // Asked for before the loop, so that writing the document is never timed.
    const std::string& path = Documents::instance().twx(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<TwxStore>();
        state.ResumeTiming();
        TwxImporter::Opts opts{vantorel::toolkit::Path(path.c_str())};
        TwxConversion run(opts);
        const bool read = run.runImport(*store);
        state.PauseTiming();
        if (!read) {
            const std::string why = std::string(run.message().c_str()) + std::string(opts.message.c_str());
            state.SkipWithError(("the document was not read: " + why).c_str());
            break;
        }
        store.reset();
        state.ResumeTiming();
    }
    reportPerMarkup(state, n);
}
// Each size is eight times the one before, so a flat time per markup shows as an iteration time
// that grows about eightfold from step to step.
BENCHMARK(BM_TwxRead_Ours)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

// Opening, reading every feature with its point and both fields, and closing are all timed.
void BM_TwxRead_Peer(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string& path = Documents::instance().gml(n);
    if (path.empty()) {
        state.SkipWithError("GDAL could not write the GML file");
        return;
    }
    for (auto _ : state) {
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // A failed open leaves the layer null and the count at 0, which the comparison with n
        // below turns into an error.
        OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset, 0) : nullptr;
        int features = 0;
        double sum = 0;
        if (layer) {
            OGR_L_ResetReading(layer);
            // Each feature returned belongs to the caller and is destroyed in the loop, while its
            // geometry is only borrowed from it.
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                const OGRGeometryH point = OGR_F_GetGeometryRef(feature);
                sum += point ? OGR_G_GetX(point, 0) : 0;
                benchmark::DoNotOptimize(OGR_F_GetFieldAsString(feature, 0));
                benchmark::DoNotOptimize(OGR_F_GetFieldAsString(feature, 1));
                OGR_F_Destroy(feature);
                ++features;
            }
        }
        if (dataset)
            GDALClose(dataset);
        // Using the sum keeps the compiler from dropping the coordinate reads that feed it.
        benchmark::DoNotOptimize(sum);
        if (features != n) {
            state.SkipWithError("GDAL did not read every feature");
            break;
        }
    }
    reportPerMarkup(state, n);
}
BENCHMARK(BM_TwxRead_Peer)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace
