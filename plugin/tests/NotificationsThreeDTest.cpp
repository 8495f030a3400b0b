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
#include "platform/Registry.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace vt = vantorel::testing;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::ProductInfo;
using vantorel::toolkit::String;

constexpr const char* kProduct = "Vantorel Notifications 3-D Test";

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
        std::filesystem::create_directories(folder().pathOf("registry"));
        env_.set("VANTOREL_REGISTRY_DIR", folder().pathOf("registry"));
        for (const char* script : {"AnnotEvent.js", "DocumentLevelScripts.js"})
            folder().write("install/" + std::string(script),
                           vt::readFile(std::string(VANTOREL_TEST_PRODUCT_DIR) + "/" + script));
        folder().write("install/Models/KVX_LocationFlag.u3d", "location flag model bytes");
        platform::RegistryKey key;
        ASSERT_EQ(key.create(platform::Hive::LocalMachine,
                             "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\" + std::string(kProduct)),
                  platform::RegistryStatus::Ok);
        ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                                    folder().pathOf("install").c_str()))),
                  platform::RegistryStatus::Ok);
        previousProduct_ = ProductInfo::productName();
        ProductInfo::setProductName(kProduct);
        ASSERT_NO_FATAL_FAILURE(makeMap());
    }
    void TearDown() override {
        NotificationsTest::TearDown();
        ProductInfo::setProductName(previousProduct_);
    }

    // The map with its map frame's identifier written, a 3-D annotation
    // naming it added, saved as map3d.pdf.
    void makeMap() {
        host::Path source = host::pathFromText(host::defaultFileSys(), mapPath());
        host::PDDoc doc = host::pdDocOpen(source);
        host::defaultFileSys().releasePath(source);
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
        host::cosDictPut(annot, "3DD", threeD);
        const host::CosObj info = host::cosNewDict(cos, false);
        host::cosDictPut(info, "MF", vantorel::pdflkit::newCosString(id, cos));
        host::cosDictPut(annot, vantorel::pdflkit::kInfoKey, info);
        host::PDPage page = host::pdDocAcquirePage(doc, 0);
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(annot));
        host::pdPageRelease(page);
        map3d_ = folder().pathOf("map3d.pdf");
        host::Path path = host::pathFromText(host::defaultFileSys(), map3d_);
        host::pdDocSave(doc, path);
        host::defaultFileSys().releasePath(path);
        host::pdDocClose(doc);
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
