// A map frame's conversions of one point, each against a prepared PROJ
// transformation of the same pair: world to geographic, page to the
// frame's geographic system, whose PROJ part is the same inverse projection,
// and page to a neighbouring UTM zone, a pair the map frame keeps no engine
// for (it converts through its pool, as the readout does for a display
// system).
// Frames are registered like a real map: a system text, page and world
// registration points and the transforms fitted between them.

#include "geokit/CoordSys.h"
#include "geokit/Mapframe.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using namespace vantorel::geokit;

// The generated tables live in the build tree's common data folder.
const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

// A 200 x 150 point page whose points are 30 m of ground, upper left corner
// at (west, north), like a map written at 72 dpi.
struct FrameSetup {
    const char* code;
    double west;
    double north;
};

constexpr FrameSetup kUtm{"EPSG:32633", 500010, 5300020};
constexpr FrameSetup kBritishGrid{"EPSG:27700", 530010, 180020};
constexpr double kPageWidth = 200, kPageHeight = 150, kGroundPerPagePoint = 30;
// The page point converted: inside the map, away from its corners.
constexpr double kPageX = 123.4, kPageY = 56.7;

std::unique_ptr<Mapframe> makeFrame(const FrameSetup& setup) {
    auto frame = std::make_unique<Mapframe>(nullptr);
    frame->setCoordSys(CoordSys(setup.code).toWkt(false));
    if (frame->errorText())
        throw std::runtime_error(frame->errorText());
    yanal::Polygon page, world;
    for (const yanal::Point& p : {yanal::Point(0, 0), yanal::Point(kPageWidth, 0),
                                  yanal::Point(kPageWidth, kPageHeight), yanal::Point(0, kPageHeight)}) {
        page.add(p);
        world.add(setup.west + p.x * kGroundPerPagePoint,
                  setup.north - (kPageHeight - p.y) * kGroundPerPagePoint);
    }
    frame->setPagePoints(page);
    frame->setWorldPoints(world);
    frame->setNeatline(page);
    yanal::Transform pageToWorld, worldToPage;
    yanal::fitTransform(page, world, pageToWorld);
    pageToWorld.inverse(worldToPage);
    frame->setPageToWorld(pageToWorld);
    frame->setWorldToPage(worldToPage);
    return frame;
}

// PROJ's transformation from a system to its own geographic system, ready
// for visualisation order (longitude, latitude), as a caller of PROJ would
// prepare it once.
// With a target code, to that system instead.
class PreparedProj {
public:
    explicit PreparedProj(const char* code, const char* targetCode = nullptr) : context_(proj_context_create()) {
        proj_log_level(context_, PJ_LOG_NONE);
        PJ* world = proj_create(context_, code);
        PJ* target = !world ? nullptr
                     : targetCode ? proj_create(context_, targetCode)
                                  : proj_crs_get_geodetic_crs(context_, world);
        PJ* raw = target ? proj_create_crs_to_crs_from_pj(context_, world, target, nullptr, nullptr) : nullptr;
        transformation_ = raw ? proj_normalize_for_visualization(context_, raw) : nullptr;
        proj_destroy(raw);
        proj_destroy(target);
        proj_destroy(world);
        if (!transformation_)
            throw std::runtime_error(std::string("PROJ could not prepare ") + code);
    }
    ~PreparedProj() {
        proj_destroy(transformation_);
        proj_context_destroy(context_);
    }
    PreparedProj(const PreparedProj&) = delete;
    PreparedProj& operator=(const PreparedProj&) = delete;

    PJ_COORD forward(double x, double y) const { return proj_trans(transformation_, PJ_FWD, proj_coord(x, y, 0, HUGE_VAL)); }

private:
    PJ_CONTEXT* context_;
    PJ* transformation_ = nullptr;
};

void worldToGeographicOurs(benchmark::State& state, const FrameSetup& setup) {
    const std::unique_ptr<Mapframe> frame = makeFrame(setup);
    const yanal::Point world = frame->pageToMapframe(kPageX, kPageY, HUGE_VAL);
    for (auto _ : state) {
        yanal::Point point = world;
        benchmark::DoNotOptimize(frame->worldToGeographic(&point, 1));
        benchmark::DoNotOptimize(point);
    }
}

void worldToGeographicPeer(benchmark::State& state, const FrameSetup& setup) {
    const std::unique_ptr<Mapframe> frame = makeFrame(setup);
    const yanal::Point world = frame->pageToMapframe(kPageX, kPageY, HUGE_VAL);
    const PreparedProj proj(setup.code);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj.forward(world.x, world.y));
}

void pageToWorldOurs(benchmark::State& state, const FrameSetup& setup) {
    const std::unique_ptr<Mapframe> frame = makeFrame(setup);
    const CoordSys geographic = frame->coordSys().geographic();
    for (auto _ : state) {
        yanal::Point point;
        benchmark::DoNotOptimize(frame->pageToWorld(geographic, point, kPageX, kPageY, HUGE_VAL));
        benchmark::DoNotOptimize(point);
    }
}

// The page-to-world transform is a handful of multiplications; the peer is
// the PROJ part of the conversion.
void pageToWorldPeer(benchmark::State& state, const FrameSetup& setup) {
    const std::unique_ptr<Mapframe> frame = makeFrame(setup);
    const yanal::Point world = frame->pageToMapframe(kPageX, kPageY, HUGE_VAL);
    const PreparedProj proj(setup.code);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj.forward(world.x, world.y));
}

// Zone 32 north, beside the frame's zone 33.
const char* const kOtherZone = "EPSG:32632";

void BM_MapframePageToOtherZoneUtm_Ours(benchmark::State& state) {
    const std::unique_ptr<Mapframe> frame = makeFrame(kUtm);
    const CoordSys otherZone(kOtherZone);
    for (auto _ : state) {
        yanal::Point point;
        benchmark::DoNotOptimize(frame->pageToWorld(otherZone, point, kPageX, kPageY, HUGE_VAL));
        benchmark::DoNotOptimize(point);
    }
}

void BM_MapframePageToOtherZoneUtm_Peer(benchmark::State& state) {
    const std::unique_ptr<Mapframe> frame = makeFrame(kUtm);
    const yanal::Point world = frame->pageToMapframe(kPageX, kPageY, HUGE_VAL);
    const PreparedProj proj(kUtm.code, kOtherZone);
    for (auto _ : state)
        benchmark::DoNotOptimize(proj.forward(world.x, world.y));
}

void BM_MapframeWorldToGeographicUtm_Ours(benchmark::State& state) { worldToGeographicOurs(state, kUtm); }
void BM_MapframeWorldToGeographicUtm_Peer(benchmark::State& state) { worldToGeographicPeer(state, kUtm); }
void BM_MapframeWorldToGeographicBritishGrid_Ours(benchmark::State& state) {
    worldToGeographicOurs(state, kBritishGrid);
}
void BM_MapframeWorldToGeographicBritishGrid_Peer(benchmark::State& state) {
    worldToGeographicPeer(state, kBritishGrid);
}
void BM_MapframePageToWorldUtm_Ours(benchmark::State& state) { pageToWorldOurs(state, kUtm); }
void BM_MapframePageToWorldUtm_Peer(benchmark::State& state) { pageToWorldPeer(state, kUtm); }
void BM_MapframePageToWorldBritishGrid_Ours(benchmark::State& state) { pageToWorldOurs(state, kBritishGrid); }
void BM_MapframePageToWorldBritishGrid_Peer(benchmark::State& state) { pageToWorldPeer(state, kBritishGrid); }

BENCHMARK(BM_MapframeWorldToGeographicUtm_Ours);
BENCHMARK(BM_MapframeWorldToGeographicUtm_Peer);
BENCHMARK(BM_MapframeWorldToGeographicBritishGrid_Ours);
BENCHMARK(BM_MapframeWorldToGeographicBritishGrid_Peer);
BENCHMARK(BM_MapframePageToWorldUtm_Ours);
BENCHMARK(BM_MapframePageToWorldUtm_Peer);
BENCHMARK(BM_MapframePageToWorldBritishGrid_Ours);
BENCHMARK(BM_MapframePageToWorldBritishGrid_Peer);
BENCHMARK(BM_MapframePageToOtherZoneUtm_Ours);
BENCHMARK(BM_MapframePageToOtherZoneUtm_Peer);

} // namespace
