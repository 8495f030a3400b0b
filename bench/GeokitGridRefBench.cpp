// Grid references of points that change UTM zone (and now and then fall
// into the polar grids) on every call, both ways, against GeographicLib
// doing the same work directly: geographic point to MGRS text at 1 m, and
// text back to the geographic corner of its square.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GridRef.h"
#include "toolkit/yanal/Point.h"

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vantorel::geokit;
using vantorel::toolkit::String;

const bool commonDirSet = [] { return setenv("VANTOREL_COMMON_DIR", VANTOREL_BENCH_COMMON_DIR, 0) == 0; }();

const int kPrecision = 5;

// Longitude, latitude in degrees: consecutive points lie in different
// zones; every eighth is north of 84 or south of -80 degrees.
const std::vector<yanal::Point>& pointsInManyZones() {
    static const std::vector<yanal::Point> points = [] {
        std::vector<yanal::Point> made;
        for (int i = 0; i < 64; ++i) {
            const double longitude = std::remainder(-179.7 + 17.3 * i, 360.0);
            double latitude = -79.5 + std::fmod(37.1 * i, 163.0);
            if (i % 8 == 3)
                latitude = i % 16 == 3 ? 86.5 : -84.25;
            made.emplace_back(longitude, latitude);
        }
        return made;
    }();
    return points;
}

// The points' texts as GeographicLib writes them.
const std::vector<std::string>& textsInManyZones() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const yanal::Point& p : pointsInManyZones()) {
            std::string text;
            int zone;
            bool north;
            double x, y;
            GeographicLib::UTMUPS::Forward(p.y, p.x, zone, north, x, y);
            GeographicLib::MGRS::Forward(zone, north, x, y, p.y, kPrecision, text);
            made.push_back(text);
        }
        return made;
    }();
    return texts;
}

const CtEngine& wgs84Identity() {
    static const CtEngine engine(CoordSys::wgs84(), CoordSys::wgs84());
    return engine;
}

void forwardOurs(benchmark::State& state, const char* gridName, const CtEngine& engine) {
    const std::vector<yanal::Point>& points = pointsInManyZones();
    String text;
    size_t i = 0;
    for (auto _ : state) {
        if (!toGridReference(engine, points[i], gridName, text)) {
            state.SkipWithError("no reference");
            break;
        }
        benchmark::DoNotOptimize(text.c_str());
        i = (i + 1) % points.size();
    }
}

void forwardPeer(benchmark::State& state) {
    const std::vector<yanal::Point>& points = pointsInManyZones();
    std::string text;
    size_t i = 0;
    for (auto _ : state) {
        const yanal::Point& p = points[i];
        int zone;
        bool north;
        double x, y;
        GeographicLib::UTMUPS::Forward(p.y, p.x, zone, north, x, y);
        GeographicLib::MGRS::Forward(zone, north, x, y, p.y, kPrecision, text);
        benchmark::DoNotOptimize(text.data());
        i = (i + 1) % points.size();
    }
}

// Unspaced texts, as GeographicLib writes them.
void BM_GridMgrsForwardAcrossZones_Ours(benchmark::State& state) { forwardOurs(state, "M", wgs84Identity()); }
void BM_GridMgrsForwardAcrossZones_Peer(benchmark::State& state) { forwardPeer(state); }
BENCHMARK(BM_GridMgrsForwardAcrossZones_Ours);
BENCHMARK(BM_GridMgrsForwardAcrossZones_Peer);

// The same lettering spaced by its parts; the peer writes the unspaced text.
void BM_GridUsngForwardAcrossZones_Ours(benchmark::State& state) { forwardOurs(state, "USNG", wgs84Identity()); }
void BM_GridUsngForwardAcrossZones_Peer(benchmark::State& state) { forwardPeer(state); }
BENCHMARK(BM_GridUsngForwardAcrossZones_Ours);
BENCHMARK(BM_GridUsngForwardAcrossZones_Peer);

// The grid on another ellipsoid (NAD27, Clarke 1866): the peer projects
// with GeographicLib on that ellipsoid, then letters the result.
void BM_GridMgrsForwardNad27_Ours(benchmark::State& state) {
    const CoordSys nad27("EPSG:4267");
    const CtEngine identity(nad27, nad27);
    forwardOurs(state, "M", identity);
}
void BM_GridMgrsForwardNad27_Peer(benchmark::State& state) {
    const double a = 6378206.4, f = 1 / 294.978698213898;
    const GeographicLib::TransverseMercator utm(a, f, 0.9996);
    const GeographicLib::PolarStereographic ups(a, f, 0.994);
    const std::vector<yanal::Point>& points = pointsInManyZones();
    std::string text;
    size_t i = 0;
    for (auto _ : state) {
        const yanal::Point& p = points[i];
        i = (i + 1) % points.size();
        const int zone = GeographicLib::UTMUPS::StandardZone(p.y, p.x);
        const bool north = p.y >= 0;
        double x, y;
        if (zone > 0) {
            utm.Forward(zone * 6 - 183, p.y, p.x, x, y);
            x += 500000;
            y += north ? 0 : 10000000;
        } else {
            ups.Forward(north, p.y, p.x, x, y);
            x += 2000000;
            y += 2000000;
        }
        GeographicLib::MGRS::Forward(zone, north, x, y, p.y, kPrecision, text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_GridMgrsForwardNad27_Ours);
BENCHMARK(BM_GridMgrsForwardNad27_Peer);

// Text to the geographic corner of its square: the peer reads the text and
// unprojects it, as the geographic result needs.
void BM_GridMgrsReverseAcrossZones_Ours(benchmark::State& state) {
    const std::vector<std::string>& texts = textsInManyZones();
    size_t i = 0;
    yanal::Point point;
    for (auto _ : state) {
        if (!fromGridReference(texts[i].c_str(), wgs84Identity(), HUGE_VAL, "MGRS", point)) {
            state.SkipWithError("text not read");
            break;
        }
        benchmark::DoNotOptimize(point.x);
        i = (i + 1) % texts.size();
    }
}
void BM_GridMgrsReverseAcrossZones_Peer(benchmark::State& state) {
    const std::vector<std::string>& texts = textsInManyZones();
    size_t i = 0;
    for (auto _ : state) {
        int zone, precision;
        bool north;
        double x, y, latitude, longitude;
        GeographicLib::MGRS::Reverse(texts[i], zone, north, x, y, precision, false);
        GeographicLib::UTMUPS::Reverse(zone, north, x, y, latitude, longitude);
        benchmark::DoNotOptimize(latitude);
        benchmark::DoNotOptimize(longitude);
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_GridMgrsReverseAcrossZones_Ours);
BENCHMARK(BM_GridMgrsReverseAcrossZones_Peer);

} // namespace
