#pragma once
// Conversion traffic through one engine pool, for the concurrency test (few
// rounds, under ThreadSanitizer) and the stress test (many rounds): more
// threads than the pool has units and more pairs than it keeps, so that
// conversions wait for units and additions push engines out while others
// convert; threads come in waves, so that later threads take over the PROJ
// contexts of ended ones and the transformation copies assigned to them.
// Every result is checked against cs2cs.

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/tests/PointOracles.h"
#include "toolkit/yanal/Point.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::testing {

struct EngineTrafficRounds {
    int waves;
    int threadsPerWave;
    int conversionsPerThread;
};

inline void runEngineTraffic(const EngineTrafficRounds& rounds) {
    using geokit::CoordSys;
    using geokit::CtEnginePool;
    ASSERT_TRUE(toolAvailable("cs2cs")) << missingTool("cs2cs");
    // Two more UTM zones than the pool keeps, and a point on each zone's
    // central meridian at one latitude: every zone gives it the same
    // coordinates, and any other zone's engine would move it elsewhere.
    constexpr int kZones = int(CtEnginePool::capacity) + 2;
    constexpr double kLatitude = 45.5;
    const std::vector<yanal::Point> oracle = cs2cs("+proj=longlat +datum=WGS84", "EPSG:32631", {{3, kLatitude}});
    ASSERT_EQ(oracle.size(), 1u);
    const yanal::Point expected = oracle[0];
    std::vector<CoordSys> zones;
    std::vector<yanal::Point> lonLat;
    for (int zone = 31; zone < 31 + kZones; ++zone) {
        zones.emplace_back(("EPSG:326" + std::to_string(zone)).c_str());
        lonLat.emplace_back(zone * 6 - 183, kLatitude);
    }

    // Engines held outside the pool keep the transformations cached, so
    // that an addition finds its transformation (and its copies, assigned
    // to other threads' contexts) instead of making one.
    std::vector<std::unique_ptr<geokit::CtEngine>> held;
    for (const CoordSys& zone : zones)
        held.push_back(std::make_unique<geokit::CtEngine>(CoordSys::wgs84(), zone));

    CtEnginePool pool;
    std::atomic<int> wrong{0};
    for (int wave = 0; wave < rounds.waves; ++wave) {
        std::vector<std::thread> threads;
        for (int t = 0; t < rounds.threadsPerWave; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < rounds.conversionsPerThread; ++i) {
                    const int zone = (t * 5 + i) % kZones;
                    yanal::Point point = lonLat[zone];
                    const CtEnginePool::Lease lease = pool.acquire(CoordSys::wgs84(), zones[zone]);
                    if (lease.transform(&point, 1) != 1 || std::fabs(point.x - expected.x) > 1e-6 ||
                        std::fabs(point.y - expected.y) > 1e-6)
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pool.availableUnits(), CtEnginePool::capacity);
    EXPECT_EQ(pool.waitingCallers(), 0u);
    EXPECT_EQ(pool.count(), CtEnginePool::capacity);
}

} // namespace vantorel::testing
