// Conversion traffic through one engine pool for many rounds: a lost wake-up
// of a unit leaves a thread waiting for ever and the test hangs (ctest's
// time-out ends it); an engine pushed out while a thread converts with it,
// or a transformation copy lent to two threads at once, shows as wrong
// results or as the AddressSanitizer's report.
#include "geokit/tests/EngineTraffic.h"
#include "testsupport/StressRounds.h"

#include <gtest/gtest.h>


TEST(CtEngineStress, PoolTrafficInWavesOfThreads) {
    vantorel::testing::runEngineTraffic({vantorel::testing::stressRounds(20), 16, 400});
}
