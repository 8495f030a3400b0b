// The store each reader builds from the markup mix, and from the hand-made
// TWX documents, is written as TWX and as KML, and the bytes are compared
// with the text kept in tests/data/mixwrite: making the writers faster must
// not change a byte they write. Ids and times the import or the write makes
// up are marked as in the read comparison.
//
// The writers format markups straight into text unless they are converters
// of a derived type, which may build their own placemark and geometry
// trees: converters derived without overriding anything must write the
// same bytes through those trees.

#include "testsupport/MarkupMix.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/GpxTwxConverter.h"
#include "twx/ShapeImpExp.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"
#include "twx/TwxStyle.h"
#include "twx/TwxXmlConverter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <iterator>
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

// Converters of a derived type: they write through the element trees.
class TreeBuildingTwxConverter : public twx::TwxXmlConverter {};
class TreeBuildingKmlConverter : public twx::TwxKmlConverter {};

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
    const std::string twxText = documentOf(twxWriter, store);
    const std::string kmlText = documentOf(kmlWriter, store);
    expectKeptText(vantorel::testing::normalisedStoreText(twxText, input, folder.path()), std::string(c.name) + ".twx");
    expectKeptText(vantorel::testing::normalisedStoreText(kmlText, input, folder.path()), std::string(c.name) + ".kml");

    TreeBuildingTwxConverter twxTreeWriter;
    TreeBuildingKmlConverter kmlTreeWriter;
    EXPECT_EQ(documentOf(twxTreeWriter, store), twxText);
    EXPECT_EQ(documentOf(kmlTreeWriter, store), kmlText);
}

// Texts that every escape and repair of the writers meets: markup
// characters, both quotes in one attribute, character references (kept as
// they stand), controls, ill-formed UTF-8, a CDATA end in a balloon, a NUL
// inside a note.
TEST(MarkupMixWriteTexts, derivedConvertersWriteTheSameBytes) {
    const char* const nasty[] = {
        "a & b < c > d",
        "say \"hi\" it's",
        "only \"double\"",
        "ref &#x41; &#x42 end &#x",
        "ctl \x01\x1b\x7f tab\tline\nret\r",
        "bad \xC3 \xEF\xBF\xBF \xff caf\xC3\xA9",
        "cdata ]]> end ]]]]>>",
        "",
    };
    twx::TwxStore store;
    auto* schema = new twx::TwxSchema(toolkit::String("#inspection"));
    schema->store = &store;
    schema->addField(new twx::TwxSchemaField(twx::TwxSchemaField::kString, "status"));
    ASSERT_TRUE(store.insertSchema(schema));
    twx::TwixieCollection& folder = *store.provider().getOrCreateCollection("folder & \"mix\"");
    int i = 0;
    for (const char* text : nasty) {
        twx::Twixie* twixie = twx::Twixie::create(&store, true);
        twixie->setName(text);
        twixie->setSnippet(nasty[(i + 1) % std::size(nasty)]);
        twixie->setDescription(text);
        twixie->setGeometry(new twx::TwxPoint(7.5 + i, 47.25, i % 2 ? 12.5 : 0));
        appendText(twixie->tags(), text);
        twixie->setValue("#inspection", "status", text);
        twixie->addProperty(twx::TwxSchemaField(twx::TwxSchemaField::kString, toolkit::String(text)), "v\x04<");
        appendText(twixie->links(), text);
        twixie->addAttachmentForResource(
            new twx::TwxResource(toolkit::String(std::string("note\0", 5) + text),
                                 toolkit::String(("Note/" + std::to_string(i)).c_str())));
        ASSERT_TRUE(folder.append(twixie));
        ++i;
    }
    twx::TwxXmlConverter twxWriter;
    TreeBuildingTwxConverter twxTreeWriter;
    twx::TwxKmlConverter kmlWriter;
    TreeBuildingKmlConverter kmlTreeWriter;
    const std::string twxText = documentOf(twxWriter, store);
    EXPECT_NE(twxText.find("a &amp; b &lt; c &gt; d"), std::string::npos) << "the texts must reach the document";
    EXPECT_EQ(documentOf(twxTreeWriter, store), twxText);
    EXPECT_EQ(documentOf(kmlTreeWriter, store), documentOf(kmlWriter, store));
}

INSTANTIATE_TEST_SUITE_P(EverySource, MarkupMixWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
