// The store each reader builds from the markup mix, and from the hand-made
// TWX documents, is written as TWX and as KML, and the bytes are compared
// with the text kept in tests/data/mixwrite: making the writers faster must
// not change a byte they write. Ids and times the import or the write makes
// up are marked as in the read comparison.

#include "testsupport/MarkupMix.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "toolkit/xml/XmlWriter.h"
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

MarkupMix smallWriteMix() {
    MarkupMix mix;
    mix.points = 40;
    mix.lines = 4;
    mix.polygons = 2;
    mix.lineVertices = 12;
    mix.polygonVertices = 17;
    return mix;
}

struct WriteCase {
    const char* name;     // also the expected texts' file name
    const char* fileName; // of the file the reader reads
    // Writes the source into the folder's file; null for a kept fixture.
    std::function<bool(const MarkupMix&, const std::string&, std::string&)> write;
    std::function<std::unique_ptr<twx::TwxImporter>()> reader;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

template <class Converter>
std::unique_ptr<twx::TwxImporter> makeReader() {
    return std::make_unique<Converter>();
}

bool mixShapefiles(const MarkupMix& mix, const std::string& path, std::string& why) {
    return vantorel::testing::writeMixShapefiles(mix, path.substr(0, path.rfind('/')), why);
}

const WriteCase kWriteCases[] = {
    {"mix-twx", "mix.twx", vantorel::testing::writeMixTwx, makeReader<twx::TwxXmlConverter>},
    {"mix-kml", "mix.kml", vantorel::testing::writeMixKml, makeReader<twx::TwxKmlConverter>},
    {"mix-gpx", "mix.gpx", vantorel::testing::writeMixGpx, makeReader<twx::GpxTwxConverter>},
    {"mix-shp-points", "points.shp", mixShapefiles, makeReader<shpkit::ShapeImpExp>},
    {"mix-shp-lines", "lines.shp", mixShapefiles, makeReader<shpkit::ShapeImpExp>},
    {"mix-shp-polygons", "polygons.shp", mixShapefiles, makeReader<shpkit::ShapeImpExp>},
    {"full-1.2", "full-1.2.twx", nullptr, makeReader<twx::TwxXmlConverter>},
    {"legacy-1.0", "legacy-1.0.twx", nullptr, makeReader<twx::TwxXmlConverter>},
    {"store-1.1", "store-1.1.twx", nullptr, makeReader<twx::TwxXmlConverter>},
    {"store-no-version", "store-no-version.twx", nullptr, makeReader<twx::TwxXmlConverter>},
};

std::string documentOf(twx::TwxXmlConverter& converter, twx::TwxStore& store) {
    toolkit::XmlWriter writer;
    EXPECT_TRUE(converter.writeDocument(store, writer));
    writer.flush();
    return std::string(writer.bytes(), writer.length());
}

void expectKeptText(const std::string& actual, const std::string& keptName) {
    const std::string expectedPath = std::string(VANTOREL_TEST_DATA_DIR) + "/mixwrite/" + keptName;
    const std::string expected = vantorel::testing::readFile(expectedPath);
    if (actual == expected)
        return;
    const std::string kept = std::string(VANTOREL_TEST_BINARY_DIR) + "/mixwrite-" + keptName;
    std::ofstream(kept, std::ios::binary) << actual;
    ADD_FAILURE() << "the written store differs from " << expectedPath << " (this run's in " << kept << ") at "
                  << vantorel::testing::firstDifference(expected, actual);
}

class MarkupMixWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(MarkupMixWrite, WritesTheBytesItWroteBefore) {
    const WriteCase& c = GetParam();
    TempFolder folder("mix-write");
    std::string source = std::string(VANTOREL_TEST_DATA_DIR) + "/xml/" + c.fileName;
    if (c.write) {
        source = folder.pathOf(c.fileName);
        std::string why;
        ASSERT_TRUE(c.write(smallWriteMix(), source, why)) << why;
    }
    twx::TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(toolkit::String(source.c_str()))};
    ASSERT_TRUE(c.reader()->importStore(options, store)) << options.message.c_str();

    std::string input = vantorel::testing::readFile(source);
    if (source.size() > 4 && source.compare(source.size() - 4, 4, ".shp") == 0)
        input = vantorel::testing::readFile(source.substr(0, source.size() - 4) + ".dbf");
    twx::TwxXmlConverter twxWriter;
    twx::TwxKmlConverter kmlWriter;
    expectKeptText(vantorel::testing::normalisedStoreText(documentOf(twxWriter, store), input, folder.path()),
                   std::string(c.name) + ".twx");
    expectKeptText(vantorel::testing::normalisedStoreText(documentOf(kmlWriter, store), input, folder.path()),
                   std::string(c.name) + ".kml");
}

INSTANTIATE_TEST_SUITE_P(EverySource, MarkupMixWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
