/*
 * Checks what writing a store leaves on disk: which files appear, whether outside tools can read
 * them, and what the caller learns when a target is unknown or can't be written. The writing tests
 * build the same one-point store, pass it to saveAs or exportWith with exporter options, then look
 * into a temporary folder. Only the first test registers converters itself; the others start with
 * empty registries and rest on the store's writing to fill them.
 */
#include "twx/TwxStore.h"

#include "testsupport/Command.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxConverter.h"
#include "twx/TwxException.h"
#include "twx/TwxGeometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace vantorel::twx;
using vantorel::testing::TempFolder;
using vantorel::toolkit::Path;
using vantorel::toolkit::String;

namespace {

// The store writes through the process-wide registries: each test starts
// and ends with them empty.
class TwxStoreWritingTest : public ::testing::Test {
protected:
    void SetUp() override { clearRegistries(); }
    void TearDown() override { clearRegistries(); }
    static void clearRegistries() {
        clearExporterRegistry();
        clearImporterRegistry();
    }

    // A store of one folder holding one point.
    static void fill(TwxStore& store) {
        // The twixie and its point are handed on as raw pointers and not deleted here, so a caller
        // only has to keep the store alive.
        auto* twixie = new Twixie(&store, true);
        twixie->setName("gate");
        twixie->setGeometry(new TwxPoint(8.5, 47.25));
        store.provider().getOrCreateCollection("site")->append(twixie);
    }

    TempFolder folder_{"twx-store-writing"};
};

TEST_F(TwxStoreWritingTest, theBuiltInConvertersAreRegisteredOnceOnDemand) {
    // Looking up a name does not register anything by itself: after SetUp the answer is null until
    // the defaults are asked for.
    EXPECT_EQ(findExporterByName("twx"), nullptr);
    ensureDefaultConverters();
    // The second call must add nothing, or the counts below would exceed three.
    ensureDefaultConverters();
    ASSERT_NE(findExporterByName("twx"), nullptr);
    ASSERT_NE(findExporterByName("kml"), nullptr);
    // Names are found whatever their case: "Twz" here, and both "twx" and "TWX" in this test.
    ASSERT_NE(findExporterByName("Twz"), nullptr);
    EXPECT_EQ(registeredExporters().count(), 3u);
    EXPECT_EQ(registeredImporters().count(), 3u);
    // Importer and exporter of a format are two objects.
    EXPECT_NE(static_cast<void*>(findImporterByName("TWX")), static_cast<void*>(findExporterByName("TWX")));
}

TEST_F(TwxStoreWritingTest, saveAsWritesTheMainFormatAndEachFurtherOneBesideIt) {
    TwxStore store;
    fill(store);
    TwxExporter::Opts options;
    options.formats.addUnique("kml");
    const std::string target = folder_.pathOf("out/site.twx");
    // The subfolder is made before the save, so this test does not depend on whether saveAs
    // creates missing folders.
    std::filesystem::create_directories(folder_.pathOf("out"));
    store.saveAs(String(target.c_str()), options);

    ASSERT_TRUE(std::filesystem::exists(target));
    ASSERT_TRUE(std::filesystem::exists(folder_.pathOf("out/site.kml")));
    for (const char* name : {"out/site.twx", "out/site.kml"}) {
        // With --noout xmllint only parses, and --nonet keeps it from fetching anything. Its
        // complaints go to stderr, so 2>&1 brings them into the output that a failure prints.
        const auto lint = vantorel::testing::runCommand("xmllint --noout --nonet " +
                                                        vantorel::testing::shellQuoted(folder_.pathOf(name)) + " 2>&1");
        EXPECT_TRUE(lint.ok()) << name << ": " << lint.output;
    }
    // Saving also marks the store in memory with the time of export; an empty text would mean that
    // no mark was left.
    String exported;
    store.getValue(exported, "twx/store/1.2", "exported-timestamp", String());
    EXPECT_FALSE(exported.isEmpty());

    // The TWX file reads back with the markup.
    TwxStore back;
    // The options are a named, changeable object because the importer leaves its failure text in
    // them, which the assertion prints.
    TwxImporter::Opts in{Path(String(target.c_str()))};
    // The importer is found without registering it here: the save above must have registered the
    // importers along with the exporters, or this lookup would give null.
    ASSERT_TRUE(findImporterByName("TWX")->importStore(in, back)) << in.message.c_str();
    ASSERT_EQ(back.provider().collections().count(), 1u);
    EXPECT_EQ(back.provider().collections().itemAt(0)->itemAt(0)->getName(), "gate");
}

// A package carries its other formats inside: nothing is written beside it.
TEST_F(TwxStoreWritingTest, aPackageIsWrittenAloneWithItsFormatsInside) {
    TwxStore store;
    fill(store);
    TwxExporter::Opts options = TwxExporter::Opts::forTarget("twz", String(folder_.pathOf("site.twz").c_str()), Path());
    // Only kml is added by hand, yet the package is expected to hold site.twx as well.
    options.formats.addUnique("kml");
    store.exportWith(options);
    EXPECT_TRUE(std::filesystem::exists(folder_.pathOf("site.twz")));
    EXPECT_FALSE(std::filesystem::exists(folder_.pathOf("site.kml")));
    EXPECT_FALSE(std::filesystem::exists(folder_.pathOf("site.twx")));
    // unzip -Z1 prints bare entry names, one to a line, so searching the output for a name is
    // enough.
    const auto listing =
        vantorel::testing::runCommand("unzip -Z1 " + vantorel::testing::shellQuoted(folder_.pathOf("site.twz")));
    ASSERT_TRUE(listing.ok()) << listing.output;
    EXPECT_NE(listing.output.find("site.kml"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("site.twx"), std::string::npos) << listing.output;
}

TEST_F(TwxStoreWritingTest, exportWithRemembersTheTargetAndAnUnknownKeyWritesNothing) {
    TwxStore store;
    fill(store);
    const std::string target = folder_.pathOf("export.twx");
    TwxExporter::Opts options = TwxExporter::Opts::forTarget("twx", String(target.c_str()), Path());
    store.exportWith(options);
    // The path is remembered as it was given, without being rewritten.
    EXPECT_EQ(store.exportPath(), target.c_str());
    EXPECT_TRUE(std::filesystem::exists(target));

    // An unknown format is no exception, unlike a failing exporter: exportWith must return
    // normally, as a throw would fail this test.
    TwxExporter::Opts unknown = TwxExporter::Opts::forTarget("xyz", String(folder_.pathOf("none.xyz").c_str()), Path());
    store.exportWith(unknown);
    EXPECT_FALSE(std::filesystem::exists(folder_.pathOf("none.xyz")));
}

// The exporters answer failure as false; the store's writing still reports
// it, with the exporter's message, rather than passing for a save.
TEST_F(TwxStoreWritingTest, anExporterThatFailsStopsTheSaveWithItsMessage) {
    TwxStore store;
    fill(store);
    // A regular file stands where the target needs a folder, so "blocker/site.twx" can be neither
    // created nor opened, whatever the user's rights.
    const std::string blocker = folder_.write("blocker", "a file, not a folder");
    for (const char* format : {"twx", "twz"}) {
        const std::string target = blocker + "/site." + format;
        TwxExporter::Opts options = TwxExporter::Opts::forTarget(format, String(target.c_str()), Path());
        try {
            store.exportWith(options);
            // Reached only when exportWith returns. It records the failure without leaving the
            // loop, so the other format is still tried.
            ADD_FAILURE() << format << ": no failure reported";
        } catch (const TwxException& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
        }
    }
}

} // namespace
