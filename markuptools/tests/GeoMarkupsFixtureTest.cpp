#include "markuptools/tests/support/GeoMarkupsFixture.h"

#include "host/PDDoc.h"

namespace {

class GeoMarkupsFixtureTest : public markuptools_test::GeoMarkupsTest {};

// The sample's annotations stand in the order the delete and export tests
// rely on, on georeferenced pages the shell cached with a store.
TEST_F(GeoMarkupsFixtureTest, SampleMarkupsStandOnTwoGeoreferencedPages) {
    const Sample sample = addSampleMarkups();
    ASSERT_EQ(host::pdDocPageCount(document()), kGeoPages);
    const std::vector<std::string> first = {sample.adjacentPopupId, "Popup", sample.distantPopupId, "Link",
                                            "Popup", sample.twoPagesId};
    EXPECT_EQ(pageEntries(0), first);
    const std::vector<std::string> second = {sample.twoPagesId, sample.secondPageId};
    EXPECT_EQ(pageEntries(1), second);
    for (const std::string& id : {sample.adjacentPopupId, sample.distantPopupId, sample.twoPagesId})
        EXPECT_TRUE(storeHolds(id)) << id;
}

} // namespace
