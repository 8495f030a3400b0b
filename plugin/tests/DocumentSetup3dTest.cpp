// The 3-D scripts of a cached document: a GDAL-made map with a 3-D
// annotation that names its map frame and carries a script of its own.
// Caching installs the measuring scripts and remembers the own script;
// uncaching puts it back and forgets the document's entries; neither leaves
// the document needing a save.
#include "plugin/notification/DocumentSetup.h"

#include "geokit/GeoPage.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/support/ThreeDMapSupport.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/ProductInfo.h"
#include "twx/TwxConverter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pn = plotwise::notification;
using plugin_test::firstAnnot;
namespace vt = vantorel::testing;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::ProductInfo;
using vantorel::toolkit::String;

constexpr const char* kProduct = "Vantorel Document Setup 3-D Test";
constexpr const char* kOwnScript = "var ownScript = 1;";

host::PDDoc openPath(const std::string& file) {
    host::Path path = host::pathFromText(host::defaultFileSys(), file);
    host::PDDoc doc = host::pdDocOpen(path);
    host::defaultFileSys().releasePath(path);
    return doc;
}

std::string onInstantiateOf(host::PDDoc doc) {
    const host::CosObj script =
        host::cosDictGet(host::cosStreamDict(host::cosDictGet(firstAnnot(doc), "3DD")), "OnInstantiate");
    return host::cosIsNull(script) ? std::string() : host::cosStreamDecodedData(script);
}

// The product's install folder holds the stamped scripts; the map carries a
// 3-D annotation naming its map frame.
class DocumentSetup3dTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(plugin_test::stageInstallFolder(folder_, env_, kProduct));
        env_.set("XDG_DATA_HOME", folder_.pathOf("user"));
        previousProduct_ = ProductInfo::productName();
        ProductInfo::setProductName(kProduct);
        AVDocManager::destroyInstance();
        vantorel::twx::ensureDefaultConverters();
        ASSERT_NO_FATAL_FAILURE(makeMap());
    }
    void TearDown() override {
        if (doc_) {
            AVDocManager::instance().uncache(doc_);
            host::pdDocClose(doc_);
        }
        AVDocManager::destroyInstance();
        pn::annotScriptMap().clear();
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
        ProductInfo::setProductName(previousProduct_);
    }

    // The map with its map frame's identifier written (the first caching
    // does that), then the 3-D annotation added and the whole saved.
    void makeMap() {
        const std::string made = folder_.pathOf("made.pdf");
        const auto result = vt::makeGeoPdf(made, "-outsize 60 40 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000",
                                           "-co DPI=72");
        ASSERT_TRUE(result.ok()) << result.output;
        const std::string file = folder_.pathOf("map3d.pdf");
        ASSERT_NO_FATAL_FAILURE(plugin_test::writeThreeDMap(made, file, kOwnScript));
        doc_ = openPath(file);
    }

    vt::TempFolder folder_;
    vt::ScopedEnv env_;
    String previousProduct_;
    host::PDDoc doc_;
};

TEST_F(DocumentSetup3dTest, ScriptsComeWithTheCacheAndTheOwnScriptReturnsWithoutEntriesLeftBehind) {
    AVDocManager& manager = AVDocManager::instance();
    manager.attach(&pn::PluginNotifications::instance());
    pn::onWillOpen(doc_);  // caches the document, then adds the document's script and models
    vantorel::acrokit::PdflGeoDoc* geoDoc = manager.geoDocFor(doc_);
    ASSERT_NE(geoDoc, nullptr);
    EXPECT_TRUE(pn::has3dMapframeAnnot(geoDoc));
    EXPECT_NE(onInstantiateOf(doc_), kOwnScript);
    ASSERT_EQ(pn::annotScriptMap().size(), 1u);
    EXPECT_EQ(pn::annotScriptMap().begin()->first, firstAnnot(doc_));
    EXPECT_EQ(host::cosStreamDecodedData(pn::annotScriptMap().begin()->second), kOwnScript);
    EXPECT_EQ(host::pdDocFlags(doc_) & host::DocNeedsSave, 0u);

    manager.uncache(doc_);
    EXPECT_EQ(onInstantiateOf(doc_), kOwnScript);
    // The closed document's annotations must not stay keys of the map.
    EXPECT_TRUE(pn::annotScriptMap().empty());
    EXPECT_EQ(host::pdDocFlags(doc_) & host::DocNeedsSave, 0u);
    manager.detach(&pn::PluginNotifications::instance());
}

TEST_F(DocumentSetup3dTest, AnAnnotationNamingNoMapframeGetsNoScripts) {
    // The identifier in the annotation's record is changed to one no map
    // frame has.
    const host::CosObj info = vantorel::pdflkit::getDocInfoDict(doc_, firstAnnot(doc_), false);
    host::cosDictPut(info, "MF", vantorel::pdflkit::newCosString("01234567-89AB-CDEF-0123-456789ABCDEF", host::pdDocCosDoc(doc_)));
    host::pdDocClearFlags(doc_, host::DocNeedsSave);
    AVDocManager& manager = AVDocManager::instance();
    manager.attach(&pn::PluginNotifications::instance());
    manager.cache(doc_);
    EXPECT_FALSE(pn::has3dMapframeAnnot(manager.geoDocFor(doc_)));
    EXPECT_EQ(onInstantiateOf(doc_), kOwnScript);
    EXPECT_TRUE(pn::annotScriptMap().empty());
    manager.uncache(doc_);
    manager.detach(&pn::PluginNotifications::instance());
}

} // namespace
