// The cursor over a geo-PDF page: for each page point, the map frame under
// it (GeoPage::mapframeAtPoint) and the point's WGS 84 longitude and
// latitude through that map frame (Mapframe::pageToWorld), as the cursor
// record asks for them on every cursor move.
//
// The map is a UTM 33N raster that GDAL wrote as a PDF with the ISO 32000
// encoding at 72 dpi (one pixel a page point), opened once, outside the
// timing, by our reader and by GDAL's. The peer does for the same page
// points what a GDAL application does: the point's pixel and line tested
// against the raster's size, then the dataset's geotransform applied and
// the world point taken to WGS 84 by proj_trans, through a transformation
// prepared once from the dataset's system (longitude first).

#include "bench/TwxBenchSupport.h"
#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "toolkit/yanal/Point.h"

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace vantorel;

// The generated tables live in the build tree's common data folder.
const bool cursorCommonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

constexpr int kMapWidth = 200, kMapHeight = 160;

// Page points the cursor passes over, all on the map.
constexpr double kCursorPoints[][2] = {{12.5, 7.25},  {50.75, 30.5}, {99.5, 80.25}, {123.4, 56.7},
                                        {150.25, 120.5}, {180.75, 10.5}, {3.5, 150.25}, {197.25, 158.5}};
constexpr int kCursorPointCount = sizeof kCursorPoints / sizeof kCursorPoints[0];

// The map, made once per process by GDAL's tools in a scratch folder; an
// empty path when a tool failed.
class CursorMap {
public:
    static const std::string& path() {
        static CursorMap map;
        return map.path_;
    }

private:
    CursorMap() {
        const std::string tif = scratch_.path() + "/utm.tif";
        const std::string pdf = scratch_.path() + "/utm.pdf";
        const std::string make = "gdal_create -q -of GTiff -outsize " + std::to_string(kMapWidth) + " " +
                                 std::to_string(kMapHeight) +
                                 " -bands 3 -burn 30 -burn 90 -burn 150 -a_srs EPSG:32633"
                                 " -a_ullr 500000 5300000 506000 5295200 " +
                                 tif + " && gdal_translate -q -of PDF -co GEO_ENCODING=ISO32000 -co DPI=72 " + tif +
                                 " " + pdf + " >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0)
            path_ = pdf;
    }

    bench::ScratchFolder scratch_{"vantorel-pdfgeo-cursor"};
    std::string path_;
};

// The dataset and the PROJ transformation from its system to WGS 84.
class GdalCursor {
public:
    explicit GdalCursor(const std::string& path) {
        static const bool registered = [] {
            GDALAllRegister();
            return true;
        }();
        (void)registered;
        context_ = proj_context_create();
        proj_log_level(context_, PJ_LOG_NONE);
        dataset_ = GDALOpen(path.c_str(), GA_ReadOnly);
        if (!dataset_ || GDALGetGeoTransform(dataset_, geotransform_) != CE_None)
            return;
        OGRSpatialReferenceH system = GDALGetSpatialRef(dataset_);
        char* wkt = nullptr;
        if (!system || OSRExportToWkt(system, &wkt) != OGRERR_NONE || !wkt)
            return;
        PJ* source = proj_create(context_, wkt);
        CPLFree(wkt);
        PJ* target = proj_create(context_, "EPSG:4326");
        PJ* raw = source && target ? proj_create_crs_to_crs_from_pj(context_, source, target, nullptr, nullptr)
                                   : nullptr;
        transformation_ = raw ? proj_normalize_for_visualization(context_, raw) : nullptr;
        proj_destroy(raw);
        proj_destroy(target);
        proj_destroy(source);
        width_ = GDALGetRasterXSize(dataset_);
        height_ = GDALGetRasterYSize(dataset_);
    }
    ~GdalCursor() {
        proj_destroy(transformation_);
        if (dataset_)
            GDALClose(dataset_);
        proj_context_destroy(context_);
    }
    GdalCursor(const GdalCursor&) = delete;
    GdalCursor& operator=(const GdalCursor&) = delete;

    bool ready() const { return transformation_ != nullptr; }

    // Longitude and latitude of the page point; false off the raster.
    bool locate(double pageX, double pageY, PJ_COORD& out) const {
        const double pixel = pageX, line = height_ - pageY;
        if (!(pixel >= 0 && pixel < width_ && line >= 0 && line < height_))
            return false;
        const double x = geotransform_[0] + pixel * geotransform_[1] + line * geotransform_[2];
        const double y = geotransform_[3] + pixel * geotransform_[4] + line * geotransform_[5];
        out = proj_trans(transformation_, PJ_FWD, proj_coord(x, y, 0, HUGE_VAL));
        return std::isfinite(out.xy.x);
    }

private:
    PJ_CONTEXT* context_ = nullptr;
    GDALDatasetH dataset_ = nullptr;
    PJ* transformation_ = nullptr;
    double geotransform_[6] = {};
    int width_ = 0, height_ = 0;
};

// The first page of our reading of the map, or null.
geokit::GeoPage* firstPage(acrokit::PdflGeoDoc& document) {
    return document.pageCount() > 0 ? document.page(0) : nullptr;
}

bool locateOurs(const geokit::GeoPage& page, double x, double y, yanal::Point& out) {
    const geokit::Mapframe* frame = page.mapframeAtPoint(x, y);
    return frame && frame->pageToWorld(geokit::CoordSys::wgs84(), out, x, y, HUGE_VAL);
}

// Whether both sides find every point, and the same longitude and latitude
// for it (to 1e-9 degree, some tens of micrometres).
bool sidesAgree(const geokit::GeoPage& page, const GdalCursor& gdal) {
    for (const auto& point : kCursorPoints) {
        yanal::Point ours;
        PJ_COORD peer;
        if (!locateOurs(page, point[0], point[1], ours) || !gdal.locate(point[0], point[1], peer))
            return false;
        if (std::fabs(ours.x - peer.xy.x) > 1e-9 || std::fabs(ours.y - peer.xy.y) > 1e-9)
            return false;
    }
    return true;
}

// The cursor points in turn.
class CursorWalk {
public:
    const double* next() {
        const double* point = kCursorPoints[at_];
        at_ = (at_ + 1) % kCursorPointCount;
        return point;
    }

private:
    int at_ = 0;
};

// The map's path; empty, with the benchmark failed, when it was not made.
std::string mapPathFor(benchmark::State& state) {
    const std::string& path = CursorMap::path();
    if (path.empty())
        state.SkipWithError("gdal_create or gdal_translate failed");
    return path;
}

void BM_PdfGeoCursor_Ours(benchmark::State& state) {
    const std::string path = mapPathFor(state);
    if (path.empty())
        return;
    acrokit::PdflGeoDocOpts opts;
    opts.path = path.c_str();
    acrokit::PdflGeoDoc document(opts);
    const geokit::GeoPage* page = firstPage(document);
    const GdalCursor gdal(path);
    if (!page || !gdal.ready() || !sidesAgree(*page, gdal)) {
        state.SkipWithError("our reading and GDAL's do not locate the cursor alike");
        return;
    }
    CursorWalk walk;
    for (auto _ : state) {
        const double* point = walk.next();
        yanal::Point world;
        benchmark::DoNotOptimize(locateOurs(*page, point[0], point[1], world));
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_PdfGeoCursor_Ours);

void BM_PdfGeoCursor_Peer(benchmark::State& state) {
    const std::string path = mapPathFor(state);
    if (path.empty())
        return;
    const GdalCursor gdal(path);
    if (!gdal.ready()) {
        state.SkipWithError("GDAL did not read the map's geotransform and system");
        return;
    }
    CursorWalk walk;
    for (auto _ : state) {
        const double* point = walk.next();
        PJ_COORD world;
        benchmark::DoNotOptimize(gdal.locate(point[0], point[1], world));
        benchmark::DoNotOptimize(world);
    }
}
BENCHMARK(BM_PdfGeoCursor_Peer);

} // namespace
