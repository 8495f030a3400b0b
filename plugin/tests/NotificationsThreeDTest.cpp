// A map with a 3-D annotation naming its map frame, opened and saved
// through the host's viewer: the document-level 3-D script and the marker
// models that the opening added are there again after the save (the
// uncache before the save took them out), and neither leaves the document
// needing a save.
#include "geokit/GeoPage.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/ThreeDScripts.h"
#include "plugin/tests/NotificationsFixture.h"
#include "plugin/tests/support/ThreeDMapSupport.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/ProductInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace vt = vantorel::testing;
using plugin_test::firstAnnot;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::ProductInfo;
using vantorel::toolkit::String;

constexpr const char* kProduct = "Vantorel Notifications 3-D Test";

// The first entry name of the catalog's JavaScript name tree; empty without one.
std::string firstDocScript(host::PDDoc doc) {
    const host::CosObj names =
        vantorel::pdflkit::findCosPath("/Names/JavaScript/Names", host::cosDocRoot(host::pdDocCosDoc(doc)));
    if (host::cosType(names) != host::CosType::Array || host::cosArrayLength(names) == 0)
        return std::string();
    return host::cosStringValue(host::cosArrayGet(names, 0));
}

bool hasMarkerModels(host::PDDoc doc) {
    const host::CosObj stream = host::cosDictGet(firstAnnot(doc), "3DD");
    return host::cosDictKnown(host::cosStreamDict(stream), "Resources");
}

class NotificationsThreeDTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        NotificationsTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(plugin_test::stageInstallFolder(folder(), env_, kProduct));
        previousProduct_ = ProductInfo::productName();
        ProductInfo::setProductName(kProduct);
        ASSERT_NO_FATAL_FAILURE(makeMap());
    }
    void TearDown() override {
        NotificationsTest::TearDown();
        ProductInfo::setProductName(previousProduct_);
    }

    // The map with a 3-D annotation naming its map frame, as map3d.pdf.
    void makeMap() {
        map3d_ = folder().pathOf("map3d.pdf");
        ASSERT_NO_FATAL_FAILURE(plugin_test::writeThreeDMap(mapPath(), map3d_, ""));
    }

    vt::ScopedEnv env_;
    String previousProduct_;
    std::string map3d_;
};

TEST_F(NotificationsThreeDTest, TheDocumentScriptAndModelsReturnAfterASave) {
    const host::AVDoc view = host::driver::open(map3d_);
    const host::PDDoc doc = host::avDocGetPDDoc(view);
    ASSERT_EQ(firstDocScript(doc), vantorel::acrokit::kDocScriptName);
    ASSERT_TRUE(hasMarkerModels(doc));
    EXPECT_EQ(host::pdDocFlags(doc) & host::DocNeedsSave, 0u);

    host::driver::saveAs(view, folder().pathOf("map3d-saved.pdf"));
    ASSERT_TRUE(AVDocManager::instance().isCached(doc));
    EXPECT_EQ(firstDocScript(doc), vantorel::acrokit::kDocScriptName);
    EXPECT_TRUE(hasMarkerModels(doc));
    EXPECT_EQ(host::pdDocFlags(doc) & host::DocNeedsSave, 0u);
}

} // namespace
