// Choosing a document's provider by type name and by the path's extension.

#include "geokit/tests/GeoDocDoubles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantorel::geokit;
using vantorel::geokit::testing::MemDoc;
using vantorel::geokit::testing::MemProvider;

namespace {

class ProviderChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // The second provider sits under a key unrelated to what it serves:
        // documents are matched by asking providers, not by their keys.
        GeoDocProvider::registerProvider("memdoc", &mem_);
        GeoDocProvider::registerProvider("unrelated", &other_);
    }
    void TearDown() override {
        GeoDocProvider::unregisterProvider("memdoc");
        GeoDocProvider::unregisterProvider("unrelated");
    }

    MemProvider mem_{"memdoc", {"memdoc"}};
    MemProvider other_{"other", {"other", "oth"}};
};

TEST_F(ProviderChoice, ByTypeElseByLowerCasedExtension) {
    struct Case {
        const char* type;
        const char* path;
        MemProvider* expected;
    };
    const Case cases[] = {
        {"", "/maps/Sheet.MEMDOC", &mem_},
        {"MemDoc", "", &mem_},
        {"", "/maps/sheet.oth", &other_},
        {"other", "/maps/sheet.memdoc", &other_}, // the type wins over the path
        {"", "C:\\maps\\sheet.Other", &other_},
        {"", "/maps/sheet.txt", nullptr},
        {"", "/maps.memdoc/sheet", nullptr}, // a dot in a folder is no extension
        {"", "", nullptr},
        {"pdf", "/maps/sheet.memdoc", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " | " + c.path);
        const int memBefore = mem_.opened, otherBefore = other_.opened;
        std::unique_ptr<GeoDoc> doc(GeoDocProvider::createDocument(GeoDocOpts(c.type, c.path)));
        EXPECT_EQ(doc != nullptr, c.expected != nullptr);
        EXPECT_EQ(mem_.opened - memBefore, c.expected == &mem_ ? 1 : 0);
        EXPECT_EQ(other_.opened - otherBefore, c.expected == &other_ ? 1 : 0);
        if (doc) {
            EXPECT_STREQ(doc->opts().path.c_str(), c.path);
        }
    }
}

TEST_F(ProviderChoice, RegistrationKeepsEveryEntryAndRemovalByNameIgnoresCase) {
    MemProvider late{"late", {"late"}};
    GeoDocProvider::registerProvider("MEMDOC", &late); // same name, other case
    EXPECT_EQ(GeoDocProvider::registry().count(), 3u);
    std::unique_ptr<GeoDoc> doc(GeoDocProvider::createDocument(GeoDocOpts("late", "")));
    EXPECT_EQ(late.opened, 1);
    EXPECT_EQ(GeoDocProvider::registry().find("memdoc"), &late); // the last one registered
    EXPECT_TRUE(GeoDocProvider::unregisterProvider("MemDoc"));
    EXPECT_EQ(GeoDocProvider::registry().find("memdoc"), &mem_);
    doc.reset(GeoDocProvider::createDocument(GeoDocOpts("late", "")));
    EXPECT_EQ(doc, nullptr);
}

TEST(GeoDocOptsCopy, CopiesEveryFieldAndOwnsItsPageOptions) {
    GeoDocOpts opts("memdoc", "/maps/a.memdoc");
    opts.text1 = "second path";
    opts.value6 = 7;
    opts.number = 2.5;
    opts.flag5 = true;
    opts.list.add("name");
    auto* page = new GeoPageOpts();
    page->number = 3;
    page->pageBox[2] = 612;
    auto mapframe = vantorel::geokit::testing::rectangleOpts("EPSG:4326", 0, 0, 10, 10, 1, 0, 0, 1);
    mapframe->producerName = "producer";
    mapframe->is3D = true;
    mapframe->exportText2 = "tile";
    mapframe->exportValue4 = 4;
    page->mapframeOpts.append(mapframe.release());
    opts.pageOpts.append(page);

    std::unique_ptr<GeoDocOpts> copy(new GeoDocOpts(opts));
    const MapframeOpts& source = *opts.pageOpts[0]->mapframeOpts[0];
    opts.pageOpts.clear(); // the copy must not depend on the source's objects
    ASSERT_EQ(copy->pageOpts.count(), 1u);
    const GeoPageOpts& pageCopy = *copy->pageOpts[0];
    EXPECT_EQ(pageCopy.number, 3);
    EXPECT_EQ(pageCopy.pageBox[2], 612);
    ASSERT_EQ(pageCopy.mapframeOpts.count(), 1u);
    const MapframeOpts& mapframeCopy = *pageCopy.mapframeOpts[0];
    EXPECT_NE(&mapframeCopy, &source);
    EXPECT_STREQ(mapframeCopy.producerName.c_str(), "producer");
    EXPECT_TRUE(mapframeCopy.is3D);
    EXPECT_STREQ(mapframeCopy.exportText2.c_str(), "tile");
    EXPECT_EQ(mapframeCopy.exportValue4, 4);
    EXPECT_EQ(mapframeCopy.neatline.count(), 4u);
    ASSERT_TRUE(mapframeCopy.uuid && mapframeCopy.pageToWorld);
    EXPECT_STREQ(copy->text1.c_str(), "second path");
    EXPECT_EQ(copy->value6, 7);
    EXPECT_EQ(copy->number, 2.5);
    EXPECT_TRUE(copy->flag5);
    EXPECT_EQ(copy->list.count(), 1u);
}

} // namespace
