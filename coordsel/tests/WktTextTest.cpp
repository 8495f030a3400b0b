// The selector's WKT texts agree with GDAL's tool, and reading a system text
// never opens a file, nor hands PROJ a "+" text that is no PROJ string.

#include "coordsel/SystemFiles.h"
#include "coordsel/SystemHistory.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/SystemTextReader.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <cpl_error.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace vantorel::coordsel {
namespace {

using testing::withoutWhiteSpace;

TEST(WktText, OneLineAndIndentedWktAreGdalsWkt1) {
    for (const int code : {4326, 27700}) {
        SCOPED_TRACE(code);
        const testing::CommandResult oracle = testing::gdalSrsInfo("wkt1", "EPSG:" + std::to_string(code));
        ASSERT_TRUE(oracle.ok()) << oracle.output;
        OGRSpatialReference srs;
        ASSERT_EQ(srs.importFromEPSG(code), OGRERR_NONE);

        const std::string oneLine = toWkt(srs).utf8_string();
        EXPECT_EQ(oneLine.find('\n'), std::string::npos);
        EXPECT_EQ(withoutWhiteSpace(oneLine), withoutWhiteSpace(oracle.output));

        const std::string pretty = toPrettyWkt(srs).utf8_string();
        EXPECT_NE(pretty.find('\n'), std::string::npos);
        EXPECT_EQ(withoutWhiteSpace(pretty), withoutWhiteSpace(oracle.output));
    }
    EXPECT_TRUE(toWkt(OGRSpatialReference()).empty());
}

TEST(WktText, ReadsCodesAndWktButNoFile) {
    OGRSpatialReference srs;
    ASSERT_TRUE(readSystemText(srs, "EPSG:27700"));
    EXPECT_STREQ(srs.GetAuthorityCode(nullptr), "27700");
    const std::string wkt = toWkt(srs).utf8_string();
    OGRSpatialReference again;
    ASSERT_TRUE(readSystemText(again, wkt));
    EXPECT_TRUE(again.IsSame(&srs));
    EXPECT_FALSE(readSystemText(again, "no system at all"));

    // A file holding that WKT: GDAL's unrestricted reading opens it, the
    // selector's must not.
    testing::TempFolder folder("wkt-text");
    const std::string path = folder.pathOf("system.prj");
    std::ofstream(path) << wkt;
    OGRSpatialReference unrestricted;
    ASSERT_EQ(unrestricted.SetFromUserInput(path.c_str()), OGRERR_NONE);
    ASSERT_TRUE(unrestricted.IsSame(&srs));
    OGRSpatialReference restricted;
    EXPECT_FALSE(readSystemText(restricted, path));
}

// Each way the selector reads a system text: the reading itself, the check
// a file's one line and a history entry get, the history's rows and
// display-mode offers, the Import rows and the saved line.
struct TextReader {
    const char* what;
    bool takesGridPrefix; // reads the text after a prefix such as "USNG:"
    std::function<bool(const std::string&)> reads;
};

const TextReader kTextReaders[] = {
    {"readSystemText", false,
     [](const std::string& text) {
         OGRSpatialReference srs;
         return readSystemText(srs, text);
     }},
    {"checkWgs84Shift", true,
     [](const std::string& text) {
         bool warned = false;
         return checkWgs84Shift(text, false, warned, [] {});
     }},
    {"historyRowText", true, [](const std::string& text) { return !historyRowText(wxString::FromUTF8(text)).empty(); }},
    {"offeredInDisplayMode", true,
     [](const std::string& text) { return offeredInDisplayMode(wxString::FromUTF8(text)); }},
    {"importedSystemText", false,
     [](const std::string& text) { return !importedSystemText(wxString::FromUTF8(text)).empty(); }},
    {"savedLineOf", true,
     [](const std::string& text) { return savedLineOf(wxString::FromUTF8(text)).StartsWith("PROJCS"); }},
};

// A text GDAL would hand to PROJ as a PROJ string ("+" first, or "+proj" or
// "+init" anywhere in a text that does not begin as WKT) and that is none
// reaches neither GDAL nor PROJ on any way in (PROJ would search its
// database for it by name, seconds of CPU); the refusal names the text. A
// real PROJ string still reads, and WKT whose names hold those words reads
// as WKT only.
TEST(WktText, TextsGdalWouldTakeForProjStringsAreRefusedBeforeAnyLookUp) {
    const geokit::QuietGdal quiet;
    const std::string kruger = "PROJCS[\"x\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,"
                               "298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
                               "PROJECTION[\"G+projKruger\"],UNIT[\"metre\",1]]";
    const struct {
        std::string text;
        std::string shown; // as the refusal quotes it
    } hostile[] = {
        {"+init32633", "+init32633"},
        {"+foo", "+foo"},
        {"+ init=32633", "+ init=32633"},
        {" +init32633\r\n", "+init32633"},
        {"+init=world +zone=33", "+init=world +zone=33"},
        {"USNG:+init32634", "+init32634"},
        // A file's line holding one WKT node, and WKT behind a stray
        // character, as a line of a system file or a history entry.
        {"PROJECTION[\"G+projKruger\"]", "PROJECTION[\"G+projKruger\"]"},
        {"x" + kruger, "x" + kruger},
        {"\xEF\xBB\xBFLOCAL_CS[\"x\",UNIT[\"fo+initot\",0.3048]]",
         "\xEF\xBB\xBFLOCAL_CS[\"x\",UNIT[\"fo+initot\",0.3048]]"},
        {"USNG:x" + kruger, "x" + kruger},
    };
    for (const TextReader& reader : kTextReaders) {
        SCOPED_TRACE(reader.what);
        for (const auto& c : hostile) {
            if (!reader.takesGridPrefix && c.text.rfind("USNG:", 0) == 0)
                continue;
            SCOPED_TRACE(c.text);
            const geokit::SystemTextReadings before = geokit::systemTextReadings();
            CPLErrorReset();
            EXPECT_FALSE(reader.reads(c.text));
            const geokit::SystemTextReadings after = geokit::systemTextReadings();
            EXPECT_EQ(after.projStrings, before.projStrings);
            EXPECT_EQ(after.wkt, before.wkt);
            EXPECT_EQ(after.userInput, before.userInput);
            EXPECT_NE(std::string(CPLGetLastErrorMsg()).find("\"" + c.shown + "\""), std::string::npos)
                << CPLGetLastErrorMsg();
        }
        std::uint64_t handed = geokit::projStringsHandedToGdal();
        EXPECT_TRUE(reader.reads("+proj=utm +zone=33 +datum=WGS84"));
        EXPECT_GT(geokit::projStringsHandedToGdal(), handed);

        handed = geokit::projStringsHandedToGdal();
        const std::uint64_t wktBefore = geokit::systemTextReadings().wkt;
        std::string named = testing::gdalWkt1("EPSG:32633", true);
        named.replace(named.find("WGS 84 / UTM zone 33N"), 21, "WGS 84 / UTM +proj zone 33N");
        EXPECT_TRUE(reader.reads(named));
        EXPECT_EQ(geokit::projStringsHandedToGdal(), handed);
        EXPECT_GT(geokit::systemTextReadings().wkt, wktBefore);
    }
}

} // namespace
} // namespace vantorel::coordsel
