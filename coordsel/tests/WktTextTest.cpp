// The selector's WKT texts agree with GDAL's tool, and reading a system text
// never opens a file, nor hands PROJ a "+" text that is no PROJ string.

#include "coordsel/SystemFiles.h"
#include "coordsel/SystemHistory.h"
#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CoordSysParser.h"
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

// A "+" text that is no PROJ string reaches neither GDAL nor PROJ on any
// way in (PROJ would search its database for it by name, seconds of CPU);
// the refusal names the text. A real PROJ string still reads.
TEST(WktText, PlusTextsThatAreNoProjStringsAreRefusedBeforeAnyLookUp) {
    const geokit::QuietGdal quiet;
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
    };
    for (const TextReader& reader : kTextReaders) {
        SCOPED_TRACE(reader.what);
        for (const auto& c : hostile) {
            if (!reader.takesGridPrefix && c.text.rfind("USNG:", 0) == 0)
                continue;
            SCOPED_TRACE(c.text);
            const std::uint64_t handed = geokit::projStringsHandedToGdal();
            CPLErrorReset();
            EXPECT_FALSE(reader.reads(c.text));
            EXPECT_EQ(geokit::projStringsHandedToGdal(), handed);
            EXPECT_NE(std::string(CPLGetLastErrorMsg()).find("\"" + c.shown + "\""), std::string::npos)
                << CPLGetLastErrorMsg();
        }
        const std::uint64_t handed = geokit::projStringsHandedToGdal();
        EXPECT_TRUE(reader.reads("+proj=utm +zone=33 +datum=WGS84"));
        EXPECT_GT(geokit::projStringsHandedToGdal(), handed);
    }
}

} // namespace
} // namespace vantorel::coordsel
