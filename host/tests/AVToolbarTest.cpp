// Toolbars: names, titles and positions; buttons in order with their
// procedures, kept states, texts and flyout menus.
#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/Error.h"
#include "host/tests/CommandProbe.h"
#include "host/tests/RaisedErrors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace host;

namespace {

using hosttest::expectBadParameter;

// The fixture initialises the application again before each test, and initialising drops the
// toolbars and registered positions, so names such as "PXRW:GISBar" can be reused from one test to
// the next.
class AVToolbarTest : public ::testing::Test {
protected:
    void SetUp() override { avAppInitialize(AppConfig{}); }
};

// Walks the indexes from 0 up to the button count, so the list shows the order on the toolbar as
// well as the names. An empty toolbar gives an empty list.
std::vector<std::string> buttonNames(AVToolBar bar) {
    std::vector<std::string> names;
    for (int i = 0; i < avToolBarGetNumButtons(bar); ++i)
        names.push_back(atomToString(avToolButtonGetName(avToolBarGetButtonByIndex(bar, i))));
    return names;
}

using Probe = hosttest::CommandProbe;
using hosttest::enabledProbe;
using hosttest::markedProbe;
using hosttest::runProbe;

// The button gets an empty icon and is not long-only. It belongs to no toolbar until
// avToolBarAddButton places it, so tests can also use it for additions that are meant to be
// refused.
AVToolButton newButton(const char* name, bool separator = false) {
    return avToolButtonNew(atomFromString(name), AVIcon{}, false, separator);
}

TEST_F(AVToolbarTest, ToolbarsGoByNameWithBoundedTitlesAndRegisteredPositions) {
    // Asking for an unknown name gives an empty handle and raises nothing. It is asked before the
    // toolbar is made so that the later match can only come from avToolBarNew.
    EXPECT_FALSE(avAppGetToolBarByName("PXRW:GISBar"));
    const AVToolBar bar = avToolBarNew("PXRW:GISBar", "Vantorel Cart&elle");
    EXPECT_EQ(avAppGetToolBarByName("PXRW:GISBar"), bar);
    EXPECT_EQ(avToolBarGetName(bar), "PXRW:GISBar");
    EXPECT_EQ(avToolBarGetTitle(bar), "Vantorel Cart&elle");
    EXPECT_EQ(avToolBarGetNumButtons(bar), 0);

    // The limit is counted in bytes and is inclusive: a title of exactly MaxToolBarTitleBytes is
    // accepted and one byte more is refused. A name must also be non-empty and not already taken,
    // whatever title comes with it.
    EXPECT_TRUE(avToolBarNew("Longest", std::string(MaxToolBarTitleBytes, 'x')));
    expectBadParameter([] { avToolBarNew("TooLong", std::string(MaxToolBarTitleBytes + 1, 'x')); });
    expectBadParameter([] { avToolBarNew("PXRW:GISBar", "Twice"); });
    expectBadParameter([] { avToolBarNew("", "No name"); });

    // Positions are kept per toolbar name and per view, replaced when given again.
    AVToolBarPosition position;
    EXPECT_FALSE(avAppGetToolBarPosition("PXRW:GISBar", true, &position));
    // A default-made position goes to one view and a fully different one to the other. The reads
    // below therefore pin the defaults (docked, at the end, offset 0x7FFFFFFF, shown) and would
    // also notice if the two views shared one entry.
    avAppRegisterToolBarPosition("PXRW:GISBar", true, AVToolBarPosition{});
    avAppRegisterToolBarPosition("PXRW:GISBar", false, AVToolBarPosition{false, 2, 30, true});
    ASSERT_TRUE(avAppGetToolBarPosition("PXRW:GISBar", true, &position));
    EXPECT_TRUE(position.docked);
    EXPECT_EQ(position.stack, ToolBarAtEnd);
    EXPECT_EQ(position.offset, 0x7FFFFFFF);
    EXPECT_FALSE(position.hidden);
    ASSERT_TRUE(avAppGetToolBarPosition("PXRW:GISBar", false, &position));
    EXPECT_FALSE(position.docked);
    EXPECT_EQ(position.stack, 2);
    EXPECT_EQ(position.offset, 30);
    EXPECT_TRUE(position.hidden);

    // Initialising again forgets toolbars and positions alike. The old handle is then refused with
    // a bad-parameter error and is not answered from stale data. The position may be asked for
    // with a null pointer when only its presence matters.
    avAppInitialize(AppConfig{});
    EXPECT_FALSE(avAppGetToolBarByName("PXRW:GISBar"));
    EXPECT_FALSE(avAppGetToolBarPosition("PXRW:GISBar", true, nullptr));
    expectBadParameter([&] { avToolBarGetTitle(bar); });
}

// The entries of the menubar's "Toolbars" menu, by name and title.
std::vector<std::string> toolbarsEntries() {
    std::vector<std::string> entries;
    // The menu is acquired, so it has to be released below. When the menubar has no "Toolbars"
    // menu the handle is empty, the loop condition stops at once and the result is an empty list,
    // which the end of the next test relies on.
    const AVMenu menu = avMenubarAcquireMenuByName(avAppGetMenubar(), "Toolbars");
    for (int i = 0; menu && i < avMenuGetNumMenuItems(menu); ++i) {
        // Each item is acquired and released within the same pass, after its name and title have
        // been copied into the string.
        const AVMenuItem item = avMenuAcquireMenuItemByIndex(menu, i);
        entries.push_back(atomToString(avMenuItemGetName(item)) + " " + avMenuItemGetTitle(item));
        avMenuItemRelease(item);
    }
    avMenuRelease(menu);
    return entries;
}

TEST_F(AVToolbarTest, ToolbarsEntriesShowAndHideTheirToolbarInTheViewTheApplicationRunsIn) {
    // Both kinds of run go through the same checks. Initialising at the top of the pass clears the
    // toolbars of the previous one, so the same names can be made again.
    for (const bool inBrowser : {false, true}) {
        SCOPED_TRACE(inBrowser ? "in a browser" : "in its own window");
        AppConfig config;
        config.inBrowser = inBrowser;
        avAppInitialize(config);
        const bool running = !inBrowser;  // the view flipped: external unless in a browser
        avToolBarNew("PXRW:GISBar", "Vantorel Cart&elle");
        avToolBarNew("Other", "Gr\xC3\xBC" "n");
        // An entry is named "Toolbars:" plus the toolbar's whole name, even when that has a colon
        // of its own, as in "Toolbars:PXRW:GISBar". Titles arrive unchanged, with the ampersand
        // and the two-byte UTF-8 letter intact, in the order the toolbars were made.
        EXPECT_EQ(toolbarsEntries(), (std::vector<std::string>{"Toolbars:PXRW:GISBar Vantorel Cart&elle",
                                                               "Toolbars:Other Gr\xC3\xBC" "n"}));

        // A registered position: only its hidden flag changes, and only in
        // the view the application runs in.
        const AVToolBarPosition floating{false, 2, 30, false};
        // Both views start with the same position, so any difference after the entry has run shows
        // which view was written.
        avAppRegisterToolBarPosition("PXRW:GISBar", running, floating);
        avAppRegisterToolBarPosition("PXRW:GISBar", !running, floating);
        const AVMenuItem entry = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Toolbars:PXRW:GISBar");
        ASSERT_TRUE(entry);
        EXPECT_TRUE(avMenuItemIsMarked(entry));
        // A mark means the toolbar is shown. The first run hides it and the second shows it again.
        // The same item handle follows each change, so the entry need not be acquired anew to see
        // its current mark.
        ASSERT_TRUE(avMenuItemExecute(entry));
        AVToolBarPosition position;
        ASSERT_TRUE(avAppGetToolBarPosition("PXRW:GISBar", running, &position));
        EXPECT_TRUE(position.hidden);
        EXPECT_FALSE(position.docked);
        EXPECT_EQ(position.stack, 2);
        EXPECT_EQ(position.offset, 30);
        ASSERT_TRUE(avAppGetToolBarPosition("PXRW:GISBar", !running, &position));
        EXPECT_FALSE(position.hidden);
        EXPECT_FALSE(avMenuItemIsMarked(entry));
        ASSERT_TRUE(avMenuItemExecute(entry));
        EXPECT_TRUE(avMenuItemIsMarked(entry));
        avMenuItemRelease(entry);

        // A toolbar without a position counts as shown; hiding it registers
        // the default position, hidden.
        const AVMenuItem other = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Toolbars:Other");
        EXPECT_TRUE(avMenuItemIsMarked(other));
        ASSERT_TRUE(avMenuItemExecute(other));
        EXPECT_FALSE(avMenuItemIsMarked(other));
        ASSERT_TRUE(avAppGetToolBarPosition("Other", running, &position));
        EXPECT_TRUE(position.hidden);
        EXPECT_TRUE(position.docked);
        EXPECT_EQ(position.stack, ToolBarAtEnd);
        // Hiding created a position for the running view only; the other view still has none,
        // which is why the null pointer is enough here.
        EXPECT_FALSE(avAppGetToolBarPosition("Other", !running, nullptr));
        avMenuItemRelease(other);
    }

    // Without the "Toolbars" menu a new toolbar gets no entry.
    const AVMenuItem toolbars = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Toolbars");
    // The menubar is still the one from the last pass of the loop. Removing the item that carries
    // the "Toolbars" menu takes the menu away with it, but the handle acquired here still has to
    // be released.
    avMenuItemRemove(toolbars);
    avMenuItemRelease(toolbars);
    EXPECT_TRUE(avToolBarNew("Late", "Late"));
    EXPECT_TRUE(toolbarsEntries().empty());
    EXPECT_FALSE(avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Toolbars:Late"));
}

TEST_F(AVToolbarTest, ButtonsGoBeforeOrAfterOthersAndAreFoundByName) {
    const AVToolBar bar = avToolBarNew("Bar", "Bar");
    // Each row adds one button before or after another; without another, "before" means the front
    // and "after" the end. The order grows as B, then B D, then A B D, then A B C D with C put
    // before D, and finally A B C D E with E put after D.
    const struct {
        const char* name;
        bool before;
        const char* other;
    } adds[] = {{"B", false, nullptr}, {"D", false, nullptr}, {"A", true, nullptr}, {"C", true, "D"}, {"E", false, "D"}};
    for (const auto& a : adds) {
        const AVToolButton other = a.other ? avToolBarGetButtonByName(bar, atomFromString(a.other)) : AVToolButton{};
        avToolBarAddButton(bar, newButton(a.name), a.before, other);
    }
    EXPECT_EQ(buttonNames(bar), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    const AVToolButton c = avToolBarGetButtonByName(bar, atomFromString("C"));
    EXPECT_EQ(avToolButtonGetToolBar(c), bar);
    EXPECT_FALSE(avToolBarGetButtonByName(bar, atomFromString("Z")));
    // Five buttons have the indexes 0 to 4, so 5 is the first one past the end. It gives an empty
    // handle, as an unknown name does.
    EXPECT_FALSE(avToolBarGetButtonByIndex(bar, 5));

    // A button can be on one toolbar at a time, so adding C again is refused, even to the toolbar
    // it is on. The neighbour given for a place must be on the toolbar being added to, so C cannot
    // guide a button into "Elsewhere".
    expectBadParameter([&] { avToolBarAddButton(bar, c, false, AVToolButton{}); });
    const AVToolBar elsewhere = avToolBarNew("Elsewhere", "Elsewhere");
    expectBadParameter([&] { avToolBarAddButton(elsewhere, newButton("F"), true, c); });

    // Removing takes the button off its toolbar without ending it: the handle keeps its name,
    // reports no toolbar and can be added somewhere else.
    avToolButtonRemove(c);
    EXPECT_EQ(buttonNames(bar), (std::vector<std::string>{"A", "B", "D", "E"}));
    EXPECT_FALSE(avToolButtonGetToolBar(c));
    avToolBarAddButton(elsewhere, c, false, AVToolButton{});
    EXPECT_EQ(buttonNames(elsewhere), (std::vector<std::string>{"C"}));
    expectBadParameter([] { avToolButtonGetName(AVToolButton{}); });
}

TEST_F(AVToolbarTest, ProceduresGiveKeptStatesAndADisabledButtonDoesNotRun) {
    const AVToolBar bar = avToolBarNew("PXRW:GISBar", "Vantorel");
    // Each row says whether the button is a separator, which procedures it gets, what those would
    // answer, and the state expected after an update. "PXRW:PREFS" has no procedures, so it is
    // enabled and unmarked although its probe holds marked. "PXRW:Sep" has both, answering yes,
    // yet a separator stays disabled and unmarked.
    const struct {
        const char* name;
        bool separator, withEnabledProc, withMarkedProc, enabled, marked;
        bool expectEnabled, expectMarked;
    } cases[] = {
        {"PXRW:GeoTool", false, true, true, true, true, true, true},
        {"PXRW:CartelleX", false, true, true, false, false, false, false},
        {"PXRW:PREFS", false, false, false, true, true, true, false},
        {"PXRW:Sep", true, true, true, true, true, false, false},
    };
    // Sized before any button is made, because the buttons are given the addresses of the elements
    // as client data. Growing the vector later could move the probes and leave those addresses
    // dangling.
    std::vector<Probe> probes(std::size(cases));
    std::vector<AVToolButton> buttons;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        probes[i] = Probe{c.enabled, c.marked};
        const AVToolButton b = newButton(c.name, c.separator);
        avToolBarAddButton(bar, b, false, AVToolButton{});
        avToolButtonSetExecuteProc(b, runProbe, &probes[i]);
        if (c.withEnabledProc)
            avToolButtonSetComputeEnabledProc(b, enabledProbe, &probes[i]);
        if (c.withMarkedProc)
            avToolButtonSetComputeMarkedProc(b, markedProbe, &probes[i]);
        buttons.push_back(b);
    }
    // Adding a button or setting its procedures does not compute its state. Both flags are false
    // until the first update, even for the buttons that turn out enabled.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const AVToolButtonState before = avToolButtonGetState(buttons[i]);
        EXPECT_FALSE(before.enabled || before.marked) << cases[i].name << ": no update yet";
    }
    avToolBarUpdateButtonStates(bar);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const AVToolButtonState state = avToolButtonGetState(buttons[i]);
        EXPECT_EQ(state.enabled, c.expectEnabled) << c.name;
        EXPECT_EQ(state.marked, c.expectMarked) << c.name;
        EXPECT_EQ(avToolButtonIsEnabled(buttons[i]), c.expectEnabled) << c.name;
        EXPECT_EQ(avToolButtonIsMarked(buttons[i]), c.expectMarked) << c.name;
        // Read after the direct questions above, so that the difference counts only the asking
        // done by avToolButtonExecute.
        const int asked = probes[i].enabledAsked;
        // Execute answers whether the procedure ran. A disabled button or a separator answers
        // false, and its probe counts no run.
        EXPECT_EQ(avToolButtonExecute(buttons[i]), c.expectEnabled) << c.name;
        EXPECT_EQ(probes[i].runs, c.expectEnabled ? 1 : 0) << c.name;
        if (c.withEnabledProc && !c.separator) {
            EXPECT_EQ(probes[i].enabledAsked, asked + 1) << c.name << ": running asks first";
        }
    }

    // Kept states change only with the next update; running asks afresh.
    probes[1].enabled = true;
    EXPECT_FALSE(avToolButtonGetState(buttons[1]).enabled);
    EXPECT_TRUE(avToolButtonExecute(buttons[1]));
    avToolBarUpdateButtonStates(bar);
    EXPECT_TRUE(avToolButtonGetState(buttons[1]).enabled);
}

TEST_F(AVToolbarTest, ButtonsKeepIconTextsDisplayModeAndFlyoutMenu) {
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const AVIcon icon = avIconFromBytes(png.data(), png.size());
    const AVToolButton button = avToolButtonNew(atomFromString("PXRW:PLOTWISE_GPS_Button"), icon, true, false);
    EXPECT_EQ(avToolButtonGetIcon(button), icon);
    EXPECT_TRUE(avToolButtonIsLongOnly(button));
    EXPECT_FALSE(avToolButtonIsSeparator(button));
    // The same icon is passed here as for the button above, so the empty result comes from the
    // separator flag and not from a missing icon.
    const AVToolButton separator = avToolButtonNew(atomFromString("PXRW:Sep"), icon, false, true);
    EXPECT_FALSE(avToolButtonGetIcon(separator)) << "a separator has no icon";

    avToolButtonSetDisplayMode(button, 3);
    EXPECT_EQ(avToolButtonGetDisplayMode(button), 3);
    expectBadParameter([&] { avToolButtonSetDisplayMode(button, -1); });
    avToolButtonSetHelpText(button, "GeoTrack - Displays the Current Position of an Attached GPS Device.");
    EXPECT_EQ(avToolButtonGetHelpText(button), "GeoTrack - Displays the Current Position of an Attached GPS Device.");
    const TextObj label = textFromUtf8("GeoTrack");
    avToolButtonSetLabelText(button, label, 600);
    // The text object is destroyed before the label is read back, so the button must hold the text
    // itself and not the caller's object.
    textDestroy(label);
    EXPECT_EQ(avToolButtonGetLabelText(button), "GeoTrack");
    EXPECT_EQ(avToolButtonGetLabelPriority(button), 600);

    // The flyout menu is the button's: its items are found through it, it has
    // a place (the menubar refuses it), and a new flyout menu replaces it.
    const AVMenu gps = avMenuNew("Cartelle GPS", "PXRW:GPS");
    const AVMenuItem flag = avMenuItemNew("Show Flag", "PXRW:PLOTWISE_GPS_FLAG", AVMenu{}, false, AVIcon{});
    // The index 99 lies far past the end of an empty menu. The item is simply appended, and it is
    // found at index 0 further down.
    avMenuAddMenuItem(gps, flag, 99);
    avMenuItemRelease(flag);
    avToolButtonSetMenu(button, gps);
    // The test gives up its own hold on the menu. From here the button alone keeps it alive, and
    // the handle gps stays usable for as long as the button has it.
    avMenuRelease(gps);
    const AVMenu flyout = avToolButtonGetMenu(button);
    ASSERT_EQ(flyout, gps);
    const AVMenuItem found = avMenuAcquireMenuItemByIndex(flyout, 0);
    // The title is changed through the item found in the flyout menu and read back through the
    // first handle, which shows that both name one item and that the button did not take a copy of
    // the menu.
    avMenuItemSetTitle(found, "Hide Flag");
    avMenuItemRelease(found);
    EXPECT_EQ(avMenuItemGetTitle(flag), "Hide Flag");
    expectBadParameter([&] { avMenubarAddMenu(avAppGetMenubar(), flyout, 0); });
    const AVMenu other = avMenuNew("Other", "Other");
    // The menu already has its place on the first button, and the target is a separator. The call
    // is refused, and the first button keeps the menu until the next line replaces it.
    expectBadParameter([&] { avToolButtonSetMenu(separator, flyout); });
    // Replacing the flyout menu ends the button's hold on the old one. As the test released gps
    // earlier, nothing keeps it and its handle is refused from then on.
    avToolButtonSetMenu(button, other);
    EXPECT_EQ(avToolButtonGetMenu(button), other);
    expectBadParameter([&] { avMenuGetTitle(gps); });  // held by nothing any more
    // Removing the flyout menu takes it off the button.
    avMenuRemove(other);
    EXPECT_FALSE(avToolButtonGetMenu(button));
    // The test still has its own hold on this menu from avMenuNew, separate from the button's, so
    // it is released even though the menu was removed.
    avMenuRelease(other);
}

} // namespace
