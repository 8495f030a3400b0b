// The bars of a document view on a (virtual) display: the menubar and
// toolbar models as a person sees them, read back from the widgets, and
// real clicks (xdotool) on them running the procedures.
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/Activity.h"
#include "host/Driver.h"
#include "host/GtkBars.h"
#include "host/GtkViewWindows.h"
#include "host/GtkWidgetTree.h"
#include "host/GtkWindows.h"
#include "host/Text.h"
#include "host/tests/PdfFixtures.h"
#include "host/tests/ServeWindowEvents.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace host;

namespace {

using hosttest::waitUntil;
using vantorel::testing::runCommand;

// What the test model's procedures saw.
struct BarsProbe {
    int counted = 0;
    int deep = 0;
    bool checked = false;
    bool toggled = false;
};
BarsProbe barsProbe;

void countInto(void* counter) { ++*static_cast<int*>(counter); }
void flipFlag(void* flag) { *static_cast<bool*>(flag) = !*static_cast<bool*>(flag); }
bool flagIsSet(void* flag) { return *static_cast<bool*>(flag); }
bool neverEnabled(void*) { return false; }

// A 16 x 16 PNG, made by gdk-pixbuf.
AVIcon pngIcon() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 16, 16);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* bytes = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &bytes, &size, "png", nullptr, nullptr));
    const AVIcon icon = avIconFromBytes(bytes, size);
    g_free(bytes);
    g_object_unref(pixbuf);
    return icon;
}

AVMenuItem addBarsItem(AVMenu menu, const char* title, const char* name, AVMenu submenu = AVMenu{},
                       AVIcon icon = AVIcon{}) {
    const AVMenuItem item = avMenuItemNew(title, name, submenu, false, icon);
    avMenuAddMenuItem(menu, item, 0x7fff);
    avMenuItemRelease(item);
    return item;
}

// A menu with a mnemonic, an icon, a check item, a separator, a submenu
// and a disabled item, before "Tools"; a toolbar with a toggle button, a
// separator, a button whose icon does not decode, and a button with a menu.
void makeBarsModel() {
    barsProbe = BarsProbe{};
    const AVMenubar bar = avAppGetMenubar();
    const AVMenu menu = avMenuNew("Ba&rs", "TEST:Bars");
    avMenuItemSetExecuteProc(addBarsItem(menu, "&Count", "TEST:Bars:Count", AVMenu{}, pngIcon()), &countInto,
                             &barsProbe.counted);
    const AVMenuItem check = addBarsItem(menu, "Chec&ked", "TEST:Bars:Check");
    avMenuItemSetExecuteProc(check, &flipFlag, &barsProbe.checked);
    avMenuItemSetComputeMarkedProc(check, &flagIsSet, &barsProbe.checked);
    addBarsItem(menu, "-", "TEST:Bars:Separator");
    const AVMenu deeper = avMenuNew("Deeper", "TEST:Bars:Sub");
    avMenuItemSetExecuteProc(addBarsItem(deeper, "Deep", "TEST:Bars:Deep"), &countInto, &barsProbe.deep);
    addBarsItem(menu, "Mo&re", "TEST:Bars:More", deeper);
    avMenuRelease(deeper);
    avMenuItemSetComputeEnabledProc(addBarsItem(menu, "Never", "TEST:Bars:Never"), &neverEnabled, nullptr);
    const AVMenu tools = avMenubarAcquireMenuByName(bar, "Tools");
    avMenubarAddMenu(bar, menu, avMenubarGetMenuIndex(bar, tools));
    avMenuRelease(tools);
    avMenuRelease(menu);

    const AVToolBar toolbar = avToolBarNew("TEST:Bars:Bar", "Bars");
    const AVToolButton toggle = avToolButtonNew(atomFromString("TEST:Bars:Toggle"), pngIcon(), false, false);
    avToolButtonSetHelpText(toggle, "Toggle it");
    avToolButtonSetExecuteProc(toggle, &flipFlag, &barsProbe.toggled);
    avToolButtonSetComputeMarkedProc(toggle, &flagIsSet, &barsProbe.toggled);
    avToolBarAddButton(toolbar, toggle, false, AVToolButton{});
    avToolBarAddButton(toolbar, avToolButtonNew(atomFromString("TEST:Bars:Gap"), AVIcon{}, false, true), false,
                       AVToolButton{});
    static const char brokenBmp[] = "BM0123456789abcdef";
    avToolBarAddButton(toolbar,
                       avToolButtonNew(atomFromString("TEST:Bars:Broken"),
                                       avIconFromBytes(brokenBmp, sizeof brokenBmp - 1), false, false),
                       false, AVToolButton{});
    const AVToolButton measure = avToolButtonNew(atomFromString("TEST:Bars:Measure"), AVIcon{}, false, false);
    const TextObj label = textFromUtf8("Measure");
    avToolButtonSetLabelText(measure, label, 1);
    textDestroy(label);
    const AVMenu flyout = avMenuNew("Measuring", "TEST:Bars:Flyout");
    addBarsItem(flyout, "Measure Length", "TEST:Bars:Length");
    addBarsItem(flyout, "Measure Area", "TEST:Bars:Area");
    avToolButtonSetMenu(measure, flyout);
    avMenuRelease(flyout);
    avToolBarAddButton(toolbar, measure, false, AVToolButton{});

    // As plug-ins lay out a menu of their own: items without a title mark
    // the places where others insert theirs, between separators.
    const AVMenu places = avMenuNew("Pla&ces", "TEST:Places");
    addBarsItem(places, "-", "TEST:Places:Lead");
    addBarsItem(places, "&Toolbar", "TEST:Places:Toolbar");
    addBarsItem(places, "", "TEST:Places:Top");
    addBarsItem(places, "-", "TEST:Places:Middle");
    addBarsItem(places, "", "TEST:Places:Bottom");
    addBarsItem(places, "-", "TEST:Places:Lower");
    addBarsItem(places, "&Properties", "TEST:Places:Properties");
    addBarsItem(places, "-", "TEST:Places:Trail");
    const AVMenu toolsMenu = avMenubarAcquireMenuByName(bar, "Tools");
    avMenubarAddMenu(bar, places, avMenubarGetMenuIndex(bar, toolsMenu));
    avMenuRelease(toolsMenu);
    avMenuRelease(places);
}

// The report's line that starts with the text; empty when none does.
std::string lineStarting(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0)
            return line;
    return "";
}

// The report's lines without their screen rectangles.
std::vector<std::string> withoutPlaces(const std::vector<std::string>& lines) {
    std::vector<std::string> stripped;
    for (const std::string& line : lines)
        stripped.push_back(line.substr(0, line.find(" at ")));
    return stripped;
}

// The middle of the rectangle a report line ends with ("... at X Y W H"),
// as xdotool arguments; empty when the line has none.
std::string middleOf(const std::string& line) {
    const std::size_t at = line.rfind(" at ");
    if (at == std::string::npos)
        return "";
    std::istringstream rect(line.substr(at + 4));
    int x = 0, y = 0, w = 0, h = 0;
    rect >> x >> y >> w >> h;
    return std::to_string(x + w / 2) + " " + std::to_string(y + h / 2);
}

// Clicks the middle of what the report line starting with `start` names,
// once it is on screen; `before` runs just before the click.
void clickOn(const std::string& start, const std::function<void()>& before = {}) {
    std::string line;
    waitUntil([&] {
        line = lineStarting(gtkViewWindowsReportScreen(), start);
        return !middleOf(line).empty();
    });
    if (before)
        before();
    const std::string click = "xdotool mousemove " + middleOf(line) + " click 1";
    ASSERT_TRUE(runCommand(click).ok()) << click;
}

class GtkBars : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vantorel::testing::toolAvailable("xdotool")) << vantorel::testing::missingTool("xdotool");
        AppConfig config;
        config.windows = true;
        config.viewWidth = 600;
        config.viewHeight = 300;
        avAppInitialize(config);
        ASSERT_TRUE(gtkViewWindowsInstalled());
        makeBarsModel();
        view = driver::open(hosttest::writePagesPdf("bars.pdf", 3));
        auto* pageView = static_cast<GtkWidget*>(avPageViewGetNativeWindow(avDocGetPageView(view)));
        waitUntil([&] { return gtk_widget_get_mapped(pageView) != 0; });
    }
    void TearDown() override {
        gtkBarsSetMenuShownListener(nullptr);
        driver::setPopupPersonCheck({});
        activitySetListener(nullptr);
        avAppInitialize(AppConfig{});
    }

    AVDoc view;
};

TEST_F(GtkBars, TheModelsShowAsBuiltWithTheirStates) {
    const std::vector<std::string> shown = withoutPlaces(gtkViewWindowsReportScreen());
    const std::vector<std::string> wanted = {
        "menu Ba&rs (TEST:Bars)",
        "Ba&rs > &Count (TEST:Bars:Count): enabled",
        "Ba&rs > Chec&ked (TEST:Bars:Check): enabled",
        "Ba&rs > Mo&re (TEST:Bars:More): enabled",
        "Ba&rs > Deeper > Deep (TEST:Bars:Deep): enabled",
        "Ba&rs > Never (TEST:Bars:Never): disabled",
        "menu &Tools (Tools)",
        "toolbar Viewer \"Viewer\"",
        "toolbar TEST:Bars:Bar \"Bars\"",
        "  TEST:Bars:Toggle: enabled",
        "  separator",
        "  TEST:Bars:Broken: enabled",
        "  TEST:Bars:Measure \"Measure\": enabled",
        "  TEST:Bars:Measure flyout",
        "TEST:Bars:Measure > Measuring > Measure Length (TEST:Bars:Length): enabled",
        "TEST:Bars:Measure > Measuring > Measure Area (TEST:Bars:Area): enabled",
    };
    // In this order, the lines between them being the host's own.
    std::size_t from = 0;
    for (const std::string& line : wanted) {
        const auto found = std::find(shown.begin() + static_cast<std::ptrdiff_t>(from), shown.end(), line);
        ASSERT_NE(found, shown.end()) << line;
        from = static_cast<std::size_t>(found - shown.begin()) + 1;
    }
    // A change of the model shows, the marked state with it.
    barsProbe.checked = true;
    const AVMenuItem never = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "TEST:Bars:Never");
    avMenuItemSetTitle(never, "Not &Now");
    avMenuItemRelease(never);
    const std::vector<std::string> changed = withoutPlaces(gtkViewWindowsReportScreen());
    EXPECT_NE(std::find(changed.begin(), changed.end(), "Ba&rs > Chec&ked (TEST:Bars:Check): enabled, marked"),
              changed.end());
    EXPECT_NE(std::find(changed.begin(), changed.end(), "Ba&rs > Not &Now (TEST:Bars:Never): disabled"),
              changed.end());
}

TEST_F(GtkBars, RealClicksRunButtonsAndMenuItems) {
    // A button: its procedure runs, and it shows as toggled.
    clickOn("  TEST:Bars:Toggle: enabled at ");
    waitUntil([] { return barsProbe.toggled; });
    waitUntil([] {
        return !lineStarting(gtkViewWindowsReportScreen(), "  TEST:Bars:Toggle: enabled, marked").empty();
    });

    // The menu's title, then its item. The check item, marked meanwhile,
    // shows marked without being run.
    clickOn("menu Ba&rs (TEST:Bars) at ", [] { barsProbe.checked = true; });
    clickOn("Ba&rs > &Count (TEST:Bars:Count): enabled at ");
    waitUntil([] { return barsProbe.counted == 1; });
    EXPECT_TRUE(barsProbe.checked);

    // The arrow of a button with a menu shows the menu; Escape closes it.
    clickOn("  TEST:Bars:Measure flyout at ");
    waitUntil([] {
        return !middleOf(lineStarting(gtkViewWindowsReportScreen(), "TEST:Bars:Measure > Measuring > Measure Area"))
                    .empty();
    });
    ASSERT_TRUE(runCommand("xdotool key Escape").ok());
    waitUntil([] {
        return middleOf(lineStarting(gtkViewWindowsReportScreen(), "TEST:Bars:Measure > Measuring > Measure Area"))
            .empty();
    });
}

// The tool item among the widget's descendants whose tip is `tip`; null
// when none is (yet).
GtkToolItem* toolItemWithTip(GtkWidget* widget, const std::string& tip) {
    GtkWidget* button = GTK_IS_TOOL_ITEM(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    if (button) {  // the tip is the item's button's
        gchar* text = gtk_widget_get_tooltip_text(button);
        const bool found = text && tip == text;
        g_free(text);
        if (found)
            return GTK_TOOL_ITEM(widget);
    }
    for (GtkWidget* child : childrenOf(widget))
        if (GtkToolItem* item = toolItemWithTip(child, tip))
            return item;
    return nullptr;
}

// A button that does not fit goes into its toolbar's overflow menu as a row
// showing its tip, a button without a label too, and the row runs it.
TEST_F(GtkBars, AButtonsOverflowRowShowsItsTipAndRunsIt) {
    auto* window = static_cast<GtkWidget*>(avWindowGetNativeHandle(avDocGetWindow(view)));
    GtkToolItem* toggle = nullptr;  // once the bars are built
    waitUntil([&] { return (toggle = toolItemWithTip(window, "Toggle it")) != nullptr; });
    GtkWidget* row = gtk_tool_item_retrieve_proxy_menu_item(toggle);
    ASSERT_TRUE(row && GTK_IS_MENU_ITEM(row));
    GtkLabel* label = firstLabelIn(row);
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(gtk_label_get_text(label), "Toggle it");
    gtk_menu_item_activate(GTK_MENU_ITEM(row));
    waitUntil([] { return barsProbe.toggled; });
}

TEST_F(GtkBars, TheViewersOwnItemsTurnPagesZoomAndChooseTools) {
    clickOn("  NextPage \"Next Page\": enabled at ");
    waitUntil([&] { return avPageViewGetPageNum(avDocGetPageView(view)) == 1; });
    const Fixed zoom = avPageViewGetZoom(avDocGetPageView(view));
    clickOn("  ZoomIn \"Zoom In\": enabled at ");
    waitUntil([&] { return avPageViewGetZoom(avDocGetPageView(view)) > zoom; });
    clickOn("  Square \"Rectangle\": enabled at ");
    waitUntil([] {
        return !lineStarting(gtkViewWindowsReportScreen(), "  Square \"Rectangle\": enabled, marked").empty();
    });
    EXPECT_EQ(atomToString(avToolType(avAppGetActiveTool())), "Square");
    EXPECT_EQ(lineStarting(gtkViewWindowsReportScreen(), "  Hand \"Hand\": enabled, marked"), "");
}

TEST_F(GtkBars, AHiddenToolbarLeavesThePageViewItsSize) {
    const AVDevRect frame = avWindowGetFrame(avDocGetWindow(view));
    const std::string size = std::to_string(frame.right - frame.left) + " " + std::to_string(frame.bottom - frame.top);
    const auto shownSize = [] {
        const std::string line = lineStarting(gtkViewWindowsReportScreen(), "page view at ");
        return line.substr(line.rfind(' ', line.rfind(' ') - 1) + 1);
    };
    ASSERT_EQ(shownSize(), size);
    const AVMenuItem entry = avMenubarAcquireMenuItemByName(avAppGetMenubar(), "Toolbars:TEST:Bars:Bar");
    for (const char* state : {"toolbar TEST:Bars:Bar \"Bars\" hidden", "toolbar TEST:Bars:Bar \"Bars\""}) {
        ASSERT_TRUE(avMenuItemExecute(entry));
        const std::vector<std::string> shown = gtkViewWindowsReportScreen();
        EXPECT_EQ(lineStarting(shown, "toolbar TEST:Bars:Bar"), state);
        // The window fits the bars again; the page view keeps its size.
        waitUntil([&] { return shownSize() == size; });
        const AVDevRect now = avWindowGetFrame(avDocGetWindow(view));
        EXPECT_EQ(now.right - now.left, frame.right - frame.left);
        EXPECT_EQ(now.bottom - now.top, frame.bottom - frame.top);
    }
    avMenuItemRelease(entry);
}

// The rows of the menu popped up on screen, top to bottom: each item's
// label, "-" for a separator. Empty when no menu is up.
std::vector<std::string> rowsOnScreen() {
    std::vector<std::string> rows;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_mapped(child))
            continue;
        GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* e = entries; e; e = e->next) {
            auto* entry = static_cast<GtkWidget*>(e->data);
            if (!gtk_widget_get_mapped(entry))
                continue;
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(entry));
            rows.push_back(GTK_IS_SEPARATOR_MENU_ITEM(entry) ? "-"
                           : label && GTK_IS_LABEL(label) ? gtk_label_get_text(GTK_LABEL(label))
                                                          : "?");
        }
        g_list_free(entries);
    }
    g_list_free(windows);
    return rows;
}

// Items without a title and separators that would stand at an end or
// beside another are not on screen: no empty row a person could choose.
TEST_F(GtkBars, PlaceMarkingItemsAndStraySeparatorsDoNotShow) {
    const std::vector<std::string> listed = withoutPlaces(gtkViewWindowsReportScreen());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Pla&ces >  (TEST:Places:Top): enabled"), listed.end());
    clickOn("menu Pla&ces (TEST:Places) at ");
    waitUntil([] { return !middleOf(lineStarting(gtkViewWindowsReportScreen(), "Pla&ces > &Properties")).empty(); });
    EXPECT_EQ(rowsOnScreen(), (std::vector<std::string>{"Toolbar", "-", "Properties"}));
    EXPECT_EQ(middleOf(lineStarting(gtkViewWindowsReportScreen(), "Pla&ces >  (TEST:Places:Top)")), "");
    ASSERT_TRUE(runCommand("xdotool key Escape").ok());
    waitUntil([] { return rowsOnScreen().empty(); });
}

// A right click whose tool pops up a menu, as the GeoTool's does.
struct PopupProbe {
    AVMenu menu;
    bool answered = false;
    std::string chosen;
    int secondRuns = 0;
    std::vector<std::string> activity;
};
PopupProbe popupProbe;

bool popUpOnRightClick(AVTool, AVPageView, int, int, std::uint32_t, int, void*) {
    const AVMenuItem item = avMenuDoPopUp(popupProbe.menu);
    popupProbe.chosen = item ? avMenuItemGetTitle(item) : "none";
    popupProbe.answered = true;
    return true;
}

Atom popupToolType(AVTool, void*) { return atomFromString("TEST:PopupTool"); }

// What the person does once the popup's items are on screen: for each step,
// the report line of the item whose middle the pointer goes to, and what it
// does there (xdotool words).
struct PopupStep {
    std::string line;
    std::string action;
};

void popupMenuModel() {
    popupProbe = PopupProbe{};
    popupProbe.menu = avMenuNew("Popup", "TEST:Popup");
    addBarsItem(popupProbe.menu, "&First", "TEST:Popup:First");
    addBarsItem(popupProbe.menu, "-", "TEST:Popup:Separator");
    avMenuItemSetExecuteProc(addBarsItem(popupProbe.menu, "Second", "TEST:Popup:Second"), &countInto,
                             &popupProbe.secondRuns);
    avMenuItemSetComputeEnabledProc(addBarsItem(popupProbe.menu, "Off", "TEST:Popup:Off"), &neverEnabled, nullptr);
    const AVMenu deeper = avMenuNew("Deeper", "TEST:Popup:Sub");
    addBarsItem(deeper, "Deep", "TEST:Popup:Deep");
    addBarsItem(popupProbe.menu, "Mo&re", "TEST:Popup:More", deeper);
    avMenuRelease(deeper);
}

// In a person's session a popup shows at the pointer with its items'
// states; the item the person clicks is the answer (not run: its caller
// runs it), Escape or a click beside the menu answers none.
TEST_F(GtkBars, APopupAPersonAnswersShowsAtThePointer) {
    popupMenuModel();
    AVToolProcs procs;
    procs.type = &popupToolType;
    procs.rightClick = &popUpOnRightClick;
    avAppSetActiveTool(avAppRegisterTool(procs), true);
    activitySetListener([](const std::string& line) {
        if (line.rfind("popup ", 0) == 0)
            popupProbe.activity.push_back(line);
    });
    driver::setPopupPersonCheck([] { return true; });
    const std::string rightClick = "xdotool mousemove " +
                                   middleOf(lineStarting(gtkViewWindowsReportScreen(), "page view at ")) +
                                   " click 3";

    struct Case {
        std::vector<PopupStep> steps;
        const char* chosen;
    };
    const Case cases[] = {
        {{{"popup TEST:Popup > Second (TEST:Popup:Second): enabled at ", "click 1"}}, "Second"},
        {{{"popup TEST:Popup > Mo&re (TEST:Popup:More): enabled at ", "click 1"},
          {"popup TEST:Popup > Deeper > Deep (TEST:Popup:Deep): enabled at ", "click 1"}},
         "Deep"},
        {{{"popup TEST:Popup > &First (TEST:Popup:First): enabled at ", "key Escape"}}, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::size_t next = 0;
        std::vector<std::string> shownFirst;
        gtkBarsSetMenuShownListener([&](const std::vector<std::string>& items) {
            if (shownFirst.empty())
                shownFirst = items;
            if (next >= c.steps.size() || lineStarting(items, c.steps[next].line).empty())
                return;
            const std::string act =
                "xdotool mousemove " + middleOf(lineStarting(items, c.steps[next].line)) + " " + c.steps[next].action;
            ++next;
            EXPECT_TRUE(runCommand(act).ok()) << act;
        });
        popupProbe.answered = false;
        ASSERT_TRUE(runCommand(rightClick).ok());
        waitUntil([] { return popupProbe.answered; });
        gtkBarsSetMenuShownListener(nullptr);
        EXPECT_EQ(popupProbe.chosen, c.chosen);
        EXPECT_EQ(next, c.steps.size());
        // Every item with its state, the disabled one greyed; the menu's
        // corner at the pointer.
        EXPECT_NE(lineStarting(shownFirst, "popup TEST:Popup > Off (TEST:Popup:Off): disabled at "), "");
        const std::string first = lineStarting(shownFirst, "popup TEST:Popup > &First (TEST:Popup:First): enabled at ");
        ASSERT_NE(first, "");
        std::istringstream rightClickAt(rightClick.substr(std::string("xdotool mousemove ").size()));
        std::istringstream firstAt(first.substr(first.rfind(" at ") + 4));
        int clickX = 0, clickY = 0, itemX = 0, itemY = 0;
        rightClickAt >> clickX >> clickY;
        firstAt >> itemX >> itemY;
        EXPECT_LE(std::abs(itemX - clickX), 16) << first;
        EXPECT_LE(std::abs(itemY - clickY), 16) << first;
    }
    EXPECT_EQ(popupProbe.secondRuns, 0);
    EXPECT_EQ(popupProbe.activity, (std::vector<std::string>{"popup TEST:Popup answered Second",
                                                             "popup TEST:Popup answered Deep",
                                                             "popup TEST:Popup answered none"}));

    // Without a person, the popup answers none at once and shows nothing.
    driver::setPopupPersonCheck({});
    bool shown = false;
    gtkBarsSetMenuShownListener([&](const std::vector<std::string>&) { shown = true; });
    popupProbe.answered = false;
    ASSERT_TRUE(runCommand(rightClick).ok());
    waitUntil([] { return popupProbe.answered; });
    gtkBarsSetMenuShownListener(nullptr);
    EXPECT_EQ(popupProbe.chosen, "none");
    EXPECT_FALSE(shown);
    activitySetListener(nullptr);
    avMenuRelease(popupProbe.menu);
}

} // namespace
