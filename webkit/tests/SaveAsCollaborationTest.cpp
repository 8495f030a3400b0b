// The "Save as" collaboration-file item on the viewer's recorded menus, and
// its handler on a package document whose save dialog is answered through
// the dialog seam.
#include "webkit/SaveAsCollaboration.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/Driver.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "plugin/ShellServices.h"
#include "plugin/notification/CollaborationDocs.h"
#include "plugin/tests/NotificationsFixture.h"
#include "testsupport/Command.h"
#include "twx/PackageManifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace vt = vantorel::testing;
namespace pn = plotwise::notification;
using vantorel::libacro::MenuItemRef;
using vantorel::libacro::MenuRef;
using vantorel::toolkit::String;
using vantorel::webkit::SaveAsMenuLocator;

// The titles of the menu's items, with the item names where asked.
std::vector<std::string> itemsOf(host::AVMenu menu, bool names = false) {
    // Names and titles are both needed by the tests: the added items share one name and can be
    // told apart only by title.
    std::vector<std::string> items;
    for (int i = 0; i < host::avMenuGetNumMenuItems(menu); ++i) {
        // The acquired item is owned by the reference and given back at the end of each pass.
        const MenuItemRef item(host::avMenuAcquireMenuItemByIndex(menu, i));
        items.push_back(names ? host::atomToString(host::avMenuItemGetName(item.get()))
                              : host::avMenuItemGetTitle(item.get()));
    }
    return items;
}

class SaveAsMenuTest : public ::testing::Test {
protected:
    // Initializing again gives every test the default menus; doing it in TearDown too keeps added
    // or removed items from reaching later tests.
    void SetUp() override { host::avAppInitialize(host::AppConfig{}); }
    void TearDown() override { host::avAppInitialize(host::AppConfig{}); }
    // Each call returns a new owning reference. As a temporary it lasts to the end of the full
    // expression, so passing its get() straight into a call is sound, but storing that pointer
    // would not be.
    static MenuRef fileMenu() { return MenuRef::byName(host::avAppGetMenubar(), "File"); }
};

TEST_F(SaveAsMenuTest, WithoutASaveAsSubmenuTheItemsFollowSaveAsInOrder) {
    SaveAsMenuLocator locator(host::avAppGetMenubar());
    locator.addItem("A");
    locator.addItem("B");
    const std::string ours = vantorel::webkit::kSaveAsCollaborationItem;
    // The default menu has SaveAs at index 2 and Close at 3. The first item goes in at 3 and the
    // second at 4, pushing Close to 5, so the order of the calls is kept.
    EXPECT_EQ(itemsOf(fileMenu().get(), true), (std::vector<std::string>{"Open", "Save", "SaveAs", ours, ours, "Close"}));
    // In the File menu itself the title gets the prefix "Save as ", which an entry inside a
    // submenu does without.
    EXPECT_EQ(itemsOf(fileMenu().get())[3], "Save as A");
    EXPECT_EQ(itemsOf(fileMenu().get())[4], "Save as B");
    // A later locator starts again right after "SaveAs".
    SaveAsMenuLocator(host::avAppGetMenubar()).addItem("C");
    EXPECT_EQ(itemsOf(fileMenu().get())[3], "Save as C");
}

TEST_F(SaveAsMenuTest, WithASaveAsSubmenuTheItemsGoToItsEndUnchanged) {
    MenuRef submenu(host::avMenuNew("Save as", "SaveAsSubmenu"));
    const MenuItemRef first(host::avMenuItemNew("PDF", "SaveAsPdf", host::AVMenu(), false, host::AVIcon()));
    host::avMenuAddMenuItem(submenu.get(), first.get(), 0);
    // release() hands the submenu over to the item that holds it; the local reference must not
    // free it as well. The test gets at it again below through the holder.
    const MenuItemRef holder(host::avMenuItemNew("Save as", "SaveAsSubmenu", submenu.release(), false,
                                                 host::AVIcon()));
    // Index 3 puts the holder right after SaveAs, before Close.
    host::avMenuAddMenuItem(fileMenu().get(), holder.get(), 3);

    SaveAsMenuLocator locator(host::avAppGetMenubar());
    locator.addItem("A");
    locator.addItem("B");
    const MenuRef held(host::avMenuItemAcquireSubmenu(holder.get()));
    // The items follow the existing PDF entry, and their titles carry no prefix.
    EXPECT_EQ(itemsOf(held.get()), (std::vector<std::string>{"PDF", "A", "B"}));
    // The File menu must not receive the items as well.
    EXPECT_EQ(itemsOf(fileMenu().get(), true),
              (std::vector<std::string>{"Open", "Save", "SaveAs", "SaveAsSubmenu", "Close"}));
    EXPECT_EQ(itemsOf(held.get(), true)[2], vantorel::webkit::kSaveAsCollaborationItem);
}

TEST_F(SaveAsMenuTest, WithNeitherMenuNothingIsAdded) {
    // Without the File menu there is neither a submenu nor a SaveAs item to follow, so addItem
    // must do nothing rather than fail.
    host::avMenuRemove(fileMenu().get());
    SaveAsMenuLocator locator(host::avAppGetMenubar());
    locator.addItem("A");
    EXPECT_FALSE(MenuItemRef::byName(host::avAppGetMenubar(), vantorel::webkit::kSaveAsCollaborationItem));
}

// A view of the map registered as a package document whose folder lies in
// the scratch folder.
class SaveAsCollaborationTest : public plugin_test::NotificationsTest {
protected:
    void SetUp() override {
        // Comes first because the scratch folder and the map used below are provided by the base
        // fixture.
        NotificationsTest::SetUp();
        // The registry is shared by the whole process, so records left by other tests are dropped.
        pn::documentRegistry().clear();
        // The counter is static and goes on across tests: package-1, then package-2. No test meets
        // the files of an earlier one, and copy_file, which fails on an existing target, finds the
        // name free.
        packageFolder_ = folder().pathOf("package-" + std::to_string(++round_));
        std::filesystem::create_directories(packageFolder_);
        pdf_ = packageFolder_ + "/site plan.pdf";
        std::filesystem::copy_file(mapPath(), pdf_);
        vt::writeFile(packageFolder_ + "/markups.twx", "<twx/>");
        vt::writeFile(packageFolder_ + "/markups.kml", "<kml/>");
        archive_ = folder().pathOf("received.twz");
        vt::writeFile(archive_, "archive");
        view_ = openMap(pdf_);
        // Indexing with the view creates its record; the handler finds the package of the front
        // document through this entry.
        pn::CollaborationDocEntry& entry = pn::documentRegistry()[view_];
        // Only the path is set and no manifest is written, so the file's existence later shows
        // whether the handler wrote one.
        entry.manifest.path = String(packageFolder_ + "/manifest.kvx");
        entry.manifest.archive = String(archive_);
        entry.manifest.pdf = String(pdf_);
        entry.manifest.kml = String(packageFolder_ + "/markups.kml");
        entry.manifest.twx = String(packageFolder_ + "/markups.twx");
        // Replaces the real export with one that notes target and page, so the tests can check the
        // request without producing an archive.
        vantorel::plugin::ShellServices::instance().exportAnnotations = [this](host::PDPage page,
                                                                                 const String& target) {
            exports_.push_back(target.toStdString());
            exportedPage_ = page;
        };
    }
    void TearDown() override {
        pn::documentRegistry().clear();
        NotificationsTest::TearDown();
    }
    // Reads one element of the written manifest with xmllint, so the check does not depend on the
    // program's own reader. For "archive" the query is string(/manifest/archive), which yields an
    // empty text if the element is absent.
    std::string manifestValue(const char* element) const {
        const vt::CommandResult result = vt::runCommand("xmllint --xpath 'string(/manifest/" + std::string(element) +
                                                        ")' " + vt::shellQuoted(packageFolder_ + "/manifest.kvx"));
        EXPECT_TRUE(result.ok()) << result.output << vt::missingTool("xmllint");
        std::string value = result.output;
        // xmllint ends its output with a line break; just that one is taken off, so a value is
        // otherwise compared exactly.
        if (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    static inline int round_ = 0;
    std::string packageFolder_;
    std::string pdf_;
    std::string archive_;
    host::AVDoc view_;
    std::vector<std::string> exports_;
    host::PDPage exportedPage_;
};

TEST_F(SaveAsCollaborationTest, TheChosenPathBecomesTheManifestsArchiveAndTheExportsTarget) {
    EXPECT_TRUE(vantorel::webkit::isSaveAsCollaborationEnabled());
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    const std::string chosen = folder().pathOf("copy.twz");
    // Queued beforehand, because the dialog is answered while the handler is still running.
    answerer.queueFileAnswer({true, {chosen}, 0});
    vantorel::webkit::onSaveAsCollaborationFile();

    ASSERT_EQ(answerer.fileDialogs().size(), 1u);
    const platform::FileDialogRequest& asked = answerer.fileDialogs()[0];
    EXPECT_EQ(asked.kind, platform::FileDialogKind::Save);
    EXPECT_EQ(asked.title, "Save As Vantorel Collaboration File");
    // The dialog opens in the folder of received.twz, not in the package folder where the PDF
    // lies.
    EXPECT_EQ(asked.folder, folder().path() + "/");
    // The suggested name is that of the PDF, "site plan.pdf", without its extension, and not that
    // of the received archive.
    EXPECT_EQ(asked.fileName, "site plan");
    EXPECT_EQ(asked.filter, "Vantorel Collaboration Files (*.twz)|*.twz");
    EXPECT_TRUE(asked.confirmOverwrite);

    EXPECT_EQ(manifestValue("archive"), chosen);
    // Only the archive entry changes; the other three paths are written as the record had them.
    EXPECT_EQ(manifestValue("pdf"), pdf_);
    EXPECT_EQ(manifestValue("kml"), packageFolder_ + "/markups.kml");
    EXPECT_EQ(manifestValue("twx"), packageFolder_ + "/markups.twx");
    // The record in memory must follow the file, or a later save would still start from the old
    // archive.
    EXPECT_EQ(pn::findDocumentEntry(pn::documentRegistry(), view_)->manifest.archive, String(chosen));
    EXPECT_EQ(exports_, std::vector<std::string>{chosen});
    // The exported page is the one the view is showing.
    EXPECT_EQ(exportedPage_, host::avPageViewGetPage(host::avDocGetPageView(view_)));
}

TEST_F(SaveAsCollaborationTest, CancelOrADocumentWithoutAPackageChangesNothing) {
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    // No answer has been queued, so the dialog counts as cancelled: it was asked once, but no
    // manifest is written and the record keeps its archive.
    vantorel::webkit::onSaveAsCollaborationFile();
    EXPECT_EQ(answerer.fileDialogs().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(packageFolder_ + "/manifest.kvx"));
    EXPECT_EQ(pn::findDocumentEntry(pn::documentRegistry(), view_)->manifest.archive, String(archive_));

    // A restricted front document offers no item; one without a record
    // neither, and its handler asks nothing.
    host::avDocSetRestricted(view_, true);
    EXPECT_FALSE(vantorel::webkit::isSaveAsCollaborationEnabled());
    // The restriction is lifted again so that the next refusal can come only from the missing
    // record.
    host::avDocSetRestricted(view_, false);
    pn::documentRegistry().clear();
    EXPECT_FALSE(vantorel::webkit::isSaveAsCollaborationEnabled());
    vantorel::webkit::onSaveAsCollaborationFile();
    // Still the one dialog from the cancelled call above; the second call returned before asking.
    EXPECT_EQ(answerer.fileDialogs().size(), 1u);
    EXPECT_TRUE(exports_.empty());
}

} // namespace
