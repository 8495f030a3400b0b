// The coordinate readout on a cursor move over a map frame, beside its peer,
// PROJ's proj_trans of the same point (the transformation made once, before
// timing):
// - BM_Readout*: one CoordinateReadout::update of a record filled before
//   timing, over a UTM frame, in each notation of the readout; the peer
//   converts the point into WGS 84;
// - BM_CursorMove<Frame><Display>: one move as the plug-in makes it, over a
//   row of page points of a frame of each kind (UTM zone 33 north on WGS 84,
//   Web Mercator, Lambert conformal conic, geographic WGS 84, the British
//   grid): the cursor record filled as the cursor helpers fill it
//   (libacro::locateCursor after the host's device-to-page step: the hit
//   test of the map frame's outline, the page point into WGS 84 and into the
//   frame's own system), then the update of one readout in degrees and
//   minutes or in MGRS, or of both mini displays' readouts as the default
//   preferences set them up (WGS 84 in degrees and minutes, MGRS). The peer
//   converts the same world points, one proj_trans each, into WGS 84
//   latitude and longitude, what both displays write; over the geographic
//   frame, which already is WGS 84 (PROJ's conversion does nothing), into
//   the points' UTM zone, whose metres the MGRS display writes.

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

// A map frame over a 200 by 150 point page: page point (x, y) lies at
// origin + step * (x, y) in the frame's system.
struct FrameKind {
    const char* system;
    double originX, originY;
    double step;
    // What the peer converts the frame's points into.
    const char* peerTarget;
};

// Each over about 6 by 4.5 km: UTM zone 33 north, Web Mercator and
// geographic WGS 84 over Austria (in zone 33), Lambert-93 over the Paris
// basin, the British grid over London.
const FrameKind kUtmFrame{"EPSG:32633", 500010, 5295520, 30, "EPSG:4326"};
const FrameKind kWebMercatorFrame{"EPSG:3857", 1670010, 6070020, 45, "EPSG:4326"};
const FrameKind kLambertFrame{"EPSG:2154", 650010, 6860020, 30, "EPSG:4326"};
const FrameKind kGeographicFrame{"EPSG:4326", 15.0001, 47.8001, 0.0004, "EPSG:32633"};
const FrameKind kBritishGridFrame{"EPSG:27700", 530010, 180020, 30, "EPSG:4326"};

struct FramePage {
    explicit FramePage(const FrameKind& frameKind) : kind(frameKind), frame(nullptr) {
        frame.setCoordSys(kind.system);
        yanal::Polygon page, world;
        for (const yanal::Point& p :
             {yanal::Point(0, 0), yanal::Point(200, 0), yanal::Point(200, 150), yanal::Point(0, 150)}) {
            page.add(p);
            world.add(worldOf(p));
        }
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

    yanal::Point worldOf(const yanal::Point& page) const {
        return yanal::Point(kind.originX + page.x * kind.step, kind.originY + page.y * kind.step);
    }

    const FrameKind& kind;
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
    const FramePage page(kUtmFrame);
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

// A PROJ transformation, made with the axis order of the points (easting
// or longitude first).
class RawProj {
public:
    RawProj(const char* source, const char* target) : context_(proj_context_create()) {
        PJ* raw = proj_create_crs_to_crs(context_, source, target, nullptr);
        transformation_ = proj_normalize_for_visualization(context_, raw);
        proj_destroy(raw);
    }
    ~RawProj() {
        proj_destroy(transformation_);
        proj_context_destroy(context_);
    }
    RawProj(const RawProj&) = delete;
    RawProj& operator=(const RawProj&) = delete;

    PJ* transformation() const { return transformation_; }

private:
    PJ_CONTEXT* context_;
    PJ* transformation_ = nullptr;
};

// One raw PROJ conversion of the readout's point, UTM 33 north into WGS 84.
void rawProj(benchmark::State& state) {
    const FramePage page(kUtmFrame);
    const RawProj proj(kUtmFrame.system, "EPSG:4326");
    const yanal::Point world = page.worldOf(yanal::Point(100.13, 75.29));
    const PJ_COORD point = proj_coord(world.x, world.y, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj_trans(proj.transformation(), PJ_FWD, point));
}

// The mini displays' preferences as a first start leaves them.
void useDefaultMiniPreferences() {
    UserPreferences& preferences = UserPreferences::instance();
    preferences.displayFormat = 1; // "DD MM.MMM"
    preferences.mini1ProjectionWkt = "EPSG:4326";
    preferences.mini2ProjectionWkt = UserPreferences::defaultMini2ProjectionWkt();
}

// One move: the record filled at the next point, then each readout updated.
void cursorMoves(benchmark::State& state, const FrameKind& kind, const std::vector<String>& systemTexts) {
    useDefaultMiniPreferences();
    const FramePage page(kind);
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

// proj_trans of the world points of the same moves into the frame's peer
// target.
void rawProjMoves(benchmark::State& state, const FrameKind& kind) {
    const FramePage page(kind);
    const RawProj proj(kind.system, kind.peerTarget);
    std::vector<PJ_COORD> world;
    for (const yanal::Point& p : movePoints()) {
        const yanal::Point w = page.worldOf(p);
        world.push_back(proj_coord(w.x, w.y, 0, 0));
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proj_trans(proj.transformation(), PJ_FWD, world[next]));
        next = next + 1 == world.size() ? 0 : next + 1;
    }
}

const std::vector<String>& degreesMinutesDisplay() {
    static const std::vector<String> texts{"EPSG:4326"};
    return texts;
}
const std::vector<String>& mgrsDisplay() {
    static const std::vector<String> texts{UserPreferences::defaultMini2ProjectionWkt()};
    return texts;
}
const std::vector<String>& bothMiniDisplays() {
    static const std::vector<String> texts{"EPSG:4326", UserPreferences::defaultMini2ProjectionWkt()};
    return texts;
}

// The three displays' moves over one frame, each beside the frame's peer.
void registerCursorMoves(const char* frameName, const FrameKind& kind) {
    const struct {
        const char* name;
        const std::vector<String>& (*texts)();
    } displays[] = {{"DegreesMinutes", degreesMinutesDisplay},
                    {"Mgrs", mgrsDisplay},
                    {"BothMiniDisplays", bothMiniDisplays}};
    for (const auto& display : displays) {
        const std::string name = std::string("BM_CursorMove") + frameName + display.name;
        const auto texts = display.texts;
        benchmark::RegisterBenchmark((name + "_Ours").c_str(),
                                     [&kind, texts](benchmark::State& state) { cursorMoves(state, kind, texts()); });
        benchmark::RegisterBenchmark((name + "_Peer").c_str(),
                                     [&kind](benchmark::State& state) { rawProjMoves(state, kind); });
    }
}

const bool cursorMovesRegistered = [] {
    registerCursorMoves("Utm", kUtmFrame);
    registerCursorMoves("WebMercator", kWebMercatorFrame);
    registerCursorMoves("Lambert", kLambertFrame);
    registerCursorMoves("Geographic", kGeographicFrame);
    registerCursorMoves("BritishGrid", kBritishGridFrame);
    return true;
}();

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
