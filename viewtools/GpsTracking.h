#pragma once
// GPS tracking: the position of a GPS receiver (viewtools/gps/GpsSource.h)
// shown as a flag on a georeferenced map and kept in view. The GPS button
// starts and stops it; a timer on the user-interface thread reads one
// position every gps_poll seconds, reports the connection state in the
// host's progress display, places the flag (on the page, or in a 3-D view
// through the 3-D interface table) and centres the view on it. A position
// off the sheet in view goes to the linked-sheet search
// (viewtools/LinkedSheets.h). One document is tracked at a time.
//
// Per document the shell keeps a plugin::TrackDock under kTrackDockKey
// (attachTrackDock at caching, detachTrackDock at uncaching); the process
// keeps the tracking state below. The tracking map frame is a clone held
// by a shared_ptr and published with geokit::setTrackedMapframe, so that
// Mapframe::trackWorldToPage reads it; a replaced clone is freed once
// nothing holds it.
//
// Thread: the host's user-interface thread only (button procedures, timer
// ticks, host notifications, the preference observer).

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/Notify.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <memory>

namespace vantorel::geokit {
class GeoDoc;
class Mapframe;
}
namespace vantorel::plugin {
struct TrackDock;
}
namespace yanal {
struct Point;
}

namespace vantorel::viewtools {

class GeoTrackTimer;

// The process-wide tracking state.
struct GpsTrackingState {
    bool tracking = false;
    // The view tracking was started in; cleared by every stop.
    host::AVDoc trackedDocument;
    // The map frame the position is placed in (a clone); survives a stop.
    std::shared_ptr<geokit::Mapframe> trackingMapframe;
    GeoTrackTimer* timer = nullptr;  // owned; null while none runs
    int pollPeriodMs = 0;
    bool progressRunning = false;
    int progressCounter = 0;
    // Updates in a row whose position lay off the sheet and on no linked sheet.
    int missCounter = 0;
};
GpsTrackingState& gpsTrackingState();

// The tracking map frame := a clone of mapframe (published to geokit).
void setTrackingMapframe(const geokit::Mapframe& mapframe);

// The owner under which tracking registers for the closing of documents:
// the plug-in's extension (set by the geo module's entry); null until set.
void setGpsTrackingNotificationOwner(host::ExtensionId owner);

// Shell slots.
void attachTrackDock(geokit::GeoDoc* document);
// Deletes the document's TrackDock (uncaching).
void detachTrackDock(geokit::GeoDoc* document);
// The document's TrackDock; null for a null document or one without a record.
plugin::TrackDock* trackDockOf(geokit::GeoDoc* document);
void stopGpsTracking();
// The GPS button and its menu item.
void gpsTrackButtonExecute();
bool gpsTrackButtonIsEnabled();
bool gpsTrackButtonIsMarked();
// The flag items ("Show Flag" / "Hide Flag").
void toggleGpsFlag();

// Steps of tracking, for the timer and the tests.
// Starts the poll timer (gps_poll below 1 raised to 1 in the preferences;
// at least 2000 ms) and listens for the tracked document's closing; with a
// timer running already it stops tracking instead.
void startGpsTimer();
void pollGps();
bool processGpsFix(host::AVPageView view);
void updateGpsTrack(host::AVPageView view, double latitude, double longitude, double altitude);
void endGpsProgress();
// Has the host redraw the device square 30 units around the page point.
void invalidateGpsMarkArea(host::AVPageView view, host::FixedPoint pagePoint);

// Places the flag for a position on a sheet (also after a sheet switch):
// the dock's avDoc := the view's document and page := page; the flag's
// page point (2-D) or model point (3-D) := pagePoint; then, with the flag
// shown, the view centred on it (zoom kept) and the flag drawn (3-D:
// interface entries 5, 6 with 1, 2), else the flag erased (3-D: entry 6
// with 0). The tracking map frame decides 2-D or 3-D.
void placeGpsFlag(host::AVPageView view, plugin::TrackDock& dock, host::PDPage page, const yanal::Point& pagePoint);

} // namespace vantorel::viewtools
