// Pages: map frames in display order, lookups by point and identifier,
// removal, the largest map frame, content items and positions on the page.

#include "geokit/tests/GeoDocDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vantorel::geokit;
using vantorel::geokit::testing::MemDoc;
using vantorel::geokit::testing::MemPage;
using vantorel::geokit::testing::rectangleOpts;
using vantorel::toolkit::TypedVec;
using vantorel::toolkit::Uuid;

namespace {

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override { page_ = doc_.addPage(); }

    // A map frame in the page system with the neatline (x0, y0)-(x1, y1).
    Mapframe* add(double x0, double y0, double x1, double y1) {
        Mapframe* mapframe = page_->addMapframe(*rectangleOpts("PDF", x0, y0, x1, y1));
        EXPECT_NE(mapframe, nullptr);
        return mapframe;
    }
    std::vector<const Mapframe*> order() const {
        std::vector<const Mapframe*> result;
        for (uint32_t i = 0; i < page_->mapframeCount(); ++i)
            result.push_back(&page_->mapframe(i));
        return result;
    }
    static TypedVec<Uuid> idsOf(std::initializer_list<const Uuid*> ids) {
        TypedVec<Uuid> list;
        for (const Uuid* id : ids)
            list.append(const_cast<Uuid*>(id));
        return list;
    }

    MemDoc doc_{GeoDocOpts("memdoc", "")};
    MemPage* page_ = nullptr;
};

TEST_F(PageFixture, OrderDecidesWhichOverlappingFrameLiesUnderAPoint) {
    Mapframe* a = add(0, 0, 100, 100);
    Mapframe* b = add(50, 50, 150, 150);
    Mapframe* c = add(200, 0, 300, 100);
    EXPECT_TRUE(doc_.modified());
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{a, b, c}));

    struct Probe {
        double x, y;
        Mapframe* expected;
    };
    const Probe adding[] = {{25, 25, a}, {75, 75, a}, {125, 125, b}, {250, 50, c}, {175, 175, nullptr}};
    for (const Probe& p : adding)
        EXPECT_EQ(page_->mapframeAtPoint(p.x, p.y), p.expected) << p.x << "," << p.y;

    doc_.setModified(false);
    page_->setMapframeOrder(idsOf({&c->uuid(), &b->uuid(), &a->uuid()}));
    EXPECT_TRUE(page_->orderCustomised());
    EXPECT_TRUE(doc_.modified());
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{c, b, a}));
    EXPECT_EQ(page_->mapframeAtPoint(75, 75), b);
    EXPECT_EQ(page_->mapframeAtPoint(25, 25), a);

    // Page points go to every frame whose neatline holds them, in order.
    std::unique_ptr<GeoDocCoordinateList> found(page_->findCoordinates("PDF", yanal::Point(75, 70)));
    ASSERT_EQ(found->count(), 2u);
    EXPECT_EQ(found->at(0)->mapframe, b);
    EXPECT_EQ(found->at(1)->mapframe, a);
    EXPECT_EQ(found->at(1)->x, 75);
    EXPECT_EQ(found->at(1)->y, 70);
    EXPECT_EQ(found->at(1)->z, HUGE_VAL);

    page_->resetMapframeOrder();
    EXPECT_FALSE(page_->orderCustomised());
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{a, b, c}));
}

TEST_F(PageFixture, RemovedFramesLeaveTheOrderAndStayOwnedByThePage) {
    Mapframe* a = add(0, 0, 10, 10);
    Mapframe* b = add(0, 0, 20, 20);
    Mapframe* c = add(0, 0, 30, 30);
    const Uuid bId = b->uuid();
    EXPECT_TRUE(page_->removeMapframe(bId));
    EXPECT_FALSE(page_->removeMapframe(bId));
    EXPECT_EQ(page_->mapframeById(bId), nullptr);
    ASSERT_EQ(page_->removedMapframes().count(), 1u);
    EXPECT_EQ(page_->removedMapframes()[0], b);
    EXPECT_EQ(page_->mapframeIds().count(), 2u);
    EXPECT_EQ(page_->addedIds().count(), 3u);
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{a, c}));

    page_->resetMapframeOrder();
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{a, c}));
    EXPECT_FALSE(page_->removeMapframeAt(2));

    // Past the end: the NULL map frame, never null.
    for (uint32_t index : {2u, 99u}) {
        const Mapframe& none = page_->mapframe(index);
        EXPECT_EQ(&none, &Mapframe::nullMapframe());
        ASSERT_NE(none.errorText(), nullptr);
        EXPECT_STREQ(none.errorText(), "This is a NULL Mapframe");
    }
}

namespace {

// A reader's page, which files the map frames it reads under identifiers it
// may hold already.
class ReadingPage : public MemPage {
public:
    using MemPage::MemPage;
    using GeoPage::fileReadMapframe;
};

} // namespace

TEST_F(PageFixture, AFrameFiledUnderAHeldIdentifierStandsForItUntilRemoved) {
    ReadingPage page(&doc_, 1);
    Mapframe* first = page.addMapframe(*rectangleOpts("PDF", 0, 0, 10, 10));
    Mapframe* other = page.addMapframe(*rectangleOpts("PDF", 20, 0, 30, 10));
    ASSERT_TRUE(first && other);
    page.setMapframeOrder(idsOf({&first->uuid(), &other->uuid(), &first->uuid()}));
    auto read = std::make_unique<Mapframe>(&page);
    read->setUuid(first->uuid());
    read->setOutline(rectangleOpts("PDF", 0, 0, 40, 40)->neatline);
    ASSERT_TRUE(page.fileReadMapframe(read.get()));
    Mapframe* second = read.release();

    // Every position of the identifier goes to the map frame filed last.
    EXPECT_EQ(&page.mapframe(0), second);
    EXPECT_EQ(&page.mapframe(2), second);
    EXPECT_EQ(page.mapframeAtPoint(25, 5), second);

    // Taking it off uncovers the one it stood for.
    EXPECT_TRUE(page.removeMapframeAt(0));
    ASSERT_EQ(page.mapframeCount(), 2u);
    EXPECT_EQ(&page.mapframe(0), other);
    EXPECT_EQ(&page.mapframe(1), first);
    EXPECT_EQ(page.mapframeAtPoint(25, 5), other);
    EXPECT_EQ(page.mapframeAtPoint(5, 5), first);
}

TEST_F(PageFixture, CustomOrderDropsInvalidAndUnknownEntriesConsecutiveOnesIncluded) {
    Mapframe* a = add(0, 0, 10, 10);
    Mapframe* b = add(0, 0, 10, 10);
    Mapframe* c = add(0, 0, 10, 10);
    Mapframe* d = add(0, 0, 10, 10);
    b->setErrorText("broken");
    c->setErrorText("broken too");
    const Uuid unknown;
    const UuidList& result =
        page_->setMapframeOrder(idsOf({&a->uuid(), &unknown, &b->uuid(), &c->uuid(), &d->uuid()}));
    EXPECT_EQ(&result, &page_->mapframeOrder());
    EXPECT_EQ(order(), (std::vector<const Mapframe*>{a, d}));
    // Invalid frames are taken off the page; an unknown identifier is only
    // dropped.
    ASSERT_EQ(page_->removedMapframes().count(), 2u);
    EXPECT_EQ(page_->removedMapframes()[0], b);
    EXPECT_EQ(page_->removedMapframes()[1], c);
    EXPECT_EQ(page_->mapframeIds().count(), 2u);
}

TEST_F(PageFixture, LargestFrameByNeatlineAreaFirstOfEqualOnesValidOnly) {
    EXPECT_EQ(page_->largestMapframeIndex(), 0u);
    EXPECT_EQ(&page_->largestMapframe(), &Mapframe::nullMapframe());

    add(0, 0, 10, 10);               // 100
    Mapframe* big = add(0, 0, 40, 40); // 1600, but invalid below
    add(5, 5, 15, 15);               // 100
    big->setErrorText("broken");
    EXPECT_EQ(page_->largestMapframeIndex(), 0u);
    // Open neatlines: the 100-square-point frame at (1, 1) would count 105
    // without its closing edge and beat the 102 square points of the frame
    // at x = 0 (whose closing edge adds nothing).
    add(1, 1, 11, 11);
    add(0, 20, 10.2, 30);
    EXPECT_EQ(page_->largestMapframeIndex(), 4u);
}

TEST_F(PageFixture, NewFramesTakeTheOptionsAndUnknownEncodingsMakeNone) {
    auto opts = rectangleOpts("PDF", 0, 0, 10, 10, 2.0, 100, 200);
    opts->producerName = "producer";
    opts->vendorName = "vendor";
    opts->exportValue1 = 5;
    opts->exportText1 = "first";
    opts->exportValue5 = 9;
    opts->is3D = true;
    Mapframe* mapframe = page_->addMapframe(*opts);
    ASSERT_NE(mapframe, nullptr);
    EXPECT_EQ(mapframe->uuid(), *opts->uuid);
    EXPECT_EQ(page_->mapframeById(*opts->uuid), mapframe);
    EXPECT_STREQ(mapframe->type().producerName.c_str(), "producer");
    EXPECT_STREQ(mapframe->type().vendorName.c_str(), "vendor");
    EXPECT_EQ(mapframe->exportValue1(), 5);
    EXPECT_EQ(mapframe->exportValue2(), 5);
    EXPECT_STREQ(mapframe->exportText1().c_str(), "first");
    EXPECT_EQ(mapframe->exportValue5(), 9);
    EXPECT_TRUE(mapframe->is3D());
    EXPECT_TRUE(mapframe->modified());
    // Both transforms: page (3, 4) is world (106, 208) and back.
    const yanal::Point world = mapframe->pageToMapframe(3, 4, HUGE_VAL);
    EXPECT_DOUBLE_EQ(world.x, 106);
    EXPECT_DOUBLE_EQ(world.y, 208);
    const yanal::Point page = mapframe->worldToPageTransform().apply(world);
    EXPECT_DOUBLE_EQ(page.x, 3);
    EXPECT_DOUBLE_EQ(page.y, 4);

    doc_.setModified(false);
    EXPECT_EQ(page_->addMapframe(*rectangleOpts("PDF", 0, 0, 1, 1, 1, 0, 0, 7)), nullptr);
    EXPECT_EQ(page_->mapframeCount(), 1u);
    EXPECT_FALSE(doc_.modified());
    // A base page has no creator installed and makes no map frame.
    GeoPage bare(&doc_);
    EXPECT_EQ(bare.addMapframe(*opts), nullptr);
}

TEST_F(PageFixture, ABasePageMakesFramesThroughTheInstalledCreator) {
    struct Seen {
        GeoPage* page = nullptr;
        std::string system;
        uint32_t neatlinePoints = 0;
        int encodingKind = 0;
    };
    auto creator = [](void* context, GeoPage* page, const String& coordSysText, const yanal::Polygon&,
                      const yanal::Polygon&, const yanal::Polygon& neatline, int encodingKind) -> Mapframe* {
        *static_cast<Seen*>(context) = Seen{page, coordSysText.toStdString(), uint32_t(neatline.count()), encodingKind};
        return encodingKind == 2 ? new Mapframe(page) : nullptr;
    };
    Seen seen;
    GeoPage::setMapframeCreator(creator, &seen);
    GeoPage bare(&doc_);
    auto opts = rectangleOpts("EPSG:4326", 0, 0, 10, 10, 2.0, 100, 200);
    opts->exportValue1 = 6;
    Mapframe* mapframe = bare.addMapframe(*opts);
    EXPECT_EQ(bare.addMapframe(*rectangleOpts("EPSG:4326", 0, 0, 1, 1, 1, 0, 0, 1)), nullptr);
    GeoPage::setMapframeCreator(nullptr, nullptr);

    ASSERT_NE(mapframe, nullptr);
    EXPECT_EQ(seen.page, &bare);
    EXPECT_EQ(seen.system, "EPSG:4326");
    EXPECT_EQ(seen.neatlinePoints, 4u);
    EXPECT_EQ(seen.encodingKind, 1);
    // The options are applied on top of what the creator made.
    EXPECT_EQ(mapframe->page(), &bare);
    EXPECT_EQ(mapframe->uuid(), *opts->uuid);
    EXPECT_EQ(mapframe->exportValue2(), 6);
    EXPECT_DOUBLE_EQ(mapframe->pageToMapframe(1, 1, HUGE_VAL).x, 102);
    EXPECT_EQ(&bare.mapframe(0), mapframe);
    EXPECT_EQ(bare.mapframeCount(), 1u);
    EXPECT_EQ(bare.addMapframe(*opts), nullptr); // no creator any more
}

TEST_F(PageFixture, AssigningThePageBoxClearsItsFlag) {
    double box[4] = {1, 1, 1, 1};
    page_->pageBox(box);
    EXPECT_EQ(std::vector<double>(box, box + 4), std::vector<double>(4, 0.0));
    page_->setPageBoxFlag(true);
    page_->setPageBox(0, 0, 612, 792);
    EXPECT_TRUE(page_->pageBoxFlag());
    page_->assignPageBox(10, 20, 300, 400);
    EXPECT_FALSE(page_->pageBoxFlag());
    page_->pageBox(box);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{10, 20, 300, 400}));
}

TEST_F(PageFixture, PageNumbersInsideTheDocumentOnly) {
    const std::pair<int, bool> cases[] = {{-1, false}, {0, true}, {1, false}};
    for (const auto& [number, inside] : cases)
        EXPECT_EQ(MemPage(&doc_, number).isInDocument(), inside) << number;
    EXPECT_FALSE(GeoPage(&doc_).isInDocument());
}

TEST_F(PageFixture, ContentItemsAreListedOnceAndDeletedWhenDropped) {
    // The count is shared with the items: those still on the page are
    // deleted with the fixture, after the test body has returned.
    struct Item : GeoContent {
        explicit Item(std::shared_ptr<int> deleted) : deleted(std::move(deleted)) {}
        ~Item() override { ++*deleted; }
        std::shared_ptr<int> deleted;
    };
    const auto deletions = std::make_shared<int>(0);
    const int& deleted = *deletions;
    auto* kept = new Item(deletions);
    auto* dropped = new Item(deletions);
    page_->addContent(kept);
    page_->addContent(kept);
    page_->addContent(dropped);
    EXPECT_EQ(page_->linkedItems().count(), 2u);
    Item absent(deletions);
    page_->removeContent(&absent);
    EXPECT_EQ(page_->linkedItems().count(), 2u);
    EXPECT_EQ(deleted, 0);

    auto* added = new Item(deletions);
    TypedVec<GeoContent> next;
    next.append(added);
    next.append(kept);
    page_->setContents(&next);
    EXPECT_EQ(deleted, 1); // only the dropped item
    ASSERT_EQ(page_->linkedItems().count(), 2u);
    EXPECT_EQ(page_->linkedItems()[0], added);
    EXPECT_EQ(page_->linkedItems()[1], kept);
    page_->setContents(nullptr);
    EXPECT_EQ(page_->linkedItems().count(), 2u);
    page_->removeContent(kept);
    EXPECT_EQ(deleted, 2);
}

TEST_F(PageFixture, TypedPositionsFindTheirFrames) {
    // A geographic map frame whose page points are longitude and latitude.
    Mapframe* geo = page_->addMapframe(*rectangleOpts("EPSG:4326", 0, 0, 40, 40));
    ASSERT_NE(geo, nullptr);
    ASSERT_EQ(geo->errorText(), nullptr) << geo->errorText();
    struct Case {
        const char* longitude;
        const char* latitude;
        const char* elevation;
        size_t found;
        double x, y, z;
    };
    const Case cases[] = {
        {"10.5", "20.25", "1,234.5", 1, 10.5, 20.25, 1234.5},
        {"10 30 0", "20 15 0", "", 1, 10.5, 20.25, HUGE_VAL},
        {"50", "20", "", 0, 0, 0, 0},        // outside the neatline
        {"east", "north", "", 0, 0, 0, 0},   // no angles: nothing, not (0, 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.longitude);
        std::unique_ptr<GeoDocCoordinateList> found(
            page_->findTextCoordinates("EPSG:4326", c.longitude, c.latitude, c.elevation));
        ASSERT_EQ(found->count(), c.found);
        if (!c.found)
            continue;
        EXPECT_EQ(found->at(0)->mapframe, geo);
        EXPECT_NEAR(found->at(0)->x, c.x, 1e-9);
        EXPECT_NEAR(found->at(0)->y, c.y, 1e-9);
        if (std::isfinite(c.z))
            EXPECT_NEAR(found->at(0)->z, c.z, 1e-6);
        else
            EXPECT_FALSE(std::isfinite(found->at(0)->z));
    }
}

TEST_F(PageFixture, ThreeDFramesTestWorldPositionsAgainstTheirNeatline) {
    // Two frames of a local system, world = 2 * page + (100, 200), with the
    // neatline (100, 200)-(180, 280): in world coordinates for the 3-D frame
    // only.
    const String local = "LOCAL_CS[\"Model\",LOCAL_DATUM[\"Site\",0],UNIT[\"metre\",1]]";
    auto opts = rectangleOpts(local, 100, 200, 180, 280, 2, 100, 200);
    opts->is3D = true;
    Mapframe* model = page_->addMapframe(*opts);
    Mapframe* flat = page_->addMapframe(*rectangleOpts(local, 100, 200, 180, 280, 2, 100, 200));
    ASSERT_TRUE(model && flat);
    ASSERT_EQ(model->errorText(), nullptr) << model->errorText();
    std::unique_ptr<GeoDocCoordinateList> found(page_->findCoordinates(local, yanal::Point(150, 250)));
    ASSERT_EQ(found->count(), 1u);
    EXPECT_EQ(found->at(0)->mapframe, model);
    EXPECT_DOUBLE_EQ(found->at(0)->x, 25);
    EXPECT_DOUBLE_EQ(found->at(0)->y, 25);
}

TEST_F(PageFixture, AnEmptyPageFindsNothing) {
    EXPECT_EQ(page_->mapframeCount(), 0u);
    EXPECT_EQ(&page_->mapframe(0), &Mapframe::nullMapframe());
    EXPECT_EQ(page_->mapframeAtPoint(0, 0), nullptr);
    for (const char* system : {"PDF", "EPSG:4326", "not a system"}) {
        std::unique_ptr<GeoDocCoordinateList> found(page_->findCoordinates(system, yanal::Point(1, 1)));
        EXPECT_EQ(found->count(), 0u) << system;
    }
    add(0, 0, 10, 10);
    std::unique_ptr<GeoDocCoordinateList> unparsed(page_->findCoordinates("not a system", yanal::Point(1, 1)));
    EXPECT_EQ(unparsed->count(), 0u);
}

} // namespace
