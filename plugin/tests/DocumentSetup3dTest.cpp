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
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/Registry.h"
#include "plugin/libacro/AVDocManager.h"
#include "plugin/notification/PluginNotifications.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/RegistrySettings.h"
#include "twx/TwxConverter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace pn = plotwise::notification;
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

host::CosObj newStream(host::CosDoc cos, const std::string& bytes) {
    const host::CosObj stream = host::cosNewStream(cos, host::ReadStream(), 0, host::StreamData::Decoded, host::CosObj());
    host::cosStreamReplaceData(stream, bytes);
    return stream;
}

host::CosObj firstAnnot(host::PDDoc doc) {
    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const host::CosObj annot = host::pdAnnotCosObj(host::pdPageAnnot(page, 0));
    host::pdPageRelease(page);
    return annot;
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
        std::filesystem::create_directories(folder_.pathOf("registry"));
        env_.set("VANTOREL_REGISTRY_DIR", folder_.pathOf("registry"));
        env_.set("XDG_DATA_HOME", folder_.pathOf("user"));
        for (const char* script : {"AnnotEvent.js", "DocumentLevelScripts.js"})
            folder_.write("install/" + std::string(script),
                          vt::readFile(std::string(VANTOREL_TEST_PRODUCT_DIR) + "/" + script));
        folder_.write("install/Models/KVX_LocationFlag.u3d", "location flag model bytes");
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::Hive::LocalMachine,
                             "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\" + std::string(kProduct)),
                  platform::RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                                    folder_.pathOf("install").c_str()))),
                  platform::RegistryStatus::Ok);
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
        host::PDDoc doc = openPath(made);
        vantorel::acrokit::PdflGeoDoc* geoDoc = AVDocManager::instance().cache(doc);
        ASSERT_TRUE(geoDoc && geoDoc->hasMapframes());
        const String id = geoDoc->page(0)->mapframe(0).uuid().text(0);
        AVDocManager::instance().uncache(doc);

        const host::CosDoc cos = host::pdDocCosDoc(doc);
        const host::CosObj annot = host::cosNewDict(cos, true);
        host::cosDictPut(annot, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
        host::cosDictPut(annot, "Subtype", host::cosNewName(cos, false, host::atomFromString("3D")));
        const host::CosObj rect = host::cosNewArray(cos, false);
        for (int v : {0, 0, 60, 40})
            host::cosArrayAppend(rect, host::cosNewInteger(cos, false, v));
        host::cosDictPut(annot, "Rect", rect);
        const host::CosObj threeD = newStream(cos, "U3D scene");
        host::cosDictPut(host::cosStreamDict(threeD), "Subtype", host::cosNewName(cos, false, host::atomFromString("U3D")));
        host::cosDictPut(host::cosStreamDict(threeD), "OnInstantiate", newStream(cos, kOwnScript));
        host::cosDictPut(annot, "3DD", threeD);
        const host::CosObj info = host::cosNewDict(cos, false);
        host::cosDictPut(info, "MF", vantorel::pdflkit::newCosString(id, cos));
        host::cosDictPut(annot, vantorel::pdflkit::kInfoKey, info);
        host::PDPage page = host::pdDocAcquirePage(doc, 0);
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(annot));
        host::pdPageRelease(page);
        const std::string file = folder_.pathOf("map3d.pdf");
        host::Path path = host::pathFromText(host::defaultFileSys(), file);
        host::pdDocSave(doc, path);
        host::defaultFileSys().releasePath(path);
        host::pdDocClose(doc);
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
