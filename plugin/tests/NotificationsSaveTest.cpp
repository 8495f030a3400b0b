// Saving through the host's viewer: the identifier bookkeeping of HYX map
// frames is taken out of the saved file without the user's own values, and
// the user's collaboration store file is written only when a markup was
// added to it.
#include "host/FileSys.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "plugin/notification/CollaborationStore.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/tests/NotificationsFixture.h"
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "pdfgeo/FeatureIndex.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflMapframe.h"
#include "pdfgeo/tests/CosBuilder.h"
#include "pdfgeo/tests/HyxTestSupport.h"
#include "pdfgeo/tests/MapframeOptsFixture.h"
#include "testsupport/Command.h"
#include "testsupport/QpdfJson.h"
#include "testsupport/TempFolder.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace pn = plotwise::notification;
namespace vt = vantorel::testing;
using plugin_test::NotificationsTest;

// A UTM 33 map over a 612 x 792 page, its HYX dictionary with the given
// further entries.
std::vector<std::string> hyxPdf(const std::string& entries) {
    return pdfgeo_test::onePageObjects("[0 0 612 792]", "/HYXDict " + pdfgeo_test::utm33HyxDict(entries));
}

// A Python expression over qpdf's JSON of the saved file (see qpdfJson).
std::string savedValue(const std::string& pdf, const std::string& expression) {
    const vt::CommandResult result = vt::qpdfJsonValue(pdf, expression);
    EXPECT_TRUE(result.ok()) << result.output;
    return result.output;
}

// The keys of the saved page's HYX "PXRW:Info" record, or "none" without
// one.
std::string savedInfoKeys(const std::string& pdf) {
    return savedValue(pdf, "(lambda info: ' '.join(sorted(info.keys())) if isinstance(info, dict) else 'none')"
                           "(deref(deref(page['/HYXDict']).get('/PXRW:Info')))");
}

// The number of items of the saved page's array under the key; 0 without
// it.
std::string savedArrayLength(const std::string& pdf, const std::string& key) {
    return savedValue(pdf, "len(deref(page.get('/" + key + "', [])))");
}

// The first page of the document the viewer holds for the view (read again
// from the file after a save); null, failing the test, when there is none
// or the page does not hold `count` map frames.
vantorel::geokit::GeoPage* firstPageWith(host::AVDoc view, uint32_t count) {
    auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    if (!document) {
        ADD_FAILURE() << "the viewer holds no geo document";
        return nullptr;
    }
    vantorel::geokit::GeoPage* page = document->page(0);
    if (page->mapframeCount() != count) {
        ADD_FAILURE() << "the page holds " << page->mapframeCount() << " map frames, not " << count;
        return nullptr;
    }
    return page;
}

TEST_F(NotificationsTest, SavingTakesOutOnlyTheHyxIdentifierTheReaderAdded) {
    struct Case {
        const char* name;
        std::string entries;
        std::string keysAfterSave;
    };
    const std::vector<Case> cases = {
        // The reader wrote its identifier into the user's record: only the
        // identifier goes.
        {"own record", "/PXRW:Info << /PDU [(FT)] /TypeData << /Vendor (V) /Producer (P) >> >>", "/PDU /TypeData"},
        // The reader made the record for its identifier: the record goes.
        {"no record", "", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = pdfgeo_test::writePdf(folder(), "hyx.pdf", hyxPdf(c.entries));
        const host::AVDoc view = host::driver::open(source);
        ASSERT_TRUE(vantorel::libacro::AVDocManager::instance().isCached(host::avDocGetPDDoc(view)));
        const std::string saved = folder().pathOf("hyx-saved.pdf");
        host::driver::saveAs(view, saved);
        EXPECT_EQ(savedInfoKeys(saved), c.keysAfterSave);
        host::driver::close(view);
    }
}

TEST_F(NotificationsTest, AMapframeMadeInTheSessionIsInTheSavedFileAndReadBack) {
    const std::string source =
        pdfgeo_test::writePdf(folder(), "plain.pdf", pdfgeo_test::onePageObjects("[0 0 612 792]"));
    const host::AVDoc view = host::driver::open(source);
    vantorel::geokit::GeoPage* geoPage = firstPageWith(view, 0);
    ASSERT_NE(geoPage, nullptr);
    yanal::Polygon page;
    yanal::Polygon world;
    for (const auto& pair : {std::pair{yanal::Point(0, 0), yanal::Point(500000, 5300000)},
                             {yanal::Point(612, 0), yanal::Point(520000, 5300000)},
                             {yanal::Point(612, 792), yanal::Point(520000, 5320000)},
                             {yanal::Point(0, 792), yanal::Point(500000, 5320000)}}) {
        page.add(pair.first);
        world.add(pair.second);
    }
    vantorel::acrokit::PdflMapframeOpts opts("EPSG:32633", "", "", page, world, yanal::Polygon(), nullptr, nullptr,
                                             false, vantorel::acrokit::kIsoKind);
    const vantorel::geokit::Mapframe* added = geoPage->addMapframe(opts);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(added->isValid()) << added->errorText();
    const vantorel::toolkit::Uuid id = added->uuid();

    const std::string saved = folder().pathOf("plain-saved.pdf");
    host::driver::saveAs(view, saved);
    EXPECT_EQ(savedArrayLength(saved, "VP"), "1");
    // The document read again from the saved file holds the map frame.
    geoPage = firstPageWith(view, 1);
    ASSERT_NE(geoPage, nullptr);
    const vantorel::geokit::Mapframe& read = geoPage->mapframe(0);
    EXPECT_EQ(read.uuid(), id);
    yanal::Point corner;
    EXPECT_TRUE(read.pageToWorld(read.coordSys(), corner, 612, 792, 0));
    EXPECT_NEAR(corner.x, 520000, 1e-3);
    EXPECT_NEAR(corner.y, 5320000, 1e-3);
    host::driver::close(view);
}

// A HYX map frame georegistered in the session is written again with its
// identifier, which the save then keeps: it is no longer the reader's
// bookkeeping.
TEST_F(NotificationsTest, AGeoregisteredHyxMapframeKeepsItsIdentifierInTheSavedFile) {
    const std::string source = pdfgeo_test::writePdf(folder(), "hyx-plain.pdf", hyxPdf(""));
    const host::AVDoc view = host::driver::open(source);
    vantorel::geokit::GeoPage* geoPage = firstPageWith(view, 1);
    ASSERT_NE(geoPage, nullptr);
    vantorel::geokit::Mapframe& mapframe = geoPage->mapframe(0);
    const vantorel::toolkit::Uuid id = mapframe.uuid();
    vantorel::geokit::MapframeRegistration data;
    for (const auto& pair : {std::pair{yanal::Point(0, 0), yanal::Point(600000, 5300000)},
                             {yanal::Point(612, 0), yanal::Point(620000, 5300000)},
                             {yanal::Point(612, 792), yanal::Point(620000, 5320000)}}) {
        data.pagePoints.add(pair.first);
        data.worldPoints.add(pair.second);
    }
    ASSERT_TRUE(mapframe.georegister("EPSG:32633", data, false)) << mapframe.errorText();

    const std::string saved = folder().pathOf("hyx-georegistered.pdf");
    host::driver::saveAs(view, saved);
    EXPECT_EQ(savedInfoKeys(saved), "/UUID");
    geoPage = firstPageWith(view, 1);
    ASSERT_NE(geoPage, nullptr);
    const vantorel::geokit::Mapframe& read = geoPage->mapframe(0);
    EXPECT_EQ(read.uuid(), id);
    EXPECT_NEAR(read.pageToMapframe(612, 792, 0).x, 620000, 1e-3);
    host::driver::close(view);
}

// A 3-D map frame made in the session for the page's model annotation
// (which names itself by the identifier the registration gives the map
// frame) is in the saved file, and the document read again holds it.
TEST_F(NotificationsTest, AThreeDMapframeMadeInTheSessionIsInTheSavedFileAndReadBack) {
    const vantorel::toolkit::Uuid model("0123456789ABCDEF0123456789ABCDEF", false);
    const std::string source = pdfgeo_test::writePdf(
        folder(), "model.pdf",
        pdfgeo_test::onePageObjects(
            "[0 0 612 792]", "/Annots [4 0 R]",
            {pdfgeo_test::threeDAnnotation("100 200 300 400", model.text(1).c_str(), 5), pdfgeo_test::threeDStream()}));
    const host::AVDoc view = host::driver::open(source);
    vantorel::geokit::GeoPage* geoPage = firstPageWith(view, 0);
    ASSERT_NE(geoPage, nullptr);
    const yanal::Transform matrix = pdfgeo_test::modelMatrix(2, 500000, 4000000, 0);
    yanal::Polygon modelPoints;
    yanal::Polygon worldPoints;
    pdfgeo_test::registrationOf(matrix, modelPoints, worldPoints);
    vantorel::acrokit::PdflMapframeOpts opts("EPSG:32633", "", "", modelPoints, worldPoints, yanal::Polygon(),
                                             new yanal::Transform(matrix), new vantorel::toolkit::Uuid(model), false,
                                             vantorel::acrokit::kOwnGeoKind);
    const vantorel::geokit::Mapframe* added = geoPage->addMapframe(opts);
    ASSERT_NE(added, nullptr);
    ASSERT_TRUE(added->isValid()) << added->errorText();

    const std::string saved = folder().pathOf("model-saved.pdf");
    host::driver::saveAs(view, saved);
    EXPECT_EQ(savedArrayLength(saved, "PXRW:GEO"), "1");
    geoPage = firstPageWith(view, 1);
    ASSERT_NE(geoPage, nullptr);
    const vantorel::geokit::Mapframe& read = geoPage->mapframe(0);
    EXPECT_TRUE(read.is3D());
    EXPECT_EQ(read.uuid(), model);
    const yanal::Point world = read.pageToMapframe(10, 10, 5);
    EXPECT_NEAR(world.x, 500020, 1e-6);
    EXPECT_NEAR(world.y, 4000020, 1e-6);
    EXPECT_NEAR(world.z, 10, 1e-6);
    host::driver::close(view);
}

TEST_F(NotificationsTest, TheCollaborationFileIsRewrittenOnlyWhenAMarkupWasAdded) {
    const host::AVDoc view = openMap();
    const std::string store = pn::collaborationStorePath().toStdString();
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    // The user's file as the shell writes it, with no markup.
    ASSERT_TRUE(pn::writeCollaborationStore());
    const auto bytes = [&] {
        std::ifstream in(store, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());
    std::filesystem::last_write_time(store, std::filesystem::file_time_type());
    host::driver::saveAs(view, folder().pathOf("saved-1.pdf"));
    EXPECT_EQ(std::filesystem::last_write_time(store), std::filesystem::file_time_type()) << "rewritten";

    // A markup of the document's that the user's store lacks: written.
    auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    ASSERT_NE(document, nullptr);
    auto* documentStore = static_cast<vantorel::twx::TwxStore*>(document->properties().find(pn::kStoreKey));
    ASSERT_NE(documentStore, nullptr);
    vantorel::twx::Twixie markup(documentStore, true);
    const vantorel::twx::Twixie* added =
        documentStore->provider().getOrCreateCollection("markups")->addCopy(markup, nullptr);
    const std::string id = added->getId().toText().toStdString();
    host::driver::saveAs(view, folder().pathOf("saved-2.pdf"));
    EXPECT_NE(bytes().find(id), std::string::npos) << bytes();
}

} // namespace

namespace {

// The map with one GeoPackage source and its layer described, the package
// attached under the source's name.
std::string mapWithPackage(vt::TempFolder& folder, const std::string& map) {
    const std::string features = folder.write(
        "features.geojson",
        R"({"type":"FeatureCollection","crs":{"type":"name","properties":{"name":"urn:ogc:def:crs:EPSG::32633"}},)"
        R"("features":[{"type":"Feature","properties":{"name":"before"},)"
        R"("geometry":{"type":"Point","coordinates":[500100,5000100]}}]})");
    const std::string package = folder.pathOf("features.gpkg");
    const vt::CommandResult made = vt::runCommand("ogr2ogr -f GPKG " + vt::shellQuoted(package) + " " +
                                                  vt::shellQuoted(features) + " -nln features 2>&1");
    EXPECT_TRUE(made.ok()) << made.output << vt::missingTool("ogr2ogr");

    host::IFileSys& fs = host::defaultFileSys();
    host::Path source = host::pathFromText(fs, map);
    const host::PDDoc doc = host::pdDocOpen(source);
    fs.releasePath(source);
    const pdfgeo_test::CosBuilder w(host::pdDocCosDoc(doc));
    const host::CosObj dataSource = w.dict({{"Type", w.name("DataSource")},
                                            {"DSType", w.name("GeoPackage")},
                                            {"Title", w.text("Features")},
                                            {"URL", w.text("features.gpkg")}});
    const host::CosObj layer = w.dict({{"Type", w.name("FeatureLayer")},
                                       {"Table", w.text("features")},
                                       {"Title", w.text("features")},
                                       {"DisplayField", w.text("name")},
                                       {"DataSource", dataSource}});
    host::cosDictPut(host::cosDocRoot(w.cos()), "PXRW:Info",
                     w.dict({{"GeoData", w.dict({{"DataSources", w.array({dataSource})},
                                                 {"Layers", w.array({layer})}})}}));
    const std::string described = folder.pathOf("described.pdf");
    host::Path target = host::pathFromText(fs, described);
    host::pdDocSave(doc, target);
    fs.releasePath(target);
    host::pdDocClose(doc);

    const std::string pdf = folder.pathOf("with-package.pdf");
    const vt::CommandResult attached =
        vt::runCommand("qpdf --add-attachment " + vt::shellQuoted(package) + " --key=features.gpkg -- " +
                       vt::shellQuoted(described) + " " + vt::shellQuoted(pdf) + " 2>&1");
    EXPECT_TRUE(attached.ok()) << attached.output << vt::missingTool("qpdf");
    return pdf;
}

TEST_F(NotificationsTest, AGeoPackageAttachmentTakesTheEditsOfItsWorkingFile) {
    const host::AVDoc view = host::driver::open(mapWithPackage(folder(), mapPath()));
    auto* document = vantorel::libacro::AVDocManager::instance().geoDocForAVDoc(view);
    ASSERT_NE(document, nullptr);
    vantorel::acrokit::featureIndexFor(*document).load();
    ASSERT_EQ(vantorel::acrokit::featureIndexFor(*document).layers().size(), 1u);
    auto* package = dynamic_cast<vantorel::geokit::GpkgDataSource*>(document->dataSource(0));
    ASSERT_NE(package, nullptr);
    // The user's edit, made in the working file.
    package->close();
    const vt::CommandResult edited =
        vt::runCommand("ogrinfo -q -dialect SQLite -sql \"UPDATE features SET name = 'after'\" " +
                       vt::shellQuoted(package->workingFilePath().toStdString()) + " 2>&1");
    ASSERT_TRUE(edited.ok()) << edited.output;

    const std::string saved = folder().pathOf("with-package-saved.pdf");
    host::driver::saveAs(view, saved);
    const std::string embedded = folder().pathOf("embedded.gpkg");
    const vt::CommandResult shown = vt::runCommand("qpdf --show-attachment=features.gpkg " + vt::shellQuoted(saved) +
                                                   " > " + vt::shellQuoted(embedded));
    ASSERT_TRUE(shown.ok()) << shown.output;
    const vt::CommandResult names =
        vt::runCommand("ogrinfo -ro -q -sql 'SELECT name FROM features' " + vt::shellQuoted(embedded) + " 2>&1");
    ASSERT_TRUE(names.ok()) << names.output;
    EXPECT_NE(names.output.find("name (String) = after"), std::string::npos) << names.output;
}

} // namespace
