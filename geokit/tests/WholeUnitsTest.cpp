#include "geokit/WholeUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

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

// The inline rounding against std::round, bit for bit (the sign of zeros
// included): halfway cases and their neighbours, zeros, values near and
// beyond 2^52, infinities and NaN, and random values of every size.
TEST(WholeUnitsTest, RoundedToWholeIsStdRound) {
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                                  4503599627370495.5, -4503599627370495.5, 4503599627370496.0, 9007199254740993.0,
                                  1e300, -1e300, HUGE_VAL, -HUGE_VAL, std::nan(""), 5297720.5, 502499.9999999991};
    for (double base : {0.5, 1.5, 2.5, 1e6 + 0.5, 1e15 + 0.5})
        for (double v : {base, -base})
            values.insert(values.end(), {std::nextafter(v, 0.0), std::nextafter(v, v * 2)});
    uint64_t state = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 200000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double value;
        std::memcpy(&value, &state, sizeof value);
        values.push_back(value);
        values.push_back(double(int64_t(state % 20000001) - 10000000) / 8);
    }
    for (double value : values) {
        const double expected = std::round(value), rounded = vantorel::geokit::roundedToWhole(value);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(rounded)) << value;
            continue;
        }
        ASSERT_EQ(std::signbit(rounded), std::signbit(expected)) << value;
        ASSERT_EQ(rounded, expected) << value;
    }
}
