// formatLatLon's texts for a table of angle patterns and values: their
// numbers against GeographicLib's GeoConvert, and their whole bytes against
// the texts kept in tests/data/angle_texts.txt.

#include "geokit/CoordText.h"

#include "testsupport/KeptText.h"
#include "testsupport/PointOracle.h"
#include "toolkit/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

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

// An angle text without its sign, marks and hemisphere letter, as its
// fields (degrees, minutes, seconds as far as it has them) with '.' for a
// decimal comma.
std::vector<std::string> fieldsOf(std::string text) {
    for (const char* mark : {"\u00b0", "'", "\"", "-", "E", "W", "N", "S"}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
            text.erase(at, std::string(mark).size());
    }
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ' ' || c == ':')
            fields.emplace_back();
        else
            fields.back() += c == ',' ? '.' : c;
    }
    return fields;
}

// The fields' numbers: whole degrees and minutes compared as numbers (the
// degrees' widths differ), the last field as written.
bool sameFields(const std::vector<std::string>& ours, const std::vector<std::string>& oracle) {
    if (ours.size() != oracle.size())
        return false;
    for (size_t i = 0; i + 1 < ours.size(); ++i) {
        if (std::stoll(ours[i]) != std::stoll(oracle[i]))
            return false;
    }
    return ours.back() == oracle.back();
}

} // namespace

// The degrees, minutes and seconds of every angle within a longitude's
// range, in every pattern that writes them, against GeoConvert writing the
// same angle as a longitude to the same places. Decimal minutes, which
// GeoConvert does not write, are checked against the angle itself.
TEST(AngleTexts, NumbersAgreeWithGeoConvert) {
    struct Kind {
        const char* pattern;
        const char* geoConvertOptions; // nullptr: decimal minutes
    };
    const Kind kinds[] = {{"DDD.DDDDD", "-g -p 0"},           {"DDD,DDDDD\u00b0", "-g -p 0"},
                          {"DD MM SS.S", "-: -p 1"},          {"DD\u00b0 MM' SS.S\"", "-: -p 1"},
                          {"DD MM SS", "-: -p -1"},           {"DDD MM SS", "-: -p -1"},
                          {"DD\xB0 MM' SS.S\"", "-: -p 1"},   {"DDD\u00b0 MM' SS\"", "-: -p -1"},
                          {"DD MM.MMM", nullptr},             {"DD\u00b0 MM,MMM'", nullptr}};
    // The table's angles, and two whose texts the format rules give:
    // -00 30 00 and 45, the degree sign, 30' 45".
    std::vector<double> angles = {-0.5, 45.5125};
    for (double angle : kAngles) {
        if (std::fabs(angle) <= 180)
            angles.push_back(angle);
    }
    std::vector<std::string> inputs;
    for (double angle : angles) {
        char line[64];
        // Fixed notation: GeoConvert reads an exponent's "e" as east.
        std::snprintf(line, sizeof line, "0 %.20f", angle);
        inputs.push_back(line);
    }
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.pattern);
        vantorel::testing::OracleLines oracle;
        if (kind.geoConvertOptions) {
            oracle = vantorel::testing::geoConvert(kind.geoConvertOptions, inputs);
            ASSERT_TRUE(oracle.ok()) << oracle.failure;
        }
        for (size_t i = 0; i < angles.size(); ++i) {
            const double angle = angles[i];
            SCOPED_TRACE(angle);
            vantorel::toolkit::String lon, lat, elevation;
            vantorel::geokit::formatLatLon(lon, lat, elevation, angle, -angle, 0, kind.pattern);
            const std::string text = lon.toStdString();
            if (angle != 0) {
                EXPECT_EQ(text[0] == '-', angle < 0) << text;
            }
            if (!kind.geoConvertOptions) {
                const std::vector<std::string> fields = fieldsOf(text);
                ASSERT_EQ(fields.size(), 2u) << text;
                EXPECT_NEAR(std::stod(fields[0]) * 60 + std::stod(fields[1]), std::fabs(angle) * 60, 0.0005 + 1e-9)
                    << text;
                continue;
            }
            // GeoConvert's answer: "latitude longitude", the longitude last.
            const std::string answer = oracle.lines[i].substr(oracle.lines[i].rfind(' ') + 1);
            if (std::string(kind.geoConvertOptions).find("-g") != std::string::npos) {
                std::string degrees = text;
                if (degrees.find("\u00b0") != std::string::npos)
                    degrees.erase(degrees.find("\u00b0"));
                EXPECT_EQ(fieldsOf(degrees), fieldsOf(answer)) << text << " / " << answer;
                EXPECT_EQ(degrees[0] == '-', answer[0] == '-') << text << " / " << answer;
            } else {
                EXPECT_TRUE(sameFields(fieldsOf(text), fieldsOf(answer))) << text << " / " << answer;
            }
            // The latitude text is the negated angle's.
            vantorel::toolkit::String negated, unused, none;
            vantorel::geokit::formatLatLon(negated, unused, none, -angle, angle, 0, kind.pattern);
            EXPECT_EQ(lat.toStdString(), negated.toStdString());
        }
    }
}

// Each angle as longitude (beside its negation as latitude) and as
// elevation, in each pattern. The kept texts were written by formatLatLon
// before its writing was reworked for speed, so they hold what it wrote
// then, faults and all. Their numbers within a longitude's range are
// checked against GeoConvert above; what no oracle writes was checked by
// hand against the format rules: the pattern's spellings (marks, Latin-1
// bytes, decimal comma), "unset" texts for a text that is no pattern, the
// elevation's "%.2f", NaN and infinities as printf writes them, and empty
// degrees-and-minutes texts from 1e15 on, where a double holds no minutes.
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

// Texts written with hemisphere letters, as the readouts write them (one
// reading after another into the same buffers), against the texts written
// without them and given the letters afterwards, for every pattern, every
// angle of the table, both signs, and letters of one, two, none and many
// characters.
TEST(AngleTexts, LettersTakeTheSignsPlace) {
    using vantorel::geokit::HemisphereLetters;
    const HemisphereLetters eastWest{"W", "E"}, northSouth{"S", "N"};
    const std::string longLetter(200, 'x');
    const HemisphereLetters longLetters{longLetter.c_str(), "N"};
    const HemisphereLetters otherLetters[] = {{"Sd", "No"}, {"", ""}, {"S", "Nord"}};
    vantorel::geokit::LatLonBuffers lettered, plain;
    for (const char* pattern : kAnglePatterns) {
        size_t index = 0;
        for (double angle : kAngles) {
            const HemisphereLetters& other = otherLetters[index++ % 3];
            for (bool elevation : {true, false}) {
                vantorel::geokit::LatLonOpts opts;
                opts.longitudeLetters = elevation ? &eastWest : &other;
                opts.latitudeLetters = angle == 12.5 ? &longLetters : &northSouth;
                opts.elevation = elevation;
                const bool written = vantorel::geokit::writeLatLon(lettered, angle, -angle, angle, pattern, opts);
                vantorel::geokit::LatLonOpts none;
                none.elevation = elevation;
                ASSERT_EQ(written, vantorel::geokit::writeLatLon(plain, angle, -angle, angle, pattern, none));
                if (!written)
                    continue;
                vantorel::geokit::applyHemisphereLetters(plain.longitude, *opts.longitudeLetters);
                vantorel::geokit::applyHemisphereLetters(plain.latitude, *opts.latitudeLetters);
                SCOPED_TRACE(hexOf(pattern) + " " + std::to_string(angle));
                EXPECT_EQ(lettered.longitude, plain.longitude);
                EXPECT_EQ(lettered.latitude, plain.latitude);
                EXPECT_EQ(lettered.elevation, plain.elevation);
            }
        }
    }
}

// The prepared writer against writeLatLon with the same letters, for every
// pattern: the table's angles, angles near the places where minutes and
// seconds round up and carry (59.9995 minutes, 59.995 and 59.5 seconds,
// whole thousandths of a minute and a hair to either side), near the
// bound past which the writer leaves the angle to writeLatLon, both signs
// and negative zero, into the same buffers one reading after another.
TEST(AngleTexts, PreparedWriterWritesAsWriteLatLon) {
    using vantorel::geokit::HemisphereLetters;
    const HemisphereLetters eastWest{"W", "E"}, northSouth{"S", "N"};
    const std::string longLetter(40, 'x');
    const HemisphereLetters letterSets[][2] = {
        {eastWest, northSouth}, {{"", ""}, {"Sd", "No"}}, {{longLetter.c_str(), "E"}, {"S", "Nord"}}};
    std::vector<double> angles(std::begin(kAngles), std::end(kAngles));
    for (double degrees : {0.0, 1.0, 9.0, 47.0, 99.0, 179.0, 998.0}) {
        for (double minutes : {59.9995, 59.9994999999, 12.0005, 30.0, 59.0 + 59.995 / 60, 59.0 + 59.5 / 60}) {
            const double angle = degrees + minutes / 60;
            angles.insert(angles.end(), {angle, std::nextafter(angle, 0.0), std::nextafter(angle, 1e9)});
        }
    }
    angles.insert(angles.end(), {998.9999999, 999.0, std::nextafter(999.0, 0.0), 1000.0, 1e14});
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1000; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        angles.push_back(double(state % 180000000) / 1e6 + (i % 2 ? 0.5 / 3600000 : 0));
    }
    vantorel::geokit::LatLonBuffers prepared, plain;
    for (const char* pattern : kAnglePatterns) {
        for (const auto& letters : letterSets) {
            const vantorel::geokit::LatLonWriter writer(pattern, letters[0], letters[1]);
            vantorel::geokit::LatLonOpts opts;
            opts.longitudeLetters = &letters[0];
            opts.latitudeLetters = &letters[1];
            size_t index = 0;
            for (double angle : angles) {
                for (double signedAngle : {angle, -angle}) {
                    opts.elevation = ++index % 2 == 0;
                    const double latitude = -signedAngle / 2;
                    const bool written =
                        writer.write(prepared, signedAngle, latitude, signedAngle, opts.elevation);
                    ASSERT_EQ(written, vantorel::geokit::writeLatLon(plain, signedAngle, latitude, signedAngle,
                                                                   pattern, opts));
                    if (!written)
                        break;
                    SCOPED_TRACE(hexOf(pattern) + " " + std::to_string(signedAngle));
                    ASSERT_EQ(prepared.longitude, plain.longitude);
                    ASSERT_EQ(prepared.latitude, plain.latitude);
                    ASSERT_EQ(prepared.elevation, plain.elevation);
                }
            }
        }
    }
}
