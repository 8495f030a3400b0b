/*
 * Builds the GeoTool's shortcut menu afresh for a view and carries out its items: the coordinate
 * display and GeoLocator toggles, the web map, the user scripts and the two measurements. One
 * function-local state holds the current menu together with copies of the script texts its items
 * point to, so both are replaced and released together. Titles that depend on state are fixed
 * while the menu is built, whereas the enabled and execute procedures look up the front document
 * or the last clicks when the host calls them. The script entries themselves live in a list
 * outside the menu, from which a document's own entries can be removed.
 */
#include "viewtools/GeoInfoMenu.h"

#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/CursorLocation.h"
#include "libacro/DesktopOpen.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "platform/dialogs/Dialogs.h"
#include "plugin/HostTables.h"
#include "plugin/UserPreferences.h"
#include "plugin/exported/ScriptMenuItems.h"
#include "plugin/menus/HostMenus.h"
#include "plugin/menus/ToolbarBitmaps.h"
#include "plugin/minidisplay/MCDlgController.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoTool.h"
#include "viewtools/MeasureMode.h"

#include <wx/msgdlg.h>
#include <wx/translation.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <set>

namespace vantorel::viewtools {

namespace {

using libacro::CursorLocation;
using libacro::guarded;
using libacro::MenuItemRef;

// Icons: the locate button's and the area button's toolbar bitmaps (the
// length button's is a bitmap resource).
constexpr int kGeoLocatorIconKind = 3;
constexpr int kMeasureAreaIconKind = 17;
// Items go at the end of the menu.
constexpr int kAppendPosition = 9999;
// Script items are named by this prefix and their title.
constexpr const char* kScriptItemPrefix = "Pxrw:GeoJS_";
// The longest web address handed to the desktop.
constexpr std::size_t kMaxWebAddressLength = 1020;

// The menu built last and the script texts its items carry.
struct PopupMenuState {
    host::AVMenu menu;
    // Script items keep a raw pointer to their text as client data. A deque leaves references to
    // its elements valid when more are pushed at the end; a vector could move them and leave
    // earlier items dangling.
    std::deque<std::string> scripts;
};

PopupMenuState& popupState() {
    static PopupMenuState state;
    return state;
}

void appendToMenu(host::AVMenu menu, const MenuItemRef& item) {
    host::avMenuAddMenuItem(menu, item.get(), kAppendPosition);
}

// An item titled with the translation of the text, its procedures set.
void appendItem(host::AVMenu menu, const char* title, const std::string& name, host::AVIcon icon,
                libacro::ExecuteProc execute, libacro::StateProc enabled) {
    const libacro::TextHolder text(guikit::translatedText(title));
    const MenuItemRef item = MenuItemRef::newWithText(text.get(), name, host::AVMenu{}, icon);
    libacro::setMenuItemExecuteProc(item.get(), execute);
    libacro::setMenuItemEnabledProc(item.get(), enabled);
    appendToMenu(menu, item);
}

void appendSeparator(host::AVMenu menu, const std::string& name) {
    appendToMenu(menu, MenuItemRef::create("-", name, false));
}

// Shared by the two toggles and the two measuring items, which are therefore enabled under one and
// the same condition.
bool mapToolsItemEnabled(void*) { return geoToolComputeEnabled(); }
void measureLengthItemExecute(void*) { measureLengthButtonExecute(); }
void measureAreaItemExecute(void*) { measureAreaButtonExecute(); }

std::string frontDocumentPath() {
    const host::Atom path = libacro::docFilePath(host::avAppGetActiveDoc());
    return path ? host::atomToString(path) : std::string();
}

// One item per user-script entry of the front document or of every
// document, in the list's order; of entries with the same title the first.
void appendScriptItems(host::AVMenu menu, std::deque<std::string>& scripts) {
    const std::vector<plugin::GeoScriptMenuItem>& entries = plugin::scriptMenuItems();
    if (entries.empty() || !host::avAppGetActiveDoc())
        return;
    // Empty when the front document has no path; then, besides the global entries, only those
    // whose own path is empty match.
    const toolkit::String path(frontDocumentPath());
    std::set<std::string> added;
    for (const plugin::GeoScriptMenuItem& entry : entries) {
        // Entries of other documents are skipped before the title is recorded; otherwise one of
        // them could claim a title and suppress the front document's item of the same name.
        if (!entry.global && entry.documentPath != path)
            continue;
        const std::string title = entry.menuText.toStdString();
        const std::string name = kScriptItemPrefix + title;
        if (!added.insert(name).second)
            continue;
        // The text is copied, so the item keeps working when its entry is erased from the list
        // while the menu still exists. The push must come before the address of back() is taken
        // below.
        scripts.push_back(entry.script.toStdString());
        const MenuItemRef item = MenuItemRef::create(title, name, false);
        host::avMenuItemSetExecuteProc(item.get(), guarded<scriptMenuItemExecute>.get(), &scripts.back());
        appendToMenu(menu, item);
    }
}

// The click that says where the web map opens: the frozen click point, else
// the right click; null when neither lies on the earth.
const CursorLocation* webMapLocation() {
    // The order matters: a frozen click point wins over the right click even though the right
    // click may be the more recent one.
    if (clickLocation().hasWorldCoordinates)
        return &clickLocation();
    if (rightClickLocation().hasWorldCoordinates)
        return &rightClickLocation();
    return nullptr;
}

// The location's page point in WGS 84 (longitude, latitude); (0, 0) when
// it does not convert.
yanal::Point wgs84Of(const CursorLocation& location) {
    yanal::Point converted;
    const yanal::Point& page = location.pagePoint3;
    // The frame is tested first because a location may have none; a missing frame and a failed
    // conversion both end in the zero point below.
    if (location.mapframe &&
        location.mapframe->pageToWorld(geokit::CoordSys::wgs84(), converted, page.x, page.y, page.z))
        return converted;
    return yanal::Point(0, 0, 0);
}

// "%f" of the "C" locale: six decimals and a point.
std::string fixedSixDecimals(double value) {
    // Large enough for any finite double: the largest has 309 digits before the point, and sign,
    // point and six decimals bring it to 317 characters. The conversion thus cannot run out of
    // room, and its error code is not looked at. For example, 47.5 becomes "47.500000". The result
    // is not null-terminated, hence the string built from two pointers.
    char text[400];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, written.ptr);
}

// Says that the address did not open, and shows it with the desktop's
// reason when it gave one.
void showProtectedModeBox(const std::string& address, const std::string& reason) {
    platform::MessageBoxRequest request;
    request.caption = wxGetTranslation(wxMessageBoxCaptionStr).utf8_string();
    request.text =
        wxGetTranslation(kWebMapProtectedModeText).utf8_string() + guikit::notOpenedLines(address, reason);
    request.buttons = platform::BoxButtons::Ok;
    request.icon = platform::BoxIcon::Information;
    platform::showMessageBox(request);
}

} // namespace

host::AVMenu buildGeoInfoPopupMenu(host::AVDoc view) {
    // The former menu and its script texts go first, so the state never mixes items of two builds.
    // A handle obtained from an earlier build must not be used after this.
    releaseGeoInfoPopupMenu();
    PopupMenuState& state = popupState();
    const libacro::TextHolder title(guikit::translatedText(kGeoInfoMenuTitle));
    // Ownership passes from the temporary reference to the shared state; releaseGeoInfoPopupMenu
    // gives it back to the host.
    state.menu = libacro::newMenuWithText(title.get(), kGeoInfoMenuName).release();
    const host::AVMenu menu = state.menu;
    const libacro::ResourceArchiveScope oneArchiveReading;

    // The title names what a click will do, the opposite of the present state. It is not updated
    // after the build, so a menu kept across a toggle would show the old wording.
    const bool coordinatesShown = plugin::UserPreferences::instance().displayMultiCoord;
    appendItem(menu, coordinatesShown ? "Hide Coordinates" : "Show Coordinates", "Pxrw:PLOTWISE_GeoInfo_Coords",
               host::AVIcon{}, guarded<toggleCoordinatesItemExecute>, guarded<mapToolsItemEnabled>);
    geokit::GeoDoc* document = libacro::cachedGeoDocOfView(libacro::AVDocManager::instance(), view);
    const bool locatorShown = document && geoLocatorIsShown(*document);
    appendItem(menu, locatorShown ? "Hide GeoLocator" : "Show GeoLocator", "Pxrw:PLOTWISE_GeoInfo_Zoom",
               libacro::loadToolbarBitmap(kGeoLocatorIconKind), guarded<toggleGeoLocatorItemExecute>,
               guarded<mapToolsItemEnabled>);
    appendSeparator(menu, "Pxrw:SEP1");
    appendItem(menu, "Google Map it!", "Pxrw:PLOTWISE_GeoInfo_GoogleMapHack", host::AVIcon{},
               guarded<webMapItemExecute>, guarded<webMapItemIsEnabled>);
    // Without matching script entries nothing is added here and the two separators stand next to
    // each other.
    appendScriptItems(menu, state.scripts);
    appendSeparator(menu, "Pxrw:SEP2");
    appendItem(menu, "Measure Length", "Pxrw:GeoMeasureR", libacro::loadBitmapResource(libacro::kMeasureLengthResource),
               guarded<measureLengthItemExecute>, guarded<mapToolsItemEnabled>);
    appendItem(menu, "Measure Area", "Pxrw:GeoMeasureA", libacro::loadToolbarBitmap(kMeasureAreaIconKind),
               guarded<measureAreaItemExecute>, guarded<mapToolsItemEnabled>);
    return menu;
}

// Null before the first build and after a release; the state keeps ownership, so the caller must
// not release the handle.
host::AVMenu geoInfoPopupMenu() { return popupState().menu; }

void releaseGeoInfoPopupMenu() {
    PopupMenuState& state = popupState();
    // The handle is cleared from the state before the host call, and the script texts are dropped
    // only after the menu is released, because its items still point to them until then.
    const host::AVMenu menu = state.menu;
    state.menu = host::AVMenu{};
    host::avMenuRelease(menu);
    state.scripts.clear();
}

void toggleCoordinatesItemExecute(void*) {
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    // The preference is flipped first, and its new value then tells the display whether to show or
    // hide.
    preferences.displayMultiCoord = !preferences.displayMultiCoord;
    orvanta::MiniDisplays::MCDlgControllerFactory::instance().showDoc(preferences.displayMultiCoord);
}

void toggleGeoLocatorItemExecute(void*) {
    // Works on the document active at the click; one that has recorded an error is left alone.
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(libacro::AVDocManager::instance());
    if (!document || document->errorText())
        return;
    // The presence of the property decides the direction, not the title the item was given when
    // the menu was built.
    if (document->properties().find(libacro::kGeoLocatorDialogKey))
        closeGeoLocator(*document);
    else
        openGeoLocator(document);
}

void webMapItemExecute(void*) {
    const CursorLocation* location = webMapLocation();
    // Can happen with the item enabled: webMapItemIsEnabled looks at the page's map frames, not at
    // where the clicks fell.
    if (!location) {
        guikit::messageBox(wxGetTranslation(kNoGeographicContextText));
        return;
    }
    const yanal::Point point = wgs84Of(*location);
    // The converted point has longitude in x and latitude in y, while the address takes latitude
    // first, hence the swapped order.
    const std::string address = webMapAddress(point.y, point.x);
    // A failure can show up in two ways: as a false result, shown without a reason, or through the
    // callback with the desktop's reason. The callback holds its own copy of the address and so
    // does not depend on this function's locals.
    if (!libacro::openThroughDesktop(
            address, [address](const std::string& reason) { showProtectedModeBox(address, reason); }))
        showProtectedModeBox(address, std::string());
}

bool webMapItemIsEnabled(void*) {
    const acrokit::PdflGeoPage* page = toolsFrontGeoPage();
    if (!page)
        return false;
    // One frame with a WGS 84 shift is enough, wherever on the page it lies; a page without frames
    // leaves the item disabled.
    for (std::uint32_t i = 0; i < page->mapframeCount(); ++i)
        if (page->mapframe(i).coordSys().hasWgs84Shift())
            return true;
    return false;
}

void scriptMenuItemExecute(void* clientData) {
    // Must be the address of a std::string, as appendScriptItems sets it; it is valid only until
    // the menu is released.
    const auto* script = static_cast<const std::string*>(clientData);
    const host::AVDoc front = host::avAppGetActiveDoc();
    if (!script || !front)
        return;
    try {
        plugin::runFormsScript(host::avDocGetPDDoc(front), script->c_str());
    } catch (const host::Error&) {
        guikit::messageBox(wxGetTranslation(kUserScriptFailedText));
    }
}

std::string webMapAddress(double latitude, double longitude) {
    const std::string lat = fixedSixDecimals(latitude);
    const std::string lon = fixedSixDecimals(longitude);
    // The point appears twice, as the query and as the map's centre: latitude 47.5 and longitude
    // -122.25 give "q=47.500000,-122.250000&ll=47.500000,-122.250000". Very large values can make
    // the text longer than the limit, in which case its end is cut off.
    std::string address = std::string("http://") + kWebMapHost + "/maps?q=" + lat + "," + lon + "&ll=" + lat + "," +
                          lon + "&spn=0.006,0.006&hl=en&t=h";
    if (address.size() > kMaxWebAddressLength)
        address.resize(kMaxWebAddressLength);
    return address;
}

void removeDocumentScriptMenuItems(geokit::GeoDoc* document) {
    std::vector<plugin::GeoScriptMenuItem>& entries = plugin::scriptMenuItems();
    if (!document || entries.empty() || !host::avAppGetActiveDoc())
        return;
    const host::Atom pathAtom = libacro::pdDocFilePath(libacro::hostDocumentOf(document));
    const toolkit::String path(pathAtom ? host::atomToString(pathAtom) : std::string());
    // Global entries stay whatever their path, and the remaining ones keep their order, which is
    // the order of the menu items. A menu already built is not changed; the next build leaves the
    // erased entries out.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const plugin::GeoScriptMenuItem& entry) {
                                     return !entry.global && entry.documentPath == path;
                                 }),
                  entries.end());
}

} // namespace vantorel::viewtools
