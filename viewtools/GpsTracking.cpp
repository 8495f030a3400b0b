/*
 * Polls a GPS source on a timer and keeps a flag at the reported position on a 2-D page or a 3-D
 * map. The button builds the document's record, settles the map frame, opens the source and starts
 * the timer; a second press stops it all. A tick runs from pollGps to processGpsFix, which sorts
 * the reading into valid, no fix, connecting or invalid, and a valid one goes on to
 * updateGpsTrack, which places the flag or tries a linked sheet. A process-wide state and a record
 * per document carry everything between ticks. Stopping can happen in the middle of a tick, so
 * callers must not count on the timer or the tracked document afterwards.
 */
#include "viewtools/GpsTracking.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Notify.h"
#include "host/Text.h"
#include "libacro/AVDocManager.h"
#include "libacro/Annotations.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "plugin/TrackDock.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/HostMenus.h"
#include "plugin/menus/ParentWindow.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/GeoTool.h"
#include "viewtools/GeoTrackTimer.h"
#include "viewtools/LinkedSheets.h"
#include "viewtools/MapframeSelect.h"
#include "viewtools/gps/GpsSource.h"

#include <wx/app.h>
#include <wx/button.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace vantorel::viewtools {

namespace {

// Shown in two cases: no source could be opened at the start, or the source opened but kept
// reporting that it was still connecting.
constexpr const char16_t* kNoConnection =
    u"The application was unable to establish a connection to a GPS.\n\nVerify COM port settings.";
constexpr const char16_t* kInvalidPosition = u"An invalid Latitude/Longitude was received from the GPS";
constexpr const char16_t* kOutsideNeatline = u"The requested coordinate is not within the neatline bounds.";
constexpr const char* kSearchingText = "Searching for Satellites ...";
constexpr const char* kConnectingText = "Connecting to GPS...";
constexpr const char* kProductFlagItem = "PXRW:KRLQHideGPSFlag";
// The receiver's no-fix and still-connecting readings.
constexpr double kConnectingPair = 1000.0;
// The progress counter's range; passing it restarts (no fix) or gives up
// (connecting).
constexpr int kProgressSteps = 10;
// Half the side of the square redrawn around the flag, in device units.
constexpr int kMarkReach = 30;

libacro::AVDocManager& trackDocManager() { return libacro::AVDocManager::instance(); }
plugin::UserPreferences& trackPreferences() { return plugin::UserPreferences::instance(); }

// The owner the closing-document registration is made under.
host::ExtensionId& trackNotificationOwner() {
    // startGpsTimer registers and stopGpsTracking unregisters with the value held here at that
    // moment, so it must stay the same while a timer runs.
    static host::ExtensionId owner;
    return owner;
}

// The running progress display's monitor; null while none runs.
const libacro::ProgressMonitor*& progressMonitor() {
    static const libacro::ProgressMonitor* monitor = nullptr;
    return monitor;
}

// Takes the record off the document's property map and deletes it.
void dropTrackDock(geokit::GeoDoc* document) {
    // The property map holds a bare void pointer, so taking the entry out does not free the
    // record; the cast back to TrackDock lets its destructor run. A null document or a missing
    // entry is ignored.
    void* stored = nullptr;
    if (document && document->properties().remove(plugin::kTrackDockKey, &stored))
        delete static_cast<plugin::TrackDock*>(stored);
}

// The record starts with the flag state last chosen in the preferences, so a hidden flag stays
// hidden on documents opened later.
std::unique_ptr<plugin::TrackDock> newTrackDock() {
    auto dock = std::make_unique<plugin::TrackDock>();
    dock->flagShown = trackPreferences().drawTrackFlag ? 1 : 0;
    return dock;
}

// The tracking map frame survives a stop, so this can be true while tracking is off; it is false
// before a frame has been set.
bool trackingIn3D() {
    const auto& frame = gpsTrackingState().trackingMapframe;
    return frame && frame->is3D();
}

// The null test matters because trackedDocument is null when nothing is tracked; without it a
// notification with no view would compare equal. The closing of other documents is ignored.
void onTrackDocWillClose(const host::Notification& notification, void*) {
    if (notification.view && notification.view == gpsTrackingState().trackedDocument)
        stopGpsTracking();
}

// Keeps two menu items in step: the one libacro manages, which takes a host text object made and
// destroyed here, and one looked up by name, which may be absent.
void setGpsFlagTitles(const char* title) {
    const host::TextObj text = host::textFromUtf8(title);
    libacro::setGpsFlagMenuTitle(text);
    host::textDestroy(text);
    const host::AVMenubar bar = host::avAppGetMenubar();
    const host::AVMenuItem item = bar ? host::avMenubarAcquireMenuItemByName(bar, kProductFlagItem)
                                      : host::AVMenuItem{};
    // An acquired item has to be released again, so the release stays in the same branch as the
    // title change.
    if (item) {
        host::avMenuItemSetTitle(item, title);
        host::avMenuItemRelease(item);
    }
}

// The position on the progress display; false (nothing shown) without a
// monitor.
bool showGpsProgress(const char* text) {
    GpsTrackingState& state = gpsTrackingState();
    if (!state.progressRunning) {
        progressMonitor() = &libacro::hostProgressMonitor();
        state.progressRunning = true;
    }
    const libacro::ProgressMonitor* monitor = progressMonitor();
    if (!monitor)
        return false;
    // A counter of 0 marks the start of a display, so the operation is begun and the text set
    // once. Later calls only move the bar, which also means the text stays as it was if the
    // reading changes from connecting to no fix midway. Entries of the monitor may be null, hence
    // the tests.
    if (state.progressCounter == 0) {
        if (monitor->beginOperation)
            monitor->beginOperation(nullptr);
        if (monitor->setDuration)
            monitor->setDuration(kProgressSteps, nullptr);
        libacro::reportStatusText(monitor, toolkit::String(text), nullptr);
    }
    if (monitor->setCurrValue)
        monitor->setCurrValue(state.progressCounter, nullptr);
    return true;
}

// Looks the handle up among the open documents without using it, so it can be asked about a
// document that may have closed meanwhile.
bool gpsViewOpen(host::AVDoc document) {
    const auto views = host::avAppGetDocs();
    return std::find(views.begin(), views.end(), document) != views.end();
}

// The pair 0, 0 is refused although it is a real place, and the range ends are included. Longitude
// may run to 360 either way: 200, 45 passes, while 10, 90.5 fails. NaN fails too, since its
// comparisons are false.
bool gpsPositionValid(double longitude, double latitude) {
    if (longitude == 0.0 && latitude == 0.0)
        return false;
    return longitude >= -360.0 && longitude <= 360.0 && latitude >= -90.0 && latitude <= 90.0;
}

// A valid position: true when it lies on the tracking map frame (a 3-D
// frame is not tested) and the view was updated; false after stopping.
bool trackValidPosition(host::AVPageView view, double longitude, double latitude, double altitude) {
    // A valid position ends any searching or connecting display and resets its counter.
    endGpsProgress();
    const auto frame = gpsTrackingState().trackingMapframe;
    if (frame && !frame->is3D()) {
        // Longitude is x and latitude is y; the conversion overwrites the point with page
        // coordinates, which the neatline test below needs.
        yanal::Point pagePoint(longitude, latitude, altitude);
        // A position that does not convert lies on no sheet of this frame.
        const bool converted = frame->worldToPageInPlace(geokit::CoordSys::wgs84(), pagePoint);
        // Tracking stops before the message appears, so no timer tick can come in while the box is
        // open. The false result makes pollGps stop again, which then does nothing.
        if (!converted || !frame->neatline().contains(pagePoint)) {
            stopGpsTracking();
            guikit::messageBoxW(kOutsideNeatline);
            return false;
        }
    }
    // A sheet switch may close the view's document; the view is then gone
    // with its operation.
    const host::AVDoc document = host::avPageViewGetAVDoc(view);
    // Begin and end must balance on every path, including an exception, except when the document
    // has closed and there is no view left to end.
    host::avPageViewBeginOperation(view);
    try {
        // Latitude comes first here, the reverse of this function's own order; swapping the two
        // would compile without complaint.
        updateGpsTrack(view, latitude, longitude, altitude);
        if (gpsViewOpen(document))
            host::avPageViewDrawNow(view);
    } catch (...) {
        if (gpsViewOpen(document))
            host::avPageViewEndOperation(view);
        throw;
    }
    if (gpsViewOpen(document))
        host::avPageViewEndOperation(view);
    return true;
}

void trackNoFix() {
    GpsTrackingState& state = gpsTrackingState();
    if (!showGpsProgress(kSearchingText))
        return;
    // The display shows 0, 1, up to 10 and then 1 again. It restarts at 1 because 0 would make
    // showGpsProgress begin a second operation without ending the first.
    if (++state.progressCounter > kProgressSteps)
        state.progressCounter = 1;
}

void trackConnecting() {
    GpsTrackingState& state = gpsTrackingState();
    if (!showGpsProgress(kConnectingText))
        return;
    // Steps of 2 show 0, 2, 4, 6, 8 and 10; after the sixth reading the counter is 12, past 10,
    // and tracking gives up. Earlier no-fix readings share the counter and shorten the wait.
    state.progressCounter += 2;
    if (state.progressCounter > kProgressSteps) {
        stopGpsTracking();
        guikit::messageBoxW(kNoConnection);
    }
}

// The map frame the user picks in the selector, its OK button labelled
// "Start"; false when the selector is not ended with OK.
bool chooseTrackMapframe(host::AVPageView pageView, int32_t& index) {
    if (!wxTheApp)
        return false;
    // Declared before the dialog so that it is destroyed after it; a wxWindow deletes its
    // children, and the dialog lives on the stack.
    std::unique_ptr<wxWindow> wrapper(libacro::createAcrobatParentWindow(pageView));
    MapframeSelectDialog dialog(wrapper.get(), wxDefaultPosition, wxDefaultSize);
    if (wxButton* ok = dialog.panel()->okButton())
        ok->SetLabel("Start");
    if (libacro::runModalDialog(&dialog) != wxID_OK)
        return false;
    index = dialog.panel()->selectedIndex();
    return true;
}

// Opens the GPS source the preferences name and starts the timer; the
// connection message and tracking off when no source opens.
void openGpsSourceAndStart() {
    GpsTrackingState& state = gpsTrackingState();
    const int32_t port = trackPreferences().gpsCommPort;
    const int32_t kind = port == kGpsSourceMock ? kGpsSourceMock : kGpsSourceSerial;
    if (selectGpsSource(kind, port)) {
        // Set before the timer starts, because both the tick and stopGpsTracking look at this flag
        // first.
        state.tracking = true;
        startGpsTimer();
        return;
    }
    // No timer exists yet and stopGpsTracking returns at once while tracking is off, so the state
    // is put back by hand here.
    guikit::messageBoxW(kNoConnection);
    state.tracking = false;
    gpsSource().close();
    state.trackedDocument = host::AVDoc();
}

// The gps_poll seconds in milliseconds, gps_poll below 1 taken as 1 and a
// product past the timer's range held at its end.
int gpsPollMilliseconds(int gpsPoll) {
    // Widened before multiplying so that the product cannot overflow: 3000000 seconds would be
    // 3000000000 ms and is held at INT_MAX, while 0 becomes 1000 ms.
    const long long ms = static_cast<long long>(std::max(gpsPoll, 1)) * 1000;
    return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

} // namespace

int gpsPollPeriodAfterChange(int gpsPoll) { return gpsPollMilliseconds(gpsPoll); }

// A setting of 1 starts at 2000 ms and a setting of 5 at 5000 ms. The floor holds at the start
// only; a preference change to 1 while running gives 1000 ms.
int gpsPollPeriodAtStart(int gpsPoll) { return std::max(gpsPollMilliseconds(gpsPoll), 2000); }

GpsTrackingState& gpsTrackingState() {
    static GpsTrackingState state;
    return state;
}

void setGpsTrackingNotificationOwner(host::ExtensionId owner) { trackNotificationOwner() = owner; }

void setTrackingMapframe(const geokit::Mapframe& mapframe) {
    // The state and geokit share this one clone, so trackWorldToPage and the neatline tests work
    // on the same frame, whatever becomes of the page's own.
    std::shared_ptr<geokit::Mapframe> copy(mapframe.clone());
    gpsTrackingState().trackingMapframe = copy;
    geokit::setTrackedMapframe(copy);
}

void attachTrackDock(geokit::GeoDoc* document) {
    if (!document)
        return;
    // An earlier record is deleted first, since putting a new pointer under the same key would
    // lose the old one. From the release on, dropTrackDock is what frees the record.
    dropTrackDock(document);
    document->properties().put(plugin::kTrackDockKey, newTrackDock().release());
}

void detachTrackDock(geokit::GeoDoc* document) { dropTrackDock(document); }

plugin::TrackDock* trackDockOf(geokit::GeoDoc* document) {
    if (!document)
        return nullptr;
    // The pointer is borrowed and goes stale as soon as the record is dropped or replaced, so look
    // it up afresh instead of keeping it.
    return static_cast<plugin::TrackDock*>(document->properties().find(plugin::kTrackDockKey));
}

void stopGpsTracking() {
    GpsTrackingState& state = gpsTrackingState();
    if (!state.tracking)
        return;
    // Cleared first, so a nested or repeated call returns at the test above.
    state.tracking = false;
    endGpsProgress();
    if (GeoTrackTimer* timer = state.timer) {
        // The state forgets the timer before it is deleted, so nothing reached from its destructor
        // finds a dying object there. The delete also detaches it from the preferences. When
        // called from a tick, this frees the object whose Notify is still running.
        state.timer = nullptr;
        timer->Stop();
        delete timer;
        host::notifyUnregister(host::notify::ViewClosing, trackNotificationOwner(), &onTrackDocWillClose, nullptr);
    }
    state.trackedDocument = host::AVDoc();
    gpsSource().close();
}

void gpsTrackButtonExecute() {
    libacro::AVDocManager& manager = trackDocManager();
    if (!libacro::hasActiveGeoDoc(manager))
        return;
    acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager);
    if (!page)
        return;
    geokit::GeoDoc* document = page->document();
    // The record is rebuilt on each press, whether it starts or stops tracking, so no view or flag
    // position from an earlier run is carried over.
    dropTrackDock(document);

    GpsTrackingState& state = gpsTrackingState();
    std::unique_ptr<plugin::TrackDock> dock = newTrackDock();
    const host::AVDoc active = host::avAppGetActiveDoc();
    // The view is recorded only if the active document really shows the PDF document this page
    // belongs to.
    if (active && host::avDocGetPDDoc(active) == host::pdPageDoc(page->hostPage())) {
        dock->avDoc = active;
        dock->pageView = host::avDocGetPageView(active);
    }
    state.trackedDocument = active;

    if (state.tracking) {
        // On a stop the new record keeps no document. stopGpsTracking then clears the
        // trackedDocument that was set just above.
        dock->avDoc = host::AVDoc();
        document->properties().put(plugin::kTrackDockKey, dock.release());
        if (const host::AVPageView front = libacro::frontPageView())
            libacro::redrawPageView(front);
        stopGpsTracking();
        return;
    }

    int32_t index = -1;
    // A page with a single map frame is taken without asking.
    if (page->mapframeCount() == 1) {
        index = 0;
    } else if (dock->pageView && !chooseTrackMapframe(dock->pageView, index)) {
        // Cancelled: tracking stays off and nothing is tracked.
        state.trackedDocument = host::AVDoc();
        return;
    }
    setTrackingMapframe(page->mapframe(static_cast<uint32_t>(index)));
    dock->page = page->hostPage();
    // The record must be on the document before the timer runs, because pollGps looks it up there
    // and skips the tick without one.
    document->properties().put(plugin::kTrackDockKey, dock.release());
    openGpsSourceAndStart();
}

bool gpsTrackButtonIsEnabled() {
    if (!geoToolButtonIsEnabled())
        return false;
    const host::AVDoc tracked = gpsTrackingState().trackedDocument;
    // While one document is tracked the button works in that document only, where it serves to
    // stop.
    if (tracked && tracked != host::avAppGetActiveDoc())
        return false;
    const acrokit::PdflGeoPage* page = toolsFrontGeoPage();
    if (!page)
        return false;
    for (uint32_t i = 0, count = page->mapframeCount(); i < count; ++i) {
        const geokit::Mapframe& frame = page->mapframe(i);
        // The first frame without an error decides for the whole page; later frames are not asked,
        // even if they have a WGS 84 shift and this one does not.
        if (!frame.errorText() && !frame.coordSys().error())
            return frame.coordSys().hasWgs84Shift();
    }
    return false;
}

bool gpsTrackButtonIsMarked() { return gpsTrackingState().tracking; }

void toggleGpsFlag() {
    libacro::AVDocManager& manager = trackDocManager();
    if (!libacro::hasActiveGeoDoc(manager))
        return;
    acrokit::PdflGeoPage* page = libacro::activeGeoPage(manager);
    plugin::TrackDock* dock = page ? trackDockOf(page->document()) : nullptr;
    plugin::UserPreferences& preferences = trackPreferences();
    // Two values describe the flag: the preference seeds future records, and the record's
    // flagShown governs the document in front. They are changed together.
    if (preferences.drawTrackFlag) {
        if (dock) {
            dock->flagShown = 0;
            preferences.drawTrackFlag = false;
            setGpsFlagTitles("Show Flag");
        }
        // In 3-D the flag is hidden through the interface table at once. Showing it again waits
        // for the next position, when placeGpsFlag sets it.
        if (trackingIn3D())
            showGpsFlag3D(mapframeIdText(*gpsTrackingState().trackingMapframe), false);
    } else {
        if (dock)
            dock->flagShown = 1;
        preferences.drawTrackFlag = true;
        setGpsFlagTitles("Hide Flag");
    }
    if (const host::AVPageView front = libacro::frontPageView())
        libacro::redrawPageView(front);
}

void startGpsTimer() {
    GpsTrackingState& state = gpsTrackingState();
    if (state.timer) {
        stopGpsTracking();
        return;
    }
    plugin::UserPreferences& preferences = trackPreferences();
    if (preferences.gpsPoll < 1)
        preferences.gpsPoll = 1;
    state.pollPeriodMs = gpsPollPeriodAtStart(preferences.gpsPoll);
    auto* timer = new GeoTrackTimer();
    // The preferences now refer to the timer until its destructor detaches it, so it must be ended
    // by deleting it, not merely stopped.
    preferences.attach(timer);
    timer->Start(state.pollPeriodMs, wxTIMER_CONTINUOUS);
    state.timer = timer;
    host::notifyRegister(host::notify::ViewClosing, trackNotificationOwner(), &onTrackDocWillClose, nullptr);
}

void pollGps() {
    GpsTrackingState& state = gpsTrackingState();
    if (!state.trackedDocument)
        return;
    // With the record gone the tick passes without effect and tracking stays on.
    plugin::TrackDock* dock = trackDockOf(trackDocManager().geoDocForAVDoc(state.trackedDocument));
    if (!dock)
        return;
    if (!processGpsFix(dock->pageView))
        stopGpsTracking();
}

// True does not promise that tracking is still on: after an invalid reading or a connection given
// up it has already stopped. False makes pollGps stop it.
bool processGpsFix(host::AVPageView view) {
    if (!view || !gpsTrackingState().tracking)
        return false;
    // If the read leaves these untouched, the pair 0, 0 is treated as an invalid position.
    double longitude = 0.0;
    double latitude = 0.0;
    double altitude = 0.0;
    gpsSource().read(longitude, latitude, altitude);
    // Ranges are tested before the special pairs; the connecting pair of 1000, 1000 lies outside
    // them and so cannot be taken for a place.
    if (gpsPositionValid(longitude, latitude))
        return trackValidPosition(view, longitude, latitude, altitude);
    if (longitude == kGpsNoFix && latitude == kGpsNoFix) {
        trackNoFix();
    } else if (longitude == kConnectingPair && latitude == kConnectingPair) {
        trackConnecting();
    } else {
        stopGpsTracking();
        guikit::messageBoxW(kInvalidPosition);
    }
    return true;
}

void endGpsProgress() {
    GpsTrackingState& state = gpsTrackingState();
    const libacro::ProgressMonitor* monitor = progressMonitor();
    // Ends the operation while the monitor is still known, then resets everything so that the next
    // display begins anew. Harmless when none is running.
    if (state.progressRunning && monitor && monitor->endOperation)
        monitor->endOperation(nullptr);
    state.progressRunning = false;
    state.progressCounter = 0;
    progressMonitor() = nullptr;
}

void updateGpsTrack(host::AVPageView view, double latitude, double longitude, double altitude) {
    GpsTrackingState& state = gpsTrackingState();
    libacro::AVDocManager& manager = trackDocManager();
    plugin::TrackDock* dock = trackDockOf(libacro::geoDocForPageView(manager, view));
    if (!dock)
        return;
    // The old mark is cleared first, while pageX and pageY still hold the place where it was
    // drawn; placeGpsFlag overwrites them later.
    if (!trackingIn3D() && libacro::eraseGpsTrackMark(view))
        invalidateGpsMarkArea(view, host::FixedPoint{dock->pageX, dock->pageY});

    const host::PDPage page = host::avPageViewGetPage(view);
    geokit::GeoPage* geoPage = manager.geoPageFor(page);
    // The view has moved to another page than the flag was last placed on, so tracking moves to
    // that page's first map frame.
    if (page != dock->page && geoPage && geoPage->mapframeCount() > 0)
        setTrackingMapframe(geoPage->mapframe(0));
    // Read after the possible change above, and held as a copy so that the frame stays alive even
    // if a sheet switch replaces the tracking frame.
    const std::shared_ptr<geokit::Mapframe> frame = state.trackingMapframe;
    if (!frame)
        return;

    // The search gets the WGS 84 position itself; the point below is overwritten with the frame's
    // own coordinates.
    LinkedSheetSearch search(page, longitude, latitude, altitude);
    yanal::Point world(longitude, latitude, altitude);
    {
        const geokit::CoordSys target(frame->coordSys());
        const geokit::CtEngine engine(geokit::CoordSys::wgs84(), target);
        // The transform returns the number of points converted; without exactly one there is
        // nothing to place or search for.
        if (engine.transform(&world, 1) != 1)
            return;
    }
    const yanal::Point pagePoint = geokit::Mapframe::trackWorldToPage(world.x, world.y, world.z);
    const yanal::Point backToWorld = frame->pageToMapframe(pagePoint.x, pagePoint.y, pagePoint.z);
    // A 3-D frame is tested in map coordinates, got by converting the page point back, and a 2-D
    // frame in page coordinates.
    const yanal::Point& tested = frame->is3D() ? backToWorld : pagePoint;
    if (frame->neatline().contains(tested)) {
        state.missCounter = 0;
        placeGpsFlag(view, *dock, page, pagePoint);
    } else {
        // The switch may close the view's document: nothing here uses the
        // view or the record afterwards.
        switchGpsSheet(search, view, *dock);
    }
}

void invalidateGpsMarkArea(host::AVPageView view, host::FixedPoint pagePoint) {
    // The square is measured in device units, so it has the same size at every zoom: a centre of
    // 200, 100 gives 170 to 230 across and 70 to 130 down.
    const host::AVDevPoint centre = host::avPageViewPointToDevice(view, pagePoint);
    host::avPageViewInvalidateRect(view, host::AVDevRect{centre.x - kMarkReach, centre.y - kMarkReach,
                                                         centre.x + kMarkReach, centre.y + kMarkReach});
}

void placeGpsFlag(host::AVPageView view, plugin::TrackDock& dock, host::PDPage page, const yanal::Point& pagePoint) {
    dock.avDoc = host::avPageViewGetAVDoc(view);
    dock.page = page;
    const auto frame = gpsTrackingState().trackingMapframe;
    if (frame && frame->is3D()) {
        dock.modelX = pagePoint.x;
        dock.modelY = pagePoint.y;
        dock.modelZ = pagePoint.z;
        const std::string id = mapframeIdText(*frame);
        if (dock.flagShown) {
            placeGpsFlag3D(id, dock.modelX, dock.modelY, dock.modelZ);
            showGpsFlag3D(id, true);
            centerView3D(id, dock.modelX, dock.modelY, dock.modelZ);
        } else {
            showGpsFlag3D(id, false);
        }
        return;
    }
    // Stored even while the flag is hidden; the next update uses these values to redraw the area
    // of the old mark.
    dock.pageX = host::fixedFromDouble(pagePoint.x);
    dock.pageY = host::fixedFromDouble(pagePoint.y);
    if (dock.flagShown) {
        // Centring comes before drawing, so the mark is drawn in the view as it finally stands.
        libacro::centerOnPagePoint(view, true, pagePoint.x, pagePoint.y);
        libacro::drawGpsTrackMark(host::FixedPoint{dock.pageX, dock.pageY}, view);
    } else {
        libacro::eraseGpsTrackMark(view);
    }
}

GeoTrackTimer::~GeoTrackTimer() { trackPreferences().detach(this); }

// Neither argument is looked at, so a change to another preference restarts the wait as well, with
// a full new period from now.
void GeoTrackTimer::update(toolkit::Subject*, toolkit::EventArgs*) {
    GpsTrackingState& state = gpsTrackingState();
    const int period = gpsPollPeriodAfterChange(trackPreferences().gpsPoll);
    // The shared period is updated only by the timer that tracking owns.
    if (state.timer == this)
        state.pollPeriodMs = period;
    Stop();
    Start(period, wxTIMER_CONTINUOUS);
}

void GeoTrackTimer::Notify() {
    if (gpsTrackingState().tracking)
        pollGps();
    else
        stopGpsTracking();
}

} // namespace vantorel::viewtools
