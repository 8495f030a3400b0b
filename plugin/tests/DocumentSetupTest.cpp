// Per-document setup and teardown through the real document manager: the
// property-map keys each step makes and removes, the tools' slots in order,
// a failed markup import, the windows closed at uncache, the shared cursor
// record, and a collaboration store file that cannot be read.
#include "plugin/notification/PluginNotifications.h"

#include "geokit/GeoPage.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocation.h"
#include "libacro/Marks.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "plugin/CoordinateReadout.h"
#include "plugin/Events.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/ShellServices.h"
#include "plugin/TrackDock.h"
#include "plugin/notification/CollaborationStore.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxConverter.h"
#include "twx/TwxLogWriter.h"
#include "twx/TwxSchema.h"
#include "twx/TwxStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace pn = plotwise::notification;
namespace vt = vantorel::testing;
using vantorel::acrokit::PDDocManager;
using vantorel::acrokit::PdflGeoDoc;
using vantorel::libacro::AVDocManager;
using vantorel::plugin::ShellServices;
using vantorel::toolkit::EventArgs;
using vantorel::toolkit::Observer;
using vantorel::toolkit::String;
using vantorel::toolkit::Subject;

const std::vector<std::string> kPlainPage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"};

std::set<std::string> keysOf(PdflGeoDoc* document) {
    std::set<std::string> keys;
    document->properties().forEachPair([&](const String& key, void*) { keys.insert(key.toStdString()); });
    keys.erase(PDDocManager::kHoldCountKey);
    return keys;
}

// Attached after the shell's observer: sees each document as the setup left
// it, and may act on it once the setup ran.
class AfterSetup : public Observer {
public:
    void update(Subject*, EventArgs* args) override {
        if (auto* cached = dynamic_cast<PDDocManager::CacheEventArgs*>(args)) {
            afterCache = keysOf(cached->document);
            if (onCached)
                onCached(cached->document);
        } else if (auto* uncached = dynamic_cast<PDDocManager::UncacheEventArgs*>(args)) {
            afterUncache = keysOf(uncached->document);
        }
    }
    std::set<std::string> afterCache, afterUncache;
    std::function<void(PdflGeoDoc*)> onCached;
};

// The manager of the process with the shell's observer and a recorder
// attached, the tools' slots faked (recording their calls), the user's
// data folder in a scratch folder and warnings captured.
class DocumentSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        env_.set("XDG_DATA_HOME", folder_.pathOf("user"));
        // The registered readers, so that a refused store is refused for
        // its content.
        vantorel::twx::ensureDefaultConverters();
        AVDocManager::destroyInstance();
        AVDocManager& manager = AVDocManager::instance();
        manager.attach(&pn::PluginNotifications::instance());
        manager.attach(&after_);
        ShellServices& services = ShellServices::instance();
        services.attachGeoToolInfo = [this](vantorel::geokit::GeoDoc* doc) {
            calls_.push_back("attachGeoToolInfo");
            doc->properties().put(vantorel::plugin::kGeoToolInfoKey, new vantorel::plugin::GeoToolInfo());
        };
        services.detachGeoToolInfo = [this](vantorel::geokit::GeoDoc* doc) {
            calls_.push_back("detachGeoToolInfo");
            void* info = nullptr;
            doc->properties().remove(vantorel::plugin::kGeoToolInfoKey, &info);
            delete static_cast<vantorel::plugin::GeoToolInfo*>(info);
        };
        services.attachTrackDock = [this](vantorel::geokit::GeoDoc* doc) {
            calls_.push_back("attachTrackDock");
            doc->properties().put(vantorel::plugin::kTrackDockKey, &trackDock_);
        };
        services.freezeCoordinateDisplay = [this](vantorel::geokit::GeoDoc*) { calls_.push_back("freeze"); };
        services.unfreezeCoordinateDisplay = [this](vantorel::geokit::GeoDoc*) { calls_.push_back("unfreeze"); };
        services.closeMarkupEditor = [this](void* editor) {
            calls_.push_back("closeMarkupEditor");
            closedEditor_ = editor;
        };
        // Loggers take their level once, when first used: each is set here.
        for (const char* name : kLoggers) {
            vantorel::toolkit::Logger* logger = vantorel::toolkit::Logger::get(name);
            levels_.push_back(logger->level());
            logger->setLevel(vantorel::toolkit::kLogInfo);
        }
        vantorel::toolkit::LogManager::instance()->addWriter(&log_);
    }
    void TearDown() override {
        for (host::PDDoc doc : open_) {
            AVDocManager::instance().uncache(doc);
            host::pdDocClose(doc);
        }
        AVDocManager::destroyInstance();
        ShellServices::instance().clear();
        vantorel::twx::clearImporterRegistry();
        vantorel::twx::clearExporterRegistry();
        vantorel::toolkit::LogManager::instance()->removeWriter(&log_);
        for (size_t i = 0; i < levels_.size(); ++i)
            vantorel::toolkit::Logger::get(kLoggers[i])->setLevel(levels_[i]);
    }

    host::PDDoc openFile(const std::string& file) {
        host::Path path = host::pathFromText(host::defaultFileSys(), file);
        host::PDDoc doc = host::pdDocOpen(path);
        host::defaultFileSys().releasePath(path);
        open_.push_back(doc);
        return doc;
    }
    host::PDDoc open(const std::vector<std::string>& objects) {
        return openFile(pdfgeo_test::writePdf(folder_, "doc" + std::to_string(open_.size()) + ".pdf", objects));
    }
    bool logged(const std::string& text) const {
        const auto lines = log_.lines();
        for (unsigned i = 0; i < lines.count(); ++i)
            if (lines[i].toStdString().find(text) != std::string::npos)
                return true;
        return false;
    }

    vt::TempFolder folder_;
    vt::ScopedEnv env_;
    AfterSetup after_;
    std::vector<std::string> calls_;
    vantorel::plugin::TrackDock trackDock_;
    void* closedEditor_ = nullptr;
    vantorel::twx::TwxLogWriter log_;
    static constexpr const char* kLoggers[] = {"plotwise::notification::PluginNotifications::onCache",
                                               "plotwise::notification::CollaborationStore"};
    std::vector<int32_t> levels_;
    std::vector<host::PDDoc> open_;
};

TEST_F(DocumentSetupTest, CachingBuildsEveryKeyAndUncachingRemovesThemInTheToolsOrder) {
    const host::PDDoc doc = open(kPlainPage);
    PdflGeoDoc* geoDoc = AVDocManager::instance().cache(doc);
    ASSERT_NE(geoDoc, nullptr);
    EXPECT_FALSE(geoDoc->hasMapframes());
    EXPECT_EQ(after_.afterCache, (std::set<std::string>{"3D mouse click", "SCHEMA_MAPPINGS", "__TWX_STORE",
                                                         "geotool_info", "track_dock"}));
    EXPECT_EQ(host::pdDocFlags(doc) & host::DocNeedsSave, 0u);
    // A mark drawn for the document leaves its record in the property map,
    // which does not own it: leaving the cache deletes it (else it leaks).
    geoDoc->properties().put(vantorel::libacro::kLocationMarkStateKey, new vantorel::libacro::MarkState);

    AVDocManager::instance().uncache(doc);
    // The GPS track record goes with the property map, not before.
    EXPECT_EQ(after_.afterUncache, (std::set<std::string>{"track_dock"}));
    EXPECT_EQ(calls_, (std::vector<std::string>{"attachGeoToolInfo", "attachTrackDock", "unfreeze", "freeze",
                                                "detachGeoToolInfo"}));
    EXPECT_EQ(host::pdDocFlags(doc) & host::DocNeedsSave, 0u);
}

TEST_F(DocumentSetupTest, AFailedMarkupImportIsLoggedAndStillAttachesAStore) {
    // The catalog's record carries an embedded store that is no TWX document.
    const host::PDDoc doc = open({"<< /Type /Catalog /Pages 2 0 R /PXRW:Info << /TWX 4 0 R >> >>",
                                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>",
                                  pdfgeo_test::streamObject("", "this is not a markup store")});
    PdflGeoDoc* geoDoc = AVDocManager::instance().cache(doc);
    ASSERT_NE(geoDoc, nullptr);
    EXPECT_TRUE(logged("Annotations from this document failed to import.")) << log_.lines().count();
    EXPECT_NE(geoDoc->properties().find(pn::kStoreKey), nullptr);
}

TEST_F(DocumentSetupTest, UncachingClosesTheMarkupEditorAndForgetsTheCursorsMapframe) {
    const std::string pdf = folder_.pathOf("map.pdf");
    const auto made = vt::makeGeoPdf(pdf, "-outsize 60 40 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000",
                                     "-co GEO_ENCODING=ISO32000 -co DPI=72");
    ASSERT_TRUE(made.ok()) << made.output;
    const host::PDDoc doc = openFile(pdf);
    int editor = 0;
    after_.onCached = [&](PdflGeoDoc* document) { document->properties().put(pn::kEditorKey, &editor); };
    PdflGeoDoc* geoDoc = AVDocManager::instance().cache(doc);
    ASSERT_NE(geoDoc, nullptr);
    ASSERT_TRUE(geoDoc->hasMapframes());

    vantorel::libacro::CursorLocation& cursor = vantorel::libacro::sharedCursorLocation();
    cursor.mapframe = &geoDoc->page(0)->mapframe(0);
    cursor.inMapframe = true;
    AVDocManager::instance().uncache(doc);  // the geo document and its map frames are deleted
    EXPECT_EQ(closedEditor_, &editor);
    EXPECT_EQ(after_.afterUncache.count(pn::kEditorKey), 0u);
    EXPECT_EQ(cursor.mapframe, nullptr);
    // A readout refreshed from the record afterwards (another document
    // opening, preferences saved) reads no freed map frame.
    vantorel::plugin::CoordinateReadout readout(2, host::PDDoc());
    readout.update(cursor);
    cursor.inMapframe = false;

    // A map frame of another document stays.
    const host::PDDoc other = open(kPlainPage);
    AVDocManager::instance().cache(doc);
    AVDocManager::instance().cache(other);
    const vantorel::geokit::Mapframe* kept = &AVDocManager::instance().geoDocFor(doc)->page(0)->mapframe(0);
    cursor.mapframe = kept;
    AVDocManager::instance().uncache(other);
    EXPECT_EQ(cursor.mapframe, kept);

    // A map frame taken off its page (the selector's Delete) is still the
    // page's until the document goes, and is forgotten with it.
    vantorel::geokit::GeoPage* page = AVDocManager::instance().geoDocFor(doc)->page(0);
    cursor.mapframe = &page->mapframe(0);
    ASSERT_TRUE(page->removeMapframeAt(0));
    AVDocManager::instance().uncache(doc);
    EXPECT_EQ(cursor.mapframe, nullptr);
    cursor.clearMapframe();
}

TEST_F(DocumentSetupTest, AnUnreadableCollaborationStoreIsNeverOverwritten) {
    const String path = pn::collaborationStorePath();
    ASSERT_FALSE(path.isEmpty());
    const std::string file = path.toStdString();

    pn::reconcileWithCollaborationStore();  // no file: nothing reported
    EXPECT_FALSE(pn::collaborationStoreUnreadable());
    EXPECT_FALSE(logged("collaboration store"));

    const std::string damaged = "<?xml version=\"1.0\"?><twx><Document><Placemark";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    folder_.write(std::filesystem::relative(file, folder_.path()).string(), damaged);
    const host::PDDoc doc = open(kPlainPage);
    AVDocManager::instance().cache(doc);  // the setup reads the file
    EXPECT_TRUE(pn::collaborationStoreUnreadable());
    EXPECT_TRUE(logged("could not be read")) << file;
    EXPECT_FALSE(pn::writeCollaborationStore());
    EXPECT_EQ(vt::readFile(file), damaged);

    // A file that reads again lifts the refusal.
    vantorel::twx::TwxStore good;
    good.saveAs(path, vantorel::twx::TwxExporter::Opts());
    pn::reconcileWithCollaborationStore();
    EXPECT_FALSE(pn::collaborationStoreUnreadable());
    EXPECT_TRUE(pn::writeCollaborationStore());
}

TEST_F(DocumentSetupTest, ACollaborationStoreThatCannotBeWrittenIsAFailureLogged) {
    const host::PDDoc doc = open(kPlainPage);
    AVDocManager::instance().cache(doc);
    // A folder where the file goes: the store cannot be renamed over it.
    const std::string file = pn::collaborationStorePath().toStdString();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    bool written = true;
    EXPECT_NO_THROW(written = pn::writeCollaborationStore());
    EXPECT_FALSE(written);
    EXPECT_TRUE(logged("could not be written")) << file;
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(DocumentSetupTest, DocumentFormsTakeTheIdsOfEqualCollaborationForms) {
    auto fillForm = [](vantorel::twx::TwxSchema* schema, const char* lastField) {
        schema->addField(new vantorel::twx::TwxSchemaField(vantorel::twx::TwxSchemaField::kString, "name"));
        schema->addField(new vantorel::twx::TwxSchemaField(vantorel::twx::TwxSchemaField::kInt, lastField));
    };
    vantorel::twx::TwxStore& collaboration = *AVDocManager::instance().store();
    fillForm(collaboration.createSchema("form~2", "", true), "count");
    fillForm(collaboration.createSchema("survey~1", "", true), "total");
    vantorel::twx::TwxStore document;
    fillForm(document.createSchema("form", "", true), "count");
    fillForm(document.createSchema("survey", "", true), "count");  // other fields: not the same form

    pn::mapDocumentForms(document);
    EXPECT_TRUE(document.hasSchema("form~2"));
    EXPECT_FALSE(document.hasSchema("form"));
    EXPECT_TRUE(document.hasSchema("survey"));
    EXPECT_FALSE(document.hasSchema("survey~1"));
}

TEST_F(DocumentSetupTest, TheObserverRoutesWillOpenAndPlacedMarkupsAndIgnoresTheRest) {
    std::vector<host::PDPage> filtered;
    ShellServices::instance().showCurrentUserMarkups = [&](host::PDPage page) { filtered.push_back(page); };
    const host::PDDoc doc = open(kPlainPage);
    PDDocManager::WillOpenEventArgs willOpen(doc.impl);
    pn::PluginNotifications::instance().update(nullptr, &willOpen);
    EXPECT_TRUE(AVDocManager::instance().isCached(doc));  // the setup ran through the cache

    host::PDPage page = host::pdDocAcquirePage(doc, 0);
    vantorel::libacro::AnnotEventArgs placed(page, host::PDAnnot(), 0);
    vantorel::libacro::AnnotEventArgs other(page, host::PDAnnot(), 1);
    EventArgs unrelated;
    for (EventArgs* args : std::vector<EventArgs*>{&placed, &other, &unrelated})
        pn::PluginNotifications::instance().update(nullptr, args);
    host::pdPageRelease(page);
    EXPECT_EQ(filtered, std::vector<host::PDPage>{page});
}

} // namespace
