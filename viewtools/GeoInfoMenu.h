#pragma once
// The GeoInfo popup menu: what a right click with the geo tool on a map
// frame offers. Its items, in order (every one appended at the end):
//   "Hide Coordinates" / "Show Coordinates"  shows or hides the mini displays
//   "Hide GeoLocator" / "Show GeoLocator"    closes or opens the locate window
//   separator
//   "Google Map it!"                         opens the point in the web map
//   one item per user-script entry           runs the entry's script
//   separator
//   "Measure Length", "Measure Area"         start the measure mode
// The texts go through the plug-in's catalogue (script titles are the
// entries' own). The menu is built afresh for every right click; the
// user-script entries are the shell's list (plugin/exported/ScriptMenuItems.h),
// which the exported table fills and a closing document empties of its own.
//
// Failure: the item procedures are handed to the host guarded
// (libacro/HostCallGuard.h): what they throw is logged, not passed
// to the host. The failures a user sees are boxes: no geographic context,
// a web address the desktop would not open, a failing script.
// Ownership: the module keeps the one built menu (and the script texts its
// items carry) until the next build or releaseGeoInfoPopupMenu.
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVMenu.h"
#include "host/AVTypes.h"

#include <string>

namespace vantorel::geokit {
class GeoDoc;
}

namespace vantorel::viewtools {

constexpr const char* kGeoInfoMenuTitle = "Cartelle GeoInfoAnnot";
constexpr const char* kGeoInfoMenuName = "PLOTWISE:GeoInfoMenu";
// The outside web map service the web-map item opens its addresses on.
constexpr const char* kWebMapHost = "maps.google.com";

constexpr const char* kNoGeographicContextText = "There was no geographic context.";
constexpr const char* kWebMapProtectedModeText =
    "In order for the Google Map It! feature to operate, you must uncheck Enable Protected Mode on startup on the "
    "Security (Enhanced) tab of the General Preferences dialog.";
constexpr const char* kUserScriptFailedText = "An error occurred calling a user defined script!";

// Builds the menu for a right click in the view (whose document's locate
// window item 2 names) and keeps it, releasing the menu built before.
// Returns the menu (the module's reference: the caller does not release it).
host::AVMenu buildGeoInfoPopupMenu(host::AVDoc view);
// The menu built last; null before the first build and after a release.
host::AVMenu geoInfoPopupMenu();
// Releases the kept menu and its script texts. Call it before the host
// forgets its menus (a fresh avAppInitialize); nothing when none is kept.
void releaseGeoInfoPopupMenu();

// The items' procedures, with the host's procedure shapes.
// Inverts the preference display_multi_coord (not notifying the preferences'
// observers; saved with the others) and shows or hides the mini displays of
// every document accordingly.
void toggleCoordinatesItemExecute(void* clientData);
// The front geo document's locate window closes when it has one, else opens;
// nothing for an invalid document (one with an error text).
void toggleGeoLocatorItemExecute(void* clientData);
// Opens the point in the web map: the frozen click point while its location
// has world coordinates, else the right-click point; neither: the
// no-context box. An address the desktop does not open: the protected-mode
// box, which shows the address.
void webMapItemExecute(void* clientData);
// The map tools may work on the front view (toolsFrontGeoPage) and its page
// has a map frame whose system converts to WGS 84.
bool webMapItemIsEnabled(void* clientData);
// Runs the script (clientData: a std::string the menu keeps) in the front
// document through the host's "Forms" table; a host error from it shows the
// failing-script box.
void scriptMenuItemExecute(void* clientData);

// The web address of a WGS 84 point: the service's path and query with the
// latitude and longitude, six decimals and a point whatever the process
// locale; at most 1020 characters.
std::string webMapAddress(double latitude, double longitude);

// The closing document's own script entries leave the list (entries added
// without a document stay); nothing while the host has no front document.
void removeDocumentScriptMenuItems(geokit::GeoDoc* document);

} // namespace vantorel::viewtools
