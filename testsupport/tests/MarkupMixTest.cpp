// The markup mix as GDAL's ogrinfo reads it back: every format holds the
// markups the mix says, with their names and attributes.

#include "testsupport/MarkupMix.h"
#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vantorel::testing::MarkupMix;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;

// ogrinfo's summary and first features of every layer.
std::string ogrSummary(const std::string& path) {
    // With -fid 1 ogrinfo prints a single feature of each layer, which keeps the output short,
    // while the feature count in the summary still covers the whole layer.
    const auto result = runCommand("ogrinfo -ro -al -fid 1 " + shellQuoted(path) + " 2>&1");
    // Not an ASSERT, which needs a function returning void; after a failure the output still goes
    // back to be searched.
    EXPECT_TRUE(result.ok()) << vantorel::testing::missingTool("ogrinfo") << result.output;
    return result.output;
}

TEST(MarkupMixFiles, HoldTheMixInEveryFormat) {
    const MarkupMix mix = MarkupMix::ofSize(90);
    // The counts expected further down are written out for this split, 80 + 8 + 2 = 90, so another
    // split ends the test here.
    ASSERT_EQ(mix.points, 80);
    ASSERT_EQ(mix.lines, 8);
    ASSERT_EQ(mix.polygons, 2);
    TempFolder folder("markup-mix");
    std::string why;
    ASSERT_TRUE(writeMixTwx(mix, folder.pathOf("mix.twx"), why)) << why;
    ASSERT_TRUE(writeMixKml(mix, folder.pathOf("mix.kml"), why)) << why;
    ASSERT_TRUE(writeMixGpx(mix, folder.pathOf("mix.gpx"), why)) << why;
    ASSERT_TRUE(writeMixGml(mix, folder.pathOf("mix.gml"), why)) << why;
    // A shapefile holds one kind of geometry, so this writer takes the folder, and the mix is read
    // back from points.shp, lines.shp and polygons.shp.
    ASSERT_TRUE(writeMixShapefiles(mix, folder.path(), why)) << why;

    // Without a schema xmllint checks only that the XML is well formed; the content is left to
    // ogrinfo below.
    for (const char* xml : {"mix.twx", "mix.kml", "mix.gpx"}) {
        const auto lint = runCommand("xmllint --noout " + shellQuoted(folder.pathOf(xml)) + " 2>&1");
        EXPECT_TRUE(lint.ok()) << xml << ": " << lint.output;
    }
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"mix.gml", "Feature Count: 90"},     {"mix.gml", "name (String) = point 1"},
        {"mix.kml", "Feature Count: 80"},     {"mix.kml", "kind (String) = well"},
        {"mix.gpx", "Layer name: waypoints"}, {"mix.gpx", "Feature Count: 80"},
        {"mix.gpx", "Feature Count: 8"},      {"mix.gpx", "type (String) = gate"},
        {"points.shp", "Feature Count: 80"},  {"points.shp", "elevation (Real) = 79.189"},
        {"lines.shp", "Feature Count: 8"},    {"lines.shp", "LINESTRING (8.01 46.0,8.01004 46.00003,"},
        {"polygons.shp", "Feature Count: 2"}, {"polygons.shp", "name (String) = area 1"},
    };
    for (const auto& c : cases)
        EXPECT_NE(ogrSummary(folder.pathOf(c.file)).find(c.expected), std::string::npos)
            << c.file << ": " << c.expected;
}

} // namespace
