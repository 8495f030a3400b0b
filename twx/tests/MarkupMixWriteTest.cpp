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

#include "testsupport/TempFolder.h"
#include "testsupport/WrittenStoreText.h"
#include "toolkit/xml/XmlWriter.h"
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
#include "twx/tests/MarkupMixSources.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantorel;
using vantorel::testing::TempFolder;

using twx::testing::MixSource;

// The mix in every format, and the hand-made TWX documents.
std::vector<MixSource> writeSources() {
    std::vector<MixSource> sources = twx::testing::mixSources();
    for (const char* fixture : {"full-1.2", "legacy-1.0", "store-1.1", "store-no-version"})
        sources.push_back({fixture, nullptr, nullptr, twx::testing::makeReader<twx::TwxXmlConverter>});
    return sources;
}

// Converters of a derived type: they write through the element trees.
class TreeBuildingTwxConverter : public twx::TwxXmlConverter {};
class TreeBuildingKmlConverter : public twx::TwxKmlConverter {};

std::string documentOf(twx::TwxXmlConverter& converter, twx::TwxStore& store) {
    toolkit::XmlWriter writer;
    EXPECT_TRUE(converter.writeDocument(store, writer));
    writer.flush();
    return std::string(writer.bytes(), writer.length());
}

// The written documents as other programs read them: xmllint parses both,
// and GDAL reads every placemark of the KML.
void expectOthersRead(const TempFolder& folder, const std::string& twxText, const std::string& kmlText) {
    const std::string twxPath = folder.pathOf("written.twx"), kmlPath = folder.pathOf("written.kml");
    ASSERT_TRUE(vantorel::testing::writeFile(twxPath, twxText));
    ASSERT_TRUE(vantorel::testing::writeFile(kmlPath, kmlText));
    twx::testing::expectWellFormed(twxPath);
    twx::testing::expectWellFormed(kmlPath);
    EXPECT_EQ(twx::testing::gdalFeatureCount(kmlPath), twx::testing::placemarkCount(kmlText));
}

class MarkupMixWrite : public ::testing::TestWithParam<MixSource> {};

TEST_P(MarkupMixWrite, WritesTheBytesItWroteBefore) {
    const MixSource& c = GetParam();
    TempFolder folder("mix-write");
    std::string source = std::string(VANTOREL_TEST_DATA_DIR) + "/xml/" + c.name + ".twx";
    std::string keptName = c.name;
    if (c.write) {
        source = folder.pathOf(c.fileName);
        keptName = "mix-" + keptName;
        std::string why;
        ASSERT_TRUE(c.write(twx::testing::smallMix(), source, why)) << why;
    }
    twx::TwxStore store;
    twx::TwxImporter::Opts options{toolkit::Path(toolkit::String(source.c_str()))};
    ASSERT_TRUE(c.reader()->importStore(options, store)) << options.message.c_str();

    const std::string input = twx::testing::knownTextOf(source);
    twx::TwxXmlConverter twxWriter;
    twx::TwxKmlConverter kmlWriter;
    const std::string twxText = documentOf(twxWriter, store);
    const std::string kmlText = documentOf(kmlWriter, store);
    twx::testing::expectKeptText(vantorel::testing::normalisedStoreText(twxText, input, folder.path()), "mixwrite",
                                  keptName + ".twx");
    twx::testing::expectKeptText(vantorel::testing::normalisedStoreText(kmlText, input, folder.path()), "mixwrite",
                                  keptName + ".kml");
    expectOthersRead(folder, twxText, kmlText);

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

INSTANTIATE_TEST_SUITE_P(EverySource, MarkupMixWrite, ::testing::ValuesIn(writeSources()),
                         twx::testing::mixSourceTestName);

} // namespace
