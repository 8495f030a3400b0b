// Every reader imports a small copy of the benchmarks' markup mix, and the
// whole store it built (folders, markups, geometry, attributes, schemas,
// styles, ids) is written back as TWX and compared with the text kept in
// tests/data/mix: the readers' results must not change when they are made
// faster. Ids and times the import generates itself differ from run to run:
// ids are replaced by their order of first appearance before comparing, so
// that whether two places share one id is still compared, and times by one
// mark (an import may cross a second).

#include "testsupport/MarkupMix.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace vantorel;
using vantorel::testing::MarkupMix;
using vantorel::testing::TempFolder;

// Small enough to keep the expected texts short, with every shape present.
MarkupMix smallMix() {
    MarkupMix mix;
    mix.points = 40;
    mix.lines = 4;
    mix.polygons = 2;
    mix.lineVertices = 12;
    mix.polygonVertices = 17;
    return mix;
}

struct ReadCase {
    const char* name;     // also the expected text's file name
    const char* fileName; // of the file the reader reads
    std::function<bool(const MarkupMix&, const std::string&, std::string&)> write;
    std::function<std::unique_ptr<twx::TwxImporter>()> reader;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

template <class Converter>
std::unique_ptr<twx::TwxImporter> make() {
    return std::make_unique<Converter>();
}

bool shapefiles(const MarkupMix& mix, const std::string& path, std::string& why) {
    const std::string folder = path.substr(0, path.rfind('/'));
    return vantorel::testing::writeMixShapefiles(mix, folder, why);
}

const ReadCase kReadCases[] = {
    {"twx", "mix.twx", vantorel::testing::writeMixTwx, make<twx::TwxXmlConverter>},
    {"kml", "mix.kml", vantorel::testing::writeMixKml, make<twx::TwxKmlConverter>},
    {"gpx", "mix.gpx", vantorel::testing::writeMixGpx, make<twx::GpxTwxConverter>},
    {"shp-points", "points.shp", shapefiles, make<shpkit::ShapeImpExp>},
    {"shp-lines", "lines.shp", shapefiles, make<shpkit::ShapeImpExp>},
    {"shp-polygons", "polygons.shp", shapefiles, make<shpkit::ShapeImpExp>},
};

class MarkupMixRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MarkupMixRead, BuildsTheStoreItBuiltBefore) {
    const ReadCase& c = GetParam();
    TempFolder folder("mix-read");
    const std::string source = folder.pathOf(c.fileName);
    std::string why;
    ASSERT_TRUE(c.write(smallMix(), source, why)) << why;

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
    std::string input = vantorel::testing::readFile(source);
    if (source.size() > 4 && source.compare(source.size() - 4, 4, ".shp") == 0)
        input = vantorel::testing::readFile(source.substr(0, source.size() - 4) + ".dbf");
    const std::string actual = vantorel::testing::normalisedStoreText(vantorel::testing::readFile(written), input, folder.path());
    const std::string expectedPath = std::string(VANTOREL_TEST_DATA_DIR) + "/mix/" + c.name + ".twx";
    const std::string expected = vantorel::testing::readFile(expectedPath);
    if (actual != expected) {
        const std::string kept = std::string(VANTOREL_TEST_BINARY_DIR) + "/mix-" + c.name + ".actual.twx";
        std::ofstream(kept, std::ios::binary) << actual;
        FAIL() << "the store read from " << c.fileName << " differs from " << expectedPath << " (this run's in " << kept
               << ") at " << vantorel::testing::firstDifference(expected, actual);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, MarkupMixRead, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
