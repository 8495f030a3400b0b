// The coordinate readout on a cursor move over a UTM map frame, beside its
// peer, one raw PROJ proj_trans of the same point into WGS 84 (the
// transformation made once, before timing):
// - BM_Readout*: one CoordinateReadout::update of a record filled before
//   timing, in each notation of the readout;
// - BM_CursorMove*: one move as the plug-in makes it, over a row of page
//   points: the cursor record filled as the cursor helpers fill it
//   (libacro::locateCursor after the host's device-to-page step: the hit
//   test of the map frame's outline, the page point into WGS 84 and into
//   the frame's own system), then the update of one readout in degrees and
//   minutes or in MGRS, or of both mini displays' readouts as the default
//   preferences set them up (WGS 84 in degrees and minutes, MGRS). The peer
//   converts the same world points, one proj_trans each.

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/UserPreferences.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantorel::geokit::CoordSys;
using vantorel::geokit::Mapframe;
using vantorel::libacro::CursorLocation;
using vantorel::plugin::CoordinateReadout;
using vantorel::plugin::UserPreferences;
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
        page.add(yanal::Point(0, 150));
        world.add(yanal::Point(500010, 5295520 + 150 * 30));
        yanal::Transform pageToWorld;
        yanal::fitTransform(page, world, pageToWorld);
        frame.setPageToWorld(pageToWorld);
        frame.setNeatline(page);
        frame.setOutline(page);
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

    // What libacro::locateCursor does after the host turned the device
    // point into the page point: z reset, the hit test, then the world
    // points (fillWorldPoints).
    void locateMove(CursorLocation& record, double x, double y) const {
        for (yanal::Point* point : {&record.pagePoint3, &record.geographic, &record.mapframePoint})
            if (std::isfinite(point->x) && std::isfinite(point->y) && std::isfinite(point->z))
                point->z = HUGE_VAL;
        record.pageX = record.pagePoint3.x = x;
        record.pageY = record.pagePoint3.y = y;
        record.mapframe = frame.outline().contains(x, y) ? &frame : nullptr;
        if (!record.mapframe || record.mapframe->is3D()) {
            record.hasWorldCoordinates = record.inMapframe = record.hasGeographic = false;
            return;
        }
        record.inMapframe = true;
        const CoordSys& system = frame.coordSys();
        if (system.hasWgs84Shift()) {
            record.hasWorldCoordinates = record.hasGeographic = true;
            frame.pageToWorld(CoordSys::wgs84(), record.geographic, x, y, record.pagePoint3.z);
        } else {
            record.hasGeographic = false;
            record.hasWorldCoordinates = system.toWkt().find("LOCAL_CS") < 0;
        }
        record.mapframePoint = frame.pageToMapframe(x, y, record.pagePoint3.z);
    }

    static yanal::Point worldOf(const yanal::Point& page) {
        return yanal::Point(500010 + page.x * 30, 5295520 + page.y * 30);
    }

    Mapframe frame;
};

// The page points a move benchmark walks through, one a move: a diagonal
// of the map, off whole page points so that every text changes.
std::vector<yanal::Point> movePoints() {
    std::vector<yanal::Point> points;
    for (int i = 0; i < 64; ++i)
        points.emplace_back(3.17 + i * 3.01, 2.29 + i * 2.23);
    return points;
}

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

// The mini displays' preferences as a first start leaves them.
void useDefaultMiniPreferences() {
    UserPreferences& preferences = UserPreferences::instance();
    preferences.displayFormat = 1; // "DD MM.MMM"
    preferences.mini1ProjectionWkt = "EPSG:4326";
    preferences.mini2ProjectionWkt = UserPreferences::defaultMini2ProjectionWkt();
}

// One move: the record filled at the next point, then each readout updated.
void cursorMoves(benchmark::State& state, const std::vector<String>& systemTexts) {
    useDefaultMiniPreferences();
    const UtmPage page;
    const std::vector<yanal::Point> points = movePoints();
    std::vector<std::unique_ptr<CoordinateReadout>> readouts;
    for (size_t i = 0; i < systemTexts.size(); ++i) {
        readouts.push_back(std::make_unique<CoordinateReadout>(int32_t(i), host::PDDoc()));
        readouts.back()->setCoordSysText(systemTexts[i]);
    }
    CursorLocation record;
    for (const yanal::Point& p : points) { // engines and systems made before timing
        page.locateMove(record, p.x, p.y);
        for (auto& readout : readouts)
            readout->update(record);
    }
    size_t next = 0;
    for (auto _ : state) {
        const yanal::Point& p = points[next];
        next = next + 1 == points.size() ? 0 : next + 1;
        page.locateMove(record, p.x, p.y);
        for (auto& readout : readouts) {
            readout->update(record);
            benchmark::DoNotOptimize(readout->valueLine(1).c_str());
        }
    }
}

// proj_trans of the world points of the same moves.
void rawProjMoves(benchmark::State& state) {
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, "EPSG:32633", "EPSG:4326", nullptr);
    PJ* transformation = proj_normalize_for_visualization(context, raw);
    proj_destroy(raw);
    std::vector<PJ_COORD> world;
    for (const yanal::Point& p : movePoints()) {
        const yanal::Point w = UtmPage::worldOf(p);
        world.push_back(proj_coord(w.x, w.y, 0, 0));
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proj_trans(transformation, PJ_FWD, world[next]));
        next = next + 1 == world.size() ? 0 : next + 1;
    }
    proj_destroy(transformation);
    proj_context_destroy(context);
}

void BM_CursorMoveDegreesMinutes_Ours(benchmark::State& state) { cursorMoves(state, {"EPSG:4326"}); }
void BM_CursorMoveMgrs_Ours(benchmark::State& state) {
    cursorMoves(state, {UserPreferences::defaultMini2ProjectionWkt()});
}
void BM_CursorMoveBothMiniDisplays_Ours(benchmark::State& state) {
    cursorMoves(state, {"EPSG:4326", UserPreferences::defaultMini2ProjectionWkt()});
}
BENCHMARK(BM_CursorMoveDegreesMinutes_Ours);
BENCHMARK(BM_CursorMoveMgrs_Ours);
BENCHMARK(BM_CursorMoveBothMiniDisplays_Ours);
BENCHMARK(rawProjMoves)->Name("BM_CursorMoveDegreesMinutes_Peer");
BENCHMARK(rawProjMoves)->Name("BM_CursorMoveMgrs_Peer");
BENCHMARK(rawProjMoves)->Name("BM_CursorMoveBothMiniDisplays_Peer");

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
