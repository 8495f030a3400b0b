#pragma once
// The geo tool ("Pxrw:GeoDisplayTool"): the host tool with which the user
// reads and pins map coordinates. While it is active the document's
// coordinate displays follow the cursor over a map frame; a single click on
// a map frame freezes them and marks the point, the next single click
// releases them; a double click freezes, marks and centres the view on the
// point, keeping the zoom. A right click while the right-clicked or the
// clicked point lies on a map frame pops up the GeoInfo menu (GeoInfoMenu.h)
// and runs the item chosen. Clicks in a view of a document that is not in
// front only refresh the cursor readouts. Also here: the tool's hook set
// (owner "Pxrw:GeoTool", plugin/notification/ToolHooks.h), the two click
// locations, the 3-D click, and the procedures of the tool's button and
// menu item.
//
// The tool's callbacks answer true (handled) whatever they find; host errors
// raised inside them pass to the host's dispatch. A document that is not
// cached (no GeoToolInfo) changes nothing on a click.
// Thread: the host's user-interface thread only; the hook table, the click
// locations and the frozen-cursor number are not locked.

#include "host/AVTypes.h"
#include "host/PDDoc.h"
#include "libacro/CursorLocation.h"

#include <cstdint>
#include <string>

namespace plotwise::notification {
struct ToolHooks;
}
namespace vantorel::acrokit {
class PdflGeoPage;
}

namespace vantorel::viewtools {

// The host tool's type. (Its hook set's owner name is "Pxrw:GeoTool"; sets
// are told apart by the name's address, geoToolHooks().tag.)
constexpr const char* kGeoToolType = "Pxrw:GeoDisplayTool";
// Shown when the host refuses the tool at start-up.
constexpr const char16_t* kGeoToolRegistrationFailed = u"There was an error initializing the GeoTool tool!";

// Registers the tool with the host (once, at the plug-in's initialisation).
// When the host refuses it, the message above is shown and start-up goes on
// without the tool.
void registerGeoTool();
// Whether the host's active tool is the geo tool.
bool geoToolIsActive();

// The tool's callbacks, as the host calls them.
// The front document's record becomes active and the tool's hook set current.
void geoToolActivate();
// The default hook set comes back (no leave callback runs); the front
// document's record, when cached, is no longer active (a pinned point stays
// pinned, on its page).
void geoToolDeactivate();
// The leave callback of the tool's hook set (another set replaced it):
// deactivates and makes the host's default tool active (not persistent).
void geoToolLeaveHooks();
// Over a map frame: the tracking cursor while the view's document tracks,
// else the frozen one; the arrow elsewhere.
bool geoToolAdjustCursor(host::AVPageView view, int x, int y);
bool geoToolDoClick(host::AVPageView view, int x, int y, std::uint32_t flags, int clickCount);
bool geoToolDoRightClick(host::AVPageView view, int x, int y);
// The hook set the tool installs: a leave callback and its owner name.
const plotwise::notification::ToolHooks& geoToolHooks();

// The locations of the last left click on the front document and of the
// last right click (or 3-D click). A record's map frame belongs to the
// cached document it was located in; it is forgotten when that document
// leaves the cache (detachGeoToolInfo).
libacro::CursorLocation& clickLocation();
libacro::CursorLocation& rightClickLocation();
// The click locations lying in the document forget its map frame and their
// three flags (the document leaves the cache; its map frames go with it).
void forgetClickLocationsIn(host::PDDoc document);

// A click in a 3-D view at the position the last 3-D cursor move reported:
// frozen, the displays follow again; tracking, they freeze and the 3-D
// view's location marker is placed and shown at the model position. Only
// for the front document over which the cursor was; always true.
bool geoToolClickAtLastPosition(host::AVDoc view, const std::string& mapframeId);

// The tool's button and menu item. Execute: nothing unless the front
// document is cached; shows the one-time hint while the preference asks for
// it; then makes the tool active (not persistent).
void geoToolButtonExecute();
// A front view exists, is not restricted (host::avDocIsRestricted), its
// document is cached and the geo page in front has a map frame.
bool geoToolButtonIsEnabled();
// The geo page in front when the map tools may work on the front view (it
// exists, is not restricted, its document is cached); null otherwise. The
// enable tests of the tools' items ask this first, then about the page.
const acrokit::PdflGeoPage* toolsFrontGeoPage();
// The same test; also the tool's compute-enabled callback and the enable
// test of the other map tools' menu items and buttons.
bool geoToolComputeEnabled();
// The front view exists and the active tool is the geo tool.
bool geoToolButtonIsMarked();

} // namespace vantorel::viewtools
