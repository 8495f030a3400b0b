#include "geokit/WholeUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using vantorel::geokit::nearWholeUnit;
using vantorel::geokit::snappedToWholeUnit;

// The tolerance is a millionth of the unit on either side, whatever the
// unit's size; everything else is left as it is.
TEST(WholeUnitsTest, ValuesWithinAMillionthOfAUnitCountAsTheWholeUnit) {
    const struct {
        double value, unit;
        bool near;
        double whole;
    } cases[] = {
        {502499.9999999981, 1, true, 502500},
        {502500.0000000019, 1, true, 502500},
        {502499.9999991, 1, true, 502500},
        {502499.9999989, 1, false, 0},
        {502499.5, 1, false, 0},
        {-0.0000000001, 1, true, 0},
        {9999999.999999998, 1, true, 10000000},
        {4099999.99999, 100, true, 4100000},
        {4099999.9998, 100, false, 0},
        {0.25 - 1e-15, 1.0 / 60000, true, 15000.0 / 60000},
        {0.25 - 1e-10, 1.0 / 60000, false, 0},
        {HUGE_VAL, 1, false, 0},
        {std::nan(""), 1, false, 0},
        {1, 0, false, 0},
        {1, -1, false, 0},
        {1, std::nan(""), false, 0},
    };
    for (const auto& c : cases) {
        double whole = -7;
        EXPECT_EQ(nearWholeUnit(c.value, c.unit, whole), c.near) << c.value << " in " << c.unit;
        if (c.near) {
            EXPECT_EQ(whole, c.whole) << c.value << " in " << c.unit;
            EXPECT_EQ(snappedToWholeUnit(c.value, c.unit), c.whole) << c.value << " in " << c.unit;
        } else {
            EXPECT_EQ(whole, -7) << c.value << " in " << c.unit;
            if (!std::isnan(c.value)) {
                EXPECT_EQ(snappedToWholeUnit(c.value, c.unit), c.value) << c.value << " in " << c.unit;
            }
        }
    }
}
