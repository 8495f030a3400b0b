// Collaboration package documents: which paths are package documents, what
// opening, saving and closing do to the registry and the working folder,
// and the markup prerequisites in their order. Package folders are laid out
// below a scratch user data folder as the launcher leaves them, around a
// GDAL-made map.
#include "plugin/notification/CollaborationDocs.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "libacro/AVDocManager.h"
#include "pdfgeo/tests/PdfFixture.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationStore.h"
#include "testsupport/Command.h"
#include "testsupport/GdalFixtures.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "twx/PackageManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace pn = plotwise::notification;
namespace vt = vantorel::testing;
using vantorel::libacro::AVDocManager;
using vantorel::plugin::ShellServices;
using vantorel::toolkit::String;

// Bodies of three PDF objects: catalog, page tree and one page of 200 by 100 points. Nothing in
// them registers the page to the ground, which makes it the counterpart of the GDAL map in the
// refusal tests.
const std::vector<std::string> kPlainPage = {"<< /Type /Catalog /Pages 2 0 R >>",
                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"};

// Gives every test an empty document registry, a scratch user data folder and shell services that
// only record their calls. Tests build a package with makePackage, open it with openPackage and
// save it with saveAs, then read imported_, exported_ and savedAs_ to see what the notifications
// asked for.
class CollaborationDocsTest : public ::testing::Test {
protected:
    // The map is made once for the whole suite, since each test only copies or reads it. Its
    // extent of 6000 by 4000 m over 60 by 40 pixels gives square pixels of 100 m.
    static void SetUpTestSuite() {
        maps_ = std::make_unique<vt::TempFolder>("package-map");
        const vt::CommandResult made = vt::makeGeoPdf(
            maps_->pathOf("map.pdf"), "-outsize 60 40 -bands 1 -a_srs EPSG:32633 -a_ullr 500000 5004000 506000 5000000",
            "-co DPI=72");
        ASSERT_TRUE(made.ok()) << made.output << vt::missingTool("gdal_translate");
    }
    static void TearDownTestSuite() { maps_.reset(); }

    void SetUp() override {
        // The variable has to be set before familyAppDataFolder() is asked below, or the packages
        // would be laid out in the real user data folder.
        env_.set("XDG_DATA_HOME", folder_.pathOf("user"));
        host::avAppInitialize(host::AppConfig{});
        AVDocManager::destroyInstance();
        family_ = pn::familyAppDataFolder().toStdString();
        ASSERT_FALSE(family_.empty());
        pn::documentRegistry().clear();
        ShellServices& services = ShellServices::instance();
        // These recorders stand in for the real import, export and Save As commands. They capture
        // this, so TearDown clears the services before the fixture goes.
        services.importAnnotations = [this](const String& path) { imported_.push_back(path.toStdString()); };
        services.exportAnnotations = [this](host::PDPage page, const String& archive) {
            exported_.push_back(archive.toStdString());
            exportedPage_ = page;
        };
        services.saveAsCollaborationFile = [this] { ++savedAs_; };
    }
    void TearDown() override {
        pn::documentRegistry().clear();
        AVDocManager::destroyInstance();
        host::avAppInitialize(host::AppConfig{});
        ShellServices::instance().clear();
        // One test takes the write permission from the archives folder, and files in such a folder
        // cannot be deleted, so the permission is given back before folder_ is destroyed. The
        // error code overload keeps tests that never made the folder from throwing here.
        std::error_code ignored;
        fs::permissions(folder_.pathOf("archives"), fs::perms::owner_all, ignored);
    }

    // A package folder "<family>/<name>/" holding the map at pdfRelative,
    // the TWX store and the manifest; the archive lies outside, in
    // "archives". Returns the map's path.
    std::string makePackage(const std::string& name, const std::string& pdfRelative = "sub/map.pdf") {
        const fs::path folder = fs::path(family_) / name;
        fs::create_directories((folder / pdfRelative).parent_path());
        fs::copy_file(maps_->pathOf("map.pdf"), folder / pdfRelative);
        vt::writeFile((folder / "markups.twx").string(), "<twx/>");
        fs::create_directories(folder_.pathOf("archives"));
        // Only the latest package's archive is remembered: a test that makes two packages finds
        // the second one's path here.
        archive_ = folder_.pathOf("archives/" + name + ".twz");
        vt::writeFile(archive_, "archive");
        const std::string pdf = (folder / pdfRelative).string();
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // returning a string does not allow.
        EXPECT_TRUE(vantorel::twx::writePackageManifest(String(folder.string()), String(archive_), String(pdf),
                                                         String(), String((folder / "markups.twx").string())));
        return pdf;
    }
    // Opens the file in a view and runs what the open notification runs.
    host::AVDoc openPackage(const std::string& pdf) {
        const host::AVDoc view = host::driver::open(pdf);
        // The document is cached before the notification runs, the same order that saveAs keeps
        // after a save.
        AVDocManager::instance().cache(host::avDocGetPDDoc(view));
        pn::onCollaborationDocOpened(pn::documentRegistry(), view);
        return view;
    }
    // What the save notification runs after a successful save.
    void saveAs(host::AVDoc view, const std::string& path) {
        const host::PDDoc doc = host::avDocGetPDDoc(view);
        // The cache entry is dropped while the document still has its old path and made again once
        // the save is done, so that the notification meets an entry made from the saved file.
        AVDocManager::instance().uncache(doc);
        host::driver::saveAs(view, path);
        AVDocManager::instance().cache(doc);
        pn::onCollaborationDocSaved(pn::documentRegistry(), doc);
    }

    static inline std::unique_ptr<vt::TempFolder> maps_;
    vt::TempFolder folder_;
    vt::ScopedEnv env_;
    std::string family_;
    std::string archive_;
    std::vector<std::string> imported_;
    std::vector<std::string> exported_;
    host::PDPage exportedPage_;
    int savedAs_ = 0;
};

TEST_F(CollaborationDocsTest, PackageDocumentsAreRecognisedByPlaceAndManifest) {
    const std::string pdf = makePackage("pkg");
    fs::copy_file(maps_->pathOf("map.pdf"), fs::path(family_) / "map.pdf");
    fs::copy_file(maps_->pathOf("map.pdf"), fs::path(family_) / "pkg/sub/other.pdf");
    // The family folder's path already ends in a slash, so names are appended to it directly here
    // and in the other tests.
    const std::string folder = family_ + "pkg/";
    const struct {
        std::string path;
        bool package;
    } cases[] = {
        {family_ + "map.pdf", false},         // the family folder itself
        {folder + "sub/map.pdf", true},       // named by the manifest
        {folder + "SUB/Map.PDF", true},       // letter case ignored
        {folder + "sub/other.pdf", false},    // another PDF of the package
        {maps_->pathOf("map.pdf"), false},    // outside the family folder
        {family_ + "none/sub/map.pdf", false} // no manifest
    };
    // The manifest is filled by the call itself, and its contents are checked only where the path
    // was accepted. The path with other letter case names no file of that spelling on a
    // case-sensitive file system, yet it has to be recognised.
    for (const auto& c : cases) {
        vantorel::twx::PackageManifest manifest;
        EXPECT_EQ(pn::isPackageDocument(String(c.path), manifest), c.package) << c.path;
        if (c.package) {
            EXPECT_EQ(manifest.archive.toStdString(), archive_);
            EXPECT_EQ(manifest.path.toStdString(), folder + "manifest.kvx");
        }
    }
    (void)pdf;
}

TEST_F(CollaborationDocsTest, OpeningRegistersAndImportsAndTheSameNameWritesTheArchive) {
    const std::string pdf = makePackage("pkg");
    const host::AVDoc view = openPackage(pdf);
    ASSERT_NE(pn::findDocumentEntry(pn::documentRegistry(), view), nullptr);
    EXPECT_EQ(imported_, std::vector<std::string>{family_ + "pkg/markups.twx"});

    // Saving under the path the manifest names counts as saving the package: the export goes to
    // the archive outside the working folder, and the entry stays for later saves.
    saveAs(view, pdf);
    EXPECT_EQ(exported_, std::vector<std::string>{archive_});
    EXPECT_TRUE(exportedPage_);
    EXPECT_NE(pn::findDocumentEntry(pn::documentRegistry(), view), nullptr);

    // An ordinary document leaves the registry alone.
    const host::AVDoc plain = host::driver::open(maps_->pathOf("map.pdf"));
    // This is the same map, but opened from outside the family folder, so the one entry left is
    // the package's.
    pn::onCollaborationDocOpened(pn::documentRegistry(), plain);
    EXPECT_EQ(pn::documentRegistry().size(), 1u);
}

TEST_F(CollaborationDocsTest, AnArchiveThatCannotBeWrittenOffersSavingElsewhere) {
    const std::string pdf = makePackage("pkg");
    const host::AVDoc view = openPackage(pdf);
    // Both the folder and the archive lose their write permission, so the archive can neither be
    // overwritten nor replaced by a new file.
    fs::permissions(folder_.pathOf("archives"), fs::perms::owner_read | fs::perms::owner_exec);
    fs::permissions(archive_, fs::perms::owner_read);
    // The recording answerer has to be in place before the save, because the message box comes up
    // inside the save notification.
    platform::RecordingAnswerer script;
    platform::ScopedAnswerer scope(script);
    saveAs(view, pdf);
    EXPECT_TRUE(exported_.empty());
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text,
              "Vantorel Toolbar does not have Write permissions to the folder that contains your file. You must "
              "save your file in another folder.");
    // The refusal leads on to Save As exactly once, after the box and in place of the export.
    EXPECT_EQ(savedAs_, 1);
}

TEST_F(CollaborationDocsTest, SavingUnderAnotherNameForgetsTheEntryAndKeepsAFileSavedIntoTheFolder) {
    // Elsewhere: the working folder goes.
    const std::string first = makePackage("one");
    const host::AVDoc away = openPackage(first);
    const std::string elsewhere = folder_.pathOf("saved.pdf");
    // The new path is not the manifest's map, so the document stops being a package document: its
    // entry goes, and the working folder with it, since nothing uses the folder any more.
    saveAs(away, elsewhere);
    EXPECT_EQ(pn::findDocumentEntry(pn::documentRegistry(), away), nullptr);
    EXPECT_FALSE(fs::exists(family_ + "one"));
    EXPECT_TRUE(fs::exists(elsewhere));
    saveAs(away, elsewhere);  // a later save of the new file does nothing here
    EXPECT_TRUE(exported_.empty());

    // Into the working folder (where Save As starts): the new file stays.
    const std::string second = makePackage("two");
    const host::AVDoc inside = openPackage(second);
    // The copy lands beside the package's map. Deleting the working folder here, as in the first
    // half, would destroy the file the user has just saved, so the whole folder is kept and only
    // the entry goes.
    const std::string copy = family_ + "two/sub/copy.pdf";
    saveAs(inside, copy);
    EXPECT_EQ(pn::findDocumentEntry(pn::documentRegistry(), inside), nullptr);
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(CollaborationDocsTest, ClosingAPackageDocumentDeletesItsWorkingFolder) {
    const std::string pdf = makePackage("pkg");
    const host::AVDoc view = openPackage(pdf);
    pn::CollaborationDocEntry* entry = pn::findDocumentEntry(pn::documentRegistry(), view);
    ASSERT_NE(entry, nullptr);
    // The folder is removed by a direct call on the entry rather than by closing the view. The
    // archive lies outside the folder and has to survive.
    EXPECT_TRUE(pn::removePackageFolder(*entry));
    EXPECT_FALSE(fs::exists(family_ + "pkg"));
    EXPECT_TRUE(fs::exists(archive_));
}

TEST_F(CollaborationDocsTest, MarkupPrerequisitesAreCheckedInOrder) {
    // One text serves all the calls below: each refusal overwrites it with its own message, and
    // the last check shows that success leaves it alone.
    wxString text;
    EXPECT_FALSE(pn::checkMarkupPrerequisites(host::AVDoc(), text));
    EXPECT_EQ(text.utf8_string(), "There is no open document.");

    // Annotations may not be made in a document whose security refuses them.
    const std::string locked = folder_.pathOf("locked.pdf");
    // The locked file is made from the georegistered map, so its refusal can come only from the
    // document's permissions and not from the page.
    const vt::CommandResult encrypted = vt::runCommand("qpdf --encrypt '' owner 256 --modify-other=n --annotate=n -- " +
                                                       vt::shellQuoted(maps_->pathOf("map.pdf")) + " " +
                                                       vt::shellQuoted(locked) + " 2>&1");
    ASSERT_TRUE(encrypted.ok()) << encrypted.output << vt::missingTool("qpdf");
    const host::AVDoc lockedView = host::driver::open(locked);
    EXPECT_FALSE(pn::isCommentingAllowed(host::avDocGetPDDoc(lockedView)));
    EXPECT_FALSE(pn::checkMarkupPrerequisites(lockedView, text));
    EXPECT_EQ(text.utf8_string(), "The document is not enabled for commenting in Adobe Reader.");

    // This page allows comments but has no registration, so it passes the permission check and
    // stops at the next one.
    const std::string plainPath = pdfgeo_test::writePdf(folder_, "plain.pdf", kPlainPage);
    const host::AVDoc plain = host::driver::open(plainPath);
    EXPECT_TRUE(pn::isCommentingAllowed(host::avDocGetPDDoc(plain)));
    EXPECT_FALSE(pn::checkMarkupPrerequisites(plain, text));
    EXPECT_EQ(text.utf8_string(), "The current page is not GeoRegistered.");

    const host::AVDoc map = host::driver::open(maps_->pathOf("map.pdf"));
    // A known text is put in first, because a leftover refusal could not be told from a new one.
    text = "unchanged";
    EXPECT_TRUE(pn::checkMarkupPrerequisites(map, text));
    EXPECT_EQ(text.utf8_string(), "unchanged");
}

TEST_F(CollaborationDocsTest, APackageDocumentWithoutMapframesShowsTheRefusalAndImportsNothing) {
    // The package is laid out by hand because makePackage always copies the georegistered map. The
    // flat PDF is written to the scratch folder first, and its bytes are then copied to the path
    // the manifest names.
    const fs::path folder = fs::path(family_) / "flat";
    fs::create_directories(folder);
    const std::string pdf = (folder / "flat.pdf").string();
    vt::writeFile(pdf, vt::readFile(pdfgeo_test::writePdf(folder_, "flat.pdf", kPlainPage)));
    vt::writeFile((folder / "markups.twx").string(), "<twx/>");
    vt::writeFile(folder_.pathOf("flat.twz"), "archive");
    ASSERT_TRUE(vantorel::twx::writePackageManifest(String(folder.string()), String(folder_.pathOf("flat.twz")),
                                                    String(pdf), String(), String((folder / "markups.twx").string())));
    platform::RecordingAnswerer script;
    platform::ScopedAnswerer scope(script);
    const host::AVDoc view = openPackage(pdf);
    // Registration comes whether or not the markups can be imported, so a later save or close
    // still finds the entry. Only the import is held back.
    EXPECT_NE(pn::findDocumentEntry(pn::documentRegistry(), view), nullptr);
    EXPECT_TRUE(imported_.empty());
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "The current page is not GeoRegistered.");
}

} // namespace
