// Every reader imports a small copy of the benchmarks' markup mix, and the
// whole store it built (folders, markups, geometry, attributes, schemas,
// styles, ids) is written back as TWX and compared with the text kept in
// tests/data/mix: the readers' results must not change when they are made
// faster. Ids and times the import generates itself differ from run to run:
// ids are replaced by their order of first appearance before comparing, so
// that whether two places share one id is still compared, and times by one
// mark (an import may cross a second).

#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/MarkupMixSources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vantorel;
using vantorel::testing::TempFolder;

class MarkupMixRead : public ::testing::TestWithParam<twx::testing::MixSource> {};

TEST_P(MarkupMixRead, BuildsTheStoreItBuiltBefore) {
    const twx::testing::MixSource& c = GetParam();
    TempFolder folder("mix-read");
    const std::string source = folder.pathOf(c.fileName);
    std::string why;
    ASSERT_TRUE(c.write(twx::testing::smallMix(), source, why)) << why;

    twx::TwxStore store;
    twx::TwxImporter::Opts importOptions{toolkit::Path(toolkit::String(source.c_str()))};
    ASSERT_TRUE(c.reader()->importStore(importOptions, store)) << importOptions.message.c_str();

    const std::string written = folder.pathOf("written.twx");
    twx::TwxXmlConverter writer;
    twx::TwxExporter::Opts exportOptions =
        twx::TwxExporter::Opts::forTarget("twx", toolkit::String(written.c_str()), toolkit::Path());
    ASSERT_TRUE(writer.exportStore(exportOptions, store)) << exportOptions.message.c_str();

    // Ids and times are known when they occur in what was read: for a
    // shapefile, its table.
    const std::string input = twx::testing::knownTextOf(source);
    const std::string actual =
        vantorel::testing::normalisedStoreText(vantorel::testing::readFile(written), input, folder.path());
    twx::testing::expectKeptText(actual, "mix", std::string(c.name) + ".twx");

    // GDAL reads as many features from the source as the reader made
    // markups (TWX, this system's own format, aside; of GPX only the
    // waypoints and tracks, which the reader takes, not the routes nor the
    // points GDAL lists once more), and xmllint parses the written store.
    const std::string text = vantorel::testing::readFile(written);
    if (std::string(c.name) != "twx") {
        EXPECT_EQ(twx::testing::gdalFeatureCount(source, {"routes", "route_points", "track_points"}),
                  twx::testing::placemarkCount(text));
    }
    twx::testing::expectWellFormed(written);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, MarkupMixRead, ::testing::ValuesIn(twx::testing::mixSources()),
                         twx::testing::mixSourceTestName);

} // namespace
