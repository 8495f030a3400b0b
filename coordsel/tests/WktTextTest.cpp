// The selector's WKT texts agree with GDAL's tool, and reading a system text
// never opens a file.

#include "coordsel/WktText.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <fstream>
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

} // namespace
} // namespace vantorel::coordsel
