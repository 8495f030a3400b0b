// Shapefile export in normal mode (tables, shape sets, TWX rendition,
// manifest) of the store read from the markup mix of 9,000 markups (read
// once, outside the timing), beside OGR's shapefile writer writing the same
// features with the same attributes: three sets (points, lines, polygons)
// in WGS 84, from the features OGR read of the mix's shapefiles beforehand.
// Each run writes into an empty folder, with the memory freed before it
// handed back to the system.

#include "bench/TwxBenchSupport.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxStore.h"

#include <benchmark/benchmark.h>
#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace vantorel::bench;
using vantorel::shpkit::ShapeImpExp;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;
namespace fs = std::filesystem;

// An empty folder of that name in the scratch folder.
std::string emptyFolder(const std::string& name) {
    const std::string path = MixFiles::instance().scratchPath(name);
    std::error_code ignored;
    // The overloads taking an error code do not throw, and a folder that does not exist yet, as
    // before the first run, is no error. Both benchmarks call this with the timer paused, so
    // deleting the previous run's files is not counted.
    fs::remove_all(path, ignored);
    fs::create_directories(path, ignored);
    return path;
}

// One store and one converter serve all the runs; only the output folder and the options are new
// each time.
void BM_ShapefileExport_Ours(benchmark::State& state) {
    std::string why;
    vantorel::twx::TwxStore* store = mixStore(int(state.range(0)), why);
    if (!store) {
        state.SkipWithError(("the mix store was not read: " + why).c_str());
        return;
    }
    ShapeImpExp converter;
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        const std::string folder = emptyFolder("export-ours");
        state.ResumeTiming();
        // Made anew for each run, because exportStore reports a failure through the message in it.
        vantorel::twx::TwxExporter::Opts options;
        options.folder = Path(String((folder + "/").c_str()));
        options.name = "mix";
        options.formatKey = "shp";
        if (!converter.exportStore(options, *store)) {
            state.SkipWithError((std::string("the export failed: ") + options.message.c_str()).c_str());
            break;
        }
    }
    reportPerMarkup(state, int(state.range(0)));
}
BENCHMARK(BM_ShapefileExport_Ours)->Arg(kMixSize)->Unit(benchmark::kMillisecond);

// One set's features as OGR read them, and its layer's fields and geometry
// type.
struct PeerSet {
    // Serves as both the layer's name and the file's base name, on reading and on writing:
    // "points" stands for points.shp.
    std::string name;
    OGRwkbGeometryType geometryType = wkbUnknown;
    // Definitions made by OGR_Fld_Create and owned by the set. A copied PeerSet would destroy the
    // same handles twice, so the sets are held and passed on by unique_ptr.
    std::vector<OGRFieldDefnH> fields;
    OgrFeatures features;
    ~PeerSet() {
        for (OGRFieldDefnH field : fields)
            OGR_Fld_Destroy(field);
    }
};

// The three sets of the mix's shapefiles, read once.
bool readPeerSets(int n, std::vector<std::unique_ptr<PeerSet>>& sets, std::string& why) {
    std::string folder;
    if (!MixFiles::instance().path(MixFormat::kShapefiles, n, folder, why))
        return false;
    // Needed before the first GDALOpenEx here, and for the driver lookup that
    // BM_ShapefileExport_Peer makes after this function.
    GDALAllRegister();
    for (const char* name : {"points", "lines", "polygons"}) {
        const std::string path = folder + "/" + name + ".shp";
        GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH layer = dataset ? GDALDatasetGetLayer(dataset, 0) : nullptr;
        // Covers both a file that did not open and a dataset without a layer; only the second has
        // something to close.
        if (!layer) {
            why = "GDAL cannot read " + path;
            if (dataset)
                GDALClose(dataset);
            return false;
        }
        auto set = std::make_unique<PeerSet>();
        set->name = name;
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        set->geometryType = OGR_FD_GetGeomType(definition);
        // The layer's own definitions go away with the dataset, so name, type, width and precision
        // are copied into new ones that last until the timed writes.
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i) {
            OGRFieldDefnH source = OGR_FD_GetFieldDefn(definition, i);
            OGRFieldDefnH field = OGR_Fld_Create(OGR_Fld_GetNameRef(source), OGR_Fld_GetType(source));
            OGR_Fld_SetWidth(field, OGR_Fld_GetWidth(source));
            OGR_Fld_SetPrecision(field, OGR_Fld_GetPrecision(source));
            set->fields.push_back(field);
        }
        // The features are not destroyed here: their handles stay in the set, and writePeerSet
        // reads them again in every run.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer))
            set->features.add(feature);
        GDALClose(dataset);
        sets.push_back(std::move(set));
    }
    return true;
}

// One set written as a new shapefile in folder.
bool writePeerSet(GDALDriverH driver, const PeerSet& set, OGRSpatialReferenceH system, const std::string& folder) {
    const std::string path = folder + "/" + set.name + ".shp";
    // GDAL takes options as a list of strings ended by a null pointer. The parameter is not const,
    // hence the cast at the call.
    const char* const layerOptions[] = {"ENCODING=UTF-8", nullptr};
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = dataset ? GDALDatasetCreateLayer(dataset, set.name.c_str(), system, set.geometryType,
                                                       const_cast<char**>(layerOptions))
                              : nullptr;
    bool written = layer != nullptr;
    // Creating the fields in the set's order gives a field the same index i in the source and in
    // the new feature. After a first failure the && skips the remaining calls.
    for (OGRFieldDefnH field : set.fields)
        written = written && OGR_L_CreateField(layer, field, TRUE) == OGRERR_NONE;
    OGRFeatureDefnH definition = written ? OGR_L_GetLayerDefn(layer) : nullptr;
    for (void* handle : set.features.handles()) {
        if (!written)
            break;
        OGRFeatureH source = static_cast<OGRFeatureH>(handle);
        OGRFeatureH feature = OGR_F_Create(definition);
        for (int i = 0; i < int(set.fields.size()); ++i) {
            // Integers and reals are copied as numbers. Other types go through text, which OGR
            // converts to the field's type: a 64-bit integer, for instance, is read as its digits
            // and parsed again.
            switch (OGR_Fld_GetType(set.fields[size_t(i)])) {
            case OFTInteger:
                OGR_F_SetFieldInteger(feature, i, OGR_F_GetFieldAsInteger(source, i));
                break;
            case OFTReal:
                OGR_F_SetFieldDouble(feature, i, OGR_F_GetFieldAsDouble(source, i));
                break;
            default:
                OGR_F_SetFieldString(feature, i, OGR_F_GetFieldAsString(source, i));
            }
        }
        // Copies the geometry, unlike OGR_F_SetGeometryDirectly, which would take it over. The
        // source feature has to keep its own for the runs that follow.
        OGR_F_SetGeometry(feature, OGR_F_GetGeometryRef(source));
        written = OGR_L_CreateFeature(layer, feature) == OGRERR_NONE;
        OGR_F_Destroy(feature);
    }
    // Closing finishes the files, so it is part of the timed write; it is also reached after a
    // failure halfway.
    if (dataset)
        GDALClose(dataset);
    return written;
}

// Reads the sets, finds the driver and makes the coordinate system before the loop, so a run times
// only the creating, filling and closing of the three shapefiles.
void BM_ShapefileExport_Peer(benchmark::State& state) {
    std::vector<std::unique_ptr<PeerSet>> sets;
    std::string why;
    if (!readPeerSets(int(state.range(0)), sets, why)) {
        state.SkipWithError(("the mix was not read: " + why).c_str());
        return;
    }
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    // One WGS 84 system, EPSG code 4326, is shared by all sets and runs. The loop is left by break
    // and not by return, so the release after it is reached on failure too.
    OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
    OSRImportFromEPSG(wgs84, 4326);
    for (auto _ : state) {
        state.PauseTiming();
        releaseFreeMemory();
        const std::string folder = emptyFolder("export-peer");
        state.ResumeTiming();
        // A missing driver counts as a failed write, and the && below then keeps writePeerSet from
        // being called with a null driver or after a set that failed.
        bool written = driver != nullptr;
        for (const auto& set : sets)
            written = written && writePeerSet(driver, *set, wgs84, folder);
        if (!written) {
            state.SkipWithError("GDAL did not write every set");
            break;
        }
    }
    OSRRelease(wgs84);
    reportPerMarkup(state, int(state.range(0)));
}
BENCHMARK(BM_ShapefileExport_Peer)->Arg(kMixSize)->Unit(benchmark::kMillisecond);

} // namespace
