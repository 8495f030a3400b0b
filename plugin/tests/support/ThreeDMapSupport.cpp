/*
 * Builds what a 3-D map test needs on disk: an install folder that the registry points to, and a
 * PDF whose first page carries a 3-D annotation tied to a map frame. writeThreeDMap opens a plain
 * map, lets the document manager cache it once to learn the frame's identifier, appends the
 * annotation and saves the result under another name. The install folder is staged independently
 * of that.
 */
#include "plugin/tests/support/ThreeDMapSupport.h"

#include "geokit/GeoPage.h"
#include "host/FileSys.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "platform/Registry.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace plugin_test {

namespace vt = vantorel::testing;
using vantorel::libacro::AVDocManager;
using vantorel::toolkit::String;

namespace {

host::Path pathOf(const std::string& file) { return host::pathFromText(host::defaultFileSys(), file); }

host::CosObj name(host::CosDoc cos, const char* text) { return host::cosNewName(cos, false, host::atomFromString(text)); }

// The identifier of the map's first map frame, written into the document by
// a first caching.
String firstMapframeId(host::PDDoc doc) {
    vantorel::acrokit::PdflGeoDoc* geoDoc = AVDocManager::instance().cache(doc);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return one. On failure the identifier stays empty, which the caller tests for.
    EXPECT_TRUE(geoDoc && geoDoc->hasMapframes());
    const String id = geoDoc && geoDoc->hasMapframes() ? geoDoc->page(0)->mapframe(0).uuid().text(0) : String();
    AVDocManager::instance().uncache(doc);
    return id;
}

// The stream holds only the words "U3D scene", so the annotation has the structure of 3-D artwork
// but no model to render. An empty ownScript leaves OnInstantiate out altogether.
host::CosObj threeDAnnot(host::CosDoc cos, const String& mapframeId, const std::string& ownScript) {
    const host::CosObj annot = host::cosNewDict(cos, true);
    host::cosDictPut(annot, "Type", name(cos, "Annot"));
    host::cosDictPut(annot, "Subtype", name(cos, "3D"));
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (int v : {0, 0, 60, 40})
        host::cosArrayAppend(rect, host::cosNewInteger(cos, false, v));
    host::cosDictPut(annot, "Rect", rect);
    const host::CosObj threeD = newStream(cos, "U3D scene");
    host::cosDictPut(host::cosStreamDict(threeD), "Subtype", name(cos, "U3D"));
    if (!ownScript.empty())
        host::cosDictPut(host::cosStreamDict(threeD), "OnInstantiate", newStream(cos, ownScript));
    host::cosDictPut(annot, "3DD", threeD);
    const host::CosObj info = host::cosNewDict(cos, false);
    // This entry ties the annotation to the map: it holds the identifier that firstMapframeId read
    // from the same document.
    host::cosDictPut(info, "MF", vantorel::pdflkit::newCosString(mapframeId, cos));
    host::cosDictPut(annot, vantorel::pdflkit::kInfoKey, info);
    return annot;
}

} // namespace

// The registry folder must exist and the variable must be set before the key is created, so that
// the key lands in the test's folder. A failed ASSERT leaves only this function, so a caller that
// must stop has to check for it.
void stageInstallFolder(const vt::TempFolder& folder, vt::ScopedEnv& env, const std::string& product) {
    std::filesystem::create_directories(folder.pathOf("registry"));
    env.set("VANTOREL_REGISTRY_DIR", folder.pathOf("registry"));
    for (const char* script : {"AnnotEvent.js", "DocumentLevelScripts.js"})
        folder.write("install/" + std::string(script),
                     vt::readFile(std::string(VANTOREL_TEST_PRODUCT_DIR) + "/" + script));
    folder.write("install/Models/KVX_LocationFlag.u3d", "location flag model bytes");
    platform::RegistryKey key;
    ASSERT_EQ(key.create(platform::Hive::LocalMachine, "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\" + product),
              platform::RegistryStatus::Ok);
    ASSERT_EQ(key.writeValue("InstallPath", platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                                folder.pathOf("install").c_str()))),
              platform::RegistryStatus::Ok);
}

host::CosObj newStream(host::CosDoc cos, const std::string& bytes) {
    // The stream starts out empty, with no source and length 0, and gets its bytes from the next
    // call.
    const host::CosObj stream = host::cosNewStream(cos, host::ReadStream(), 0, host::StreamData::Decoded, host::CosObj());
    host::cosStreamReplaceData(stream, bytes);
    return stream;
}

// Page 0 must have an annotation already. The one writeThreeDMap adds goes to the end of the list,
// so it is found here only if the source map had none on that page.
host::CosObj firstAnnot(host::PDDoc doc) {
    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    const host::CosObj annot = host::pdAnnotCosObj(host::pdPageAnnot(page, 0));
    host::pdPageRelease(page);
    return annot;
}

void writeThreeDMap(const std::string& mapPdf, const std::string& file, const std::string& ownScript) {
    host::Path source = pathOf(mapPdf);
    const host::PDDoc doc = host::pdDocOpen(source);
    host::defaultFileSys().releasePath(source);
    const String id = firstMapframeId(doc);
    if (id.isEmpty()) {
        // FAIL returns from the function at once, so the document has to be closed before it.
        host::pdDocClose(doc);
        FAIL() << mapPdf << " has no map frame";
    }
    const host::CosDoc cos = host::pdDocCosDoc(doc);
    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(threeDAnnot(cos, id, ownScript)));
    host::pdPageRelease(page);
    host::Path target = pathOf(file);
    host::pdDocSave(doc, target);
    host::defaultFileSys().releasePath(target);
    host::pdDocClose(doc);
}

} // namespace plugin_test
