/*
 * Builds the plug-in's whole presence in the host: a preferences item, the toolbar with its
 * flyouts, the product menu, and the about and help entries. Small helpers translate a title, make
 * a menu or item in a holder, set guarded procedures and add it at a position; the holder then
 * drops the creator's reference. Shared menus are looked up by name before being created, which
 * lets separate steps fill the same menu. The options are a snapshot taken before building, and
 * positions depend on what earlier calls have inserted, so the order of calls shapes the result.
 */
#include "plugin/menus/ProductMenus.h"

#include "guikit/WxText.h"
#include "host/AVApp.h"
#include "host/Error.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/MenuProcedures.h"
#include "plugin/menus/ToolbarBitmaps.h"
#include "plugin/menus/ToolbarNames.h"
#include "plugin/menus/ToolbarVisibility.h"
#include "toolkit/UtfSeq.h"

#include <string>

namespace vantorel::libacro {

namespace {

// Icon kinds.
constexpr int kGeoToolIcon = 1;
// These numbers go to loadToolbarBitmap; the pictures for measuring length and hiding the flag
// come from loadBitmapResource instead.
constexpr int kGeoLocatorIcon = 3;
constexpr int kGpsIcon = 5;
constexpr int kHelpIcon = 10;
constexpr int kMeasureAreaIcon = 17;
constexpr int kStartTrackIcon = 18;
constexpr int kShowFlagIcon = 20;
constexpr int kPreferencesIcon = 22;
constexpr int kIdentifyIcon = 28;

// Hosts from this version on have their own way to show toolbars.
constexpr int kFirstVersionWithoutToolbarItem = 10;

// Asked for anew at each use; no menubar handle is kept between calls.
host::AVMenubar menubar() {
    return host::avAppGetMenubar();
}

// A new item titled with the translation of `title`.
MenuItemRef newItem(const char* title, const std::string& name, host::AVMenu submenu = host::AVMenu{},
                    host::AVIcon icon = host::AVIcon{}) {
    // The text lives until the function returns, which is long enough because the host copies the
    // title.
    const TextHolder text(guikit::translatedText(title));
    return MenuItemRef::newWithText(text.get(), name, submenu, icon);
}

MenuItemRef newSeparator(const std::string& name) {
    return MenuItemRef::create("-", name, false);
}

// Only the title is translated. The name stays fixed, since later lookups by name depend on it.
MenuRef newMenu(const char* title, const std::string& name) {
    const TextHolder text(guikit::translatedText(title));
    return newMenuWithText(text.get(), name);
}

// Sets no marked procedure; an item that needs one sets it separately.
void setProcs(const MenuItemRef& item, ExecuteProc execute, StateProc enabled) {
    setMenuItemExecuteProc(item.get(), execute);
    setMenuItemEnabledProc(item.get(), enabled);
}

void append(host::AVMenu menu, const MenuItemRef& item) {
    host::avMenuAddMenuItem(menu, item.get(), host::avMenuGetNumMenuItems(menu));
}

MenuRef makeProductMenu() {
    MenuRef menu = newMenu("Vanto&rel", names::kProductMenu);
    const MenuRef tools = MenuRef::byName(menubar(), "Tools");
    // The new menu takes the index of Tools and so lands in front of it: with Tools at 5 it gets
    // 5. If Tools is missing or has no index in the menubar, the menu count is used, which means
    // the end.
    int index = tools ? host::avMenubarGetMenuIndex(menubar(), tools.get()) : -1;
    if (index < 0)
        index = host::avMenubarGetNumMenus(menubar());
    host::avMenubarAddMenu(menubar(), menu.get(), index);
    // The temporary holder lives to the end of the full statement, so the host has added the item
    // before the creator's reference is dropped.
    host::avMenuAddMenuItem(menu.get(), newItem("", "PXRW:DummyTop").get(), 0);
    host::avMenuAddMenuItem(menu.get(), newSeparator("PXRW:DBSep").get(), 1);
    host::avMenuAddMenuItem(menu.get(), newItem("", "PXRW:BottomTop").get(), 2);
    return menu;
}

// ---- Product submenu ----------------------------------------------------------

MenuRef makeMeasureSubmenu() {
    MenuRef menu = newMenu("GeoMeasure", "PXRW:KRLQMeasure");
    const MenuItemRef length =
        newItem("Measure &Length", "PXRW:KRLQMLength", host::AVMenu{}, loadBitmapResource(kMeasureLengthResource));
    // Both measuring items share the GeoTool's enabled state; there is no separate one for
    // measuring.
    setProcs(length, guarded<procs::measureLength>, guarded<procs::geoToolEnabled>);
    host::avMenuAddMenuItem(menu.get(), length.get(), 0);
    const MenuItemRef area =
        newItem("Measure &Area", "PXRW:KRLQMArea", host::AVMenu{}, loadToolbarBitmap(kMeasureAreaIcon));
    setProcs(area, guarded<procs::measureArea>, guarded<procs::geoToolEnabled>);
    host::avMenuAddMenuItem(menu.get(), area.get(), 1);
    return menu;
}

MenuRef makeTrackSubmenu(bool drawTrackFlag) {
    MenuRef menu = newMenu("GeoTrack", "PXRW:KRLQTrackSub");
    const MenuItemRef start =
        newItem("&Start GPS Track", "PXRW:KRLQStartTrack", host::AVMenu{}, loadToolbarBitmap(kStartTrackIcon));
    setProcs(start, guarded<procs::gpsTrackExecute>, guarded<procs::gpsEnabled>);
    host::avMenuAddMenuItem(menu.get(), start.get(), 0);
    // Title and icon are chosen once, from the option: true gives "&Hide Flag", false "S&how
    // Flag". The name is the same in both cases, so it says nothing about the state.
    const MenuItemRef flag = drawTrackFlag
        ? newItem("&Hide Flag", "PXRW:KRLQHideGPSFlag", host::AVMenu{}, loadBitmapResource(kHideFlagResource))
        : newItem("S&how Flag", "PXRW:KRLQHideGPSFlag", host::AVMenu{}, loadToolbarBitmap(kShowFlagIcon));
    setProcs(flag, guarded<procs::toggleGpsFlag>, guarded<procs::gpsEnabled>);
    host::avMenuAddMenuItem(menu.get(), flag.get(), 1);
    return menu;
}

void addToolbarToggle(host::AVMenu menu) {
    host::avMenuAddMenuItem(menu, newSeparator("PXRW:SEP002").get(), 8);
    const MenuItemRef show = newItem("Show &Vantorel Toolbar", names::kShowToolbarItem);
    setMenuItemExecuteProc(show.get(), guarded<procs::toggleToolbarShown>);
    // Set as the marked procedure, so the host runs it whenever it computes the item's mark.
    setMenuItemMarkedProc(show.get(), guarded<procs::retitleToolbarItem>);
    host::avMenuAddMenuItem(menu, show.get(), 9);
}

// Builds the submenu by inserting at explicit positions, some of which push earlier items down, so
// moving a block changes the final order. The submenus for measuring and tracking are filled first
// and then given to their items.
MenuRef makeProductSubmenu(const HostMenuOptions& options) {
    MenuRef menu = newMenu("Vanto&rel", "PXRW:CartelleToolbarSub");
    const host::AVMenu sub = menu.get();

    const MenuItemRef geoTool =
        newItem("Geo&Tool", "PXRW:KRLQ_GeoTool", host::AVMenu{}, loadToolbarBitmap(kGeoToolIcon));
    setProcs(geoTool, guarded<procs::geoToolExecute>, guarded<procs::geoToolEnabled>);
    host::avMenuAddMenuItem(sub, geoTool.get(), 0);

    const MenuItemRef locator =
        newItem("Geo&Locator", "PXRW:KRLQ_GeoLoc", host::AVMenu{}, loadToolbarBitmap(kGeoLocatorIcon));
    setProcs(locator, guarded<procs::openGeoLocator>, guarded<procs::geoToolEnabled>);
    host::avMenuAddMenuItem(sub, locator.get(), 1);

    const MenuRef measureMenu = makeMeasureSubmenu();
    // The submenu becomes the item's own here; measureMenu still holds its creator's reference
    // until the function ends.
    const MenuItemRef measure =
        newItem("Geo&Measure", "PXRW:KRLQM", measureMenu.get(), loadBitmapResource(kMeasureLengthResource));
    setProcs(measure, guarded<procs::measureLength>, guarded<procs::geoToolEnabled>);
    host::avMenuAddMenuItem(sub, measure.get(), 2);

    const MenuRef trackMenu = makeTrackSubmenu(options.drawTrackFlag);
    const MenuItemRef track = newItem("GeoTr&ack", "PXRW:KRLQTrack", trackMenu.get(), loadToolbarBitmap(kGpsIcon));
    setProcs(track, guarded<procs::gpsTrackExecute>, guarded<procs::gpsEnabled>);
    host::avMenuAddMenuItem(sub, track.get(), 3);

    const MenuItemRef identify =
        newItem("&Identify", "PXRW:KRLQOpenCartelle", host::AVMenu{}, loadToolbarBitmap(kIdentifyIcon));
    setProcs(identify, guarded<procs::identifyExecute>, guarded<procs::identifyEnabled>);
    // Inserted at 2, ahead of GeoMeasure and GeoTrack, which move to 3 and 4.
    host::avMenuAddMenuItem(sub, identify.get(), 2);

    const MenuItemRef mapFrames = newItem("&Map Frames...", "PXRW:KRLQMapFrames");
    setProcs(mapFrames, guarded<procs::mapframeManagerExecute>, guarded<procs::mapframeManagerEnabled>);
    // Inserted at 3, right after Identify. The order is now GeoTool, GeoLocator, Identify, Map
    // Frames, GeoMeasure, GeoTrack, at 0 to 5.
    host::avMenuAddMenuItem(sub, mapFrames.get(), 3);

    // A host of version 9 gets the toggle, one of version 10 does not.
    if (options.hostMajorVersion < kFirstVersionWithoutToolbarItem)
        addToolbarToggle(sub);
    return menu;
}

// ---- Toolbar ------------------------------------------------------------------

// At most `limit` bytes of UTF-8, never cutting a character.
std::string truncatedUtf8(std::string text, std::size_t limit) {
    // The cut may fall short of the limit: if a two-byte character would straddle it, the whole
    // character goes and the text ends one byte earlier.
    text.resize(toolkit::utf8::cutLength(text.data(), text.size(), limit));
    return text;
}

host::AVToolBar findOrMakeToolbar() {
    // A toolbar that already exists is used as it is, without registering a position again.
    if (const host::AVToolBar bar = host::avAppGetToolBarByName(names::kToolBar))
        return bar;
    host::AVToolBar bar;
    try {
        // A host error while creating the toolbar becomes a null handle, which addToolbar takes as
        // nothing to fill; other exceptions pass through.
        bar = host::avToolBarNew(names::kToolBar, toolbarTitle());
    } catch (const host::Error&) {
        return host::AVToolBar{};
    }
    const host::AVToolBarPosition atEnd;  // docked, new stack and offset at the end, shown
    // Registered once for each value of the flag, so both cases start from the same position.
    host::avAppRegisterToolBarPosition(names::kToolBar, true, atEnd);
    host::avAppRegisterToolBarPosition(names::kToolBar, false, atEnd);
    return bar;
}

// What addButton needs for one labelled button. It is filled by position, and enabled and marked
// have the same type, so swapping them still compiles. Label and help are the untranslated texts;
// the pointers are used only during the call.
struct ButtonSpec {
    const char* name;
    host::AVIcon icon;
    const char* label;
    const char* help;
    ExecuteProc execute;
    StateProc enabled;
    StateProc marked;
};

host::AVToolButton addButton(host::AVToolBar bar, const ButtonSpec& spec) {
    const TextHolder help(guikit::translatedText(spec.help));
    const TextHolder label(guikit::translatedText(spec.label));
    // newToolButton takes help before label, the reverse of their order in ButtonSpec.
    return newToolButton(host::atomFromString(spec.name), spec.icon, bar, spec.execute, spec.enabled, spec.marked,
                         help.get(), label.get());
}

// A button without label or states (and the separator): display mode 2.
void addPlainButton(host::AVToolBar bar, const char* name, host::AVIcon icon, bool separator, ExecuteProc execute,
                    const char* help) {
    const host::AVToolButton button = host::avToolButtonNew(host::atomFromString(name), icon, !separator, separator);
    host::avToolButtonSetDisplayMode(button, kDisplayModePlain);
    host::avToolBarAddButton(bar, button, false, host::AVToolButton{});
    // A separator stops here, so its execute procedure and help text are not looked at and may be
    // null.
    if (separator)
        return;
    setToolButtonExecuteProc(button, execute);
    const TextHolder text(guikit::translatedText(help));
    setToolButtonHelpText(button, text.get());
}

void addFlyout(host::AVMenu menu, const char* title, const char* name, host::AVIcon icon, ExecuteProc execute,
               StateProc enabled, StateProc marked) {
    // The translated title has to outlive only this call, because the item is created with a copy.
    const TextHolder text(guikit::translatedText(title));
    addFlyoutItem(text.get(), name, icon, execute, enabled, marked, menu);
}

void setMeasureFlyout(host::AVToolButton button) {
    MenuRef menu = newMenu("GeoMeasure", "PLOTWISE:Measure");
    // Each flyout item asks for its own mark, length or area, while the toolbar button itself uses
    // measureMarked.
    addFlyout(menu.get(), "Measure Length", "PXRW:PLOTWISE_MEASURE_Button", loadBitmapResource(kMeasureLengthResource),
              guarded<procs::measureLength>, guarded<procs::geoToolEnabled>, guarded<procs::measureLengthMarked>);
    addFlyout(menu.get(), "Measure Area", "PXRW:PLOTWISE_MEASURE_AREA_Button", loadToolbarBitmap(kMeasureAreaIcon),
              guarded<procs::measureArea>, guarded<procs::geoToolEnabled>, guarded<procs::measureAreaMarked>);
    // The button gets the menu once it is filled; the local holder then drops its reference.
    host::avToolButtonSetMenu(button, menu.get());
}

void setGpsFlyout(host::AVToolButton button, bool drawTrackFlag) {
    MenuRef menu = newMenu("Cartelle GPS", "PXRW:GPS");
    addFlyout(menu.get(), "Start GPS Track", "PXRW:PLOTWISE_GPS", loadToolbarBitmap(kStartTrackIcon),
              guarded<procs::gpsTrackExecute>, guarded<procs::gpsEnabled>, guarded<procs::gpsMarked>);
    // Both branches use kGpsFlagItem as the name, which is how setGpsFlagMenuTitle finds the item
    // later, whichever title it started with.
    if (drawTrackFlag)
        addFlyout(menu.get(), "Hide Flag", names::kGpsFlagItem, loadBitmapResource(kHideFlagResource),
                  guarded<procs::toggleGpsFlag>, nullptr, nullptr);
    else
        addFlyout(menu.get(), "Show Flag", names::kGpsFlagItem, loadToolbarBitmap(kShowFlagIcon),
                  guarded<procs::toggleGpsFlag>, nullptr, nullptr);
    host::avToolButtonSetMenu(button, menu.get());
}

} // namespace

std::string toolbarTitle() {
    // The limit applies to the translated text, whose length in bytes differs by language.
    return truncatedUtf8(guikit::translatedUtf8("Vantorel Cart&elle"), host::MaxToolBarTitleBytes);
}

// Finds the product menu or makes it, so the first caller creates it and the next one gets the
// same menu. A host error during creation gives an empty holder, and callers then skip their
// items.
MenuRef acquireProductMenu() {
    MenuRef menu = MenuRef::byName(menubar(), names::kProductMenu);
    if (menu)
        return menu;
    try {
        return makeProductMenu();
    } catch (const host::Error&) {
        return MenuRef();
    }
}

MenuRef acquireMakerAboutMenu() {
    MenuRef menu = MenuRef::byName(menubar(), names::kMakerAboutMenu);
    if (menu) {
        // The menu already has entries of its own, so a separator sets off what is added next.
        append(menu.get(), newSeparator("PXRW:DBSep"));
        return menu;
    }
    const char* title = "&Vantorel Technologies, Inc.";
    // One title and one name serve both the menu and the item that opens it.
    menu = newMenu(title, names::kMakerAboutMenu);
    const MenuRef extensions = MenuRef::byName(menubar(), "AboutExtensions");
    // Without this host menu the new menu is still returned, but has no place in the menubar.
    if (extensions)
        host::avMenuAddMenuItem(extensions.get(), newItem(title, names::kMakerAboutMenu, menu.get()).get(), 0);
    return menu;
}

// Reads preference and host version once. Menus built from the result do not follow a later change
// of the preference by themselves.
HostMenuOptions currentHostMenuOptions() {
    HostMenuOptions options;
    options.drawTrackFlag = plugin::UserPreferences::instance().drawTrackFlag;
    options.hostMajorVersion = host::avAppMajorVersion();
    return options;
}

void addPreferencesItem() {
    const MenuRef prefs = MenuRef::byName(menubar(), "Prefs");
    // A host without this menu gets no preferences item, and the remaining steps still run.
    if (!prefs)
        return;
    const MenuItemRef item = newItem("&Vantorel...", "PXRW:HYXPREFS_Annot");
    setMenuItemExecuteProc(item.get(), guarded<procs::preferencesDialog>);
    append(prefs.get(), item);
}

// Finds or makes the toolbar and adds the buttons in display order, each at the end. Returns the
// null handle, with nothing added, if there is no toolbar.
host::AVToolBar addToolbar(const HostMenuOptions& options) {
    const host::AVToolBar bar = findOrMakeToolbar();
    if (!bar)
        return bar;
    addButton(bar, {"PXRW:GeoTool", loadToolbarBitmap(kGeoToolIcon), "GeoTool",
                    "GeoTool - Locks/Unlocks Coordinates, Google Map It and Launches Other Cartelle Tools.",
                    guarded<procs::geoToolExecute>, guarded<procs::geoToolEnabled>, guarded<procs::geoToolMarked>});
    // The button uses the toggling procedure, whereas the menu item for the same tool uses
    // openGeoLocator and so never closes it.
    addButton(bar, {"PXRW:PLOTWISE_Zoom_Button", loadToolbarBitmap(kGeoLocatorIcon), "GeoLocator",
                    "GeoLocator - Shows and Finds Coordinates and Provides Ability to Modify Coordinate System "
                    "Displays.",
                    guarded<procs::geoLocatorButton>, guarded<procs::geoToolEnabled>,
                    guarded<procs::geoLocatorMarked>});
    addButton(bar, {"PXRW:CartelleX", loadToolbarBitmap(kIdentifyIcon), "Identify",
                    "Identify - Identify geographic features by clicking on them.", guarded<procs::identifyButton>,
                    guarded<procs::identifyEnabled>, guarded<procs::identifyMarked>});
    const host::AVToolButton measure =
        addButton(bar, {"PXRW:PLOTWISE_MEASURE_Button", loadBitmapResource(kMeasureLengthResource), "GeoMeasure",
                        "GeoMeasure - Measures Length or Area.", guarded<procs::measureButton>,
                        guarded<procs::geoToolEnabled>, guarded<procs::measureMarked>});
    // The handle is kept because the flyout is attached further down. This button has no toggle:
    // it runs the same procedure as the menu item.
    const host::AVToolButton gps =
        addButton(bar, {names::kGpsButton, loadToolbarBitmap(kGpsIcon), "GeoTrack",
                        "GeoTrack - Displays the Current Position of an Attached GPS Device.",
                        guarded<procs::gpsTrackExecute>, guarded<procs::gpsEnabled>, guarded<procs::gpsMarked>});
    addPlainButton(bar, "PXRW:Sep", host::AVIcon{}, true, nullptr, nullptr);
    addPlainButton(bar, "PXRW:PREFS", loadToolbarBitmap(kPreferencesIcon), false, guarded<procs::preferencesDialog>,
                   "Preferences - Allows you to set preferences for Vantorel Toolbar functionality.");
    addPlainButton(bar, "PXRW:KVX_HELP", loadToolbarBitmap(kHelpIcon), false, guarded<procs::openToolbarWebHelp>,
                   "Vantorel Toolbar Help.");
    // The flyouts come last; each needs a button that already exists.
    setMeasureFlyout(measure);
    setGpsFlyout(gps, options.drawTrackFlag);
    return bar;
}

void addProductSubmenu(const HostMenuOptions& options) {
    const MenuRef product = acquireProductMenu();
    if (!product)
        return;
    const MenuRef sub = makeProductSubmenu(options);
    // Position 0 puts the toolbar entry above the three items makeProductMenu has added, which
    // move to 1, 2 and 3.
    host::avMenuAddMenuItem(product.get(), newItem("&Vantorel Toolbar", "PXRW:CartelleToolbar", sub.get()).get(), 0);
}

void addPropertiesItem() {
    const MenuRef product = acquireProductMenu();
    if (!product)
        return;
    // Appended, so in a newly made product menu that already has the toolbar entry at 0, this
    // separator is at 4 and the properties item at 5.
    append(product.get(), newSeparator("PXRW:SepProperties"));
    const MenuItemRef item = newItem("Cartelle File &Properties", "PXRW:GeoProperties");
    // The item is greyed out while no document is active.
    setProcs(item, guarded<procs::propertiesDialog>, guarded<procs::hasActiveDocument>);
    append(product.get(), item);
}

void addAboutItem() {
    // The title is fixed: the product's short name is never translated.
    const MenuItemRef item = MenuItemRef::create("Toolbar...", "PXRW:AboutQDX", false);
    setMenuItemExecuteProc(item.get(), guarded<procs::aboutBox>);
    const MenuRef about = acquireMakerAboutMenu();
    // In a newly made menu this separator takes position 0 and the item below position 1.
    append(about.get(), newSeparator("PXRW:DBSep"));
    host::avMenuAddMenuItem(about.get(), item.get(), 1);
}

void addHelpMenu() {
    const MenuRef help = MenuRef::byName(menubar(), "Help");
    if (!help)
        return;
    const MenuRef helpMenu = newMenu("Vantorel Help", "PXRW:HelpMenu");
    // The product's word stays as it is and only " Help..." is translated; the leading space
    // belongs to the text that is looked up.
    const TextHolder title(wxString("Toolbar") + guikit::translatedText(" Help..."));
    const MenuItemRef book =
        MenuItemRef::newWithText(title.get(), "PXRW:Helpqdxforacro", host::AVMenu{}, host::AVIcon{});
    setMenuItemExecuteProc(book.get(), guarded<procs::openToolbarHelp>);
    // The submenu has its entry before it is given to the item in the Help menu.
    append(helpMenu.get(), book);

    const MenuItemRef groupEnd = MenuItemRef::byName(menubar(), "endAboutPlugInGroup");
    // The marker item is searched for in the whole menubar, so it may lack an index in Help; a
    // negative answer means adding at the end.
    int index = groupEnd ? host::avMenuGetMenuItemIndex(help.get(), groupEnd.get()) : -1;
    if (index < 0)
        index = host::avMenuGetNumMenuItems(help.get());
    // The three entries take consecutive positions in front of the marker: with the marker at 6
    // they get 6, 7 and 8, and the marker moves to 9.
    host::avMenuAddMenuItem(help.get(), newSeparator("PXRW:aboutSep").get(), index);
    const MenuItemRef helpItem = newItem("Vantorel Help", "PXRW:AboutPLOTWISE", helpMenu.get());
    host::avMenuAddMenuItem(help.get(), helpItem.get(), index + 1);
    host::avMenuAddMenuItem(help.get(), newSeparator("PXRW:aboutSep2").get(), index + 2);
}

// Runs all the steps in order, meant for one call: the items are added without a check for earlier
// ones, so a second call would add them again. A host error that a step does not catch leaves this
// function and skips the steps after it.
void installHostMenus(const HostMenuOptions& options) {
    // It has to be a named object: a temporary would end with this statement, before the first
    // icon is loaded.
    const ResourceArchiveScope icons;  // the archive read once for all the icons
    addPreferencesItem();
    // The returned handle is not needed; without a toolbar the menus are still built.
    addToolbar(options);
    addProductSubmenu(options);
    addPropertiesItem();
    addAboutItem();
    addHelpMenu();
}

} // namespace vantorel::libacro
