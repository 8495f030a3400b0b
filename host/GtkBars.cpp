#include "host/GtkBars.h"

#include "host/AVApp.h"
#include "host/AVMenu.h"
#include "host/AVMenuImpl.h"
#include "host/AVToolbar.h"
#include "host/Activity.h"
#include "host/Atom.h"
#include "host/GtkWidgetTree.h"
#include "host/ViewerCommands.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

// What the widgets remember: the model's name (every menu title, item,
// toolbar and button), a submenu's or toolbar's title, and the model entry
// or viewer command behind an item or button.
constexpr const char* NameKey = "vantorel-bars-name";
constexpr const char* TitleKey = "vantorel-bars-title";
constexpr const char* ItemKey = "vantorel-bars-item";
constexpr const char* ButtonKey = "vantorel-bars-button";
constexpr const char* ViewerKey = "vantorel-bars-viewer";
constexpr const char* TipKey = "vantorel-bars-tip";

// How often the states are asked while nothing else asks them.
constexpr guint StateRefreshMs = 500;
// Icons larger than this are scaled down; submenus deeper than this are
// not shown (the model forbids cycles, but nothing bounds its depth).
constexpr int LargestIconSide = 32;
constexpr int DeepestSubmenu = 16;

struct Bars {
    HostWindow window;
    GtkWidget* box = nullptr;
    std::uint64_t revision = 0;
};

struct BarsState {
    bool started = false;
    std::vector<Bars*> bars;
    // Set while the bars set widgets' states: the toggles' signals then
    // must not run commands.
    bool settingStates = false;
    guint timer = 0;
    guint idle = 0;
    // Told of the items on screen once a menu that popped up has drawn.
    MenuShownListener menuShown;
};

BarsState& barsState() {
    static BarsState s;
    return s;
}

// ---- Calls into the models ------------------------------------------------

void reportFailure(const std::string& what, const char* message) {
    const std::string line = what + " failed: " + message;
    if (activityListened())
        activityReport(line);
    else
        std::cerr << "host: " << line << "\n";
}

// Runs a call whose errors must not leave a GTK signal: a procedure's error,
// or a handle gone since the bars were built (they are built again soon).
template <typename Call>
bool guarded(const std::string& what, Call call) {
    try {
        call();
        return true;
    } catch (const std::exception& e) {
        reportFailure(what, e.what());
    } catch (...) {
        reportFailure(what, "an unknown error");
    }
    return false;
}

// A state asked of the models; false (or null) when the call raises (a
// compute procedure that fails shows as disabled).
template <typename Ask>
auto asked(Ask ask) -> decltype(ask()) {
    try {
        return ask();
    } catch (...) {
        return {};
    }
}

// ---- Widgets and what they remember ----------------------------------------

void remember(GtkWidget* widget, const char* key, const std::string& text) {
    g_object_set_data_full(G_OBJECT(widget), key, g_strdup(text.c_str()), g_free);
}

std::string recalled(GtkWidget* widget, const char* key) {
    const auto* text = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), key));
    return text ? text : "";
}

// A title with "&" marks as a GTK mnemonic label ("&&" is a plain "&",
// "_" is doubled), and back.
std::string mnemonicLabel(const std::string& title) {
    std::string label;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if (title[i] == '_')
            label += "__";
        else if (title[i] == '&' && i + 1 < title.size() && title[i + 1] == '&')
            label += title[++i];
        else
            label += title[i] == '&' ? '_' : title[i];
    }
    return label;
}

std::string titleOfLabel(const std::string& label) {
    std::string title;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&')
            title += "&&";
        else if (label[i] == '_' && i + 1 < label.size() && label[i + 1] == '_')
            title += label[++i];
        else
            title += label[i] == '_' ? '&' : label[i];
    }
    return title;
}

// An icon's picture (BMP or PNG bytes), at most LargestIconSide a side;
// null when the bytes do not decode.
void boundIconSize(GdkPixbufLoader* loader, int w, int h, gpointer) {
    const int side = std::max(w, h);
    if (side > LargestIconSide)
        gdk_pixbuf_loader_set_size(loader, std::max(1, w * LargestIconSide / side),
                                   std::max(1, h * LargestIconSide / side));
}

GtkWidget* iconImage(AVIcon icon) {
    if (!icon)
        return nullptr;
    const std::vector<std::uint8_t>& bytes = avIconGetBytes(icon);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(boundIconSize), nullptr);
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    GtkWidget* image = pixbuf ? gtk_image_new_from_pixbuf(pixbuf) : nullptr;
    g_object_unref(loader);
    return image;
}

// ---- Menus ----------------------------------------------------------------

void refreshMenuItem(GtkWidget* widget);
void afterCommand();

void onItemActivate(GtkMenuItem* widget, gpointer) {
    if (barsState().settingStates)
        return;
    AVMenuItem item;
    item.impl = g_object_get_data(G_OBJECT(widget), ItemKey);
    guarded("item " + recalled(GTK_WIDGET(widget), NameKey), [&] { avMenuItemExecute(item); });
    afterCommand();
}

// Sets widgets' states with the toggles' signals kept from running commands
// (GTK activates a check item whose state is set).
template <typename Set>
void withCommandsQuiet(Set set) {
    BarsState& s = barsState();
    const bool before = s.settingStates;
    s.settingStates = true;
    set();
    s.settingStates = before;
}

// Set on a menu between its showing and its first drawing, when its items
// have their places on screen.
constexpr const char* DrawPendingKey = "vantorel-bars-draw-pending";

void onMenuShow(GtkWidget* menu, gpointer) {
    // Asked as the menu is about to show, as a person sees it.
    withCommandsQuiet([&] {
        for (GtkWidget* item : childrenOf(menu))
            refreshMenuItem(item);
    });
    g_object_set_data(G_OBJECT(menu), DrawPendingKey, GINT_TO_POINTER(1));
}

// A model that changed while the menu showed is built again now.
void onMenuHide(GtkWidget*, gpointer) { afterCommand(); }

void reportShownItems(GtkWidget* menu);

gboolean onMenuDrawn(GtkWidget* menu, cairo_t*, gpointer) {
    if (g_object_get_data(G_OBJECT(menu), DrawPendingKey)) {
        g_object_set_data(G_OBJECT(menu), DrawPendingKey, nullptr);
        reportShownItems(menu);
    }
    return FALSE;
}

// What activating an item does: runs its command (the bars), or takes it
// as the person's choice (a popup menu).
using ItemActivated = void (*)(GtkMenuItem* widget, gpointer);

GtkWidget* newMenuWidget(AVMenu menu, int depth, ItemActivated activated);

// Kept off screen, whatever shows the menu later.
void keepHidden(GtkWidget* widget) {
    gtk_widget_set_no_show_all(widget, TRUE);
    gtk_widget_hide(widget);
}

GtkWidget* itemChild(const std::string& title, AVIcon icon) {
    GtkWidget* label = gtk_label_new_with_mnemonic(mnemonicLabel(title).c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    GtkWidget* image = asked([&] { return iconImage(icon); });
    if (!image)
        return label;
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    return box;
}

GtkWidget* newItemWidget(AVMenuItem item, int depth, ItemActivated activated) {
    const std::string name = atomToString(avMenuItemGetName(item));
    if (avMenuItemIsSeparator(item)) {
        GtkWidget* separator = gtk_separator_menu_item_new();
        remember(separator, NameKey, name);
        return separator;
    }
    GtkWidget* widget = detail::menuItemIsMarkable(item) ? gtk_check_menu_item_new() : gtk_menu_item_new();
    const std::string title = avMenuItemGetTitle(item);
    gtk_container_add(GTK_CONTAINER(widget), itemChild(title, avMenuItemGetIcon(item)));
    remember(widget, NameKey, name);
    g_object_set_data(G_OBJECT(widget), ItemKey, item.impl);
    // An item without a title only marks a place in its menu, where plug-ins
    // insert theirs: it would show as an empty row a person could choose.
    if (detail::shownMenuTitle(title).empty())
        keepHidden(widget);
    const AVMenu submenu = avMenuItemAcquireSubmenu(item);
    if (submenu && depth < DeepestSubmenu)
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), newMenuWidget(submenu, depth + 1, activated));
    else
        g_signal_connect(widget, "activate", G_CALLBACK(activated), nullptr);
    avMenuRelease(submenu);
    return widget;
}

// A separator shows between shown items only: not first, not last, not
// after another (the places of hidden items leave such runs).
void hideStraySeparators(GtkWidget* menu) {
    GtkWidget* lastShown = nullptr;
    for (GtkWidget* entry : childrenOf(menu)) {
        if (!gtk_widget_get_visible(entry))
            continue;
        if (GTK_IS_SEPARATOR_MENU_ITEM(entry) && (!lastShown || GTK_IS_SEPARATOR_MENU_ITEM(lastShown)))
            keepHidden(entry);
        else
            lastShown = entry;
    }
    if (lastShown && GTK_IS_SEPARATOR_MENU_ITEM(lastShown))
        keepHidden(lastShown);
}

GtkWidget* newMenuWidget(AVMenu menu, int depth, ItemActivated activated) {
    GtkWidget* widget = gtk_menu_new();
    remember(widget, NameKey, atomToString(avMenuGetName(menu)));
    remember(widget, TitleKey, avMenuGetTitle(menu));
    for (int i = 0; i < avMenuGetNumMenuItems(menu); ++i) {
        const AVMenuItem item = avMenuAcquireMenuItemByIndex(menu, i);
        // Shown here: a button's menu is no child that showing the bars reaches.
        GtkWidget* entry = newItemWidget(item, depth, activated);
        gtk_widget_show_all(entry);
        gtk_menu_shell_append(GTK_MENU_SHELL(widget), entry);
        avMenuItemRelease(item);
    }
    hideStraySeparators(widget);
    g_signal_connect(widget, "show", G_CALLBACK(onMenuShow), nullptr);
    g_signal_connect(widget, "hide", G_CALLBACK(onMenuHide), nullptr);
    g_signal_connect_after(widget, "draw", G_CALLBACK(onMenuDrawn), nullptr);
    return widget;
}

GtkWidget* newMenuBar() {
    GtkWidget* bar = gtk_menu_bar_new();
    const AVMenubar menubar = avAppGetMenubar();
    for (int i = 0; i < avMenubarGetNumMenus(menubar); ++i) {
        const AVMenu menu = avMenubarAcquireMenuByIndex(menubar, i);
        GtkWidget* title = gtk_menu_item_new_with_mnemonic(mnemonicLabel(avMenuGetTitle(menu)).c_str());
        remember(title, NameKey, atomToString(avMenuGetName(menu)));
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), newMenuWidget(menu, 0, &onItemActivate));
        gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
        avMenuRelease(menu);
    }
    return bar;
}

void refreshMenuItem(GtkWidget* widget) {
    void* impl = g_object_get_data(G_OBJECT(widget), ItemKey);
    if (!impl)
        return;
    AVMenuItem item;
    item.impl = impl;
    // The states first: a compute procedure may retitle its item.
    const bool enabled = asked([&] { return avMenuItemIsEnabled(item); });
    const bool marked = asked([&] { return avMenuItemIsMarked(item); });
    gtk_widget_set_sensitive(widget, enabled);
    if (GTK_IS_CHECK_MENU_ITEM(widget))
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), marked);
    GtkLabel* label = firstLabelIn(widget);
    std::string title;
    if (label && asked([&] { title = avMenuItemGetTitle(item); return true; }) &&
        titleOfLabel(gtk_label_get_label(label)) != title)
        gtk_label_set_text_with_mnemonic(label, mnemonicLabel(title).c_str());
    if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
        for (GtkWidget* child : childrenOf(submenu))
            refreshMenuItem(child);
}

// ---- Toolbars ---------------------------------------------------------------

void onButtonClicked(GtkToolButton* widget, gpointer) {
    if (barsState().settingStates)
        return;
    const std::string what = "button " + recalled(GTK_WIDGET(widget), NameKey);
    if (const auto* command = static_cast<const ViewerCommand*>(g_object_get_data(G_OBJECT(widget), ViewerKey))) {
        if (asked([&] { return command->enabled(); }))
            guarded(what, [&] { command->execute(); });
    } else {
        AVToolButton button;
        button.impl = g_object_get_data(G_OBJECT(widget), ButtonKey);
        guarded(what, [&] { avToolButtonExecute(button); });
    }
    afterCommand();
}

// A tool button showing the picture, or else the text; its label property
// holds the label (empty when there is none), and its tip the tip.
GtkToolItem* newToolButton(bool toggle, GtkWidget* image, const std::string& label, const std::string& fallback,
                           const std::string& tip, GtkWidget* flyout) {
    GtkToolItem* button = flyout ? gtk_menu_tool_button_new(nullptr, nullptr)
                                 : toggle ? gtk_toggle_tool_button_new() : gtk_tool_button_new(nullptr, nullptr);
    if (!label.empty())
        gtk_tool_button_set_label(GTK_TOOL_BUTTON(button), label.c_str());
    if (image) {
        gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(button), image);
    } else {
        gtk_tool_button_set_label_widget(GTK_TOOL_BUTTON(button), gtk_label_new(fallback.c_str()));
        gtk_tool_item_set_is_important(button, TRUE);
    }
    gtk_tool_item_set_tooltip_text(button, tip.c_str());
    remember(GTK_WIDGET(button), TipKey, tip);
    gtk_tool_item_set_homogeneous(button, FALSE);
    if (flyout)
        gtk_menu_tool_button_set_menu(GTK_MENU_TOOL_BUTTON(button), flyout);
    g_signal_connect(button, "clicked", G_CALLBACK(onButtonClicked), nullptr);
    return button;
}

void onProxyActivate(GtkMenuItem*, gpointer button) { g_signal_emit_by_name(button, "clicked"); }

// The row of a plug-in's button in its toolbar's overflow menu, when the
// button does not fit: its picture and the text of its tip, and a click runs
// the button (a button's own menu stays with the button). GTK's own row
// shows the label alone: blank for a button that has none, such as the
// preferences and help buttons.
gboolean onCreateMenuProxy(GtkToolItem* button, gpointer) {
    AVToolButton model;
    model.impl = g_object_get_data(G_OBJECT(button), ButtonKey);
    std::string title;  // the tip as a title: its "&" are plain
    for (const char c : recalled(GTK_WIDGET(button), TipKey))
        title += c == '&' ? std::string("&&") : std::string(1, c);
    GtkWidget* row = gtk_menu_item_new();
    gtk_container_add(GTK_CONTAINER(row), itemChild(title, model.impl ? avToolButtonGetIcon(model) : AVIcon{}));
    gtk_widget_set_sensitive(row, gtk_widget_get_sensitive(GTK_WIDGET(button)));
    g_signal_connect(row, "activate", G_CALLBACK(onProxyActivate), button);
    gtk_tool_item_set_proxy_menu_item(button, "vantorel-bars-proxy", row);
    return TRUE;
}

GtkToolItem* newSeparator() {
    GtkToolItem* separator = gtk_separator_tool_item_new();
    remember(GTK_WIDGET(separator), NameKey, "separator");
    return separator;
}

GtkToolItem* newModelButton(AVToolButton button) {
    if (avToolButtonIsSeparator(button))
        return newSeparator();
    const std::string name = atomToString(avToolButtonGetName(button));
    const std::string label = avToolButtonGetLabelText(button);
    const std::string help = avToolButtonGetHelpText(button);
    const AVMenu menu = avToolButtonGetMenu(button);
    // Without a picture the label shows, or else the name; the tip is the
    // help text, or else what shows.
    const std::string shown = label.empty() ? name : label;
    GtkToolItem* item = newToolButton(detail::toolButtonIsMarkable(button),
                                      asked([&] { return iconImage(avToolButtonGetIcon(button)); }), label, shown,
                                      help.empty() ? shown : help,
                                      menu ? newMenuWidget(menu, 0, &onItemActivate) : nullptr);
    remember(GTK_WIDGET(item), NameKey, name);
    g_object_set_data(G_OBJECT(item), ButtonKey, button.impl);
    g_signal_connect(item, "create-menu-proxy", G_CALLBACK(onCreateMenuProxy), nullptr);
    return item;
}

GtkToolItem* newViewerButton(const ViewerCommand& command) {
    if (command.name.empty())
        return newSeparator();
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    GtkWidget* image = gtk_icon_theme_has_icon(theme, command.iconName.c_str())
                           ? gtk_image_new_from_icon_name(command.iconName.c_str(), GTK_ICON_SIZE_SMALL_TOOLBAR)
                           : nullptr;
    const std::string label = detail::shownMenuTitle(command.title);
    GtkToolItem* item = newToolButton(command.marked != nullptr, image, label, label, command.tip, nullptr);
    remember(GTK_WIDGET(item), NameKey, command.name);
    g_object_set_data(G_OBJECT(item), ViewerKey, const_cast<ViewerCommand*>(&command));
    return item;
}

GtkWidget* newToolbar(const std::string& name, const std::string& title) {
    GtkWidget* toolbar = gtk_toolbar_new();
    gtk_toolbar_set_style(GTK_TOOLBAR(toolbar), GTK_TOOLBAR_BOTH_HORIZ);
    gtk_toolbar_set_icon_size(GTK_TOOLBAR(toolbar), GTK_ICON_SIZE_SMALL_TOOLBAR);
    remember(toolbar, NameKey, name);
    remember(toolbar, TitleKey, title);
    return toolbar;
}

GtkWidget* newViewerToolbar() {
    GtkWidget* toolbar = newToolbar(ViewerToolBarName, ViewerToolBarTitle);
    for (const ViewerCommand& command : viewerToolBarCommands())
        gtk_toolbar_insert(GTK_TOOLBAR(toolbar), newViewerButton(command), -1);
    return toolbar;
}

// The toolbars of the model in the order of their positions.
std::vector<AVToolBar> orderedToolBars() {
    std::vector<AVToolBar> bars = avAppGetToolBars();
    const auto position = [](AVToolBar bar) {
        AVToolBarPosition p;
        avAppGetToolBarPosition(avToolBarGetName(bar), !avAppInBrowser(), &p);
        return std::make_pair(p.stack, p.offset);
    };
    std::stable_sort(bars.begin(), bars.end(), [&](AVToolBar a, AVToolBar b) { return position(a) < position(b); });
    return bars;
}

bool toolBarHidden(AVToolBar bar) {
    AVToolBarPosition p;
    return avAppGetToolBarPosition(avToolBarGetName(bar), !avAppInBrowser(), &p) && p.hidden;
}

GtkWidget* newModelToolbar(AVToolBar bar) {
    GtkWidget* toolbar = newToolbar(avToolBarGetName(bar), avToolBarGetTitle(bar));
    for (int i = 0; i < avToolBarGetNumButtons(bar); ++i)
        gtk_toolbar_insert(GTK_TOOLBAR(toolbar), newModelButton(avToolBarGetButtonByIndex(bar, i)), -1);
    return toolbar;
}

void refreshToolItem(GtkWidget* widget) {
    bool enabled = true;
    bool marked = false;
    if (const auto* command = static_cast<const ViewerCommand*>(g_object_get_data(G_OBJECT(widget), ViewerKey))) {
        enabled = asked([&] { return command->enabled(); });
        marked = command->marked && asked([&] { return command->marked(); });
    } else if (void* impl = g_object_get_data(G_OBJECT(widget), ButtonKey)) {
        AVToolButton button;
        button.impl = impl;
        enabled = asked([&] { return avToolButtonIsEnabled(button); });
        marked = asked([&] { return avToolButtonIsMarked(button); });
    } else {
        return;
    }
    gtk_widget_set_sensitive(widget, enabled);
    if (GTK_IS_TOGGLE_TOOL_BUTTON(widget))
        gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(widget), marked);
    if (GTK_IS_MENU_TOOL_BUTTON(widget))
        if (GtkWidget* menu = gtk_menu_tool_button_get_menu(GTK_MENU_TOOL_BUTTON(widget)))
            for (GtkWidget* item : childrenOf(menu))
                refreshMenuItem(item);
}

// ---- Building and refreshing ------------------------------------------------

void buildBars(Bars& bars) {
    for (GtkWidget* child : childrenOf(bars.box))
        gtk_widget_destroy(child);
    bars.revision = avAppMenusRevision();
    std::vector<GtkWidget*> rows{newMenuBar(), newViewerToolbar()};
    std::vector<bool> shown{true, true};
    for (const AVToolBar bar : orderedToolBars()) {
        rows.push_back(newModelToolbar(bar));
        shown.push_back(!toolBarHidden(bar));
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        gtk_box_pack_start(GTK_BOX(bars.box), rows[i], FALSE, FALSE, 0);
        gtk_widget_show_all(rows[i]);
        gtk_widget_set_visible(rows[i], shown[i]);
    }
}

void refreshStates(Bars& bars) {
    withCommandsQuiet([&] {
        for (GtkWidget* row : childrenOf(bars.box)) {
            if (GTK_IS_MENU_BAR(row)) {
                for (GtkWidget* title : childrenOf(row))
                    if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))
                        for (GtkWidget* item : childrenOf(menu))
                            refreshMenuItem(item);
            } else if (GTK_IS_TOOLBAR(row)) {
                for (GtkWidget* item : childrenOf(row))
                    refreshToolItem(item);
            }
        }
    });
}

// Whether a menu of the widget (a menu bar's, a button's, a submenu) is
// popped up: the bars are not built again under a person's pointer.
bool menuShownIn(GtkWidget* widget) {
    GtkWidget* menu = nullptr;
    if (GTK_IS_MENU_ITEM(widget))
        menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget));
    else if (GTK_IS_MENU_TOOL_BUTTON(widget))
        menu = gtk_menu_tool_button_get_menu(GTK_MENU_TOOL_BUTTON(widget));
    if (menu && (gtk_widget_get_visible(menu) || menuShownIn(menu)))
        return true;
    for (GtkWidget* child : childrenOf(widget))
        if (menuShownIn(child))
            return true;
    return false;
}

void refreshAll() {
    BarsState& s = barsState();
    // A copy: a procedure asked may close a view, and its bars with it.
    const std::vector<Bars*> all = s.bars;
    for (Bars* bars : all) {
        if (std::find(s.bars.begin(), s.bars.end(), bars) == s.bars.end())
            continue;
        if (bars->revision != avAppMenusRevision() && !menuShownIn(bars->box)) {
            guarded("building the bars", [&] { buildBars(*bars); });
            windowFitBars(bars->window);
        }
        refreshStates(*bars);
    }
}

gboolean refreshSoon(gpointer) {
    barsState().idle = 0;
    refreshAll();
    return G_SOURCE_REMOVE;
}

// After a command, an input, or a change of the models: once, from the loop.
void afterCommand() {
    BarsState& s = barsState();
    if (s.started && s.idle == 0)
        s.idle = g_idle_add(&refreshSoon, nullptr);
}

void onModelsChanged(void*) { afterCommand(); }

gboolean onTimer(gpointer) {
    refreshAll();
    return G_SOURCE_CONTINUE;
}

void onBarsDestroyed(GtkWidget*, gpointer data) {
    auto* bars = static_cast<Bars*>(data);
    auto& all = barsState().bars;
    all.erase(std::remove(all.begin(), all.end(), bars), all.end());
    delete bars;
}

// ---- The report -------------------------------------------------------------

std::string screenRect(GtkWidget* widget) {
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0, y = 0, originX = 0, originY = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    if (GdkWindow* window = gtk_widget_get_window(top))
        gdk_window_get_origin(window, &originX, &originY);
    return std::to_string(originX + x) + " " + std::to_string(originY + y) + " " +
           std::to_string(gtk_widget_get_allocated_width(widget)) + " " +
           std::to_string(gtk_widget_get_allocated_height(widget));
}

std::string placeText(GtkWidget* widget) {
    return gtk_widget_get_mapped(widget) ? " at " + screenRect(widget) : "";
}

std::string statesText(bool enabled, bool marked) {
    return std::string(enabled ? "enabled" : "disabled") + (marked ? ", marked" : "");
}

void reportMenu(GtkWidget* menu, const std::string& path, std::vector<std::string>& lines) {
    for (GtkWidget* item : childrenOf(menu)) {
        if (GTK_IS_SEPARATOR_MENU_ITEM(item) || !GTK_IS_MENU_ITEM(item))
            continue;
        GtkLabel* label = firstLabelIn(item);
        const bool marked = GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
        lines.push_back(path + titleOfLabel(label ? gtk_label_get_label(label) : "") + " (" +
                        recalled(item, NameKey) + "): " + statesText(gtk_widget_get_sensitive(item), marked) +
                        placeText(item));
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)))
            reportMenu(submenu, path + recalled(submenu, TitleKey) + " > ", lines);
    }
}

// The arrow of a button with a menu: the second button inside it.
GtkWidget* flyoutArrow(GtkWidget* button) {
    GtkWidget* box = gtk_bin_get_child(GTK_BIN(button));
    if (!box || !GTK_IS_CONTAINER(box))
        return nullptr;
    const std::vector<GtkWidget*> parts = childrenOf(box);
    return parts.size() == 2 ? parts[1] : nullptr;
}

void reportToolbar(GtkWidget* toolbar, std::vector<std::string>& lines) {
    lines.push_back("toolbar " + recalled(toolbar, NameKey) + " \"" + recalled(toolbar, TitleKey) + "\"" +
                    (gtk_widget_get_visible(toolbar) ? "" : " hidden"));
    std::vector<std::pair<std::string, GtkWidget*>> flyouts;
    for (GtkWidget* item : childrenOf(toolbar)) {
        const std::string name = recalled(item, NameKey);
        if (GTK_IS_SEPARATOR_TOOL_ITEM(item)) {
            lines.push_back("  separator");
            continue;
        }
        if (!GTK_IS_TOOL_BUTTON(item))
            continue;
        const char* label = gtk_tool_button_get_label(GTK_TOOL_BUTTON(item));
        const bool marked = GTK_IS_TOGGLE_TOOL_BUTTON(item) &&
                            gtk_toggle_tool_button_get_active(GTK_TOGGLE_TOOL_BUTTON(item));
        lines.push_back("  " + name + (label && *label ? " \"" + std::string(label) + "\"" : "") + ": " +
                        statesText(gtk_widget_get_sensitive(item), marked) + placeText(item));
        if (!GTK_IS_MENU_TOOL_BUTTON(item))
            continue;
        if (GtkWidget* arrow = flyoutArrow(item))
            lines.push_back("  " + name + " flyout" + placeText(arrow));
        if (GtkWidget* menu = gtk_menu_tool_button_get_menu(GTK_MENU_TOOL_BUTTON(item)))
            flyouts.emplace_back(name, menu);
    }
    for (const auto& [name, menu] : flyouts)
        reportMenu(menu, name + " > " + recalled(menu, TitleKey) + " > ", lines);
}

// The outermost menu that a menu hangs from through the items of its
// parents (itself when it is a submenu of none).
GtkWidget* outermostMenu(GtkWidget* menu) {
    for (int depth = 0; depth <= DeepestSubmenu; ++depth) {
        GtkWidget* attached = gtk_menu_get_attach_widget(GTK_MENU(menu));
        GtkWidget* parent = attached ? gtk_widget_get_parent(attached) : nullptr;
        if (!parent || !GTK_IS_MENU(parent))
            break;
        menu = parent;
    }
    return menu;
}

// The bars a menu belongs to: up through the items and buttons it hangs
// from to a widget inside a view window's bars box; null for another menu.
const Bars* barsOfMenu(GtkWidget* menu) {
    GtkWidget* attached = gtk_menu_get_attach_widget(GTK_MENU(outermostMenu(menu)));
    for (const Bars* bars : barsState().bars)
        if (attached && gtk_widget_is_ancestor(attached, bars->box))
            return bars;
    return nullptr;
}

// Marks the outermost menu of a popup shown to the person.
constexpr const char* PopupKey = "vantorel-bars-popup";

// The item lines of a popup menu, as gtkBarsReport's, under "popup NAME > ".
std::vector<std::string> popupReport(GtkWidget* popup) {
    std::vector<std::string> lines;
    reportMenu(popup, "popup " + recalled(popup, NameKey) + " > ", lines);
    return lines;
}

bool placedItemLine(const std::string& line) {
    return line.find("): ") != std::string::npos && line.find(" at ") != std::string::npos;
}

// Tells the listener of the menu items now on screen in the menu's window:
// a menu of the bars, or a popup shown to the person.
void reportShownItems(GtkWidget* menu) {
    const MenuShownListener listener = barsState().menuShown;
    if (!listener)
        return;
    std::vector<std::string> lines;
    GtkWidget* outermost = outermostMenu(menu);
    if (g_object_get_data(G_OBJECT(outermost), PopupKey))
        lines = popupReport(outermost);
    else if (const Bars* bars = barsOfMenu(menu))
        lines = gtkBarsReport(bars->window);
    else
        return;
    std::vector<std::string> shown;
    for (const std::string& line : lines)
        if (placedItemLine(line))
            shown.push_back(line);
    listener(shown);
}

// ---- Popup menus ------------------------------------------------------------

// A popup shown to the person, until it is dismissed or an item chosen.
struct PopupRun {
    bool ended = false;
    void* chosen = nullptr;
};

PopupRun*& currentPopup() {
    static PopupRun* run = nullptr;
    return run;
}

void onPopupItemActivate(GtkMenuItem* widget, gpointer) {
    if (PopupRun* run = currentPopup(); run && !barsState().settingStates)
        run->chosen = g_object_get_data(G_OBJECT(widget), ItemKey);
}

// GTK takes a menu down before it activates the item chosen, in the same
// dispatch: the loop below ends after both.
void onPopupDeactivate(GtkMenuShell*, gpointer data) { static_cast<PopupRun*>(data)->ended = true; }

// At the pointer: where the event that led here (a right click) happened,
// else where the pointer is now.
void popUpAtPointer(GtkMenu* menu) {
    GdkEvent* event = gtk_get_current_event();
    if (event && gdk_event_get_window(event)) {
        gtk_menu_popup_at_pointer(menu, event);
    } else {
        GdkRectangle at{0, 0, 1, 1};
        GdkDisplay* display = gdk_display_get_default();
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        gdk_device_get_position(pointer, nullptr, &at.x, &at.y);
        gtk_menu_popup_at_rect(menu, gdk_get_default_root_window(), &at, GDK_GRAVITY_NORTH_WEST,
                               GDK_GRAVITY_NORTH_WEST, event);
    }
    if (event)
        gdk_event_free(event);
}

// Shows the menu at the pointer and serves the loop until the person
// chose an item or dismissed the menu (a menu that could not take the
// pointer never shows, and answers none).
AVMenuItem popUpOnScreen(AVMenu menu) {
    AVMenuItem chosen;
    if (!windowsAvailable())
        return chosen;
    GtkWidget* widget = nullptr;
    guarded("showing popup " + atomToString(avMenuGetName(menu)),
            [&] { widget = newMenuWidget(menu, 0, &onPopupItemActivate); });
    if (!widget)
        return chosen;
    g_object_ref_sink(widget);
    g_object_set_data(G_OBJECT(widget), PopupKey, GINT_TO_POINTER(1));
    PopupRun run;
    PopupRun* const outer = currentPopup();
    currentPopup() = &run;
    g_signal_connect(widget, "deactivate", G_CALLBACK(onPopupDeactivate), &run);
    popUpAtPointer(GTK_MENU(widget));
    while (!run.ended && gtk_widget_get_visible(widget))
        g_main_context_iteration(nullptr, TRUE);
    currentPopup() = outer;
    gtk_widget_destroy(widget);
    g_object_unref(widget);
    chosen.impl = run.chosen;
    return chosen;
}

} // namespace

void gtkBarsSetMenuShownListener(MenuShownListener listener) { barsState().menuShown = std::move(listener); }

void gtkBarsStart() {
    BarsState& s = barsState();
    if (s.started)
        return;
    s.started = true;
    avAppSetMenusChangedProc(&onModelsChanged, nullptr);
    detail::setPopupPresenter(&popUpOnScreen);
    s.timer = g_timeout_add(StateRefreshMs, &onTimer, nullptr);
}

void gtkBarsStop() {
    BarsState& s = barsState();
    if (!s.started)
        return;
    avAppSetMenusChangedProc(nullptr, nullptr);
    detail::setPopupPresenter(nullptr);
    g_source_remove(s.timer);
    if (s.idle)
        g_source_remove(s.idle);
    s.timer = s.idle = 0;
    s.started = false;
}

void gtkBarsFill(HostWindow window, void* barsBox) {
    auto* bars = new Bars;
    bars->window = window;
    bars->box = static_cast<GtkWidget*>(barsBox);
    barsState().bars.push_back(bars);
    g_signal_connect(bars->box, "destroy", G_CALLBACK(onBarsDestroyed), bars);
    guarded("building the bars", [&] { buildBars(*bars); });
    refreshStates(*bars);
}

void gtkBarsRefresh() { refreshAll(); }

void gtkBarsRefreshSoon() { afterCommand(); }

std::vector<std::string> gtkBarsReport(HostWindow window) {
    std::vector<std::string> lines;
    auto* pageView = static_cast<GtkWidget*>(windowPageViewWidget(window));
    if (!pageView)
        return {"no page view on screen"};
    const ScreenPoint origin = windowPageViewOrigin(window);
    lines.push_back("page view at " + std::to_string(origin.x) + " " + std::to_string(origin.y) + " " +
                    std::to_string(gtk_widget_get_allocated_width(pageView)) + " " +
                    std::to_string(gtk_widget_get_allocated_height(pageView)));
    for (const Bars* bars : barsState().bars) {
        if (bars->window != window)
            continue;
        for (GtkWidget* row : childrenOf(bars->box)) {
            if (GTK_IS_MENU_BAR(row)) {
                for (GtkWidget* title : childrenOf(row)) {
                    GtkLabel* label = firstLabelIn(title);
                    lines.push_back("menu " + titleOfLabel(label ? gtk_label_get_label(label) : "") + " (" +
                                    recalled(title, NameKey) + ")" + placeText(title));
                    if (GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))
                        reportMenu(menu, recalled(menu, TitleKey) + " > ", lines);
                }
            } else if (GTK_IS_TOOLBAR(row)) {
                reportToolbar(row, lines);
            }
        }
    }
    return lines;
}

} // namespace host
