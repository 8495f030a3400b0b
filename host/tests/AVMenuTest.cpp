// Menus: the standard menubar, positions, separators, compute procedures,
// submenus, removal and lifetime, icons and popup answers.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/tests/CommandProbe.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace host;

namespace {

using hosttest::expectBadParameter;

// The menubar handle is fetched when the fixture is built, before SetUp initialises the
// application, so the tests rely on the handle staying valid across avAppInitialize while the
// menus behind it are reset.
class AVMenuTest : public ::testing::Test {
protected:
    void SetUp() override { avAppInitialize(AppConfig{}); }
    AVMenubar bar = avAppGetMenubar();
};

// What a menu holds, as names; separators show as "-".
std::vector<std::string> itemNames(AVMenu menu) {
    std::vector<std::string> names;
    for (int i = 0; i < avMenuGetNumMenuItems(menu); ++i) {
        // Each acquired item is released within its pass. A reference left behind here would keep
        // items alive and upset the tests that expect an item to end when it is removed.
        const AVMenuItem item = avMenuAcquireMenuItemByIndex(menu, i);
        names.push_back(avMenuItemIsSeparator(item) ? "-" : atomToString(avMenuItemGetName(item)));
        avMenuItemRelease(item);
    }
    return names;
}

// Lists the internal names rather than the titles, top-level menus only, and gives back each
// reference it acquires.
std::vector<std::string> menuNames(AVMenubar bar) {
    std::vector<std::string> names;
    for (int i = 0; i < avMenubarGetNumMenus(bar); ++i) {
        const AVMenu menu = avMenubarAcquireMenuByIndex(bar, i);
        names.push_back(atomToString(avMenuGetName(menu)));
        avMenuRelease(menu);
    }
    return names;
}

using Probe = hosttest::CommandProbe;
using hosttest::enabledProbe;
using hosttest::markedProbe;
using hosttest::runProbe;

TEST_F(AVMenuTest, StandardMenubarHasTheNamesPlugInsLookFor) {
    EXPECT_EQ(menuNames(bar), (std::vector<std::string>{"File", "Edit", "View", "Tools", "Help"}));
    // Prefs, AboutExtensions and Toolbars are submenus, not menus of the bar itself, yet the
    // lookup by name has to find them too. An empty list means that the menu exists and holds
    // nothing.
    const struct {
        const char* menu;
        std::vector<std::string> items;
    } cases[] = {
        {"File", {"Open", "Save", "SaveAs", "Close"}},
        {"Edit", {"Prefs"}},
        {"Prefs", {}},
        {"Help", {"AboutExtensions", "-"}},
        {"AboutExtensions", {}},
        {"View", {"Toolbars", "PrevPage", "NextPage", "ZoomIn", "ZoomOut"}},
        {"Toolbars", {}},
        {"Tools", {}},
    };
    for (const auto& c : cases) {
        const AVMenu menu = avMenubarAcquireMenuByName(bar, c.menu);
        ASSERT_TRUE(menu) << c.menu;
        EXPECT_EQ(itemNames(menu), c.items) << c.menu;
        avMenuRelease(menu);
    }
    // itemNames shows a separator as "-" whatever it is called, so the name by which the end of
    // the group is found needs a check of its own.
    const AVMenuItem end = avMenubarAcquireMenuItemByName(bar, "endAboutPlugInGroup");
    ASSERT_TRUE(end);
    EXPECT_TRUE(avMenuItemIsSeparator(end));
    avMenuItemRelease(end);
    // An unknown name gives a null handle and raises no error.
    EXPECT_FALSE(avMenubarAcquireMenuByName(bar, "PXRW:ZVQ"));
    EXPECT_FALSE(avMenubarAcquireMenuItemByName(bar, "Nothing"));

    // A new session starts from the standard menubar again.
    const AVMenu extra = avMenuNew("Extra", "Extra");
    avMenubarAddMenu(bar, extra, 0);
    // The menubar's own hold keeps the menu in place once the creator's reference is gone, so it
    // is the new session that takes it out.
    avMenuRelease(extra);
    avAppInitialize(AppConfig{});
    EXPECT_EQ(menuNames(bar), (std::vector<std::string>{"File", "Edit", "View", "Tools", "Help"}));
    EXPECT_FALSE(avMenubarAcquireMenuByName(bar, "Extra"));
}

TEST_F(AVMenuTest, ItemsAndMenusGoAtTheirPositionsAndPastTheEndAppends) {
    const AVMenu menu = avMenuNew("Vanto&rel", "PXRW:ZVQ");
    const struct {
        const char* name;
        int position;
    } adds[] = {{"top", 0}, {"bottom", 1}, {"end", 99}, {"middle", 1}, {"first", 0}};
    // The list grows as top; top, bottom; top, bottom, end; then "middle" at 1 pushes "bottom"
    // along, and "first" at 0 pushes everything. Position 99 in a list of two simply appends.
    for (const auto& a : adds) {
        const AVMenuItem item = avMenuItemNew(a.name, a.name, AVMenu{}, false, AVIcon{});
        avMenuAddMenuItem(menu, item, a.position);
        EXPECT_EQ(avMenuItemGetParentMenu(item), menu);
        avMenuItemRelease(item);
    }
    EXPECT_EQ(itemNames(menu), (std::vector<std::string>{"first", "top", "middle", "bottom", "end"}));
    // Five items have indexes 0 to 4, so 5 is the first one past the end. Reading out of range
    // gives null, whereas adding at a negative position is an error.
    EXPECT_FALSE(avMenuAcquireMenuItemByIndex(menu, 5));
    EXPECT_FALSE(avMenuAcquireMenuItemByIndex(menu, -1));

    // Into the menubar just before "Tools", as a product menu goes.
    const AVMenu tools = avMenubarAcquireMenuByName(bar, "Tools");
    const int toolsIndex = avMenubarGetMenuIndex(bar, tools);
    // Adding at the index of "Tools" puts the new menu there and moves "Tools" one place on, from
    // 3 to 4.
    avMenubarAddMenu(bar, menu, toolsIndex);
    EXPECT_EQ(menuNames(bar), (std::vector<std::string>{"File", "Edit", "View", "PXRW:ZVQ", "Tools", "Help"}));
    EXPECT_EQ(avMenubarGetMenuIndex(bar, menu), toolsIndex);
    EXPECT_EQ(avMenuGetParentMenubar(menu), bar);
    avMenuRelease(tools);

    const AVMenu last = avMenuNew("Last", "Last");
    avMenubarAddMenu(bar, last, 1000);
    // Six menus already fill indexes 0 to 5, so position 1000 comes down to 6.
    EXPECT_EQ(avMenubarGetMenuIndex(bar, last), 6);
    // Something with a place must be removed before it goes elsewhere; a
    // negative position is refused.
    expectBadParameter([&] { avMenubarAddMenu(bar, last, 0); });
    const AVMenu loose = avMenuNew("Loose", "Loose");
    expectBadParameter([&] { avMenubarAddMenu(bar, loose, -1); });
    const AVMenuItem placed = avMenuAcquireMenuItemByIndex(menu, 0);
    expectBadParameter([&] { avMenuAddMenuItem(loose, placed, 0); });
    // The refused calls must leave nothing behind: -1 says that neither the item nor the menu got
    // a place.
    EXPECT_EQ(avMenuGetMenuItemIndex(loose, placed), -1);
    EXPECT_EQ(avMenubarGetMenuIndex(bar, loose), -1);
    avMenuItemRelease(placed);
    avMenuRelease(loose);
    avMenuRelease(last);
    avMenuRelease(menu);
}

TEST_F(AVMenuTest, ComputeProceduresDecideEnabledMarkedAndWhetherAnItemRuns) {
    // Without compute procedures an item counts as enabled and unmarked. The separator's
    // procedures both answer true and it still is neither enabled nor marked and does not run.
    const struct {
        const char* title;
        bool withEnabledProc, withMarkedProc, enabled, marked;
        bool expectEnabled, expectMarked, expectRun;
    } cases[] = {
        {"Plain", false, false, true, false, true, false, true},
        {"Enabled", true, true, true, true, true, true, true},
        {"Disabled", true, false, false, false, false, false, false},
        {"-", true, true, true, true, false, false, false},  // a separator
    };
    for (const auto& c : cases) {
        // A fresh probe for each case starts its counters at zero. The item holds its address, so
        // the probe has to live until the item is released at the end of the pass.
        Probe probe{c.enabled, c.marked};
        const AVMenuItem item = avMenuItemNew(c.title, "PXRW:Item", AVMenu{}, false, AVIcon{});
        avMenuItemSetExecuteProc(item, runProbe, &probe);
        if (c.withEnabledProc)
            avMenuItemSetComputeEnabledProc(item, enabledProbe, &probe);
        if (c.withMarkedProc)
            avMenuItemSetComputeMarkedProc(item, markedProbe, &probe);
        EXPECT_EQ(avMenuItemIsSeparator(item), std::string(c.title) == "-") << c.title;
        EXPECT_EQ(avMenuItemIsEnabled(item), c.expectEnabled) << c.title;
        EXPECT_EQ(avMenuItemIsMarked(item), c.expectMarked) << c.title;
        // The checks above have already asked the enabled procedure, so the count is taken here.
        // Running must ask exactly once more, also for the disabled item, which then does not run.
        const int askedBefore = probe.enabledAsked;
        EXPECT_EQ(avMenuItemExecute(item), c.expectRun) << c.title;
        EXPECT_EQ(probe.runs, c.expectRun ? 1 : 0) << c.title;
        if (c.withEnabledProc && std::string(c.title) != "-") {
            EXPECT_EQ(probe.enabledAsked, askedBefore + 1) << c.title << ": running asks first";
        }
        avMenuItemRelease(item);
    }

    // Without an execute procedure nothing runs; clearing one stops it.
    Probe probe;
    const AVMenuItem item = avMenuItemNew("Item", "PXRW:Item", AVMenu{}, true, AVIcon{});
    EXPECT_TRUE(avMenuItemIsLongOnly(item));
    EXPECT_FALSE(avMenuItemExecute(item));
    avMenuItemSetExecuteProc(item, runProbe, &probe);
    avMenuItemSetExecuteProc(item, nullptr, nullptr);
    EXPECT_FALSE(avMenuItemExecute(item));
    EXPECT_EQ(probe.runs, 0);
    avMenuItemRelease(item);
}

TEST_F(AVMenuTest, SubmenusAreFoundThroughTheMenubarAndGoWithTheirItem) {
    // Product menu > "PXRW:CartelleToolbar" > submenu > "PXRW:KRLQM" > "GeoMeasure".
    const AVMenu product = avMenuNew("Vanto&rel", "PXRW:ZVQ");
    avMenubarAddMenu(bar, product, 3);
    // The branch is built from the inside out, because an item takes its submenu when it is
    // created.
    const AVMenu toolbarSub = avMenuNew("Vanto&rel", "PXRW:CartelleToolbarSub");
    const AVMenu measure = avMenuNew("GeoMeasure", "PXRW:KRLQMeasure");
    const AVMenuItem length = avMenuItemNew("Measure &Length", "PXRW:KRLQMLength", AVMenu{}, false, AVIcon{});
    avMenuAddMenuItem(measure, length, 0);
    const AVMenuItem measureItem = avMenuItemNew("Geo&Measure", "PXRW:KRLQM", measure, false, AVIcon{});
    // The submenu gets its parent as soon as the item is made, before that item is in any menu.
    // This is the place that makes a second item for the same submenu an error below.
    EXPECT_EQ(avMenuGetParentMenuItem(measure), measureItem);
    avMenuAddMenuItem(toolbarSub, measureItem, 0);
    const AVMenuItem toolbarItem = avMenuItemNew("&Vantorel Toolbar", "PXRW:CartelleToolbar", toolbarSub, false, AVIcon{});
    avMenuAddMenuItem(product, toolbarItem, 0);
    // A submenu with a place cannot carry a second item.
    expectBadParameter([&] { avMenuItemNew("Again", "Again", measure, false, AVIcon{}); });
    // Nor may an item end up inside its own submenu.
    expectBadParameter([&] { avMenuAddMenuItem(measure, toolbarItem, 0); });

    // The lookup goes down through two levels of submenus and gives the same handle as the one
    // created, with a reference of its own that has to be released.
    const AVMenu found = avMenubarAcquireMenuByName(bar, "PXRW:KRLQMeasure");
    EXPECT_EQ(found, measure);
    avMenuRelease(found);
    const AVMenuItem foundItem = avMenubarAcquireMenuItemByName(bar, "PXRW:KRLQMLength");
    EXPECT_EQ(foundItem, length);
    avMenuItemRelease(foundItem);
    const AVMenu sub = avMenuItemAcquireSubmenu(measureItem);
    EXPECT_EQ(sub, measure);
    avMenuRelease(sub);

    // Only the creators' references are left: removing the top item takes the
    // whole branch out of the menubar, and releasing them ends it.
    avMenuRelease(measure);
    avMenuRelease(toolbarSub);
    // From here measureItem is held by its place in toolbarSub alone, and the two submenus by the
    // items that carry them. The test still holds toolbarItem, length and product.
    avMenuItemRelease(measureItem);
    // Removal takes the item out of the product menu but does not end it, since the creator's
    // reference remains until the release further down.
    avMenuItemRemove(toolbarItem);
    EXPECT_FALSE(avMenubarAcquireMenuByName(bar, "PXRW:KRLQMeasure"));
    EXPECT_FALSE(avMenubarAcquireMenuItemByName(bar, "PXRW:KRLQM"));
    EXPECT_EQ(avMenuGetNumMenuItems(product), 0);
    EXPECT_EQ(avMenuItemGetTitle(length), "Measure &Length");  // still referenced
    // The last reference goes, and with it the item, its submenu, measureItem and the measure
    // menu. Using a handle of something that has ended raises BadParameter, as the next two checks
    // show.
    avMenuItemRelease(toolbarItem);
    expectBadParameter([&] { avMenuItemGetTitle(toolbarItem); });
    expectBadParameter([&] { avMenuGetTitle(measure); });
    // The referenced item lost its place with its menu and lives on.
    EXPECT_FALSE(avMenuItemGetParentMenu(length));
    avMenuItemRelease(length);
    expectBadParameter([&] { avMenuItemGetTitle(length); });
    avMenuRelease(product);
}

TEST_F(AVMenuTest, RemovalTakesThingsOutAndReleaseEndsWhatHasNoPlace) {
    // A host menu removed from the menubar while referenced stays usable.
    const AVMenu help = avMenubarAcquireMenuByName(bar, "Help");
    // The reference acquired above keeps the menu and its items together while it has no place, so
    // the same handle can be added again at the front.
    avMenuRemove(help);
    EXPECT_EQ(menuNames(bar), (std::vector<std::string>{"File", "Edit", "View", "Tools"}));
    EXPECT_FALSE(avMenuGetParentMenubar(help));
    EXPECT_EQ(itemNames(help), (std::vector<std::string>{"AboutExtensions", "-"}));
    avMenubarAddMenu(bar, help, 0);
    EXPECT_EQ(avMenubarGetMenuIndex(bar, help), 0);
    avMenuRelease(help);

    // A host item held by nobody goes when removed.
    const AVMenuItem save = avMenubarAcquireMenuItemByName(bar, "Save");
    // The parent is fetched while the item still has one. This call hands out no reference, so
    // file is not released.
    const AVMenu file = avMenuItemGetParentMenu(save);
    // Releasing before removing leaves the menu as the only holder, so the removal ends the item
    // at once and its handle is refused afterwards.
    avMenuItemRelease(save);
    avMenuItemRemove(save);
    expectBadParameter([&] { avMenuItemGetName(save); });
    EXPECT_EQ(itemNames(file), (std::vector<std::string>{"Open", "SaveAs", "Close"}));

    // Releasing more than acquired is refused; null is ignored.
    const AVMenuItem loose = avMenuItemNew("Loose", "Loose", AVMenu{}, false, AVIcon{});
    // The item was never put in a menu, so its creator's reference is the only thing that keeps it
    // and one release ends it.
    avMenuItemRelease(loose);
    expectBadParameter([&] { avMenuItemRelease(loose); });
    avMenuItemRelease(AVMenuItem{});
    avMenuRelease(AVMenu{});
    // A null handle is ignored by the two releases but refused by a query.
    expectBadParameter([&] { avMenuGetNumMenuItems(AVMenu{}); });
}

TEST_F(AVMenuTest, TitlesComeAsNarrowTextsOrTextObjects) {
    const TextObj title = textFromUtf16(u"Geo\u00dcberblick");
    const AVMenu menu = avMenuNewWithText(title, "PXRW:Text");
    // The character U+00DC comes out as the two UTF-8 bytes C3 9C. The literal is split because
    // the "b" that follows would otherwise be read as another hex digit of the escape.
    EXPECT_EQ(avMenuGetTitle(menu), "Geo\xc3\x9c" "berblick");
    const AVMenuItem item = avMenuItemNewWithText(title, "PXRW:TextItem", AVMenu{}, false, AVIcon{});
    EXPECT_EQ(avMenuItemGetTitle(item), "Geo\xc3\x9c" "berblick");
    textSetUtf8(title, "S&how Flag");
    avMenuItemSetTitleWithText(item, title);
    EXPECT_EQ(avMenuItemGetTitle(item), "S&how Flag");
    avMenuItemSetTitle(item, "&Hide Flag");
    EXPECT_EQ(avMenuItemGetTitle(item), "&Hide Flag");
    // The text object stays the caller's: it served the menu, the item and, with changed contents,
    // the new title, and is destroyed here while menu and item still exist.
    textDestroy(title);
    avMenuItemRelease(item);
    avMenuRelease(menu);
}

TEST_F(AVMenuTest, IconsKeepBmpOrPngBytesAndRefuseOthers) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
    // Everything but the two leading letters stays zero and the icon is still accepted, so the
    // fields inside the headers play no part in recognising a BMP.
    std::vector<std::uint8_t> bmp(14 + 40, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    const AVIcon pngIcon = avIconFromBytes(png.data(), png.size());
    const AVIcon bmpIcon = avIconFromBytes(bmp.data(), bmp.size());
    EXPECT_EQ(avIconGetKind(pngIcon), IconKind::Png);
    EXPECT_EQ(avIconGetBytes(pngIcon), png);
    EXPECT_EQ(avIconGetKind(bmpIcon), IconKind::Bmp);
    EXPECT_EQ(avIconGetBytes(bmpIcon), bmp);
    const AVMenuItem item = avMenuItemNew("Geo&Tool", "PXRW:KRLQ_GeoTool", AVMenu{}, false, bmpIcon);
    EXPECT_EQ(avMenuItemGetIcon(item), bmpIcon);
    avMenuItemRelease(item);

    // The PNG entry has seven bytes, one short of the signature. The GIF entry has 15, more than a
    // BMP file header, so it is refused for its leading bytes and not for its length.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        {'B', 'M', 0, 0},                                // shorter than a BMP file header
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a},         // cut signature
        {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& bytes : refused)
        expectBadParameter([&] { avIconFromBytes(bytes.data(), bytes.size()); });
    // A size of 20 would be long enough, so here it is the null pointer that has to be refused.
    expectBadParameter([&] { avIconFromBytes(nullptr, 20); });
}

TEST_F(AVMenuTest, PopupsAnswerTheQueuedItemInOrderAndNoneOtherwise) {
    const AVMenu popup = avMenuNew("GeoMeasure", "PLOTWISE:Measure");
    Probe off{false};
    const char* titles[] = {"Measure Length", "Measure &Area", "-", "Disabled"};
    std::vector<AVMenuItem> items;
    for (const char* title : titles) {
        // The handles are kept for the comparisons below although the references are released: the
        // popup menu holds the items. Position 99 appends each, which keeps items[i] in step with
        // titles[i].
        items.push_back(avMenuItemNew(title, title, AVMenu{}, false, AVIcon{}));
        avMenuAddMenuItem(popup, items.back(), 99);
        avMenuItemRelease(items.back());
    }
    avMenuItemSetComputeEnabledProc(items[3], enabledProbe, &off);
    // A submenu's items may be picked too.
    const AVMenu sub = avMenuNew("More", "More");
    const AVMenuItem deep = avMenuItemNew("Deep", "Deep", AVMenu{}, false, AVIcon{});
    avMenuAddMenuItem(sub, deep, 0);
    avMenuItemRelease(deep);
    const AVMenuItem subItem = avMenuItemNew("More", "More", sub, false, AVIcon{});
    avMenuRelease(sub);
    avMenuAddMenuItem(popup, subItem, 99);
    avMenuItemRelease(subItem);

    EXPECT_FALSE(avMenuDoPopUp(popup)) << "nothing queued";
    // No value stands for a popup closed without a choice. A disabled item, a separator and an
    // unknown title give the same null answer as that.
    const struct {
        std::optional<std::string> queued;
        AVMenuItem answer;
    } cases[] = {
        {"Measure Length", items[0]},
        {std::nullopt, AVMenuItem{}},
        {"Measure Area", items[1]},  // without its "&"
        {"Measure &Area", items[1]},
        {"Deep", deep},
        {"Disabled", AVMenuItem{}},
        {"-", AVMenuItem{}},
        {"Unknown", AVMenuItem{}},
    };
    // All answers are queued before the first popup opens, so the second loop also proves that
    // they are used first in, first out.
    for (const auto& c : cases)
        driver::queuePopupAnswer(c.queued);
    // Each popup uses up one answer even when it matches nothing: "Unknown" must be gone too, or
    // the popup after the loop would not find the queue empty.
    for (const auto& c : cases)
        EXPECT_EQ(avMenuDoPopUp(popup), c.answer) << c.queued.value_or("none");
    EXPECT_FALSE(avMenuDoPopUp(popup)) << "the queue is used up";

    driver::queuePopupAnswer("Measure Length");
    avAppInitialize(AppConfig{});
    const AVMenu fresh = avMenuNew("Fresh", "Fresh");
    // The title equals the queued answer, so an answer that outlived the new session would pick
    // this item and the check would fail.
    const AVMenuItem item = avMenuItemNew("Measure Length", "x", AVMenu{}, false, AVIcon{});
    avMenuAddMenuItem(fresh, item, 0);
    EXPECT_FALSE(avMenuDoPopUp(fresh)) << "a new session forgets queued answers";
    avMenuItemRelease(item);
    avMenuRelease(fresh);
}

// Whoever shows the menus and toolbars learns of every change of what they
// hold, and of nothing else: asking states or setting the same title again
// changes nothing shown.
int menusChangedCalls = 0;
void countMenusChanged(void*) { ++menusChangedCalls; }
// The answer does not matter: it is the setting of a marked procedure, which makes the item
// markable, that has to count as a change.
bool countedNeverMarked(void*) { return false; }

TEST_F(AVMenuTest, ChangesOfWhatShowsAreCountedAndTold) {
    const AVMenu tools = avMenubarAcquireMenuByName(bar, "Tools");
    const AVMenuItem item = avMenuItemNew("Count", "TEST:Counted", AVMenu{}, false, AVIcon{});
    const AVToolBar toolbar = avToolBarNew("TEST:Counted:Bar", "Counted");
    const AVToolButton button = avToolButtonNew(atomFromString("TEST:Counted:Button"), AVIcon{}, false, false);
    // The cases run in this order on the same item and button and build on each other: "same
    // title" repeats what the case before it set, and the removals need what was added earlier.
    const struct {
        const char* what;
        std::function<void()> act;
        bool counted;
    } cases[] = {
        {"item added", [&] { avMenuAddMenuItem(tools, item, 0); }, true},
        {"item retitled", [&] { avMenuItemSetTitle(item, "Counted"); }, true},
        {"same title", [&] { avMenuItemSetTitle(item, "Counted"); }, false},
        {"states asked", [&] { avMenuItemIsEnabled(item); avMenuItemIsMarked(item); }, false},
        {"made markable", [&] { avMenuItemSetComputeMarkedProc(item, &countedNeverMarked, nullptr); }, true},
        {"run", [&] { avMenuItemExecute(item); }, false},
        {"item removed", [&] { avMenuItemRemove(item); }, true},
        {"button added", [&] { avToolBarAddButton(toolbar, button, false, AVToolButton{}); }, true},
        {"position", [&] { avAppRegisterToolBarPosition("TEST:Counted:Bar", true, AVToolBarPosition{}); }, true},
        {"button removed", [&] { avToolButtonRemove(button); }, true},
    };
    avAppSetMenusChangedProc(&countMenusChanged, nullptr);
    for (const auto& c : cases) {
        // The revision and the callback are checked separately, each against its state just before
        // the action. Both checks ask for at least one step, so an action may count more than
        // once.
        const std::uint64_t before = avAppMenusRevision();
        menusChangedCalls = 0;
        c.act();
        EXPECT_EQ(avAppMenusRevision() > before, c.counted) << c.what;
        EXPECT_EQ(menusChangedCalls > 0, c.counted) << c.what;
    }
    // The callback is taken off before the clean-up, which is why the new session below raises the
    // revision without a call.
    avAppSetMenusChangedProc(nullptr, nullptr);
    avMenuItemRelease(item);
    avMenuRelease(tools);
    const std::uint64_t before = avAppMenusRevision();
    menusChangedCalls = 0;
    avAppInitialize(AppConfig{});
    // The revision goes on rising across sessions instead of starting again, so whoever compares
    // it with an older value notices the reset of the menus.
    EXPECT_GT(avAppMenusRevision(), before);
    EXPECT_EQ(menusChangedCalls, 0);
}

} // namespace
