// Inference of EPSG systems, WGS 84 shifts and datum codes from the WKT that
// GDAL's gdalsrsinfo writes for real systems. Expected codes and shifts come
// from the catalogue's rows as the sqlite3 tool shows them.

#include "geokit/CoordSys.h"
#include "geokit/DatumShift.h"
#include "geokit/InferenceEngine.h"
#include "testsupport/Command.h"
#include "toolkit/yanal/Polygon.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace vantorel::geokit {
namespace {

// The system's identifiers and shift as GDAL reads them back.
struct Reading {
    int projcs = 0;
    int geogcs = 0;
    std::vector<double> towgs84; // empty without a TOWGS84 clause
};

Reading read(const String& wkt) {
    Reading reading;
    OGRSpatialReference srs;
    if (srs.importFromWkt(wkt.c_str()) != OGRERR_NONE)
        return reading;
    auto code = [&](const char* node) {
        const char* value = srs.GetAuthorityCode(node);
        return value ? std::atoi(value) : 0;
    };
    reading.projcs = srs.IsProjected() ? code("PROJCS") : 0;
    reading.geogcs = code("GEOGCS");
    double shift[7];
    if (srs.GetTOWGS84(shift, 7) == OGRERR_NONE)
        reading.towgs84.assign(shift, shift + 7);
    return reading;
}

// Shifts as written into WKT keep 15 significant digits.
void expectShift(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << i;
}

yanal::Polygon extent(double west, double north, double east, double south) {
    yanal::Polygon points;
    points.add(west, north);
    points.add(east, south);
    return points;
}

std::string gdalWkt(const char* format, int code) {
    const vantorel::testing::CommandResult run =
        vantorel::testing::runCommand("gdalsrsinfo -o " + std::string(format) + " EPSG:" + std::to_string(code));
    EXPECT_TRUE(run.ok()) << code;
    const std::string& text = run.output;
    const size_t start = text.find_first_not_of(" \r\n");
    return start == std::string::npos ? std::string() : text.substr(start);
}

class InferenceEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vantorel::testing::toolAvailable("gdalsrsinfo")) << vantorel::testing::missingTool("gdalsrsinfo");
    }
};

TEST_F(InferenceEngineTest, IdentifiesRealSystemsAndTheirShift) {
    const std::vector<double> none;
    const std::vector<double> zeros(7, 0.0);
    struct Case {
        int code;
        yanal::Polygon map;
        int projcs, geogcs;
        std::vector<double> towgs84;
        const char* datumCode;
    } cases[] = {
        {32633, extent(14, 50, 16, 48), 32633, 4326, none, "WGE"},
        // NAD83 to WGS 84 (1); GCS_North_American_1983 is NAD83.
        {2229, extent(-119, 35, -117, 34), 2229, 4269, zeros, "NAR-A"},
        // OSGB36 to WGS 84 (2), "UK - England": a map inside England gets
        // England's transformation, not Great Britain's.
        {27700, extent(-2, 53, -1, 52), 27700, 4277, {371, -112, 434, 0, 0, 0, 0}, "OGB-A"},
        {2154, extent(2, 47, 3, 46), 2154, 4171, zeros, ""},
        {3035, extent(5, 50, 6, 49), 3035, 4258, zeros, ""},
        // ED50 to WGS 84 (17), "France", rather than a European mean.
        {4230, extent(2, 47, 3, 46), 0, 4230, {-84, -97, -117, 0, 0, 0, 0}, ""},
        // NAD83 to WGS 84 (2), "USA - Alaska - Aleutian Islands", an area
        // that crosses the antimeridian (west 172.42, east -164.84).
        {4269, extent(175, 53, 176, 52), 0, 4269, {-2, 0, 4, 0, 0, 0, 0}, "NAR-E"},
        // GCS_North_American_1983_HARN is NAD83(HARN); of "USA - HARN" and
        // "USA - CONUS - onshore" the smaller CONUS area fits a map in Kansas,
        // and NAD83(HARN) to WGS 84 (2) comes first there. Its coordinate-frame
        // rotations become position-vector ones.
        {4152, extent(-100, 40, -99, 39), 0, 4152,
         {-0.9738, 1.9453, 0.5486, 0.0275507901704247, 0.0100492213603585, 0.0113590028800276, 0}, ""},
        // GCS_NAD_1983_2011 is NAD83(2011). Its one transformation's area
        // crosses the antimeridian (west 167.65, east -63.88) and holds the map.
        {6318, extent(-100, 40, -99, 39), 0, 6318, zeros, ""},
        // NTF (Paris) counts longitudes from Paris and angles in grads; GDAL
        // reads ESRI's D_NTF with the code of the Greenwich datum, which must
        // not replace the system, and the projection's angles are compared
        // in degrees. There is no direct transformation to WGS 84.
        {27572, extent(2, 47, 3, 46), 27572, 4807, none, ""},
        // GDAL writes the Tunisia Mining Grid as Tunisia_Mapping_Grid, in
        // grads and kilometres.
        {22300, extent(9, 37, 10, 36), 22300, 4816, none, ""},
    };
    const std::regex authority(",\\s*AUTHORITY\\[[^\\]]*\\]");
    for (const Case& c : cases) {
        const std::string wkt1 = gdalWkt("wkt1", c.code);
        const std::string variants[] = {wkt1, std::regex_replace(wkt1, authority, ""), gdalWkt("wkt_esri", c.code)};
        for (const std::string& text : variants) {
            SCOPED_TRACE(text);
            InferenceEngine engine;
            const String resolved = engine.resolve(text.c_str(), c.map);
            const Reading reading = read(resolved);
            EXPECT_EQ(reading.projcs, c.projcs);
            EXPECT_EQ(reading.geogcs, c.geogcs);
            expectShift(reading.towgs84, c.towgs84);
            EXPECT_EQ(engine.datumCode(resolved), c.datumCode);
        }
    }
}

// Transverse Mercator systems on WGS 84 that look like a UTM zone: only
// parameters within 1e-7 of a catalogue system's, in the same linear unit,
// identify it. Expected codes are what the catalogue scan has always given.
TEST_F(InferenceEngineTest, TransverseMercatorNearUtmZones) {
    const std::string zone31 =
        std::regex_replace(gdalWkt("wkt1", 32631), std::regex(",\\s*AUTHORITY\\[[^\\]]*\\]"), "");
    // The zone's text with one parameter (or the unit) replaced.
    auto with = [&](const char* parameter, const char* value) {
        if (std::string(parameter) == "UNIT")
            return std::regex_replace(zone31, std::regex("UNIT\\[\"metre\",1\\]"), value);
        const std::string head = std::string("PARAMETER[\"") + parameter + "\",";
        return std::regex_replace(zone31, std::regex("PARAMETER\\[\"" + std::string(parameter) + "\",[^\\]]*"),
                                  head + value);
    };
    struct Case {
        std::string text;
        yanal::Polygon map;
        int projcs;
    } cases[] = {
        {zone31, extent(2, 50, 4, 48), 32631},
        {with("false_northing", "10000000"), extent(2, -10, 4, -12), 32731},
        {with("central_meridian", "3.000000001"), extent(2, 50, 4, 48), 32631},
        {with("central_meridian", "3.000001"), extent(2, 50, 4, 48), 0},
        {with("central_meridian", "3.5"), extent(2, 50, 4, 48), 0},
        {with("scale_factor", "0.9997"), extent(2, 50, 4, 48), 0},
        {with("false_easting", "400000"), extent(2, 50, 4, 48), 0},
        {with("false_northing", "-100000"), extent(2, 50, 4, 48), 0},
        {with("UNIT", "UNIT[\"foot\",0.3048]"), extent(2, 50, 4, 48), 0},
        // The catalogue lists "WGS 84 / TMzn35N" (EPSG:4037), with the very
        // parameters of UTM zone 35N, before the zone itself; the first wins.
        {with("central_meridian", "27"), extent(26, 50, 28, 48), 4037},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Reading reading = read(InferenceEngine().resolve(c.text.c_str(), c.map));
        EXPECT_EQ(reading.projcs, c.projcs);
        EXPECT_EQ(reading.geogcs, 4326);
    }
}

// Engines on several threads share what they read from the catalogue: each
// thread resolves systems on six geographic systems, in its own order, and
// gets what one thread alone gets.
TEST_F(InferenceEngineTest, ConcurrentInferenceGivesTheSameSystems) {
    const std::regex authority(",\\s*AUTHORITY\\[[^\\]]*\\]");
    struct Case {
        int code;
        yanal::Polygon map;
        int projcs;
        std::string text;
    } cases[] = {
        {2100, extent(23, 39, 24, 38), 2100, {}},
        // ETRS89 / TM35FIN has the parameters of ETRS89 / UTM zone 35N (N-E),
        // which the catalogue lists first.
        {3067, extent(25, 65, 26, 64), 3047, {}},
        {28992, extent(5, 53, 6, 52), 28992, {}},
        {31370, extent(4, 51, 5, 50), 31370, {}},
        {3414, extent(103.8, 1.4, 103.9, 1.3), 3414, {}},
        {2193, extent(172, -40, 173, -41), 2193, {}},
    };
    std::vector<String> alone;
    for (Case& c : cases) {
        c.text = std::regex_replace(gdalWkt("wkt1", c.code), authority, "");
        alone.push_back(InferenceEngine().resolve(c.text.c_str(), c.map));
        EXPECT_EQ(read(alone.back()).projcs, c.projcs) << c.code;
    }
    constexpr size_t threads = 4;
    constexpr int rounds = 3;
    std::vector<std::vector<String>> results(threads, std::vector<String>(std::size(cases)));
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                for (size_t i = 0; i < std::size(cases); ++i) {
                    const size_t k = (i + t) % std::size(cases);
                    results[t][k] = InferenceEngine().resolve(cases[k].text.c_str(), cases[k].map);
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    for (size_t t = 0; t < threads; ++t) {
        for (size_t k = 0; k < std::size(cases); ++k)
            EXPECT_EQ(results[t][k], alone[k]) << "thread " << t << ", EPSG:" << cases[k].code;
    }
}

// Completions are remembered: one text over maps in different areas of use
// (and, for a system found by its ellipsoid, at different places) keeps
// the completion of each map's own location, in whatever order the maps
// come. Each text is asked with its extents in one order and its ESRI
// spelling, a text of its own, in the reverse order.
TEST_F(InferenceEngineTest, RememberedCompletionsKeepEachMapsLocation) {
    const std::regex authority(",\\s*AUTHORITY\\[[^\\]]*\\]");
    const char* clarke = "GEOGCS[\"Unknown\",DATUM[\"Unknown\",SPHEROID[\"Clarke 1880 (RGS)\",6378249.145,293.465]],"
                         "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    struct Case {
        std::string text;
        std::string spelling;
        std::vector<yanal::Polygon> maps;
    } cases[] = {
        // ED50 in France, Spain, Norway and the North Sea; OSGB36 in England
        // and in Scotland.
        {std::regex_replace(gdalWkt("wkt1", 4230), authority, ""), gdalWkt("wkt_esri", 4230),
         {extent(2, 47, 3, 46), extent(-4, 41, -3, 40), extent(10, 61, 11, 60), extent(3, 56, 4, 55)}},
        {std::regex_replace(gdalWkt("wkt1", 27700), authority, ""), gdalWkt("wkt_esri", 27700),
         {extent(-2, 53, -1, 52), extent(-4, 57, -3, 56)}},
        // No names to go by: the ellipsoid and the place decide.
        {clarke, std::string(clarke) + " ", {extent(10, 11, 11, 10), extent(-1, 13, 0, 12)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Reading> forward;
        for (const yanal::Polygon& map : c.maps)
            forward.push_back(read(InferenceEngine().resolve(c.text.c_str(), map)));
        std::vector<Reading> backward(c.maps.size());
        for (size_t i = c.maps.size(); i-- > 0;)
            backward[i] = read(InferenceEngine().resolve(c.spelling.c_str(), c.maps[i]));
        // Asked again, interleaved with the other spelling.
        for (size_t i = 0; i < c.maps.size(); ++i) {
            SCOPED_TRACE(i);
            const Reading again = read(InferenceEngine().resolve(c.text.c_str(), c.maps[i]));
            const Reading otherAgain = read(InferenceEngine().resolve(c.spelling.c_str(), c.maps[i]));
            const Reading* readings[] = {&backward[i], &again, &otherAgain};
            for (const Reading* reading : readings) {
                EXPECT_EQ(reading->projcs, forward[i].projcs);
                EXPECT_EQ(reading->geogcs, forward[i].geogcs);
                EXPECT_EQ(reading->towgs84, forward[i].towgs84);
            }
        }
        // The locations do choose different completions.
        EXPECT_NE(forward.front().towgs84, forward.back().towgs84);
    }
}

TEST_F(InferenceEngineTest, SystemByEllipsoidAndArea) {
    // No names to go by: Clarke 1880 (RGS) in the Gongola Basin is Minna,
    // whose transformation for that basin (Minna to WGS 84 (10)) fits best.
    const char* text = "GEOGCS[\"Unknown\",DATUM[\"Unknown\",SPHEROID[\"Clarke 1880 (RGS)\",6378249.145,293.465]],"
                       "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const Reading reading = read(InferenceEngine().resolve(text, extent(10, 11, 11, 10)));
    EXPECT_EQ(reading.geogcs, 4263);
    EXPECT_EQ(reading.towgs84, (std::vector<double>{-93, -94, 124, 0, 0, 0, 0}));
}

TEST_F(InferenceEngineTest, OwnShiftWins) {
    CoordSys grid("EPSG:27700");
    DatumShift shift;
    shift.dx = 446.448, shift.dy = -125.157, shift.dz = 542.06;
    shift.rx = 0.15, shift.ry = 0.247, shift.rz = 0.842, shift.scale = -20.489;
    ASSERT_TRUE(shift.applyTo(grid, 7));
    const Reading reading = read(InferenceEngine().resolve(grid.toWkt(), extent(-2, 53, -1, 52)));
    EXPECT_EQ(reading.projcs, 27700);
    const double expected[7] = {446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489};
    ASSERT_EQ(reading.towgs84.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(reading.towgs84[size_t(i)], expected[i], 1e-9) << i;
}

TEST_F(InferenceEngineTest, ProjectedSystemWithShiftAndNoCodeStaysProjected) {
    // What a coordinate system read from ESRI WKT gives: a shift, no code.
    CoordSys utm(("ESRI::" + gdalWkt("wkt_esri", 32633)).c_str());
    ASSERT_TRUE(utm.isProjected());
    ASSERT_NE(utm.toWkt().find("TOWGS84"), -1);
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(InferenceEngine().resolve(utm.toWkt(), extent(14, 50, 16, 48)).c_str()), OGRERR_NONE);
    EXPECT_TRUE(srs.IsProjected());
    EXPECT_STREQ(srs.GetAttrValue("PROJECTION"), "Transverse_Mercator");
    EXPECT_EQ(srs.GetProjParm("central_meridian", 1234), 15);
    EXPECT_EQ(srs.GetProjParm("false_easting", 1234), 500000);
}

TEST_F(InferenceEngineTest, MercatorWithoutScaleFactorBecomesTwoStandardParallelForm) {
    const char* text = "PROJCS[\"Mercator\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
                       "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
                       "PROJECTION[\"Mercator_1SP\"],PARAMETER[\"latitude_of_origin\",20],"
                       "PARAMETER[\"central_meridian\",10],PARAMETER[\"false_easting\",0],"
                       "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(InferenceEngine().resolve(text, extent(5, 52, 6, 51)).c_str()), OGRERR_NONE);
    EXPECT_STREQ(srs.GetAttrValue("PROJECTION"), "Mercator_2SP");
    EXPECT_EQ(srs.GetProjParm("standard_parallel_1", 1234), 20);
    EXPECT_EQ(srs.GetProjParm("central_meridian", 1234), 10);
}

TEST_F(InferenceEngineTest, TextsThatDoNotParseComeBackUnchanged) {
    InferenceEngine engine;
    EXPECT_EQ(engine.resolve("not a system", extent(0, 1, 1, 0)), "not a system");
    EXPECT_EQ(engine.datumCode("not a system"), "");
}

TEST_F(InferenceEngineTest, DatumCodes) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"EPSG:4326", "WGE"},
        {"EPSG:4322", "WGC"}, // GDAL names the datum World_Geodetic_System_1972
        {"EPSG:3857", ""},
        {"+proj=longlat +R=6371000 +no_defs", ""},
        {"+proj=longlat +ellps=GRS80 +towgs84=1,1,-1 +no_defs", ""}, // not NAD83 by name
        {"EPSG:27700", ""},                                          // no shift, no code
    };
    InferenceEngine engine;
    for (const Case& c : cases)
        EXPECT_EQ(engine.datumCode(c.text), c.expected) << c.text;

    // NAD83 with the Hawaii and Aleutian shifts of gt_datums.
    for (const auto& [values, expected] : {std::pair<const char*, const char*>{"1,1,-1", "NAR-H"},
                                           std::pair<const char*, const char*>{"-2,0,4", "NAR-E"}}) {
        const std::string wkt = std::regex_replace(gdalWkt("wkt1", 4269), std::regex("(SPHEROID\\[[^\\]]*\\]\\]),"),
                                                   std::string("$1,TOWGS84[") + values + ",0,0,0,0],");
        EXPECT_EQ(engine.datumCode(wkt.c_str()), expected) << wkt;
    }
}

} // namespace
} // namespace vantorel::geokit
