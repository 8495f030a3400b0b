// The stamp menu read back from the host stand-in, over stamp libraries the
// tests write (and qpdf checks), with geo's shell in the test process so
// that choosing a stamp sees a georeferenced front document. The registry
// and the common data folder are scratch folders of each test.
#include "pinlore/RecentStamps.h"
#include "pinlore/StampCatalogue.h"
#include "pinlore/StampIcons.h"
#include "pinlore/StampMenu.h"
#include "pinlore/tests/InProcessGeoFixture.h"

#include "host/AVDoc.h"
#include "host/Driver.h"
#include "host/AVToolbar.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/tests/MenuItemNames.h"
#include "pinlore/PinloreEntry.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/RegistrySettings.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace pin = vantorel::pinlore;
using vantorel::testing::TempFolder;

std::string stampPdfString(const std::string& text) { return "(" + text + ")"; }

// A stamp library of `pages` pages of 200 by 80 points, each a red box on
// white, titled `title`, whose "Pages" name tree (one leaf) lists the keys
// with the 0-based page each names.
std::string stampLibrary(const std::string& title, int pages, const std::vector<std::pair<std::string, int>>& keys) {
    std::vector<std::string> objects;
    const int firstPage = 5;
    std::string kids, names;
    for (int page = 0; page < pages; ++page)
        kids += std::to_string(firstPage + 2 * page) + " 0 R ";
    for (const auto& [key, page] : keys)
        names += stampPdfString(key) + " " + std::to_string(firstPage + 2 * page) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /Names << /Pages 4 0 R >> >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /Title " + stampPdfString(title) + " >>");
    objects.push_back("<< /Names [" + names + "] >>");
    const std::string content = "1 0 0 rg 20 10 160 60 re f";
    for (int page = 0; page < pages; ++page) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 80] /Contents " +
                          std::to_string(firstPage + 2 * page + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The item at the index (not acquired: its menu keeps it).
host::AVMenuItem stampItemAt(host::AVMenu menu, int index) {
    const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, index);
    host::avMenuItemRelease(item);
    return item;
}

// The item's submenu (not acquired: its item keeps it).
host::AVMenu stampSubmenuOf(host::AVMenuItem item) {
    const host::AVMenu menu = host::avMenuItemAcquireSubmenu(item);
    host::avMenuRelease(menu);
    return menu;
}

// The colour 0xRRGGBB at (x, y) of a 32-bit bottom-up BMP icon.
std::uint32_t iconPixel(host::AVIcon icon, int x, int y) {
    const std::vector<std::uint8_t>& bytes = host::avIconGetBytes(icon);
    const int width = bytes[18] | bytes[19] << 8;
    const int height = bytes[22] | bytes[23] << 8;
    const std::uint8_t* pixel = &bytes[54 + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
    return static_cast<std::uint32_t>(pixel[2]) << 16 | pixel[1] << 8 | pixel[0];
}

class StampMenuTest : public pinlore_test::InProcessGeoTest {
protected:
    void SetUp() override {
        InProcessGeoTest::SetUp();
        env_.set("VANTOREL_REGISTRY_DIR", registry_.path());
        pin::stampCatalogue().clear();
        pin::setSelectedStampIndex(pin::kInitialStampIndex);
        pin::stampMenuFlags() = pin::StampMenuFlags();
    }
    void TearDown() override {
        if (menu_)
            host::avMenuRelease(menu_);
        pin::markupUi().stampMenu = host::AVMenu();
        pin::stampCatalogue().clear();
        InProcessGeoTest::TearDown();
    }

    // Writes a library below "GeoStamps" and checks it with qpdf.
    void writeLibrary(const std::string& relative, const std::string& bytes) {
        const std::string path = common_.write("GeoStamps/" + relative, bytes);
        const vantorel::testing::CommandResult check =
            vantorel::testing::runCommand("qpdf --check " + vantorel::testing::shellQuoted(path) + " 2>&1");
        ASSERT_TRUE(check.ok()) << check.output << vantorel::testing::missingTool("qpdf");
    }
    // Runs the step with the scratch folder as the common data folder, only
    // then: geo finds its coordinate-system data in the real one.
    template <class Step>
    void inStampCommon(Step step) {
        vantorel::testing::ScopedEnv common;
        common.set("VANTOREL_COMMON_DIR", common_.path());
        step();
    }
    void makeMenu() {
        inStampCommon([this] {
            menu_ = pin::createStampMenu("PDFS:AddRovUder-Add Stamp");
            pin::markupUi().stampMenu = menu_;
        });
    }
    std::string libraryPath(const std::string& relative) { return common_.pathOf("GeoStamps/" + relative); }

    TempFolder common_{"stamp-common"};
    TempFolder registry_{"stamp-registry"};
    vantorel::testing::ScopedEnv env_;
    host::AVMenu menu_;
};

TEST_F(StampMenuTest, LibraryItemsInTitleOrderWithDrawnIconsAndRecentOnTop) {
    // Two stamps on page 0, one key without "=" and one without a title.
    writeLibrary("Marks.pdf", stampLibrary("Field Marks", 2,
                                           {{"zed=Zulu", 0}, {"alpha=Alpha", 0}, {"loose", 1}, {"notitle=", 1},
                                            {"charlie=Charlie", 1}}));
    makeMenu();
    const std::vector<std::string> top = pinlore_test::menuItemNames(menu_);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0], pin::kRecentMenuItemName);
    EXPECT_EQ(top[1], "PXRW:Sep");
    EXPECT_EQ(top[2].rfind("PXRW:StampDirName", 0), 0u) << top[2];
    EXPECT_EQ(host::avMenuItemGetTitle(stampItemAt(menu_, 2)), "Field Marks");

    // The catalogue in page order, equal pages in reading order.
    const auto& catalogue = pin::stampCatalogue();
    ASSERT_EQ(catalogue.size(), 3u);
    const char* const names[] = {"zed", "alpha", "charlie"};
    const int pages[] = {0, 0, 1};
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(catalogue[i].name.toStdString(), names[i]);
        EXPECT_EQ(catalogue[i].page, pages[i]);
        EXPECT_EQ(catalogue[i].title, "Field Marks");
        EXPECT_EQ(catalogue[i].path.toStdString(), libraryPath("Marks.pdf"));
    }

    // The items in title order, each selecting its own catalogue entry.
    const host::AVMenu library = stampSubmenuOf(stampItemAt(menu_, 2));
    ASSERT_TRUE(library);
    EXPECT_EQ(host::atomToString(host::avMenuGetName(library)), "PDFS:Marks.pdf");
    EXPECT_EQ(pinlore_test::menuItemNames(library),
              (std::vector<std::string>{"PDFS:Stamp:alpha", "PDFS:Stamp:charlie", "PDFS:Stamp:zed"}));
    const host::AVDoc view = openMap();
    const int selects[] = {1, 2, 0};
    for (int index = 0; index < 3; ++index) {
        const host::AVMenuItem item = stampItemAt(library, index);
        SCOPED_TRACE(host::avMenuItemGetTitle(item));
        ASSERT_TRUE(host::avMenuItemExecute(item));
        EXPECT_EQ(pin::selectedStampIndex(), selects[index]);
        // A drawn 20 by 9 icon: the page's white and its red box.
        const host::AVIcon icon = host::avMenuItemGetIcon(item);
        ASSERT_TRUE(icon);
        ASSERT_EQ(host::avIconGetKind(icon), host::IconKind::Bmp);
        const std::vector<std::uint8_t>& bytes = host::avIconGetBytes(icon);
        EXPECT_EQ(bytes[18], 20);
        EXPECT_EQ(bytes[22], 9);
        EXPECT_EQ(bytes[28], 32);
        EXPECT_EQ(iconPixel(icon, 10, 4), 0xFF0000u);
        EXPECT_EQ(iconPixel(icon, 0, 0), pin::kStampIconBackground);
    }
    host::driver::close(view);

    // Neither command: no prepared icons and no sub-folders.
    const host::AVMenuItem recent = stampItemAt(menu_, 0);
    EXPECT_EQ(pinlore_test::menuItemNames(stampSubmenuOf(recent)).size(), 5u);
}

TEST_F(StampMenuTest, EmptyFolderGivesNoLibraryNoRecentAndNoStamp) {
    common_.write("GeoStamps/readme.txt", "no libraries here");
    makeMenu();
    EXPECT_TRUE(pinlore_test::menuItemNames(menu_).empty());
    EXPECT_EQ(pin::selectedStampIndex(), pin::kInitialStampIndex);
    EXPECT_EQ(pin::selectedStampEntry(), nullptr);
}

TEST_F(StampMenuTest, PreparedIconsOnlyAfterLoadAllAndSubfoldersOnlyAfterLoadAdditional) {
    writeLibrary("Marks.pdf", stampLibrary("Field Marks", 2, {{"one=One", 0}, {"two=Two", 1}}));
    writeLibrary("Sub/Deep.pdf", stampLibrary("Deep Marks", 1, {{"deep=Deep", 0}}));
    // A prepared icon for page 1 only: page 2 is drawn.
    const std::vector<std::uint8_t> prepared = pin::encodeBmp32(1, 1, {0x12, 0x34, 0x56});
    common_.write("GeoStamps/Marks_Page_1.bmp", std::string(prepared.begin(), prepared.end()));
    makeMenu();
    EXPECT_EQ(pinlore_test::menuItemNames(menu_).size(), 7u);
    const std::vector<std::string> first = pinlore_test::menuItemNames(menu_);
    EXPECT_EQ(first[0], pin::kRecentMenuItemName);
    EXPECT_EQ((std::vector<std::string>(first.begin() + 3, first.end())),
              (std::vector<std::string>{"PXRW:sep", pin::kLoadStampIconsName, "PXRW:sep",
                                        pin::kLoadAdditionalStampsName}));
    const host::AVMenu library = stampSubmenuOf(stampItemAt(menu_, 2));
    EXPECT_FALSE(host::avMenuItemGetIcon(stampItemAt(library, 0)));
    EXPECT_FALSE(host::avMenuItemGetIcon(stampItemAt(library, 1)));
    EXPECT_EQ(pin::stampCatalogue().size(), 2u);

    inStampCommon([] { pin::loadAllStampIcons(); });
    EXPECT_FALSE(host::avSysWaitCursorOn());
    EXPECT_FALSE(host::avWinViewerLocked());
    std::vector<std::string> names = pinlore_test::menuItemNames(menu_);
    EXPECT_EQ(names.size(), 3u) << "Load All Stamp Icons and Load Additional Stamps are gone";
    const host::AVMenu reloaded = stampSubmenuOf(stampItemAt(menu_, 2));
    const host::AVIcon preparedIcon = host::avMenuItemGetIcon(stampItemAt(reloaded, 0));
    ASSERT_TRUE(preparedIcon);
    EXPECT_EQ(host::avIconGetBytes(preparedIcon), prepared);
    const host::AVIcon drawn = host::avMenuItemGetIcon(stampItemAt(reloaded, 1));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(iconPixel(drawn, 10, 4), 0xFF0000u);

    // The sub-folder's library needs a georeferenced front document.
    inStampCommon([] { pin::loadAdditionalStamps(); });
    EXPECT_EQ(pin::stampCatalogue().size(), 2u);
    const host::AVDoc view = openMap();
    inStampCommon([] { pin::loadAdditionalStamps(); });
    host::driver::close(view);
    names = pinlore_test::menuItemNames(menu_);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[3], "PXRW:PinloreToolbar:Sub");
    EXPECT_EQ(pin::stampCatalogue().size(), 3u);
    const host::AVMenu sub = stampSubmenuOf(stampItemAt(menu_, 3));
    ASSERT_EQ(host::avMenuGetNumMenuItems(sub), 1);
    EXPECT_EQ(host::avMenuItemGetTitle(stampItemAt(sub, 0)), "Deep Marks");
}

TEST_F(StampMenuTest, RefreshRebuildsTheRecentSubmenuOfTheStampButtonOnly) {
    writeLibrary("Marks.pdf", stampLibrary("Field Marks", 2, {{"one=One", 0}, {"two=Two", 1}}));
    makeMenu();
    // The stamp button as the markup toolbar carries it.
    const host::AVToolBar bar = host::avToolBarNew("PDFS:AddRovUder", "Pinlore");
    const host::AVToolButton button =
        host::avToolButtonNew(host::atomFromString("PDFS:AddRovUder-Add Stamp"), host::AVIcon(), true, false);
    host::avToolButtonSetMenu(button, menu_);
    host::avToolBarAddButton(bar, button, false, host::AVToolButton());
    const host::AVMenu recent = stampSubmenuOf(stampItemAt(menu_, 0));
    EXPECT_FALSE(host::avMenuItemIsEnabled(stampItemAt(recent, 0)));

    ASSERT_TRUE(vantorel::toolkit::writeRegistryString("1", pin::kRecentStampsKey, "rovuder_recent1"));
    EXPECT_TRUE(pin::PinloreRefreshRecentMenu(0));
    ASSERT_EQ(host::avMenuGetNumMenuItems(recent), 5);
    EXPECT_EQ(host::avMenuItemGetTitle(stampItemAt(recent, 0)), "Field Marks: Two");
    EXPECT_EQ(pin::selectedStampIndex(), 1);

    // Without a recent item on top the first item's submenu is left alone.
    const host::AVMenuItem recentItem = stampItemAt(menu_, 0);
    host::avMenuItemRemove(recentItem);
    const host::AVMenu library = stampSubmenuOf(stampItemAt(menu_, 1));
    host::avMenuItemRemove(stampItemAt(menu_, 0));
    ASSERT_EQ(host::atomToString(host::avMenuGetName(stampSubmenuOf(stampItemAt(menu_, 0)))), "PDFS:Marks.pdf");
    EXPECT_TRUE(pin::PinloreRefreshRecentMenu(0));
    EXPECT_EQ(pinlore_test::menuItemNames(library), (std::vector<std::string>{"PDFS:Stamp:one", "PDFS:Stamp:two"}));
}

} // namespace
