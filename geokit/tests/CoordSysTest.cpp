#include "geokit/CoordSys.h"

#include <gtest/gtest.h>

using vantorel::geokit::CoordSys;

TEST(CoordSys, Smoke) {
    CoordSys utm("EPSG:32633");
    EXPECT_EQ(utm.error(), nullptr);
}
