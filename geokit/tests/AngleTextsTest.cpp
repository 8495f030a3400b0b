// formatLatLon's texts for a table of angle patterns and values, compared
// byte for byte with the texts kept in tests/data/angle_texts.txt, written
// by formatLatLon before its writing was reworked for speed.

#include "geokit/CoordText.h"

#include "testsupport/KeptText.h"
#include "toolkit/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The patterns as the preferences name them, Latin-1 and decimal-comma
// spellings, and texts that are no pattern.
const char* const kAnglePatterns[] = {
    "DDD.DDDDD",       "DD MM.MMM",       "DD MM SS.S",       "DD MM SS",        "DDD MM SS",
    "DDD.DDDDD\u00b0", "DD\u00b0 MM.MMM'", "DD\u00b0 MM' SS.S\"", "DD\u00b0 MM' SS\"", "DDD\u00b0 MM' SS\"",
    "DD\xB0 MM.MMM'",  "DDD.DDDDD\xB0",   "DD\xB0 MM' SS.S\"", "DDD,DDDDD",       "DD MM,MMM",
    "DD MM SS,S",      "DD\u00b0 MM,MMM'", "DDD,DDDDD\u00b0",  "XYZ",             "",
};

const double kAngles[] = {0,
                          -0.0,
                          12.5,
                          -77.5,
                          151.2093,
                          -33.8688,
                          179.999999,
                          -179.9999999,
                          89.99999999,
                          0.00001,
                          -0.000001,
                          15.0083333333,
                          47.0166666667,
                          41.99999999,
                          7.999999999,
                          59.999999,
                          1.0 / 3600 * 59.996,
                          -1.0 / 60 * 59.9996,
                          360.5,
                          -725.25,
                          123456789.123,
                          1e15,
                          -1e15,
                          1e16,
                          1e300,
                          std::numeric_limits<double>::quiet_NaN(),
                          -std::numeric_limits<double>::quiet_NaN(),
                          HUGE_VAL,
                          -HUGE_VAL};

std::string hexOf(const char* pattern) {
    std::string hex;
    char byte[4];
    for (const char* p = pattern; *p; ++p) {
        std::snprintf(byte, sizeof byte, "%02x", unsigned((unsigned char)*p));
        hex += byte;
    }
    return hex;
}

} // namespace

// Each angle as longitude (beside its negation as latitude) and as
// elevation, in each pattern.
TEST(AngleTexts, SameAsTheKeptTexts) {
    std::string out;
    for (const char* pattern : kAnglePatterns) {
        for (double angle : kAngles) {
            vantorel::toolkit::String text1("unset"), text2("unset"), elevation("unset");
            vantorel::geokit::formatLatLon(text1, text2, elevation, angle, -angle, angle, pattern);
            char value[64];
            std::snprintf(value, sizeof value, "%.17g", angle);
            out += hexOf(pattern) + " | " + value + " | " + text1.toStdString() + " | " + text2.toStdString() + " | " +
                   elevation.toStdString() + "\n";
        }
    }
    const std::string difference = vantorel::testing::keptTextDifference(
        out, VANTOREL_TEST_DATA_DIR "/angle_texts.txt", VANTOREL_TEST_BINARY_DIR "/angle_texts.actual.txt");
    EXPECT_EQ(difference, "");
}

// Minutes and seconds as printf writes the rounded values (toolkit::roundTo,
// a carry at 60), for angles of every size and places that round up.
TEST(AngleTexts, MinutesAndSecondsAsPrintfWritesThem) {
    auto split = [](double magnitude, bool seconds, int places, long long& degrees, long long& minutes,
                    double& fraction) {
        degrees = (long long)std::trunc(magnitude);
        const double inMinutes = (magnitude - double(degrees)) * 60;
        minutes = seconds ? (long long)std::trunc(inMinutes) : 0;
        fraction = vantorel::toolkit::roundTo(seconds ? (inMinutes - double(minutes)) * 60 : inMinutes, places);
        if (fraction >= 60) {
            fraction -= 60;
            seconds ? ++minutes : ++degrees;
        }
        if (minutes >= 60) {
            minutes -= 60;
            ++degrees;
        }
    };
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 30000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        // Whole thousandths, hundredths of seconds and seconds, nearly
        // halfway between, and anything.
        const double base = double(state % 180000000) / 1e6;
        const double angle = i % 3 == 0 ? base : i % 3 == 1 ? std::nextafter(base, 1e9) : base + 0.5 / 3600000;
        vantorel::toolkit::String lon, lat, elevation;
        char expected[96];
        long long d = 0, m = 0;
        double f = 0;

        vantorel::geokit::formatLatLon(lon, lat, elevation, angle, -angle, 0, "DD MM.MMM");
        split(angle, false, 3, d, m, f);
        std::snprintf(expected, sizeof expected, "%02lld %06.3f", d, f);
        ASSERT_EQ(lon.toStdString(), expected) << angle;
        ASSERT_EQ(lat.toStdString(), (angle > 0 ? "-" : "") + std::string(expected)) << angle;

        vantorel::geokit::formatLatLon(lon, lat, elevation, angle, -angle, 0, "DD MM SS.S");
        split(angle, true, 2, d, m, f);
        std::snprintf(expected, sizeof expected, "%02lld %02lld %05.2f", d, m, f);
        ASSERT_EQ(lon.toStdString(), expected) << angle;

        vantorel::geokit::formatLatLon(lon, lat, elevation, angle, -angle, 0, "DDD\u00b0 MM' SS\"");
        split(angle, true, 0, d, m, f);
        std::snprintf(expected, sizeof expected, "%03lld\u00b0 %02lld' %02.0f\"", d, m, f);
        ASSERT_EQ(lon.toStdString(), expected) << angle;
    }
}
