// The markup toolbar and menus read back from the host stand-in, with geo's
// table played by a fake that translates by bracketing the message id and
// records its boxes and commands, so that every title shows that it went
// through geo.
#include "pinlore/MarkupMenus.h"
#include "pinlore/tests/MenuItemNames.h"

#include "host/AVApp.h"
#include "host/Atom.h"
#include "host/HFT.h"
#include "libacro/AVDocManager.h"
#include "pinlore/MarkupIcons.h"
#include "pinlore/PinloreEntry.h"
#include "pinlore/PlotwiseCalls.h"
#include "plugin/exported/Selectors.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace pin = vantorel::pinlore;

// One line per call, in call order. The fakes are bare function pointers in a table and can carry
// no state, so they write to this shared string. Tests compare the whole text, so an unexpected
// extra call fails them too.
std::string& geoLog() {
    static std::string log;
    return log;
}
// The answer fakeCheck gives. It outlives a single test, so start() puts it back to true.
bool& geoAllowsMarkups() {
    static bool allows = true;
    return allows;
}

std::string bracketed(const char* id) { return std::string("[") + id + "]"; }

// The size counts the terminating NUL, so at most size - 1 characters are kept and the returned
// length leaves the NUL out. The size must be at least 1, because the subtraction is done unsigned
// and 0 would wrap round to no limit.
std::int32_t fakeTranslateToBuffer(const char* id, char* buffer, std::int32_t size) {
    const std::string text = bracketed(id).substr(0, static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<std::int32_t>(text.size());
}
host::TextObj fakeTranslateToText(const char* id) { return host::textFromUtf8(bracketed(id)); }
void fakeMessageBox(const char* text) { geoLog() += std::string("box ") + text + "\n"; }
// Hands out the process's real document manager, not a fake, so code under test sees its true
// state; here that means no document.
bool fakeDocumentManager(vantorel::libacro::AVDocManager** manager) {
    *manager = &vantorel::libacro::AVDocManager::instance();
    return true;
}
// A null flag is logged as 9, which keeps it apart from a flag that points to 0 or 1.
bool fakeImport(const std::uint8_t* flag) {
    geoLog() += "import " + std::to_string(flag ? *flag : 9) + "\n";
    return false;
}
// The text is written on refusal alone. When markups are allowed the caller's string stays as it
// was, which is how the refusal text comes out empty.
bool fakeCheck(wxString* text) {
    if (!geoAllowsMarkups())
        *text = "There is no open document.";
    return geoAllowsMarkups();
}
void fakeLaunch() { geoLog() += "launch\n"; }

// Runs when the table is acquired from the server that start() registers. Entries are found by
// number, so each selector here must be the one pinlore calls for that procedure.
host::HFT provideFakeGeo(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 45);
    // The auto parameter accepts each fake with its own pointer type. The cast then drops that
    // type, so the compiler cannot notice a fake whose signature differs from the one the caller
    // casts back to; keep them equal by hand.
    const auto put = [table](std::uint32_t selector, auto procedure) {
        host::hftReplaceEntry(table, selector, reinterpret_cast<host::HFTEntry>(procedure), 0);
    };
    put(16, &fakeImport);
    put(21, &fakeDocumentManager);
    put(32, &fakeTranslateToBuffer);
    put(34, &fakeTranslateToText);
    put(35, &fakeMessageBox);
    put(39, &fakeLaunch);
    put(42, &fakeCheck);
    return table;
}

// A distinct small BMP per icon: the id is its last byte.
void writeIcons(const std::string& folder) {
    // The ids 100 to 119 take in each icon number the tests expect, the lowest being 102 and the
    // highest 119.
    for (int id = 100; id < 120; ++id) {
        std::vector<unsigned char> bytes(62, 0);
        bytes[0] = 'B';
        bytes[1] = 'M';
        // The low byte of the file size field. A size of 62 fits into it, so the field's higher
        // bytes can stay zero.
        bytes[2] = static_cast<unsigned char>(bytes.size());
        bytes.back() = static_cast<unsigned char>(id);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the markup interface is installed.
        std::ofstream(folder + "/" + std::to_string(id) + ".bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
}

// A missing icon gives 0, which no written icon carries, so it shows up as a mismatch instead of a
// crash.
int iconId(host::AVIcon icon) { return icon ? host::avIconGetBytes(icon).back() : 0; }

class MarkupMenusTest : public ::testing::Test {
protected:
    // The order matters: the host must run before a table server can be registered, and the table,
    // the icon files and their folder must be in place before the install, which translates titles
    // and loads icons. A test may call this several times, so it also resets the state shared
    // through the process.
    void start(int majorVersion) {
        host::AppConfig config;
        config.majorVersion = majorVersion;
        host::avAppInitialize(config);
        host::hftServerNew("PXRW:PLOTWISE:HFT", &provideFakeGeo, nullptr, nullptr);
        pin::geo::setTable(host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0));
        writeIcons(icons.path());
        pin::setMarkupIconFolder(icons.path());
        // Drops what an earlier start() in this process left behind, so the install begins from a
        // default state.
        pin::markupUi() = pin::MarkupUi();
        // Cleared before the install, not after it, so a call logged by the install itself would
        // show up in the tests that compare the log.
        geoLog().clear();
        geoAllowsMarkups() = true;
        pin::installMarkupUserInterface();
    }
    // Takes the fake table away from pinlore, so that nothing run after this test still calls the
    // fakes.
    void TearDown() override { pin::geo::setTable(host::HFT()); }

    // The reference is given back at once, so the result is borrowed and callers must not release
    // it.
    host::AVMenu menu(const std::string& name) {
        const host::AVMenu found = host::avMenubarAcquireMenuByName(host::avAppGetMenubar(), name);
        host::avMenuRelease(found);  // the menubar keeps it
        return found;
    }

    // Lives as long as the fixture, so the icon files stay on disk for the whole test.
    vantorel::testing::TempFolder icons;
};

// Title and help texts come back in brackets, so they went through geo; the labels come back bare,
// so they did not.
TEST_F(MarkupMenusTest, ToolbarButtonsInOrderWithLabelsHelpAndIcons) {
    start(11);
    const host::AVToolBar bar = host::avAppGetToolBarByName("PDFS:AddRovUder");
    ASSERT_TRUE(bar);
    EXPECT_EQ(host::avToolBarGetTitle(bar), "[Vantorel Pin&lore]");
    struct Expected {
        const char* label;
        int icon;
        const char* help;
    };
    // Rows stand in button order, because the loop matches them by index.
    const Expected expected[] = {
        {"Add Text", 102, "[Add GeoNote]"},         {"Add Rectangle", 107, "[Add Quadrel]"},
        {"Add Line", 108, "[Add Tarvin]"},          {"Add Polyline", 104, "[Add Vexil]"},
        {"Add Polygon", 105, "[Add Meskel]"},       {"Add Stamp", 103, "[Add GeoStamp]"},
        {"Collaboration", 111, "[Vantorel Collaboration Tools - Filter, Import, Export, and Delete Pinlores.]"},
    };
    // Fatal, so that the loop never asks for a button that is not there.
    ASSERT_EQ(host::avToolBarGetNumButtons(bar), 7);
    for (int index = 0; index < 7; ++index) {
        const Expected& want = expected[index];
        SCOPED_TRACE(want.label);
        const host::AVToolButton button = host::avToolBarGetButtonByIndex(bar, index);
        // A button is named by the toolbar's name, a hyphen and the label with its space, as in
        // "PDFS:AddRovUder-Add Text".
        EXPECT_EQ(host::atomToString(host::avToolButtonGetName(button)), std::string("PDFS:AddRovUder-") + want.label);
        EXPECT_EQ(host::avToolButtonGetLabelText(button), want.label);
        EXPECT_EQ(host::avToolButtonGetLabelPriority(button), 600);
        EXPECT_EQ(host::avToolButtonGetHelpText(button), want.help);
        EXPECT_EQ(iconId(host::avToolButtonGetIcon(button)), want.icon);
        EXPECT_TRUE(host::avToolButtonIsLongOnly(button));
    }
    const host::AVMenu stamps = host::avToolButtonGetMenu(host::avToolBarGetButtonByIndex(bar, 5));
    ASSERT_TRUE(stamps);
    // The menu's name is the full name of its button with "Stamps" appended and no separator.
    EXPECT_EQ(host::atomToString(host::avMenuGetName(stamps)), "PDFS:AddRovUder-Add StampStamps");
    const host::AVMenu flyout = host::avToolButtonGetMenu(host::avToolBarGetButtonByIndex(bar, 6));
    ASSERT_TRUE(flyout);
    EXPECT_EQ(host::atomToString(host::avMenuGetName(flyout)), "PXRW:KrlqInfoSub");
    EXPECT_EQ(pinlore_test::menuItemNames(flyout).size(), 6u);
}

// A button's tooltip names the tool as its menu item does: the item's
// title without its mnemonic mark.
TEST_F(MarkupMenusTest, EachButtonsTipNamesItsMenuItem) {
    start(11);
    const host::AVToolBar bar = host::avAppGetToolBarByName("PDFS:AddRovUder");
    const host::AVMenu textMenu = menu("PXRW:PinloreToolbarSub");
    ASSERT_TRUE(bar && textMenu);
    // Six of the seven buttons: the last one, Collaboration, has a descriptive sentence as its
    // help text and not an item title. Button and item are paired by index, so both must keep the
    // same order.
    for (int index = 0; index < 6; ++index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(textMenu, index);
        std::string title = host::avMenuItemGetTitle(item);
        host::avMenuItemRelease(item);
        // Turns a title such as "[&Export Pinlores]" into "[Export Pinlores]".
        title.erase(std::remove(title.begin(), title.end(), '&'), title.end());
        EXPECT_EQ(host::avToolButtonGetHelpText(host::avToolBarGetButtonByIndex(bar, index)), title);
    }
}

TEST_F(MarkupMenusTest, MenusByHostVersion) {
    const std::vector<std::string> tools = {"PXRW:RovUder", "PXRW:Kadrant", "PXRW:Tarvin", "PXRW:Vexil",
                                            "PXRW:Meskel",  "PXRW:GeoStamp", "PXRW:KrlqInfo"};
    struct Case {
        int version;
        std::vector<std::string> extra;
    };
    // Hosts 10 and 11 get the seven tool items alone. Host 9 gets a separator and the show item
    // after them, nine names in total.
    for (const Case& test : {Case{11, {}}, Case{10, {}}, Case{9, {"PXRW:SEP002", "PXRW:ZelkShowMI"}}}) {
        SCOPED_TRACE("host version " + std::to_string(test.version));
        start(test.version);
        std::vector<std::string> expected = tools;
        expected.insert(expected.end(), test.extra.begin(), test.extra.end());
        const host::AVMenu textMenu = menu("PXRW:PinloreToolbarSub");
        ASSERT_TRUE(textMenu);
        EXPECT_EQ(pinlore_test::menuItemNames(textMenu), expected);
        EXPECT_EQ(host::avMenuGetTitle(textMenu), "[Vantorel &Pinlore]");

        // The product menu is made before "Tools" and carries the markup menu at index 1.
        const host::AVMenu product = menu("PXRW:ZVQ");
        ASSERT_TRUE(product);
        // Adding 1 demands that the product menu stands directly before "Tools", not just
        // somewhere to its left.
        EXPECT_EQ(host::avMenubarGetMenuIndex(host::avAppGetMenubar(), product) + 1,
                  host::avMenubarGetMenuIndex(host::avAppGetMenubar(), menu("Tools")));
        EXPECT_EQ(pinlore_test::menuItemNames(product),
                  (std::vector<std::string>{"PXRW:DummyTop", "PXRW:PinloreToolbar", "PXRW:DBSep", "PXRW:BottomTop"}));
        const host::AVMenuItem item =
            host::avMenubarAcquireMenuItemByName(host::avAppGetMenubar(), "PXRW:PinloreToolbar");
        EXPECT_EQ(host::avMenuItemGetTitle(item), "[Pin&lore Toolbar]");
        host::avMenuItemRelease(item);
    }
}

TEST_F(MarkupMenusTest, CollaborationSubmenuItemsTitlesAndIcons) {
    start(11);
    const host::AVMenu collaboration = menu("PXRW:KrlqInfoSub");
    ASSERT_TRUE(collaboration);
    EXPECT_EQ(host::avMenuGetTitle(collaboration), "[Collaboration]");
    struct Expected {
        const char* name;
        const char* title;
        int icon;
    };
    // The filter item shares icon 111 with the toolbar's Collaboration button.
    const Expected expected[] = {
        {"PXRW:PinloresViewFilter", "[Pinlores View &Filter]", 111},
        {"PXRW:KrlqImportData", "[&Import as Pinlores]", 113},
        {"PXRW:KrlqDelData", "[&Delete Pinlores]", 114},
        {"PXRW:KrlqExpData", "[&Export Pinlores]", 112},
        {"PXRW:P2PC", "[&Peer-to-Peer Collaboration]", 116},
        {"PXRW:QMZ", "[Vantorel &Collaboration Manager]", 119},
    };
    ASSERT_EQ(host::avMenuGetNumMenuItems(collaboration), 6);
    for (int index = 0; index < 6; ++index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(collaboration, index);
        EXPECT_EQ(host::atomToString(host::avMenuItemGetName(item)), expected[index].name);
        EXPECT_EQ(host::avMenuItemGetTitle(item), expected[index].title);
        EXPECT_EQ(iconId(host::avMenuItemGetIcon(item)), expected[index].icon);
        // Reached even after a failed check, since EXPECT does not leave the loop; an ASSERT above
        // would skip this release.
        host::avMenuItemRelease(item);
    }
}

TEST_F(MarkupMenusTest, WithoutADocumentOnlyImportAndCollaborationAreEnabled) {
    start(9);
    const host::AVMenubar bar = host::avAppGetMenubar();
    struct Case {
        const char* item;
        bool enabled;
    };
    // The fake check would allow markups here, yet the tool items are disabled, so geo's answer
    // alone does not enable them. The parent item KrlqInfo has to stay enabled, or import and the
    // manager below it could not be reached.
    for (const Case& test : {Case{"PXRW:RovUder", false}, Case{"PXRW:GeoStamp", false}, Case{"PXRW:KrlqInfo", true},
                             Case{"PXRW:KrlqImportData", true}, Case{"PXRW:QMZ", true},
                             Case{"PXRW:PinloresViewFilter", false}}) {
        const host::AVMenuItem item = host::avMenubarAcquireMenuItemByName(bar, test.item);
        ASSERT_TRUE(item) << test.item;
        EXPECT_EQ(host::avMenuItemIsEnabled(item), test.enabled) << test.item;
        host::avMenuItemRelease(item);
    }
    const host::AVToolBar toolbar = host::avAppGetToolBarByName("PDFS:AddRovUder");
    EXPECT_FALSE(host::avToolButtonIsEnabled(host::avToolBarGetButtonByIndex(toolbar, 0)));
    EXPECT_TRUE(host::avToolButtonIsEnabled(host::avToolBarGetButtonByIndex(toolbar, 6)));

    // Import without a document asks geo with a zero flag: the user chooses.
    const host::AVMenuItem import = host::avMenubarAcquireMenuItemByName(bar, "PXRW:KrlqImportData");
    // Executing succeeds although fakeImport returns false: the import's result is not the result
    // of the menu item.
    EXPECT_TRUE(host::avMenuItemExecute(import));
    host::avMenuItemRelease(import);
    EXPECT_EQ(geoLog(), "import 0\n");
}

TEST_F(MarkupMenusTest, ShowToolbarItemFollowsTheToolbarsEntry) {
    start(9);
    const host::AVMenubar bar = host::avAppGetMenubar();
    const host::AVMenuItem show = host::avMenubarAcquireMenuItemByName(bar, "PXRW:ZelkShowMI");
    ASSERT_TRUE(show);
    const host::AVMenuItem entry = pin::findToolbarMenuItem();
    ASSERT_TRUE(entry);
    EXPECT_EQ(host::atomToString(host::avMenuItemGetName(entry)), "Toolbars:PDFS:AddRovUder");
    // Two rounds cover both directions, hiding and showing, whichever state the toolbar starts in.
    for (int round = 0; round < 2; ++round) {
        const bool shown = host::avMenuItemIsMarked(entry);
        EXPECT_FALSE(host::avMenuItemIsMarked(show));  // asks updateToolbarMenuTitle, which never marks
        // The title offers the opposite of the present state. Keep this check after the one for
        // the mark, which is what runs updateToolbarMenuTitle.
        EXPECT_EQ(host::avMenuItemGetTitle(show), shown ? "[&Hide Pinlore Toolbar]" : "[&Show Pinlore Toolbar]");
        EXPECT_TRUE(host::avMenuItemExecute(show));
        EXPECT_NE(host::avMenuItemIsMarked(entry), shown);
    }
    // findToolbarMenuItem returns an acquired item, so it is released here like the one looked up
    // by name.
    host::avMenuItemRelease(entry);
    host::avMenuItemRelease(show);
}

TEST_F(MarkupMenusTest, RefusalAndNoDocumentMessagesGoThroughGeo) {
    start(11);
    geoAllowsMarkups() = false;
    EXPECT_EQ(pin::markupRefusalText(), "There is no open document.");
    geoAllowsMarkups() = true;
    EXPECT_EQ(pin::markupRefusalText(), "");
    // The bracketed id has 2002 characters. The expected "[" and 998 x's make 999, what a buffer
    // of 1000 holds beside its NUL, so the closing bracket is cut off and a long message is
    // shortened, not overrun. The newline comes from fakeMessageBox.
    pin::showTranslatedMessage(std::string(2000, 'x'));
    EXPECT_EQ(geoLog(), "box [" + std::string(998, 'x') + "\n");
    geoLog().clear();
    static std::string text = "Text";
    // The button's tool text is passed by address. Without a document the message is the one call
    // that reaches geo.
    pin::markupButtonExecute(&text);
    EXPECT_EQ(geoLog(), "box [The application cannot invoke the Pinlore Toolbar without a document.]\n");
}

} // namespace
