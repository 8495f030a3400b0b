// GDAL takes texts beginning with "+", and any text that holds "+proj" or
// "+init" without beginning as WKT, for PROJ strings and hands them to PROJ;
// one that is no PROJ string made PROJ search its database for an object of
// that name (a large fraction of a second each). Each text goes to the one
// GDAL reader its form calls for; those that would reach PROJ as PROJ
// strings without being ones are refused by their form before GDAL sees
// them, and every refusal is remembered, so that no text costs a reading
// twice.
#include "geokit/CoordSys.h"
#include "geokit/CoordSysParser.h"
#include "geokit/ProjStringSyntax.h"
#include "geokit/RefusedTextCache.h"
#include "geokit/SystemTextReader.h"

#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using vantorel::geokit::CoordSys;
using vantorel::geokit::isWellFormedProjString;
using vantorel::geokit::parseDefinition;
using vantorel::geokit::projStringsHandedToGdal;
using vantorel::geokit::RefusedTextCache;
using vantorel::geokit::readSystemTextByForm;
using vantorel::geokit::setFromText;
using vantorel::geokit::SystemTextReadings;
using vantorel::geokit::systemTextReadings;
using vantorel::toolkit::String;

namespace {

// GDAL's messages stay out of the test's output; the last one is still read.
struct QuietGdal {
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
};

// PROJ strings of the forms the tests and data of this system carry.
const char* const kValidProjStrings[] = {
    "+proj=longlat +datum=WGS84 +no_defs",
    "+proj=utm +zone=32 +ellps=intl +towgs84=-87,-98,-121 +units=m",
    ("+proj=somerc +lat_0=46d57'8.660\"N +lon_0=7d26'22.500\"E +ellps=bessel +x_0=2600000 "
     "+y_0=1200000 +k_0=1. +no_defs"),
    "+proj=ups +south",
    "+proj=longlat +ellps=WGS84 +nadgrids=@null +no_defs",
    "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy\n\t+units=m +no_defs",
    "+proj=longlat +R=6371000 +no_defs",
    "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +datum=WGS84 +type=crs",
};

// Texts beginning with "+" that are no PROJ strings, each refused by its form.
const char* const kHostileTexts[] = {
    "+proj.lomue\":=WGrids=onIAU_2015:glat =longlat2 +over",
    "+init32633",
    "+",
    "+proj",
    "+proj=",
    "+zone=33 +datum=WGS84",
    "+proj=utm zone=33",
    "+proj=utm +zone=33 ++datum=WGS84",
    "+proj=utm +zo.ne=33",
    "+WGS 84",
    "+EPSG:4326",
    "+proj=longlat +=WGS84",
};

} // namespace

TEST(ProjStringGate, ValidProjStringsAreWellFormedAndParse) {
    if (!vantorel::testing::toolAvailable("projinfo"))
        FAIL() << vantorel::testing::missingTool("projinfo");
    for (const char* text : kValidProjStrings) {
        SCOPED_TRACE(text);
        // PROJ itself reads the text as a system.
        std::string oracleText = text;
        if (oracleText.find("+type=crs") == std::string::npos)
            oracleText += " +type=crs";
        const auto oracle =
            vantorel::testing::runCommand("projinfo -q -o PROJ " + vantorel::testing::shellQuoted(oracleText));
        EXPECT_TRUE(oracle.ok()) << oracle.output;
        EXPECT_TRUE(isWellFormedProjString(text));
        const uint64_t before = projStringsHandedToGdal();
        const CoordSys system{String(text)};
        EXPECT_EQ(system.error(), nullptr) << system.error();
        EXPECT_GT(projStringsHandedToGdal(), before);
    }
}

TEST(ProjStringGate, HostileTextsAreRefusedWithTheirTextBeforeAnyLookUp) {
    const QuietGdal quiet;
    for (const char* text : kHostileTexts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isWellFormedProjString(text));
        const uint64_t before = projStringsHandedToGdal();
        // The reader's own error shows the text, the first time and when
        // the refusal is remembered.
        const std::string quoted = std::string("\"") + text + "\"";
        for (int reading = 0; reading < 2; ++reading) {
            OGRSpatialReference srs;
            EXPECT_EQ(setFromText(srs, text), OGRERR_CORRUPT_DATA);
            EXPECT_NE(std::string(CPLGetLastErrorMsg()).find(quoted), std::string::npos) << CPLGetLastErrorMsg();
        }
        String error;
        EXPECT_EQ(parseDefinition(String(text), false, error), nullptr);
        EXPECT_NE(error.toStdString().find(quoted), std::string::npos) << error.c_str();
        // A system of such a text is the invalid one its callers know.
        const CoordSys system{String(text)};
        EXPECT_STREQ(system.error(), "There is an invalid spatial reference.");
        EXPECT_FALSE(CoordSys::isValidCoordSysText(text));
        EXPECT_EQ(projStringsHandedToGdal(), before);
    }
}

// A well-formed text that GDAL refuses costs its look-up once: the refusal is
// remembered with GDAL's own message.
TEST(ProjStringGate, GdalRefusalOfAProjStringIsRemembered) {
    const QuietGdal quiet;
    const char* const text = "+proj=nosuchprojection +datum=WGS84 +gate_test=1";
    OGRSpatialReference first;
    const uint64_t before = projStringsHandedToGdal();
    ASSERT_NE(setFromText(first, text), OGRERR_NONE);
    EXPECT_EQ(projStringsHandedToGdal(), before + 1);
    const std::string firstError = CPLGetLastErrorMsg();

    OGRSpatialReference again;
    EXPECT_NE(setFromText(again, text), OGRERR_NONE);
    EXPECT_EQ(projStringsHandedToGdal(), before + 1);
    EXPECT_EQ(std::string(CPLGetLastErrorMsg()), firstError);
}

// A thousand distinct hostile texts, as a file of many systems holds them,
// reach neither GDAL nor PROJ.
TEST(ProjStringGate, ThousandDistinctHostileTextsCauseNoLookUp) {
    const char* const shapes[] = {"+init%d", "+proj.x%d\":=WGrids=on:glat =longlat", "+epsg:%d",
                                  "+proj=utm zone=%d", "+zone=%d +datum=WGS84"};
    const uint64_t before = projStringsHandedToGdal();
    for (int i = 0; i < 1000; ++i) {
        char text[96];
        std::snprintf(text, sizeof text, shapes[i % 5], 30000 + i);
        const CoordSys system{String(text)};
        ASSERT_NE(system.error(), nullptr) << text;
    }
    EXPECT_EQ(projStringsHandedToGdal(), before);
}

namespace {

// A site grid in feet whose unit's name holds "+init", and UTM zone 33N
// whose projection's name holds "+proj": WKT, whatever their names say.
const std::string kLocalWkt = "LOCAL_CS[\"Site grid\",LOCAL_DATUM[\"Site\",32767],UNIT[\"fo+initot\",0.3048],"
                              "AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";
const std::string kUtmWkt =
    "PROJCS[\"WGS 84 / UTM +proj zone 33N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
    "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",15],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1]]";
const std::string kUnknownProjectionWkt =
    "PROJCS[\"x\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"G+projKruger\"],"
    "PARAMETER[\"central_meridian\",15],UNIT[\"metre\",1]]";

// The readings GDAL was handed since `before`, reader by reader.
SystemTextReadings readingsSince(const SystemTextReadings& before) {
    const SystemTextReadings now = systemTextReadings();
    SystemTextReadings since;
    since.wkt = now.wkt - before.wkt;
    since.projStrings = now.projStrings - before.projStrings;
    since.userInput = now.userInput - before.userInput;
    return since;
}

} // namespace

// WKT whose names hold "+proj" or "+init" is WKT: GDAL's WKT reader alone
// reads it, as GDAL's tool reads it, and never its PROJ-string reader.
TEST(ProjStringGate, WktWhoseNamesHoldProjWordsIsReadAsWkt) {
    const QuietGdal quiet;
    for (const std::string& wkt : {kLocalWkt, kUtmWkt, "ESRI::" + kUtmWkt, kUnknownProjectionWkt}) {
        SCOPED_TRACE(wkt);
        const SystemTextReadings before = systemTextReadings();
        OGRSpatialReference srs;
        ASSERT_EQ(readSystemTextByForm(srs, "\n " + wkt + "\r\n"), OGRERR_NONE) << CPLGetLastErrorMsg();
        const SystemTextReadings since = readingsSince(before);
        EXPECT_EQ(since.wkt, 1u);
        EXPECT_EQ(since.projStrings, 0u);
        EXPECT_EQ(since.userInput, 0u);
    }

    const std::string oracle = vantorel::testing::gdalWkt1(kLocalWkt, true);
    OGRSpatialReference local;
    ASSERT_EQ(setFromText(local, kLocalWkt.c_str()), OGRERR_NONE);
    char* written = nullptr;
    local.exportToWkt(&written);
    EXPECT_EQ(vantorel::testing::withoutWhiteSpace(written), vantorel::testing::withoutWhiteSpace(oracle));
    CPLFree(written);

    const CoordSys site{String(kLocalWkt)};
    ASSERT_EQ(site.error(), nullptr) << site.error();
    EXPECT_TRUE(site.isLocal());
    EXPECT_EQ(site.def()->unit.factor(), 0.3048);
    const CoordSys utm{String(kUtmWkt)};
    ASSERT_EQ(utm.error(), nullptr) << utm.error();
    EXPECT_STREQ(utm.name().c_str(), "WGS 84 / UTM +proj zone 33N");
    EXPECT_TRUE(utm.isSame(CoordSys("EPSG:32633")));
    // GDAL reads a projection it does not know, which the system then
    // refuses as no projection.
    EXPECT_NE(CoordSys(String(kUnknownProjectionWkt)).error(), nullptr);
}

// A text GDAL would hand to its PROJ-string reader, yet neither WKT nor a
// PROJ string, in each form it comes in (WKT behind a stray character or a
// byte-order mark, a map's ESRI WKT behind one, a display system's prefix, a
// file's lone WKT node): refused with its text before any reader has it, the
// second time from memory, and so by every reading of a system.
TEST(ProjStringGate, TextsGdalWouldTakeForProjStringsAreRefusedUnread) {
    const QuietGdal quiet;
    const std::string hostile[] = {
        "x" + kLocalWkt,
        "\xEF\xBB\xBF" + kLocalWkt,
        "\v" + kLocalWkt,
        "ESRI::x" + kUtmWkt,
        "GEO:" + kUnknownProjectionWkt,
        "PROJECTION[\"G+projKruger\"]",
        "WGS 84 +proj",
        "EPSG:4326+init",
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        const std::string shown = text.substr(0, 200) + (text.size() > 200 ? "..." : "");
        const SystemTextReadings before = systemTextReadings();
        for (int reading = 0; reading < 2; ++reading) {
            OGRSpatialReference srs;
            EXPECT_EQ(setFromText(srs, text.c_str()), OGRERR_CORRUPT_DATA);
            const std::string error = CPLGetLastErrorMsg();
            EXPECT_NE(error.find("neither WKT nor a valid PROJ string: \"" + shown + "\""), std::string::npos) << error;
        }
        EXPECT_NE(CoordSys(String(text)).error(), nullptr);
        EXPECT_FALSE(CoordSys::isValidCoordSysText(text.c_str()));
        (void)CoordSys::displayName(text.c_str());
        const SystemTextReadings since = readingsSince(before);
        EXPECT_EQ(since.wkt, 0u);
        EXPECT_EQ(since.projStrings, 0u);
        EXPECT_EQ(since.userInput, 0u);
    }
}

// Refusals of every form are remembered with GDAL's message and code: a
// map or file read again reads nothing again.
TEST(ProjStringGate, RefusalsOfEveryFormAreRemembered) {
    const QuietGdal quiet;
    const std::string refused[] = {
        "LOCAL_CS[\"gate test\",UNIT[\"fo+initot\",0.3048]",  // WKT that GDAL refuses
        "EPSG:1999999",                                          // a code GDAL does not know
        "+proj=nosuchprojection +gate_test=2",                    // a PROJ string PROJ refuses
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        const SystemTextReadings before = systemTextReadings();
        OGRSpatialReference first;
        const OGRErr firstResult = readSystemTextByForm(first, text);
        ASSERT_NE(firstResult, OGRERR_NONE);
        const std::string firstError = CPLGetLastErrorMsg();
        const SystemTextReadings once = readingsSince(before);
        EXPECT_EQ(once.wkt + once.projStrings + once.userInput, 1u);

        OGRSpatialReference again;
        EXPECT_EQ(readSystemTextByForm(again, text), firstResult);
        EXPECT_EQ(std::string(CPLGetLastErrorMsg()), firstError);
        const SystemTextReadings twice = readingsSince(before);
        EXPECT_EQ(twice.wkt + twice.projStrings + twice.userInput, 1u);
    }
}

TEST(RefusedTextCache, KeepsTheNewestWithinItsBounds) {
    RefusedTextCache byCount(2, 1000);
    byCount.remember("a", "error a", 5);
    byCount.remember("b", "error b", 6);
    byCount.remember("c", "error c", 7);
    EXPECT_FALSE(byCount.find("a"));
    ASSERT_TRUE(byCount.find("b"));
    EXPECT_EQ(byCount.find("b")->message, "error b");
    EXPECT_EQ(byCount.find("b")->code, 6);
    ASSERT_TRUE(byCount.find("c"));
    EXPECT_EQ(byCount.find("c")->message, "error c");

    RefusedTextCache byBytes(100, 20);
    byBytes.remember("first", "12345", 5);   // 10 bytes
    byBytes.remember("second", "1234", 5);   // 10 bytes
    byBytes.remember("third", "1", 5);       // 6 bytes: the first goes
    byBytes.remember(std::string(30, 'x'), "too long to keep", 5);
    EXPECT_FALSE(byBytes.find("first"));
    EXPECT_TRUE(byBytes.find("second"));
    EXPECT_TRUE(byBytes.find("third"));
    EXPECT_EQ(byBytes.size(), 2u);
}

// Threads reading "+" texts at once share the remembered refusals: each
// answer belongs to its own text, and the cache stays within its bounds.
TEST(RefusedTextCache, ThreadsShareTheRefusals) {
    RefusedTextCache cache(16, 1 << 20);
    std::vector<std::thread> threads;
    std::atomic<int> wrongAnswers{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&cache, &wrongAnswers, t] {
            const QuietGdal quiet;
            for (int i = 0; i < 200; ++i) {
                const std::string text = "+init" + std::to_string((i * 7 + t) % 40);
                cache.remember(text, "refused " + text, 5);
                const std::optional<RefusedTextCache::Refusal> found = cache.find(text);
                if (found && found->message != "refused " + text)
                    ++wrongAnswers;
                OGRSpatialReference srs;
                if (setFromText(srs, text.c_str()) != OGRERR_CORRUPT_DATA)
                    ++wrongAnswers;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrongAnswers.load(), 0);
    EXPECT_LE(cache.size(), 16u);
}
