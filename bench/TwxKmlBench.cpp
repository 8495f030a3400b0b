// KML conversion of 8,000 placemarks (lines of 33 vertices and points, in
// WGS 84): read from KML into a store and written back as KML and as TWX,
// beside GDAL converting the same file to KML (what ogr2ogr -f KML does).
// The goal is half of GDAL's time.

#include "bench/TwxBenchSupport.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace vantorel::twx;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
namespace fs = std::filesystem;

// Re-expressing markups in WGS 84 needs the common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// Even placemarks are lines and odd ones points, so the file holds 4,000 lines with 132,000
// vertices in all, and 4,000 single points.
constexpr int kPlacemarks = 8000;
constexpr int kLineVertices = 33;

// A scratch folder with the source KML, written once, removed at exit.
class KmlData {
public:
    // The file is written on the first call. Both benchmarks call this ahead of their timed loop,
    // so the writing is never timed, and both read the same source.
    static KmlData& instance() {
        static KmlData data;
        return data;
    }
    const std::string& source() const { return source_; }
    std::string output(const char* name) const { return folder_ + "/" + name; }

private:
    // The stream closes when the constructor returns, so the file is complete on disk before a
    // caller gets its path.
    KmlData() {
        source_ = folder_ + "/source.kml";
        std::ofstream out(source_, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder><name>tracks</name>";
        char number[64];
        for (int i = 0; i < kPlacemarks; ++i) {
            // Placemarks lie on a grid 100 wide with steps of 0.01 degrees; the integer division
            // picks the row. Placemark 250 starts at x 7.50, y 46.02.
            const double x = 7.0 + (i % 100) * 0.01;
            const double y = 46.0 + (i / 100) * 0.01;
            out << "<Placemark><name>feature " << i << "</name><description>line " << i
                << " of the survey</description>";
            if (i % 2 == 0) {
                out << "<LineString><coordinates>";
                for (int v = 0; v < kLineVertices; ++v) {
                    // Longitude comes first, as KML wants it, and the trailing space parts one
                    // vertex from the next. A line runs 32 steps, 0.0032 degrees in x, so it ends
                    // short of the next placemark.
                    std::snprintf(number, sizeof number, "%.6f,%.6f ", x + v * 0.0001, y + v * 0.00005);
                    out << number;
                }
                out << "</coordinates></LineString>";
            } else {
                std::snprintf(number, sizeof number, "%.6f,%.6f", x, y);
                out << "<Point><coordinates>" << number << "</coordinates></Point>";
            }
            out << "</Placemark>";
        }
        out << "</Folder></Document></kml>";
    }

    // Must stay declared ahead of folder_, whose initializer reads its path: members are
    // initialized in order of declaration.
    vantorel::bench::ScratchFolder scratch_{"vantorel-twx-kml"};
    const std::string folder_ = scratch_.path();
    std::string source_;
};

void BM_TwxKml_Ours(benchmark::State& state) {
    const KmlData& data = KmlData::instance();
    TwxKmlConverter kml;
    TwxXmlConverter twx;
    for (auto _ : state) {
        // Made anew in each iteration, so every import fills an empty store, and its teardown
        // counts in the time. The converters are reused.
        TwxStore store;
        TwxImporter::Opts in{Path(data.source().c_str())};
        if (!kml.importStore(in, store)) {
            state.SkipWithError(in.message.c_str());
            break;
        }
        TwxExporter::Opts toKml =
            TwxExporter::Opts::forTarget(kKmlFormatName, String(data.output("ours.kml").c_str()), Path());
        TwxExporter::Opts toTwx =
            TwxExporter::Opts::forTarget(kTwxFormatName, String(data.output("ours.twx").c_str()), Path());
        toTwx.includeResources = false;
        kml.exportStore(toKml, store);
        twx.exportStore(toTwx, store);
    }
    // A placemark counts once here, although it is read once and written twice.
    state.SetItemsProcessed(state.iterations() * kPlacemarks);
}
BENCHMARK(BM_TwxKml_Ours)->Unit(benchmark::kMillisecond);

void BM_TwxKml_Peer(benchmark::State& state) {
    const KmlData& data = KmlData::instance();
    GDALAllRegister();
    // The KML driver warns about every time field it cannot write natively.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const std::string target = data.output("gdal.kml");
    for (auto _ : state) {
        GDALDatasetH source = GDALOpenEx(data.source().c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        // GDAL takes its arguments as a list ended by a null pointer.
        char* arguments[] = {const_cast<char*>("-f"), const_cast<char*>("KML"), nullptr};
        GDALVectorTranslateOptions* options = GDALVectorTranslateOptionsNew(arguments, nullptr);
        int failed = 0;
        // Without a source nothing is converted and failed stays 0, so the check below relies on
        // the null result.
        GDALDatasetH written = source ? GDALVectorTranslate(target.c_str(), nullptr, 1, &source, options, &failed)
                                      : nullptr;
        GDALVectorTranslateOptionsFree(options);
        // Closing finishes the output file, so it belongs inside the timed loop. Afterwards the
        // handle is only compared with null.
        if (written)
            GDALClose(written);
        if (source)
            GDALClose(source);
        if (!written || failed) {
            state.SkipWithError("GDAL did not convert the file");
            break;
        }
    }
    // A failure leaves the loop by break, not return, so the quiet handler is popped on that path
    // too.
    CPLPopErrorHandler();
    state.SetItemsProcessed(state.iterations() * kPlacemarks);
}
BENCHMARK(BM_TwxKml_Peer)->Unit(benchmark::kMillisecond);

} // namespace
