// Texts that look like character or entity references are the user's
// text, not references: the writers (and TinyXML's escaping under them)
// write each '&' as "&amp;", "&#x" included, so TWX, KML and packages give
// them back exactly as written, and other readers (xmllint, GDAL) see them
// as written too.

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "toolkit/xml/XmlWriter.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxGeometry.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"
#include "twx/tests/TwxStoreInspection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vantorel::twx;
using vantorel::testing::runCommand;
using vantorel::testing::shellQuoted;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

const std::vector<std::string> kReferenceLikeTexts = {"&#x41;", "&amp;", "a & b", "&#233;", "x &#x<b>; y"};

// Converters of a derived type write their placemarks through element
// trees, the others straight into text: both ways are checked.
class TreeWritingTwxConverter : public TwxXmlConverter {};
class TreeWritingKmlConverter : public TwxKmlConverter {};

// One markup for each text, in the folder "f": the text as its name,
// description, tag and web link (an attribute).
void fillWithReferenceLikeTexts(TwxStore& store) {
    TwixieCollection& folder = *store.provider().getOrCreateCollection("f");
    double x = 7.5;
    for (const std::string& text : kReferenceLikeTexts) {
        Twixie* twixie = Twixie::create(&store, true);
        twixie->setName(text.c_str());
        twixie->setDescription(text.c_str());
        appendText(twixie->tags(), text.c_str());
        appendText(twixie->links(), text.c_str());
        twixie->setGeometry(new TwxPoint(x, 47.25, 0));
        x += 0.5;
        ASSERT_TRUE(folder.append(twixie));
    }
}

// The names of the store's markups, folder by folder.
std::vector<std::string> namesIn(const TwxStore& store) {
    std::vector<std::string> names;
    for (const TwixieCollection* folder : store.provider().collections()) {
        for (const Twixie* twixie : *folder)
            names.push_back(twixie->getName().c_str());
    }
    return names;
}

// Every text of the folder's markups that TWX carries, as read back.
void expectTwxTextsAsWritten(const TwxStore& store) {
    const TwixieCollection* folder = vantorel::twx::testing::folderNamed(store, "f");
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->count(), kReferenceLikeTexts.size());
    for (size_t i = 0; i < kReferenceLikeTexts.size(); ++i) {
        const Twixie& twixie = *folder->itemAt(uint32_t(i));
        const std::string& text = kReferenceLikeTexts[i];
        EXPECT_EQ(twixie.getName().c_str(), text);
        EXPECT_EQ(twixie.getDescription().c_str(), text);
        ASSERT_EQ(twixie.tags().count(), 1u) << text;
        EXPECT_EQ(twixie.tags().itemAt(0)->c_str(), text);
        ASSERT_EQ(twixie.links().count(), 1u) << text;
        EXPECT_EQ(twixie.links().itemAt(0)->c_str(), text);
    }
}

std::string documentWrittenBy(TwxXmlConverter& converter, TwxStore& store) {
    vantorel::toolkit::XmlWriter writer;
    EXPECT_TRUE(converter.writeDocument(store, writer));
    writer.flush();
    return std::string(writer.bytes(), writer.length());
}

// The converters live in process-wide registries, which packages use: each
// test starts with the built-in ones and ends with none.
class ReferenceLikeTexts : public ::testing::Test {
protected:
    void SetUp() override {
        clearRegistries();
        ensureDefaultConverters();
        ASSERT_TRUE(vantorel::testing::toolAvailable("xmllint")) << vantorel::testing::missingTool("xmllint");
        fillWithReferenceLikeTexts(store_);
    }
    void TearDown() override { clearRegistries(); }
    static void clearRegistries() {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    // The document written to a file of the folder, checked by xmllint; its
    // path.
    std::string writeChecked(TwxXmlConverter& converter, const std::string& name) {
        const std::string path = folder_.write(name, documentWrittenBy(converter, store_));
        const auto lint = runCommand("xmllint --noout " + shellQuoted(path) + " 2>&1");
        EXPECT_TRUE(lint.ok()) << name << ": " << lint.output;
        return path;
    }

    static bool importInto(TwxImporter& reader, const std::string& path, TwxStore& store) {
        TwxImporter::Opts options{Path(String(path.c_str()))};
        const bool read = reader.importStore(options, store);
        EXPECT_TRUE(read) << path << ": " << options.message.c_str();
        return read;
    }

    TempFolder folder_{"twx-reference-like"};
    TwxStore store_;
};

TEST_F(ReferenceLikeTexts, TwxDocumentsGiveThemBackAsWritten) {
    TwxXmlConverter text;
    TreeWritingTwxConverter trees;
    for (TwxXmlConverter* writer : {static_cast<TwxXmlConverter*>(&text), static_cast<TwxXmlConverter*>(&trees)}) {
        SCOPED_TRACE(writer == &text ? "straight into text" : "through trees");
        const std::string path = writeChecked(*writer, "written.twx");
        TwxStore readBack;
        TwxXmlConverter reader;
        ASSERT_TRUE(importInto(reader, path, readBack));
        expectTwxTextsAsWritten(readBack);
    }
}

TEST_F(ReferenceLikeTexts, KmlGivesThemBackAsWrittenToGdalAndToTheReader) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("ogrinfo")) << vantorel::testing::missingTool("ogrinfo");
    TwxKmlConverter text;
    TreeWritingKmlConverter trees;
    for (TwxKmlConverter* writer : {static_cast<TwxKmlConverter*>(&text), static_cast<TwxKmlConverter*>(&trees)}) {
        SCOPED_TRACE(writer == &text ? "straight into text" : "through trees");
        const std::string path = writeChecked(*writer, "written.kml");
        const std::string listing = runCommand("ogrinfo -ro -al " + shellQuoted(path) + " 2>&1").output;
        for (const std::string& name : kReferenceLikeTexts)
            EXPECT_NE(listing.find("  Name (String) = " + name + "\n"), std::string::npos) << name << "\n" << listing;
        TwxStore readBack;
        TwxKmlConverter reader;
        ASSERT_TRUE(importInto(reader, path, readBack));
        EXPECT_EQ(namesIn(readBack), kReferenceLikeTexts);
    }
}

TEST_F(ReferenceLikeTexts, PackagesGiveThemBackAsWritten) {
    TwxTwzConverter converter;
    const std::unique_ptr<TwxResource> package(converter.exportToResource(store_));
    ASSERT_NE(package, nullptr);
    TwxStore readBack;
    ASSERT_TRUE(converter.importResource(*package, readBack));
    expectTwxTextsAsWritten(readBack);
}

} // namespace
