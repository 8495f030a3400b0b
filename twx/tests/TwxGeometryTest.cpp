// Coordinates, their texts, the geometry classes, ring orientation and
// extents. Ring orientation is checked against GDAL: its GeoJSON writer, in
// RFC 7946 mode, turns every outer ring counter-clockwise, so a ring it
// hands back reversed was clockwise.

#include "twx/TwxGeometry.h"

#include "testsupport/CommaLocale.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::twx {
namespace {

using toolkit::String;

std::string geometryStr(const String& s) {
    return s.toStdString();
}

void expectCoord(const TwxCoord& c, double x, double y, double z) {
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.z, z);
}

// ------------------------------------------------------------ coordinates

TEST(TwxCoord, EqualWithinHalfAMillionthInEveryComponent) {
    struct Case {
        const char* what;
        TwxCoord other;
        bool equal;
    } cases[] = {
        {"the same", TwxCoord(0, 0, 0), true},
        {"x exactly 5e-7 apart", TwxCoord(5e-7, 0, 0), true},
        {"y exactly 5e-7 apart", TwxCoord(0, -5e-7, 0), true},
        {"z exactly 5e-7 apart", TwxCoord(0, 0, 5e-7), true},
        {"x 6e-7 apart", TwxCoord(6e-7, 0, 0), false},
        {"y 6e-7 apart", TwxCoord(0, 6e-7, 0), false},
        {"z 6e-7 apart", TwxCoord(0, 0, -6e-7), false},
        {"not a number", TwxCoord(NAN, 0, 0), false},
    };
    const TwxCoord origin(0, 0, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(origin.equals(c.other), c.equal) << c.what;
        EXPECT_EQ(c.other.equals(origin), c.equal) << c.what;
    }

    TwxCoord copy;
    copy.assign(TwxCoord(1, 2, 3));
    expectCoord(copy, 1, 2, 3);
}

TEST(TwxCoordText, FormatsXFirstAndZOnlyWhenNotZero) {
    struct Case {
        TwxCoord coord;
        const char* text;
    } cases[] = {
        {TwxCoord(10, 20, 0), "10.000000,20.000000"},
        {TwxCoord(10, 20, 0.5), "10.000000,20.000000,0.500000"},
        {TwxCoord(-122.25, 37.125, -0.0), "-122.250000,37.125000"},
        {TwxCoord(0.0000004, -0.0000006, 1e-7), "0.000000,-0.000001,0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometryStr(formatCoordText(c.coord)), c.text);

    // Stored northing first, written easting first.
    TwxCoord fields;
    fields.y = 2;
    fields.x = 1;
    EXPECT_EQ(geometryStr(formatCoordText(fields)), "1.000000,2.000000");
}

// printf's "%f" is the oracle: the same digits, rounding included, for
// values of every magnitude and for the ties of binary fractions.
TEST(TwxCoordText, NumbersAreWrittenAsPrintfWritesThem) {
    std::mt19937_64 random(20261212);
    std::vector<double> values = {0.0078125, -0.0078125, 2.5e-7, 0.5e-6, 1.0000005, 123456.0000005, 1e-320,
                                  std::nextafter(0.5, 1.0), 9.9999995, -9.9999995, -0.0, -1e-9, 999999.9999995,
                                  -999999.9999996, 1e6, std::nextafter(1e6, 0.0), 7.0000005, 46.1234565};
    // Coordinates with a seventh decimal of 5 and less, where rounding
    // turns on the last bits.
    for (int i = 0; i < 20000; ++i) {
        const double units = double(int64_t(random() % 360000000) - 180000000);
        const double nudge = double(int64_t(random() % 2001) - 1000) * 1e-12;
        values.push_back((units + 0.5) / 1e6 + nudge);
    }
    for (int i = 0; i < 20000; ++i) {
        const int exponent = int(random() % 40) - 20;
        values.push_back(std::ldexp(double(int64_t(random())) / double(INT64_MAX), exponent * 3));
    }
    for (double value : values) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f,%f,%f", value, -value / 3, value * 7);
        EXPECT_EQ(geometryStr(formatCoordText(TwxCoord(value, -value / 3, value * 7))),
                  value == 0 ? std::string(expected).substr(0, std::string(expected).rfind(',')) : expected)
            << value;
    }
}

TEST(TwxCoordText, HugeValuesAreWrittenWhole) {
    const TwxCoord huge(-DBL_MAX, 1e300, DBL_MAX);
    const std::string text = geometryStr(formatCoordText(huge));
    EXPECT_EQ(text.size(), 317 + 308 + 316 + 2u);
    const TwxCoord back = parseCoordText(String(text));
    EXPECT_EQ(back.x, -DBL_MAX);
    EXPECT_EQ(back.y, 1e300);
    EXPECT_EQ(back.z, DBL_MAX);
}

TEST(TwxCoordText, ParsesXYAndTheRestAsZ) {
    struct Case {
        const char* text;
        double x, y, z;
    } cases[] = {
        {"1.5,2.5", 1.5, 2.5, 0},
        {"7", 7, 0, 0},
        {"1,2,3", 1, 2, 3},
        {" -1.25 , 2e3 ,\t3.5 ", -1.25, 2000, 3.5},
        {"1,,3", 1, 0, 3},
        {"1,2,3,4", 1, 2, 3},
        {"", 0, 0, 0},
        {",", 0, 0, 0},
        {"east,north,up", 0, 0, 0},
        {"12abc,3", 12, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        expectCoord(parseCoordText(c.text), c.x, c.y, c.z);
    }
}

TEST(TwxCoordText, TextsIgnoreTheThreadLocale) {
    vantorel::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(geometryStr(formatCoordText(TwxCoord(1.5, -2.25, 0.5))), "1.500000,-2.250000,0.500000");
    expectCoord(parseCoordText("1.5,-2.25,0.5"), 1.5, -2.25, 0.5);
}

// ------------------------------------------------------------ coordinate arrays

// The values 0..n-1 as x, in order.
void expectSequence(const TwxCoordArray& coords, uint32_t n) {
    ASSERT_EQ(coords.count(), n);
    uint32_t i = 0;
    for (const TwxCoord* coord : coords)
        EXPECT_EQ(coord->x, double(i++));
    EXPECT_EQ(i, n);
}

TEST(TwxCoordArray, KeepsItsCoordinatesThroughGrowthAndShrinking) {
    // From one coordinate (held in place) to many and back, by appends,
    // by reserving, and by giving back room.
    TwxCoordArray coords;
    EXPECT_TRUE(coords.isEmpty());
    for (uint32_t n = 0; n < 40; ++n) {
        ASSERT_TRUE(coords.append(TwxCoord(n, -double(n), 1)));
        expectSequence(coords, n + 1);
    }
    expectCoord(*coords.itemAt(39), 39, -39, 1);
    coords.shrinkToFit();
    expectSequence(coords, 40);
    ASSERT_TRUE(coords.reserve(1000));
    expectSequence(coords, 40);

    TwxCoordArray single;
    ASSERT_TRUE(single.reserve(8));
    ASSERT_TRUE(single.append(TwxCoord(0, 5)));
    single.shrinkToFit();
    expectSequence(single, 1);
    // Appending a coordinate of the array itself while it grows.
    ASSERT_TRUE(single.append(*single.itemAt(0)));
    ASSERT_EQ(single.count(), 2u);
    expectCoord(*single.itemAt(1), 0, 5, 0);
    single.clear();
    EXPECT_EQ(single.count(), 0u);
    EXPECT_EQ(single.begin(), single.end());
}

TEST(TwxCoordArray, IndexesBeyondTheCountAreOutOfRange) {
    TwxCoordArray coords;
    const TwxCoordArray& readOnly = coords;
    for (int filled = 0; filled < 3; ++filled) {
        for (const uint32_t index : {uint32_t(filled), uint32_t(filled) + 1, UINT32_MAX}) {
            for (const bool changing : {false, true}) {
                try {
                    if (changing)
                        (void)coords.itemAt(index);
                    else
                        (void)readOnly.at(index);
                    ADD_FAILURE() << "no exception at " << index << " of " << filled;
                } catch (const TwxException& e) {
                    EXPECT_EQ(geometryStr(e.message()), "OutOfRange");
                }
            }
        }
        coords.append(TwxCoord(filled, 0));
    }
    // A ring of the array's own coordinates reverses in place.
    reverseRing(coords);
    expectCoord(*coords.itemAt(0), 2, 0, 0);
    expectCoord(*coords.itemAt(2), 0, 0, 0);
}

// Arrays without heights hold y and x only; every height but +0 (-0 and
// NaN too) widens them, before or after they grew, and every coordinate reads
// back bit for bit through each way of reading, the changing ones included.
TEST(TwxCoordArray, HoldsPlainHeightsFlatAndEveryOtherHeightWide) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double odd;          // the height of the coordinate at index `at`
        uint32_t at;         // 0: appended first, held in place
        bool reserveFirst;   // the room made before the first append
        bool flatAfter;
    };
    const Case cases[] = {
        {"every height +0", 0.0, 5, false, true},
        {"every height +0, room reserved first", 0.0, 5, true, true},
        {"a height of 1 after a flat start", 1.0, 5, false, false},
        {"a height of 1 as the array leaves its place", 1.0, 1, false, false},
        {"a height of 1 into reserved flat room", 1.0, 5, true, false},
        {"a height of -0", -0.0, 7, true, false},
        {"a NaN height", nan, 3, false, false},
        {"the first coordinate's height", 2.5, 0, false, false},
        {"the first coordinate's -0", -0.0, 0, true, false},
    };
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TwxCoord> appended;
        for (uint32_t i = 0; i < 12; ++i)
            appended.emplace_back(i + 0.5, -double(i), i == c.at ? c.odd : 0.0);
        TwxCoordArray coords;
        if (c.reserveFirst) {
            ASSERT_TRUE(coords.reserve(12));
        }
        for (const TwxCoord& coord : appended)
            ASSERT_TRUE(coords.append(coord));
        coords.shrinkToFit();
        EXPECT_EQ(coords.isFlat(), c.flatAfter);
        const TwxCoordArray& readOnly = coords;
        uint32_t i = 0;
        for (const TwxCoord* coord : readOnly) {
            const TwxCoord byIndex = readOnly.at(i);
            for (const TwxCoord& read : {*coord, byIndex}) {
                EXPECT_TRUE(sameBits(read.x, appended[i].x) && sameBits(read.y, appended[i].y) &&
                            sameBits(read.z, appended[i].z))
                    << "coordinate " << i;
            }
            ++i;
        }
        EXPECT_EQ(i, 12u);
        EXPECT_EQ(coords.isFlat(), c.flatAfter) << "reading keeps the storage";
        // Changing access widens, keeping every coordinate.
        coords.itemAt(11)->z = 4;
        EXPECT_FALSE(coords.isFlat());
        i = 0;
        for (TwxCoord* coord : coords) {
            EXPECT_TRUE(sameBits(coord->x, appended[i].x) && sameBits(coord->y, appended[i].y)) << i;
            EXPECT_TRUE(i == 11 ? coord->z == 4 : sameBits(coord->z, appended[i].z)) << i;
            ++i;
        }
    }
}

// Reversing, copying and comparing keep a flat array flat.
TEST(TwxCoordArray, RingsAndCopiesOfFlatArraysStayFlat) {
    auto ring = std::make_unique<TwxPolygon>();
    for (const TwxCoord& c : {TwxCoord(0, 0), TwxCoord(0, 1), TwxCoord(1, 1), TwxCoord(1, 0), TwxCoord(0, 0)})
        ASSERT_TRUE(appendCoord(ring->coordinates(), c));
    const std::unique_ptr<TwxGeometry> copy = ring->clone();
    EXPECT_TRUE(copy->coordinates().isFlat());
    EXPECT_TRUE(copy->equals(*ring));
    EXPECT_TRUE(isClockwiseRing(ring->coordinates()));
    reverseRing(ring->coordinates());
    EXPECT_TRUE(ring->coordinates().isFlat());
    EXPECT_FALSE(isClockwiseRing(ring->coordinates()));
    expectCoord(ring->coordinates().at(1), 1, 0, 0);
    expectCoord(ring->coordinates().at(3), 0, 1, 0);
    EXPECT_FALSE(copy->equals(*ring));
}

// ------------------------------------------------------------ geometries

template <class G>
std::unique_ptr<G> shape(std::initializer_list<TwxCoord> coords) {
    auto geometry = std::make_unique<G>();
    for (const TwxCoord& c : coords)
        appendCoord(geometry->coordinates(), c);
    return geometry;
}

TEST(TwxGeometry, KindsAndConstruction) {
    const TwxPoint point(1, 2, 3);
    EXPECT_EQ(point.kind(), TwxGeometry::kPoint);
    ASSERT_EQ(point.coordinates().count(), 1u);
    expectCoord(point.coordinates().at(0), 1, 2, 3);
    EXPECT_TRUE(point.coordinates().owns());
    EXPECT_EQ(TwxPolyLine().kind(), TwxGeometry::kPolyLine);
    EXPECT_EQ(TwxPolygon().coordinates().count(), 0u);
    EXPECT_EQ(TwxPolygon().kind(), TwxGeometry::kPolygon);
}

TEST(TwxGeometry, Equality) {
    const auto line = shape<TwxPolyLine>({{0, 0}, {1, 1}, {2, 0}});
    struct Case {
        const char* what;
        std::unique_ptr<TwxGeometry> a, b;
        bool equal;
    } cases[] = {
        {"equal points", std::make_unique<TwxPoint>(0, 2), std::make_unique<TwxPoint>(5e-7, 2), true},
        {"points apart", std::make_unique<TwxPoint>(1, 2), std::make_unique<TwxPoint>(1, 2, 1e-6), false},
        {"a point and a one-vertex polyline", std::make_unique<TwxPoint>(1, 2), shape<TwxPolyLine>({{1, 2}}), false},
        {"equal polylines", line->clone(), shape<TwxPolyLine>({{0, 0}, {1, 1 - 4e-7}, {2, 0}}), true},
        {"a polyline and a polygon of the same coordinates", line->clone(),
         shape<TwxPolygon>({{0, 0}, {1, 1}, {2, 0}}), false},
        {"one vertex fewer", line->clone(), shape<TwxPolyLine>({{0, 0}, {1, 1}}), false},
        {"vertices in another order", line->clone(), shape<TwxPolyLine>({{2, 0}, {1, 1}, {0, 0}}), false},
        {"equal polygons", shape<TwxPolygon>({{0, 0}, {1, 1}, {2, 0}}), shape<TwxPolygon>({{0, 0}, {1, 1}, {2, 0}}),
         true},
        {"empty polylines", std::make_unique<TwxPolyLine>(), std::make_unique<TwxPolyLine>(), true},
        {"a point and an empty polyline", std::make_unique<TwxPoint>(0, 0), std::make_unique<TwxPolyLine>(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->equals(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->equals(*c.a), c.equal) << c.what;
    }

    // A point without a coordinate cannot be compared, from either side.
    TwxPoint emptied(0, 0);
    emptied.coordinates().clear();
    const TwxPoint& empty = emptied;
    const TwxPoint full(0, 0);
    for (const auto& [left, right] : {std::pair(&empty, &full), std::pair(&full, &empty)}) {
        try {
            (void)left->equals(*right);
            ADD_FAILURE() << "no exception";
        } catch (const TwxException& e) {
            EXPECT_EQ(geometryStr(e.message()), "OutOfRange");
            EXPECT_EQ(e.code(), -1);
        }
    }
}

TEST(TwxGeometry, ClonesAreDeepCopies) {
    TwxPoint point(1, 2, 3);
    appendCoord(point.coordinates(), TwxCoord(4, 5, 6));
    const auto pointClone = point.clone();
    ASSERT_EQ(pointClone->coordinates().count(), 1u);
    expectCoord(*pointClone->coordinates().itemAt(0), 1, 2, 3);
    EXPECT_TRUE(pointClone->equals(point));

    const auto polygon = shape<TwxPolygon>({{0, 0}, {1, 0}, {0, 1}});
    const auto polygonClone = polygon->clone();
    EXPECT_EQ(polygonClone->kind(), TwxGeometry::kPolygon);
    EXPECT_TRUE(polygonClone->equals(*polygon));
    // Changing the clone leaves the original alone.
    polygonClone->coordinates().itemAt(1)->x = 9;
    EXPECT_EQ(polygon->coordinates().itemAt(1)->x, 1);
    EXPECT_FALSE(polygonClone->equals(*polygon));
    EXPECT_EQ(shape<TwxPolyLine>({{0, 0}, {3, 4}})->clone()->kind(), TwxGeometry::kPolyLine);
}

// ------------------------------------------------------------ rings

std::unique_ptr<TwxCoordCollection> ringOf(const std::vector<TwxCoord>& coords) {
    auto ring = std::make_unique<TwxCoordCollection>(true);
    for (const TwxCoord& c : coords)
        appendCoord(*ring, c);
    return ring;
}

// Counter-clockwise rings whose reflex corners outnumber or match their
// convex ones: counting the sign of each turn calls them clockwise.
std::vector<TwxCoord> starCounterClockwise() {
    std::vector<TwxCoord> star;
    for (int i = 0; i < 10; ++i) {
        const double angle = M_PI / 2 + i * M_PI / 5;
        const double radius = i % 2 == 0 ? 10 : 4;
        star.emplace_back(std::round(radius * std::cos(angle) * 1000) / 1000,
                          std::round(radius * std::sin(angle) * 1000) / 1000);
    }
    return star;
}

// Half an annulus: few corners on the outer arc, many on the inner one.
std::vector<TwxCoord> archCounterClockwise() {
    std::vector<TwxCoord> arch = {{10, 0}, {7, 7}, {0, 10}, {-7, 7}, {-10, 0}};
    for (int degrees = 180; degrees >= 0; degrees -= 15) {
        const double angle = degrees * M_PI / 180;
        arch.emplace_back(std::round(5 * std::cos(angle) * 1000) / 1000,
                          std::round(5 * std::sin(angle) * 1000) / 1000);
    }
    return arch;
}

// A comb opening downwards: its long teeth have sharp convex tips, and
// every tooth adds two reflex corners at its root.
std::vector<TwxCoord> combCounterClockwise() {
    std::vector<TwxCoord> comb = {{0, 0}, {24, 10}, {24, 12}, {0, 12}};
    // Tooth tips from the left end towards the right, back along the bottom.
    std::vector<TwxCoord> bottom;
    for (int tooth = 0; tooth < 5; ++tooth) {
        const double left = 4 * tooth + 2;
        bottom.emplace_back(left, 10);
        bottom.emplace_back(left + 1, 0);
        bottom.emplace_back(left + 2, 10);
    }
    // Between {0,0} and {24,10}: the teeth, walked left to right.
    comb.insert(comb.begin() + 1, bottom.begin(), bottom.end());
    return comb;
}

std::vector<TwxCoord> reversed(std::vector<TwxCoord> coords) {
    return std::vector<TwxCoord>(coords.rbegin(), coords.rend());
}

// GDAL's verdict: the ring written as the outer ring of a GeoJSON polygon
// comes back reversed from an RFC 7946 export when it was clockwise.
bool gdalSaysClockwise(const std::vector<TwxCoord>& ring) {
    using vantorel::testing::shellQuoted;
    std::string json = R"({"type":"Polygon","coordinates":[[)";
    for (size_t i = 0; i <= ring.size(); ++i) {
        const TwxCoord& c = ring[i % ring.size()];
        json += (i ? "," : "") + ("[" + geometryStr(String::fromDouble(c.x)) + "," + geometryStr(String::fromDouble(c.y)) + "]");
    }
    json += "]]}";
    const auto run =
        vantorel::testing::runCommand("ogr2ogr -f GeoJSON -lco RFC7946=YES /vsistdout/ " + shellQuoted(json));
    EXPECT_TRUE(run.ok()) << vantorel::testing::missingTool("ogr2ogr");
    // The second vertex written is the ring's second one, or its last when
    // the ring was turned round.
    const size_t at = run.output.find("\"coordinates\"");
    EXPECT_NE(at, std::string::npos) << run.output;
    std::vector<double> numbers;
    for (const char* p = run.output.c_str() + (at == std::string::npos ? 0 : at); *p && numbers.size() < 4; ++p) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* end = nullptr;
            numbers.push_back(std::strtod(p, &end));
            p = end - 1;
        }
    }
    EXPECT_EQ(numbers.size(), 4u) << run.output;
    if (numbers.size() < 4)
        return false;
    const TwxCoord second(numbers[2], numbers[3]);
    EXPECT_TRUE(second.equals(ring[1]) || second.equals(ring.back())) << run.output;
    return !second.equals(ring[1]);
}

TEST(TwxRing, OrientationFollowsTheEnclosedArea) {
    const std::vector<TwxCoord> triangle = {{0, 0}, {4, 0}, {0, 3}};
    struct Case {
        const char* what;
        std::vector<TwxCoord> counterClockwise;
        // GDAL reads the coordinates as longitudes and latitudes.
        bool askGdal;
    } cases[] = {
        {"triangle", triangle, true},
        {"five-pointed star", starCounterClockwise(), true},
        {"half annulus", archCounterClockwise(), true},
        {"comb", combCounterClockwise(), true},
        // Metres in a projected system: products of the raw coordinates
        // would drown an area of a square millimetre.
        {"small ring far from the origin", {{500000, 5000000}, {500000.001, 5000000}, {500000.001, 5000000.001}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(isClockwiseRing(*ringOf(c.counterClockwise)));
        EXPECT_TRUE(isClockwiseRing(*ringOf(reversed(c.counterClockwise))));
        // The same, closed by repeating the first coordinate.
        std::vector<TwxCoord> closed = c.counterClockwise;
        closed.push_back(closed.front());
        EXPECT_FALSE(isClockwiseRing(*ringOf(closed)));
        EXPECT_TRUE(isClockwiseRing(*ringOf(reversed(closed))));
        if (c.askGdal) {
            EXPECT_FALSE(gdalSaysClockwise(c.counterClockwise));
            EXPECT_TRUE(gdalSaysClockwise(reversed(c.counterClockwise)));
        }
    }
}

TEST(TwxRing, ShortAndFlatRings) {
    EXPECT_FALSE(isClockwiseRing(*ringOf({})));
    EXPECT_FALSE(isClockwiseRing(*ringOf({{0, 0}, {1, 1}})));
    // No area: no prevailing turn, read as clockwise.
    EXPECT_TRUE(isClockwiseRing(*ringOf({{0, 0}, {1, 1}, {2, 2}})));
    EXPECT_TRUE(isClockwiseRing(*ringOf({{1, 1}, {1, 1}, {1, 1}, {1, 1}})));
}

TEST(TwxRing, ReverseKeepsShortRingsAndTurnsTheOthersRound) {
    struct Case {
        std::vector<TwxCoord> ring;
        std::vector<TwxCoord> expected;
    } cases[] = {
        {{}, {}},
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {{{1, 2, 9}, {3, 4}, {5, 6}}, {{5, 6}, {3, 4}, {1, 2, 9}}},
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        const auto ring = ringOf(c.ring);
        reverseRing(*ring);
        ASSERT_EQ(ring->count(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(ring->itemAt(uint32_t(i))->equals(c.expected[i])) << i;
    }
}

// ------------------------------------------------------------ extents

TEST(TwxExtent, EmptyGrowAndCopy) {
    TwxExtent extent;
    emptyExtent(extent);
    expectCoord(extent.min, DBL_MAX, DBL_MAX, DBL_MAX);
    expectCoord(extent.max, -DBL_MAX, -DBL_MAX, -DBL_MAX);

    // One coordinate, every component negative: both corners become it.
    growExtent(extent, TwxCoord(-3, -4, -5));
    expectCoord(extent.min, -3, -4, -5);
    expectCoord(extent.max, -3, -4, -5);

    growExtent(extent, TwxCoord(2, -6, -1));
    expectCoord(extent.min, -3, -6, -5);
    expectCoord(extent.max, 2, -4, -1);

    TwxExtent copy;
    emptyExtent(copy);
    copyExtent(copy, extent);
    expectCoord(copy.min, -3, -6, -5);
    expectCoord(copy.max, 2, -4, -1);
}

} // namespace
} // namespace vantorel::twx
