// Texts beginning with "+" are PROJ strings to GDAL, which hands any such
// text to PROJ; one that is no PROJ string made PROJ search its database for
// an object of that name (a large fraction of a second each). Such texts are
// refused by their form before GDAL sees them, and every refused "+" text is
// remembered, so that no text costs a search twice.
#include "geokit/CoordSys.h"
#include "geokit/CoordSysParser.h"
#include "geokit/ProjStringSyntax.h"
#include "geokit/RefusedTextCache.h"

#include "testsupport/Command.h"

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
using vantorel::geokit::setFromText;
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

TEST(RefusedTextCache, KeepsTheNewestWithinItsBounds) {
    RefusedTextCache byCount(2, 1000);
    byCount.remember("a", "error a");
    byCount.remember("b", "error b");
    byCount.remember("c", "error c");
    EXPECT_FALSE(byCount.find("a"));
    EXPECT_EQ(byCount.find("b").value_or(""), "error b");
    EXPECT_EQ(byCount.find("c").value_or(""), "error c");

    RefusedTextCache byBytes(100, 20);
    byBytes.remember("first", "12345");   // 10 bytes
    byBytes.remember("second", "1234");   // 10 bytes
    byBytes.remember("third", "1");       // 6 bytes: the first goes
    byBytes.remember(std::string(30, 'x'), "too long to keep");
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
                cache.remember(text, "refused " + text);
                const std::optional<std::string> found = cache.find(text);
                if (found && *found != "refused " + text)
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
