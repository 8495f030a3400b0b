// Documents: pages, coordinate searches across pages against PROJ's cs2cs,
// the lists of attachments, data sources and feature layers, texts, flags.

#include "geokit/tests/GeoDocDoubles.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

using namespace vantorel::geokit;
using vantorel::geokit::testing::MemDoc;
using vantorel::geokit::testing::MemPage;
using vantorel::geokit::testing::rectangleOpts;

namespace {

// Geographic longitude and latitude of a UTM 33N position, by cs2cs.
bool utmToLonLat(double east, double north, double& lon, double& lat) {
    char input[128];
    std::snprintf(input, sizeof input, "%.3f %.3f\n", east, north);
    const vantorel::testing::CommandResult run =
        vantorel::testing::runCommand("cs2cs -f %.12f EPSG:32633 +to +proj=longlat +datum=WGS84", input);
    std::istringstream out(run.output);
    return run.ok() && static_cast<bool>(out >> lon >> lat);
}

class DocFixture : public ::testing::Test {
protected:
    MemDoc doc_{GeoDocOpts("memdoc", "/maps/a.memdoc")};
};

// Two pages of UTM 33N maps at 10 metres to the page point. Page 0 holds two
// overlapping frames of one map; page 1 a frame of a map 100 km east.
TEST_F(DocFixture, CoordinateSearchGoesThroughEveryPageInOrder) {
    MemPage* first = doc_.addPage();
    MemPage* second = doc_.addPage();
    Mapframe* a = first->addMapframe(*rectangleOpts("EPSG:32633", 0, 0, 100, 100, 10, 500000, 5000000));
    Mapframe* b = first->addMapframe(*rectangleOpts("EPSG:32633", 50, 50, 150, 150, 10, 500000, 5000000));
    Mapframe* c = second->addMapframe(*rectangleOpts("EPSG:32633", 0, 0, 100, 100, 10, 600000, 5000000));
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(a->errorText(), nullptr) << a->errorText();

    struct Case {
        double east, north;
        std::vector<Mapframe*> frames;
        double x, y; // the page position in every frame found
    };
    const Case cases[] = {
        {500700, 5000600, {a, b}, 70, 60},
        {500200, 5000300, {a}, 20, 30},
        {600950, 5000900, {c}, 95, 90},
        {700000, 5000500, {}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.east) + " " + std::to_string(k.north));
        double lon = 0, lat = 0;
        ASSERT_TRUE(vantorel::testing::toolAvailable("cs2cs")) << vantorel::testing::missingTool("cs2cs");
        ASSERT_TRUE(utmToLonLat(k.east, k.north, lon, lat)) << "cs2cs could not convert the position";
        for (int form = 0; form < 2; ++form) {
            char lonText[64], latText[64];
            std::snprintf(lonText, sizeof lonText, "%.12f", lon);
            std::snprintf(latText, sizeof latText, "%.12f", lat);
            std::unique_ptr<GeoDocCoordinateList> found(
                form == 0 ? doc_.findCoordinates("EPSG:4326", yanal::Point(lon, lat))
                          : doc_.findTextCoordinates("EPSG:4326", lonText, latText, ""));
            ASSERT_EQ(found->count(), k.frames.size());
            for (uint32_t i = 0; i < found->count(); ++i) {
                EXPECT_EQ(found->at(i)->mapframe, k.frames[i]);
                // A millimetre on the ground is 1e-4 page points here.
                EXPECT_NEAR(found->at(i)->x, k.x, 1e-4);
                EXPECT_NEAR(found->at(i)->y, k.y, 1e-4);
            }
        }
    }
    // Page points are searched on every page alike.
    std::unique_ptr<GeoDocCoordinateList> pagePoint(doc_.findCoordinates("PDF", yanal::Point(60, 60)));
    ASSERT_EQ(pagePoint->count(), 3u);
    EXPECT_EQ(pagePoint->at(2)->mapframe, c);
}

TEST_F(DocFixture, GridReferencesAreLocatedInFramesWithAWgs84Shift) {
    MemPage* page = doc_.addPage();
    Mapframe* utm = page->addMapframe(*rectangleOpts("EPSG:32633", 0, 0, 100, 100, 10, 500000, 5000000));
    // A local frame has no WGS 84 shift and is not asked.
    page->addMapframe(*rectangleOpts("LOCAL_CS[\"Site\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]", 0, 0, 100, 100));
    ASSERT_NE(utm, nullptr);
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    // The MGRS reference of the 1-metre square whose south-west corner is
    // UTM 33N (500700, 5000600).
    const vantorel::testing::CommandResult geoConvert =
        vantorel::testing::runCommand("GeoConvert -u -m -p 0", "33N 500700 5000600\n");
    ASSERT_TRUE(geoConvert.ok());
    std::string mgrs = geoConvert.output;
    mgrs.erase(mgrs.find_last_not_of(" \n") + 1);
    struct Case {
        const char* display;
        const char* elevation;
        size_t found;
        double z; // an empty elevation is 0
    };
    const Case cases[] = {
        {"MGRS:EPSG:4326", "", 1, 0}, {"MGRS:EPSG:4326", "12.5", 1, 12.5}, {"EPSG:4326", "", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display) + " " + c.elevation);
        std::unique_ptr<GeoDocCoordinateList> found(doc_.findGridCoordinates(c.display, mgrs.c_str(), c.elevation));
        ASSERT_EQ(found->count(), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(found->at(0)->mapframe, utm);
        EXPECT_NEAR(found->at(0)->x, 70, 1e-4);
        EXPECT_NEAR(found->at(0)->y, 60, 1e-4);
        EXPECT_NEAR(found->at(0)->z, c.z, 1e-6);
    }
}

TEST_F(DocFixture, PagesAnnounceModifiedFramesAndLookupsStopAtTheEnd) {
    EXPECT_FALSE(doc_.hasMapframes());
    auto* page = new MemPage(&doc_, 0);
    page->addMapframe(*rectangleOpts("PDF", 0, 0, 1, 1));
    page->addMapframe(*rectangleOpts("PDF", 0, 0, 2, 2));
    EXPECT_EQ(doc_.insertPage(nullptr, 0), nullptr);
    EXPECT_EQ(doc_.appendPage(page), page);
    EXPECT_EQ(doc_.mapframesChangedCalls, 2);
    EXPECT_TRUE(doc_.hasMapframes());
    MemPage* front = static_cast<MemPage*>(doc_.insertPage(doc_.createPage(0), 0));
    EXPECT_EQ(doc_.page(0), front);
    EXPECT_EQ(doc_.page(1), page);
    EXPECT_EQ(doc_.page(2), nullptr);
    doc_.checkSupportFiles();
    EXPECT_FALSE(doc_.modified());
    EXPECT_EQ(doc_.errorText(), nullptr);
}

TEST_F(DocFixture, ListsTakeOutSwappingTheLastAndDeleteWhatTheyAreGiven) {
    // The count is shared with the attachments: those still in the document
    // are deleted with the fixture, after the test body has returned.
    struct Attachment : GeoDocAttachment {
        Attachment(const char* name, std::shared_ptr<int> deleted)
            : GeoDocAttachment(name, ""), deleted(std::move(deleted)) {}
        ~Attachment() override { ++*deleted; }
        bool extract(const String&, const String&) override { return false; }
        String dateText() const override { return String(); }
        String storedDescription() const override { return String(); }
        int hostNumber() const override { return 0; }
        std::shared_ptr<int> deleted;
    };
    const auto deletions = std::make_shared<int>(0);
    const int& deleted = *deletions;
    GeoDocAttachment* items[3] = {new Attachment("a", deletions), new Attachment("b", deletions),
                                  new Attachment("b", deletions)};
    for (GeoDocAttachment* item : items)
        doc_.appendAttachment(item);
    EXPECT_EQ(doc_.attachmentByName("b"), items[1]);
    EXPECT_EQ(doc_.attachmentByName("c"), nullptr);
    doc_.deleteAttachment(items[0]);
    ASSERT_EQ(doc_.attachmentCount(), 2u);
    EXPECT_EQ(doc_.attachment(0), items[2]);
    EXPECT_EQ(doc_.attachment(1), items[1]);
    doc_.deleteAttachment(new Attachment("stray", deletions));
    EXPECT_EQ(doc_.attachmentCount(), 2u);
    EXPECT_EQ(deleted, 2);

    DataSource* sources[3];
    for (int i = 0; i < 3; ++i)
        sources[i] = doc_.addDataSource("/tmp/f" + std::to_string(i) + ".gpkg", "GeoPackage", "features");
    EXPECT_EQ(doc_.findDataSource("/tmp/f1.gpkg", "GeoPackage"), sources[1]);
    EXPECT_EQ(doc_.findDataSource("/tmp/f1.gpkg", "Other"), nullptr);
    const FeatureLayerRecord keyed{1, 7}, other{2, 8};
    FeatureLayer* layers[3] = {doc_.addFeatureLayer("roads", keyed, "Roads", "name", sources[0]),
                               doc_.addFeatureLayer("rivers", other, "Rivers", "name", sources[0]),
                               doc_.addFeatureLayer("roads", keyed, "Roads 2", "name", sources[1])};
    // Without a table of that name in the source the description keeps its
    // default name, so layers are found by that name.
    EXPECT_EQ(doc_.findFeatureLayer(sources[1], "UNKNOWN", "Roads 2"), layers[2]);
    EXPECT_EQ(doc_.findFeatureLayer(sources[2], "UNKNOWN", "Roads 2"), nullptr);
    EXPECT_TRUE(doc_.removeFeatureLayersOf(7));
    ASSERT_EQ(doc_.featureLayerCount(), 1u);
    EXPECT_EQ(doc_.featureLayer(0), layers[1]);
    EXPECT_FALSE(doc_.removeFeatureLayersOf(7));
    EXPECT_TRUE(doc_.removeAllFeatureLayers());
    EXPECT_FALSE(doc_.removeAllFeatureLayers());

    doc_.removeAllDataSources();
    EXPECT_EQ(doc_.removedSources, (std::vector<DataSource*>{sources[2], sources[1], sources[0]}));
    EXPECT_EQ(doc_.dataSourceCount(), 0u);
}

TEST_F(DocFixture, TextsFlagsAndErrorText) {
    doc_.setTextA("key", "one");
    doc_.setTextA("key", "two");
    doc_.setTextB("key", "other map");
    EXPECT_STREQ(doc_.textA("key").c_str(), "two");
    EXPECT_EQ(doc_.textCountA(), 1u);
    std::unique_ptr<vantorel::toolkit::TypedVec<String>> keys(doc_.textKeysA());
    ASSERT_EQ(keys->count(), 1u);
    EXPECT_STREQ(keys->at(0)->c_str(), "key");
    EXPECT_TRUE(doc_.removeTextA("key"));
    EXPECT_FALSE(doc_.removeTextA("key"));
    EXPECT_STREQ(doc_.textA("key").c_str(), ""); // no earlier value comes back
    EXPECT_STREQ(doc_.textB("key").c_str(), "other map");

    GeoDocFlags flags;
    doc_.flags(flags);
    EXPECT_EQ(flags.bits.to_ulong(), 0x3ffu);
    flags.bits.set(10).reset(0);
    doc_.setFlags(flags);
    GeoDocFlags back;
    doc_.flags(back);
    EXPECT_EQ(back, flags);

    EXPECT_STREQ(vantorel::toolkit::formatVersion(doc_.type().version).c_str(), "0.0");
    char text[] = "broken";
    doc_.setErrorText(text);
    text[0] = 'X';
    EXPECT_STREQ(doc_.errorText(), "broken");
    doc_.setErrorText(nullptr);
    EXPECT_EQ(doc_.errorText(), nullptr);
}

TEST(GeoDocDeathTest, DocumentsMadeWithoutSupportFilesAreInvalidFromTheStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, since the files are looked for once per process.
    EXPECT_EXIT(
        {
            setenv("VANTOREL_COMMON_DIR", "/nonexistent-common-folder", 1);
            MemDoc doc(GeoDocOpts("memdoc", "/maps/a.memdoc"));
            const char* const missing = "One or more files necessary for the application are missing.";
            bool expected = doc.errorText() && std::string(doc.errorText()) == missing;
            doc.setModified(true);
            doc.checkSupportFiles();
            expected = expected && !doc.modified() && doc.errorText() && std::string(doc.errorText()) == missing;
            std::exit(expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
