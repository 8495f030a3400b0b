// The process-wide document manager: one instance until it is destroyed,
// and the geo document of a view of a GDAL-made map.
#include "libacro/AVDocManager.h"

#include "geokit/GeoPage.h"
#include "plugin/tests/support/MapViewFixture.h"

#include <gtest/gtest.h>

namespace {

using vantorel::libacro::AVDocManager;

using AVDocManagerTest = plugin_test::MapViewTest;

TEST_F(AVDocManagerTest, OneInstanceCachesTheViewsDocumentOnDemand) {
    AVDocManager& manager = AVDocManager::instance();
    EXPECT_EQ(&AVDocManager::instance(), &manager);

    const host::AVDoc view = openMap();
    const host::PDDoc pdDoc = host::avDocGetPDDoc(view);
    EXPECT_FALSE(manager.isCached(pdDoc));
    vantorel::acrokit::PdflGeoDoc* geoDoc = manager.geoDocForAVDoc(view);
    ASSERT_NE(geoDoc, nullptr);
    EXPECT_TRUE(manager.isCached(pdDoc));
    EXPECT_EQ(geoDoc->hostDocument(), pdDoc);
    EXPECT_EQ(manager.geoDocForAVDoc(view), geoDoc);  // the cached one
    ASSERT_EQ(geoDoc->pageCount(), 1u);
    EXPECT_EQ(geoDoc->page(0)->mapframeCount(), 1u);

    EXPECT_EQ(manager.geoDocForAVDoc(host::AVDoc()), nullptr);
    host::driver::close(view);
    EXPECT_EQ(manager.geoDocForAVDoc(view), nullptr);  // a closed view
}

} // namespace
