// The coordinate readout on a cursor move over a UTM map frame: one
// CoordinateReadout::update in each notation of the readout, beside its
// peer, one raw PROJ proj_trans of the same point into WGS 84.

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::libacro::CursorLocation;
using vantorel::plugin::CoordinateReadout;
using vantorel::toolkit::String;

// Coordinate systems need the build tree's common data folder; the
// preferences a registry of their own, not the user's.
const bool environmentSet = [] {
    setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0);
    static char folder[] = "/tmp/vantorel-readout-bench-XXXXXX";
    if (mkdtemp(folder))
        setenv("VANTOREL_REGISTRY_DIR", folder, 1);
    return true;
}();

// A 200 by 150 point page over 6 by 4.5 km of UTM zone 33 north.
struct UtmPage {
    UtmPage() : frame(nullptr) {
        frame.setCoordSys("EPSG:32633");
        yanal::Polygon page, world;
        for (const yanal::Point& p : {yanal::Point(0, 0), yanal::Point(200, 0), yanal::Point(200, 150)}) {
            page.add(p);
            world.add(yanal::Point(500010 + p.x * 30, 5295520 + p.y * 30));
        }
        yanal::Transform pageToWorld;
        yanal::fitTransform(page, world, pageToWorld);
        frame.setPageToWorld(pageToWorld);
    }

    // The record as the cursor helpers fill it at a page point.
    CursorLocation locate(double x, double y) const {
        CursorLocation location;
        location.pageX = x;
        location.pageY = y;
        location.pagePoint3 = yanal::Point(x, y, HUGE_VAL);
        location.mapframe = &frame;
        location.inMapframe = location.hasWorldCoordinates = location.hasGeographic = true;
        frame.pageToWorld(CoordSys::wgs84(), location.geographic, x, y, HUGE_VAL);
        location.mapframePoint = frame.pageToMapframe(x, y, HUGE_VAL);
        return location;
    }

    Mapframe frame;
};

void readout(benchmark::State& state, const String& systemText) {
    const UtmPage page;
    const CursorLocation location = page.locate(100.13, 75.29);
    CoordinateReadout readout(2, host::PDDoc());
    if (!systemText.isEmpty())
        readout.setCoordSysText(systemText);
    readout.update(location); // engines and systems made before timing
    for (auto _ : state) {
        readout.update(location);
        benchmark::DoNotOptimize(readout.valueLine(1).c_str());
    }
}

// One raw PROJ conversion of the same point, UTM 33 north into WGS 84.
void rawProj(benchmark::State& state) {
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:32633", "EPSG:4326", nullptr);
    PJ* transformation = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
    const PJ_COORD point = proj_coord(500010 + 100.13 * 30, 5295520 + 75.29 * 30, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj_trans(transformation, PJ_FWD, point));
    proj_destroy(transformation);
    proj_context_destroy(context);
}

void BM_ReadoutGeographic_Ours(benchmark::State& state) { readout(state, "EPSG:4326"); }
void BM_ReadoutProjected_Ours(benchmark::State& state) { readout(state, "EPSG:32632"); }
void BM_ReadoutOwnSystem_Ours(benchmark::State& state) { readout(state, String()); }
void BM_ReadoutMgrs_Ours(benchmark::State& state) { readout(state, "MGRS:" + CoordSys::wgs84().toWkt()); }
void BM_ReadoutDynamicZoneUtm_Ours(benchmark::State& state) {
    readout(state, "Dynamic Zone UTM:" + CoordSys::wgs84().toWkt());
}
void BM_ReadoutPage_Ours(benchmark::State& state) { readout(state, "PDF"); }
BENCHMARK(BM_ReadoutGeographic_Ours);
BENCHMARK(BM_ReadoutProjected_Ours);
BENCHMARK(BM_ReadoutOwnSystem_Ours);
BENCHMARK(BM_ReadoutMgrs_Ours);
BENCHMARK(BM_ReadoutDynamicZoneUtm_Ours);
BENCHMARK(BM_ReadoutPage_Ours);
BENCHMARK(rawProj)->Name("BM_ReadoutGeographic_Peer");
BENCHMARK(rawProj)->Name("BM_ReadoutProjected_Peer");
BENCHMARK(rawProj)->Name("BM_ReadoutOwnSystem_Peer");
BENCHMARK(rawProj)->Name("BM_ReadoutMgrs_Peer");
BENCHMARK(rawProj)->Name("BM_ReadoutDynamicZoneUtm_Peer");
BENCHMARK(rawProj)->Name("BM_ReadoutPage_Peer");

} // namespace
