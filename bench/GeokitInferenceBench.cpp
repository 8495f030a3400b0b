// Inference of the EPSG system behind a well-known text without codes, as a
// map's metadata often brings it, against GDAL's own identification of the
// same text. Both read the text on every iteration.

#include "geokit/InferenceEngine.h"
#include "toolkit/yanal/Polygon.h"

#include <benchmark/benchmark.h>
#include <ogr_spatialref.h>

#include <cstdlib>

namespace {

using namespace vantorel::geokit;
using vantorel::toolkit::String;

// The coordinate support files and the catalogue live in the build tree's
// common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// gdalsrsinfo's WKT1 of EPSG:32633, EPSG:2229 and EPSG:27700 with every
// AUTHORITY node taken out.
const char* const kUtmZone33 =
    "PROJCS[\"WGS 84 / UTM zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";
// A foot-based system whose false origin is in US survey feet too: 6561666.667 * 0.304800609601219
// is 2000000 m east, and 1640416.667 gives 500000 m north. Changing the unit without these two
// values would describe another system.
const char* const kCaliforniaZone5 =
    "PROJCS[\"NAD83 / California zone 5 (ftUS)\",GEOGCS[\"NAD83\",DATUM[\"North_American_Datum_1983\","
    "SPHEROID[\"GRS 1980\",6378137,298.257222101]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Lambert_Conformal_Conic_2SP\"],PARAMETER[\"latitude_of_origin\",33.5],"
    "PARAMETER[\"central_meridian\",-118],PARAMETER[\"standard_parallel_1\",35.4666666666667],"
    "PARAMETER[\"standard_parallel_2\",34.0333333333333],PARAMETER[\"false_easting\",6561666.667],"
    "PARAMETER[\"false_northing\",1640416.667],UNIT[\"US survey foot\",0.304800609601219],"
    "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";
const char* const kBritishNationalGrid =
    "PROJCS[\"OSGB36 / British National Grid\",GEOGCS[\"OSGB36\",DATUM[\"Ordnance_Survey_of_Great_Britain_1936\","
    "SPHEROID[\"Airy 1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],"
    "PARAMETER[\"scale_factor\",0.9996012717],PARAMETER[\"false_easting\",400000],"
    "PARAMETER[\"false_northing\",-100000],UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";

// A map's extent as its (west, north) and (east, south) corners.
yanal::Polygon mapExtent(double west, double north, double east, double south) {
    // Two opposite corners stand for the rectangle; this is no closed ring. The order is x before
    // y, in degrees: mapExtent(14, 50, 16, 48) gives the points (14, 50) and (16, 48).
    yanal::Polygon points;
    points.add(west, north);
    points.add(east, south);
    return points;
}

// The text is converted to a String once, outside the timing, and the extent is built by the
// caller.
void resolve(benchmark::State& state, const char* text, const yanal::Polygon& map) {
    const String wkt(text);
    for (auto _ : state) {
        // A new engine each round keeps results held in the object from answering the next round.
        // Its construction and destruction are therefore part of the time.
        InferenceEngine engine;
        benchmark::DoNotOptimize(engine.resolve(wkt, map));
    }
}

// Takes the text alone: GDAL's identification has no parameter for a map extent, so this side
// works without that hint.
void findMatches(benchmark::State& state, const char* text) {
    for (auto _ : state) {
        OGRSpatialReference srs;
        // These limitations keep GDAL from treating the text as a file name or an address to
        // fetch, so only the text itself is interpreted. Parsing belongs in the loop because
        // resolve also starts from text each round.
        srs.SetFromUserInput(text, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
        int count = 0;
        int* confidences = nullptr;
        // Returns an array of candidate systems and, through confidences, a parallel array of
        // percentages. Both belong to the caller.
        OGRSpatialReferenceH* matches = srs.FindMatches(nullptr, &count, &confidences);
        benchmark::DoNotOptimize(matches);
        // Releases the candidate systems along with their array. The confidences are a separate
        // GDAL allocation and need CPLFree; without both calls every round would leak.
        OSRFreeSRSArray(matches);
        CPLFree(confidences);
    }
}

// The extent reaches one degree to either side of the central meridian at 15 and stays inside the
// zone's 12 to 18 degrees east.
void BM_InferUtmZone_Ours(benchmark::State& state) { resolve(state, kUtmZone33, mapExtent(14, 50, 16, 48)); }
void BM_InferUtmZone_Peer(benchmark::State& state) { findMatches(state, kUtmZone33); }
BENCHMARK(BM_InferUtmZone_Ours);
BENCHMARK(BM_InferUtmZone_Peer);

void BM_InferStatePlane_Ours(benchmark::State& state) {
    // One degree to either side of the central meridian at -118, with latitudes close to the two
    // standard parallels.
    resolve(state, kCaliforniaZone5, mapExtent(-119, 35, -117, 34));
}
void BM_InferStatePlane_Peer(benchmark::State& state) { findMatches(state, kCaliforniaZone5); }
BENCHMARK(BM_InferStatePlane_Ours);
BENCHMARK(BM_InferStatePlane_Peer);

void BM_InferNationalGrid_Ours(benchmark::State& state) {
    // The west edge lies on the central meridian at -2, and the whole extent is in England, where
    // this grid applies.
    resolve(state, kBritishNationalGrid, mapExtent(-2, 53, -1, 52));
}
void BM_InferNationalGrid_Peer(benchmark::State& state) { findMatches(state, kBritishNationalGrid); }
BENCHMARK(BM_InferNationalGrid_Ours);
BENCHMARK(BM_InferNationalGrid_Peer);

} // namespace
