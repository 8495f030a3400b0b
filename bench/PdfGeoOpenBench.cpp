// Opening maps that GDAL wrote with the ISO 32000 geospatial encoding and
// reading every map frame's page-to-world matrix, neatline and system WKT:
// a one-page map, and a map of 200 copies of that page joined by qpdf.
// HyxOpen opens a one-page map that carries both encodings
// (PdfGeoBenchSupport.h): ours reads its HYX dictionary only, GDAL its ISO
// 32000 viewport.
//
// The peer is the work of `gdalinfo -json` on the same files, done in
// process through GDAL's API (open, geotransform, system exported as WKT,
// the NEATLINE item, close), so that process start-up is not measured.
// For the 200-page map GDAL opens each page as its own subdataset
// ("PDF:<n>:<path>").
//
// Opening by path is read-only: nothing is written to the file (map-frame
// identifiers are only written into documents the host has open), so every
// iteration reads the same bytes. Every open after the first in the process
// finds the systems' conversions and completions remembered, as the next
// document of a map series does in the viewer; on both sides GDAL's and
// PROJ's catalogues are open and warm. First opens in a fresh process are
// measured by PdfGeoManyPagesBench.cpp.

#include "bench/PdfGeoBenchSupport.h"
#include "bench/TwxBenchSupport.h"
#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflMapframe.h"
#include "toolkit/yanal/Transform.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <string>

namespace {

using namespace vantorel;

// The generated tables live in the build tree's common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

constexpr int kPagesOfBigMap = 200;

// The two maps, made once per process by GDAL's and qpdf's tools in a
// scratch folder; empty paths when a tool failed.
class Maps {
public:
    static Maps& instance() {
        static Maps maps;
        return maps;
    }

    const std::string& onePage() const { return onePage_; }
    const std::string& manyPages() const { return manyPages_; }
    const std::string& dualPage() const { return dualPage_; }

private:
    Maps() {
        const std::string folder = scratch_.path();
        const std::string tif = folder + "/iso.tif";
        const std::string iso = folder + "/iso.pdf";
        const std::string big = folder + "/big.pdf";
        if (bench::writeDualSeries(folder + "/dual.pdf", 1))
            dualPage_ = folder + "/dual.pdf";
        const std::string make = "gdal_create -q -of GTiff -outsize 200 160 -bands 3 -burn 30 -burn 90 -burn 150"
                                 " -a_srs EPSG:32633 -a_ullr 500000 5300000 506000 5295200 " +
                                 tif + " && gdal_translate -q -of PDF -co GEO_ENCODING=ISO32000 -co DPI=72 " + tif +
                                 " " + iso;
        if (std::system((make + " >/dev/null 2>&1").c_str()) != 0)
            return;
        onePage_ = iso;
        std::string join = "qpdf --empty --pages";
        for (int i = 0; i < kPagesOfBigMap; ++i)
            join += " " + iso;
        join += " -- " + big + " >/dev/null 2>&1";
        if (std::system(join.c_str()) == 0)
            manyPages_ = big;
    }

    bench::ScratchFolder scratch_{"vantorel-pdfgeo-open"};
    std::string onePage_;
    std::string manyPages_;
    std::string dualPage_;
};

// Everything read from one map frame, kept so that nothing is optimised away.
struct FrameReading {
    double matrix[6] = {};
    int neatlinePoints = 0;
    size_t wktLength = 0;
};

// Opens the map by path and reads every map frame of every page; the
// number of map frames read, or -1 when the document has an error.
int readOurs(const std::string& path, int encodingsMask = 0xffff) {
    acrokit::PdflGeoDocOpts opts;
    opts.path = path.c_str();
    opts.encodingsMask = encodingsMask;
    acrokit::PdflGeoDoc document(opts);
    int frames = 0;
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        geokit::GeoPage* page = document.page(p);
        for (uint32_t f = 0; f < page->mapframeCount(); ++f) {
            const geokit::Mapframe& frame = page->mapframe(f);
            FrameReading reading;
            yanal::Transform pageToWorld = frame.pageToWorldTransform();
            benchmark::DoNotOptimize(pageToWorld);
            reading.neatlinePoints = int(frame.neatline().count());
            reading.wktLength = frame.coordSys().toWkt(false).length();
            benchmark::DoNotOptimize(reading);
            ++frames;
        }
    }
    return frames;
}

// One dataset read as gdalinfo reads it; false when GDAL cannot open it or
// finds no system.
bool readPeer(const std::string& name, bool withNeatline) {
    GDALDatasetH dataset = GDALOpen(name.c_str(), GA_ReadOnly);
    if (!dataset)
        return false;
    FrameReading reading;
    GDALGetGeoTransform(dataset, reading.matrix);
    bool found = false;
    if (OGRSpatialReferenceH system = GDALGetSpatialRef(dataset)) {
        char* wkt = nullptr;
        const char* const options[] = {"FORMAT=WKT2_2018", "MULTILINE=NO", nullptr};
        if (OSRExportToWktEx(system, &wkt, options) == OGRERR_NONE && wkt) {
            reading.wktLength = std::string(wkt).size();
            found = true;
        }
        CPLFree(wkt);
    }
    if (withNeatline) {
        const char* neatline = GDALGetMetadataItem(dataset, "NEATLINE", nullptr);
        reading.neatlinePoints = neatline ? 1 : 0;
    }
    benchmark::DoNotOptimize(reading);
    GDALClose(dataset);
    return found;
}

void registerGdal() {
    static const bool registered = [] {
        GDALAllRegister();
        return true;
    }();
    (void)registered;
}

// Opens the one-page map every iteration: ours reading the encodings of
// the mask, or GDAL.
void openOnePage(benchmark::State& state, const std::string& path, int ourMask, bool ours) {
    if (path.empty()) {
        state.SkipWithError("the map was not made");
        return;
    }
    if (!ours)
        registerGdal();
    for (auto _ : state) {
        if (ours ? readOurs(path, ourMask) != 1 : !readPeer(path, true)) {
            state.SkipWithError(ours ? "the map frame was not read" : "GDAL did not read the map");
            break;
        }
    }
}

void BM_IsoOpen_Ours(benchmark::State& state) { openOnePage(state, Maps::instance().onePage(), 0xffff, true); }
void BM_IsoOpen_Peer(benchmark::State& state) { openOnePage(state, Maps::instance().onePage(), 0, false); }
BENCHMARK(BM_IsoOpen_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoOpen_Peer)->Unit(benchmark::kMillisecond);

void BM_IsoOpen200_Ours(benchmark::State& state) {
    const std::string& path = Maps::instance().manyPages();
    if (path.empty()) {
        state.SkipWithError("the 200-page map was not made");
        return;
    }
    for (auto _ : state) {
        if (readOurs(path) != kPagesOfBigMap) {
            state.SkipWithError("not every map frame was read");
            break;
        }
    }
}
BENCHMARK(BM_IsoOpen200_Ours)->Unit(benchmark::kMillisecond);

void BM_IsoOpen200_Peer(benchmark::State& state) {
    registerGdal();
    const std::string& path = Maps::instance().manyPages();
    if (path.empty()) {
        state.SkipWithError("the 200-page map was not made");
        return;
    }
    for (auto _ : state) {
        for (int n = 1; n <= kPagesOfBigMap; ++n) {
            if (!readPeer("PDF:" + std::to_string(n) + ":" + path, false)) {
                state.SkipWithError("GDAL did not read a page");
                return;
            }
        }
    }
}
BENCHMARK(BM_IsoOpen200_Peer)->Unit(benchmark::kMillisecond);

void BM_HyxOpen_Ours(benchmark::State& state) {
    openOnePage(state, Maps::instance().dualPage(), acrokit::kHyxKind, true);
}
void BM_HyxOpen_Peer(benchmark::State& state) { openOnePage(state, Maps::instance().dualPage(), 0, false); }
BENCHMARK(BM_HyxOpen_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HyxOpen_Peer)->Unit(benchmark::kMillisecond);

} // namespace
