// Shapefile sets of 1,000, 8,000 and 64,000 point markups written and read
// back (normal mode: base table, shape set, resource table, manifest):
// the time per markup should stay flat as the stores grow. Beside it, GDAL's
// shapefile driver writing and reading the same points with the same two
// texts.

#include "bench/TwxBenchSupport.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace vantorel::twx;
using vantorel::shpkit::ShapeImpExp;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
namespace fs = std::filesystem;
using vantorel::bench::gridLatitude;
using vantorel::bench::gridLongitude;
using vantorel::bench::reportPerMarkup;

// Coordinate systems need the common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// A scratch folder per run, removed at exit, and the stores to write.
class ShapeData {
public:
    static ShapeData& instance() {
        static ShapeData data;
        return data;
    }
    TwxStore& store(int n) {
        auto found = stores_.find(n);
        if (found == stores_.end()) {
            auto store = std::make_unique<TwxStore>();
            TwixieCollection* layer = store->provider().getOrCreateCollection("points");
            for (int i = 0; i < n; ++i) {
                Twixie* twixie = Twixie::create(store.get(), true);
                twixie->setName(String(("point " + std::to_string(i)).c_str()));
                twixie->setGeometry(new TwxPoint(gridLongitude(i), gridLatitude(i), 0));
                layer->append(twixie);
            }
            found = stores_.emplace(n, std::move(store)).first;
        }
        return *found->second;
    }
    std::string folder(const std::string& name) const {
        const std::string path = folder_ + "/" + name;
        fs::create_directories(path);
        return path;
    }

private:
    ShapeData() = default;

    vantorel::bench::ScratchFolder scratch_{"vantorel-twx-shp"};
    const std::string folder_ = scratch_.path();
    std::map<int, std::unique_ptr<TwxStore>> stores_;
};

void BM_TwxShapefile_Ours(benchmark::State& state) {
    const int n = int(state.range(0));
    ShapeData& data = ShapeData::instance();
    TwxStore& store = data.store(n);
    const std::string folder = data.folder("ours-" + std::to_string(n));
    ShapeImpExp converter;
    for (auto _ : state) {
        TwxExporter::Opts out;
        out.folder = Path(String((folder + "/").c_str()));
        out.name = "set";
        out.formatKey = "shp";
        out.includeResources = false;
        if (!converter.exportStore(out, store)) {
            state.SkipWithError("the export failed");
            break;
        }
        TwxStore back;
        TwxImporter::Opts in{Path(String((folder + "/set.shm").c_str())), String("shm")};
        in.encoding = 4;
        if (!converter.importStore(in, back)) {
            state.SkipWithError("the import failed");
            break;
        }
        state.PauseTiming();
        clearExporterRegistry();
        clearImporterRegistry();
        state.ResumeTiming();
    }
    reportPerMarkup(state, n);
}
BENCHMARK(BM_TwxShapefile_Ours)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

void BM_TwxShapefile_Peer(benchmark::State& state) {
    const int n = int(state.range(0));
    const std::string path = ShapeData::instance().folder("peer-" + std::to_string(n)) + "/set.shp";
    GDALAllRegister();
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    for (auto _ : state) {
        GDALDatasetH dataset = driver ? GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr) : nullptr;
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, "set", wgs84, wkbPoint25D, nullptr) : nullptr;
        OSRRelease(wgs84);
        bool written = layer != nullptr;
        for (const char* name : {"TUID", "name"}) {
            OGRFieldDefnH field = OGR_Fld_Create(name, OFTString);
            OGR_Fld_SetWidth(field, name[0] == 'T' ? 64 : 255);
            written = written && OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
            OGR_Fld_Destroy(field);
        }
        OGRFeatureDefnH definition = written ? OGR_L_GetLayerDefn(layer) : nullptr;
        for (int i = 0; written && i < n; ++i) {
            OGRFeatureH feature = OGR_F_Create(definition);
            OGR_F_SetFieldString(feature, 0, TwxUuid().toText().c_str());
            OGR_F_SetFieldString(feature, 1, ("point " + std::to_string(i)).c_str());
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint25D);
            OGR_G_SetPoint(point, 0, gridLongitude(i), gridLatitude(i), 0);
            OGR_F_SetGeometryDirectly(feature, point);
            written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
            OGR_F_Destroy(feature);
        }
        if (dataset)
            GDALClose(dataset);
        int features = 0;
        if (GDALDatasetH reopened = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr)) {
            OGRLayerH readLayer = GDALDatasetGetLayer(reopened, 0);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(readLayer)) {
                benchmark::DoNotOptimize(OGR_F_GetFieldAsString(feature, 1));
                OGR_F_Destroy(feature);
                ++features;
            }
            GDALClose(reopened);
        }
        if (!written || features != n) {
            state.SkipWithError("GDAL did not write and read every point");
            break;
        }
    }
    reportPerMarkup(state, n);
}
BENCHMARK(BM_TwxShapefile_Peer)->Arg(1000)->Arg(8000)->Arg(64000)->Unit(benchmark::kMillisecond);

} // namespace
