// MGRS texts written one after another, as a readout writes them on every
// cursor move (the letters of a square kept from the thread's previous
// text), against the text each point gets alone, in a thread that wrote
// nothing before: points moving within a square, across square, band and
// zone edges, the equator, the hemispheres, on and near whole metres and on
// the squares' edges.

#include "geokit/MgrsText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::spacedMgrs;
using vantorel::geokit::utmUpsToMgrs;
using vantorel::geokit::utmUpsToSpacedMgrs;

namespace {

struct MgrsCase {
    int zone;
    bool north;
    double easting;
    double northing;
    double latitude;
};

// The text and result of a point written in a thread of its own.
std::pair<bool, std::string> writtenAlone(const MgrsCase& c) {
    std::pair<bool, std::string> result{false, "unset"};
    std::thread([&] { result.first = utmUpsToMgrs(c.zone, c.north, c.easting, c.northing, c.latitude, result.second); })
        .join();
    return result;
}

// Latitudes for northings of zone 33 near its central meridian, close
// enough for the band (from GeographicLib's own figures at whole degrees).
double latitudeOf(double northing, bool north) {
    const double metresPerDegree = 110900;
    return north ? northing / metresPerDegree : (northing - 10000000) / metresPerDegree;
}

std::vector<MgrsCase> mgrsCases() {
    std::vector<MgrsCase> cases;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> within(0, 1);
    // Runs of points within one square and wandering out of it.
    for (const auto& [north, northing] : {std::pair{true, 5297720.81}, std::pair{false, 5297720.81},
                                         std::pair{true, 899999.37}, std::pair{true, 7099999.5}}) {
        double e = 503015.37, n = northing;
        for (int i = 0; i < 200; ++i) {
            e += (within(random) - 0.5) * 8000;
            n += (within(random) - 0.5) * 8000;
            cases.push_back({33, north, e, n, latitudeOf(n, north)});
        }
    }
    // Whole metres, near them, square edges and values just inside them.
    for (double e : {500000.0, 600000.0, 599999.0, 599999.9999995, 599999.99999, 600000.0000004, 503016.0,
                     503015.9999993, 503016.0000011, 503015.99999})
        for (double n : {5300000.0, 5299999.9999996, 5299999.5, 5300000.25, 5297721.0000008})
            cases.push_back({33, true, e, n, latitudeOf(n, true)});
    // Band edges: the same square on either side of a whole degree that
    // begins a band, and the long band X.
    for (double latitude : {47.9999999, 48.0, 48.0000001, 71.9999999, 72.0, 79.99, 80.0, 83.9999, 84.0, -79.9999,
                            -80.0, -8.0000001, -8.0, 7.9999999, 8.0})
        cases.push_back({33, latitude >= 0, 503015.37, latitude >= 0 ? 5297720.81 : 4297720.81, latitude});
    // The equator from both sides, and a southern point on it by rounding.
    for (double latitude : {1e-12, -1e-12, 1e-8, -1e-8, 0.0})
        for (bool north : {true, false})
            cases.push_back({31, north, 166022.5, north ? 0.5 : 9999999.5, latitude});
    cases.push_back({31, false, 166022, 9999999.9999997, -1e-13});
    cases.push_back({31, true, 166022, 0.0000003, 1e-13});
    // Another zone in the same square numbers, and the polar grids.
    cases.push_back({34, true, 503015.37, 5297720.81, latitudeOf(5297720.81, true)});
    cases.push_back({32, true, 503015.37, 5297720.81, latitudeOf(5297720.81, true)});
    cases.push_back({0, true, 2000123.5, 1999876.25, 87});
    cases.push_back({0, false, 2000123.5, 1999876.25, -87});
    cases.push_back({33, true, 503015.37, 5297720.81, latitudeOf(5297720.81, true)});
    return cases;
}

} // namespace

TEST(MgrsTextTest, TextsInTurnEqualTextsAlone) {
    const std::vector<MgrsCase> cases = mgrsCases();
    std::string text;
    for (const MgrsCase& c : cases) {
        text = "unset";
        const bool made = utmUpsToMgrs(c.zone, c.north, c.easting, c.northing, c.latitude, text);
        const std::pair<bool, std::string> alone = writtenAlone(c);
        SCOPED_TRACE(std::to_string(c.zone) + (c.north ? "N " : "S ") + std::to_string(c.easting) + " " +
                     std::to_string(c.northing) + " at " + std::to_string(c.latitude));
        EXPECT_EQ(made, alone.first);
        if (made) {
            EXPECT_EQ(text, alone.second);
        }
    }
}

// The spaced texts, written in turn with and without spaces (so that each
// kind follows letters the other kept), against the text alone spaced
// afterwards.
TEST(MgrsTextTest, SpacedTextsInTurnEqualTextsAloneSpaced) {
    const std::vector<MgrsCase> cases = mgrsCases();
    std::string spaced, plain;
    size_t i = 0;
    for (const MgrsCase& c : cases) {
        spaced = plain = "unset";
        const bool made = utmUpsToSpacedMgrs(c.zone, c.north, c.easting, c.northing, c.latitude, spaced);
        if (++i % 3 == 0)
            utmUpsToMgrs(c.zone, c.north, c.easting, c.northing, c.latitude, plain);
        const std::pair<bool, std::string> alone = writtenAlone(c);
        SCOPED_TRACE(std::to_string(c.zone) + (c.north ? "N " : "S ") + std::to_string(c.easting) + " " +
                     std::to_string(c.northing) + " at " + std::to_string(c.latitude));
        EXPECT_EQ(made, alone.first);
        if (made) {
            EXPECT_EQ(spaced, spacedMgrs(alone.second));
            EXPECT_EQ(spaced.size(), alone.second.size() + 3);
        } else {
            EXPECT_EQ(spaced, "unset");
        }
    }
}
