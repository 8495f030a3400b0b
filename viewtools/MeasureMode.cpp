#include "viewtools/MeasureMode.h"

#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/ViewNavigation.h"
#include "libacro/WindowHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/UserPreferences.h"
#include "plugin/menus/ParentWindow.h"
#include "plugin/notification/PluginNotifications.h"
#include "plugin/notification/ToolHooks.h"
#include "toolkit/Unit.h"
#include "toolkit/logging/Logger.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/GeoToolCursors.h"
#include "viewtools/MeasureGeometry.h"
#include "viewtools/MeasureWindow.h"
#include "viewtools/WorldMagneticModel.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <wx/app.h>
#include <wx/translation.h>

namespace vantorel::viewtools {

using libacro::CursorLocation;
using toolkit::Unit;
namespace hooks = plotwise::notification;

namespace {

constexpr std::uint16_t kEscapeKey = 27;
constexpr const char* kMeasureLogger = "vantorel::viewtools::MeasureMode";

libacro::AVDocManager& measureDocManager() { return libacro::AVDocManager::instance(); }

// The view's cached geo document; null when its document is not cached
// (asking would cache it).
acrokit::PdflGeoDoc* measuredGeoDocOfView(host::AVPageView view) {
    libacro::AVDocManager& manager = measureDocManager();
    return libacro::isKnownPageView(manager, view) ? libacro::geoDocForPageView(manager, view) : nullptr;
}

acrokit::PdflGeoDoc* measuredGeoDocOfAVDoc(host::AVDoc view) {
    return libacro::cachedGeoDocOfView(measureDocManager(), view);
}

geoMeasureDlg* measureWindowOf(geokit::GeoDoc* document) {
    if (!document)
        return nullptr;
    return static_cast<geoMeasureDlg*>(document->properties().find(toolkit::String(hooks::kMeasureDialogKey)));
}

// The measure window of the view's document; logs the error the mode
// reports when there is none.
geoMeasureDlg* measureWindowForEvent(host::AVPageView view, const char* function) {
    geoMeasureDlg* window = measureWindowOf(measuredGeoDocOfView(view));
    if (!window)
        toolkit::Logger::get(kMeasureLogger)->error(toolkit::String(kNoMeasureDialog), toolkit::String(function), 0);
    return window;
}

// The units the values are shown in; their abbreviations go to the window.
struct MeasureUnits {
    const Unit& length;
    const Unit& area;
};

MeasureUnits labelMeasureUnits(geoMeasureDlg& window) {
    const MeasureUnits units{measureLengthUnit(), plugin::UserPreferences::instance().getAreaUnit()};
    window.setUnitLabels(wxString::FromUTF8(units.length.abbreviation().c_str()),
                         wxString::FromUTF8(units.area.abbreviation().c_str()));
    return units;
}

// A value in the base unit (metres, square metres) in the unit; a negative
// value (it could not be worked out) stays negative.
double measuredInUnit(double base, const Unit& unit, const Unit& baseUnit) {
    if (!(base >= 0))
        return -1;
    return Unit::convert(base, baseUnit, unit);
}

// The arrays' entry at index for a move or a click: the device point and
// its page point; storePoint also keeps the full location.
void storeDevicePoint(int index, host::AVPageView view, const CursorLocation& location) {
    MeasureState& state = measureState();
    state.devX[index] = location.deviceX;
    state.devY[index] = location.deviceY;
    state.pagePoints[index] =
        host::avPageViewDevicePointToPage(view, host::AVDevPoint{location.deviceX, location.deviceY});
}

void storePoint(int index, host::AVPageView view, const CursorLocation& location) {
    storeDevicePoint(index, view, location);
    measureState().located[index] = location;
}

// The magnetic bearing of an azimuth at the location; none without the
// magnetic model.
std::optional<double> measureMagneticBearing(double azimuth, const CursorLocation& location) {
    const std::optional<double> declination = magneticDeclinationAt(location.geographic);
    if (!declination)
        return std::nullopt;
    return azimuth - *declination;
}

// The rubber band's azimuth and magnetic bearing into Current Segment.
void showCurrentDirection(geoMeasureDlg& window, const CursorLocation& location) {
    const MeasureState& state = measureState();
    const bool magnetic = plugin::UserPreferences::instance().mtMagNorth;
    if (!location.hasWorldCoordinates) {
        window.clearMagneticBearings();
        return;
    }
    const int end = state.count;
    if (state.devX[end] == state.devX[end - 1] && state.devY[end] == state.devY[end - 1]) {
        // A segment of no length has no direction.
        if (magnetic)
            window.setCurrentMagneticBearing(0);
        else
            window.setCurrentAzimuth(0);
        return;
    }
    double azimuth = 0;
    if (!geoMeasureAzimuth(azimuth, state.located[end - 1], state.located[end]))
        azimuth = 0;
    window.setCurrentAzimuth(azimuth);
    const std::optional<double> bearing = magnetic ? measureMagneticBearing(azimuth, state.located[end]) : std::nullopt;
    if (bearing)
        window.setCurrentMagneticBearing(*bearing);
    else
        window.clearMagneticBearings();
}

// The total of the segments through the first `placed` vertices (none for
// one vertex), without the rubber band.
void showPlacedTotal(geoMeasureDlg& window, int placed, const MeasureUnits& units) {
    const int last = placed - 1;
    const double total = last < 1 ? 0 : sumSegmentLengths(measureState().located.data(), 0, last);
    window.setTotal(measuredInUnit(total, units.length, Unit::meter()));
}

// The last fixed segment into Previous Segment, the fixed segments' total
// into the total of a length.
void showPreviousSegment(geoMeasureDlg& window, const CursorLocation& location, const MeasureUnits& units) {
    const MeasureState& state = measureState();
    const int last = state.count - 1;
    if (location.hasWorldCoordinates) {
        double azimuth = 0;
        if (!geoMeasureAzimuth(azimuth, state.located[last - 1], state.located[last]))
            azimuth = 0;
        window.setPreviousAzimuth(azimuth);
        const bool magnetic = plugin::UserPreferences::instance().mtMagNorth;
        const std::optional<double> bearing = magnetic ? measureMagneticBearing(azimuth, location) : std::nullopt;
        if (bearing)
            window.setPreviousMagneticBearing(*bearing);
        else
            window.clearMagneticBearings();
    } else {
        window.clearMagneticBearings();
    }
    const double length = sumSegmentLengths(state.located.data(), last - 1, last);
    window.setPreviousLength(measuredInUnit(length, units.length, Unit::meter()));
    if (state.mode == kMeasureLength)
        showPlacedTotal(window, state.count, units);
}

void refreshMeasureWindow(geoMeasureDlg& window) {
    window.Refresh();
    window.Update();
}

// The limit of vertices for a location: fewer on a 3-D map frame.
int measureVertexLimit(const CursorLocation& location) {
    return location.mapframe && location.mapframe->is3D() ? kMeasure3dVertexLimit : kMeasureCapacity - 1;
}

bool isForeignMeasureToolActive() {
    const host::AVTool active = host::avAppGetActiveTool();
    return active && host::avToolType(active) == host::atomFromString(kForeignMeasureToolType);
}

// Click step: a new measurement starts at the location.
void startNewMeasurement(host::AVPageView view, const CursorLocation& location, geoMeasureDlg& window) {
    MeasureState& state = measureState();
    if (state.measureAVDoc)
        clearMeasureDrawing();
    end3dMeasurement();
    state.count = 0;
    storePoint(0, view, location);
    if (state.measureAVDoc)
        libacro::redrawPageView(host::avDocGetPageView(state.measureAVDoc));
    window.resetDisplay();
    state.measuring = true;
    state.measureAVDoc = host::avPageViewGetAVDoc(view);
    state.measuredPage = host::avPageViewGetPageNum(view);
    if (location.mapframe && location.mapframe->is3D() && !state.skipNextAdd)
        begin3dMeasurement(mapframeIdText(*location.mapframe));
}

} // namespace

MeasureState& measureState() {
    static MeasureState state;
    return state;
}

const hooks::ToolHooks& measureHooks() {
    static const hooks::ToolHooks set{&geoMeasureCancelHook,    &geoMeasureMouseMoveHook, &geoMeasureClickHook,
                                      &geoMeasureRemovePoints, &geoMeasureKeyHook,       kMeasureHooksOwner};
    return set;
}

void measureLengthButtonExecute() {
    closeActiveDocMeasureDialog();
    startGeoMeasure(kMeasureLength);
}

void measureAreaButtonExecute() {
    closeActiveDocMeasureDialog();
    startGeoMeasure(kMeasureArea);
}

bool geoMeasureButtonIsMarked() {
    const MeasureState& state = measureState();
    return state.hooksInstalled && state.measureAVDoc && host::avAppGetActiveDoc() == state.measureAVDoc;
}

bool geoMeasureLengthModeIsMarked() { return measureState().mode == kMeasureLength; }

bool geoMeasureAreaModeIsMarked() { return measureState().mode == kMeasureArea; }

void closeActiveDocMeasureDialog() {
    libacro::AVDocManager& manager = measureDocManager();
    acrokit::PdflGeoDoc* front = libacro::hasActiveGeoDoc(manager) ? libacro::activeGeoDoc(manager) : nullptr;
    geoMeasureDlg* window = measureWindowOf(front);
    if (!window)
        return;
    stopGeoMeasure();
    // The window is kept by the front document, which is the measured one
    // whenever a window is open.
    closeGeoMeasureDialog(window, front);
}

void leaveMeasureModeForTool() {
    // Another set may have replaced the measure hooks without their cancel
    // (a tool's deactivation restores the default set): that one stays.
    if (measureState().hooksInstalled && hooks::currentToolHooks.tag == measureHooks().tag)
        geoMeasureCancelHook();
}

void startGeoMeasure(int mode) {
    MeasureState& state = measureState();
    libacro::AVDocManager& manager = measureDocManager();
    state.mode = mode;
    // Without a display there is no window to measure in (as for the other
    // tools' windows): nothing starts.
    if (!libacro::hasActiveGeoDoc(manager) || !wxTheApp)
        return;
    acrokit::PdflGeoDoc* document = libacro::activeGeoDoc(manager);
    const host::AVDoc view = libacro::findAVDocForGeoDoc(document, manager);
    if (state.measureAVDoc && state.measureAVDoc != view) {
        acrokit::PdflGeoDoc* measured = measuredGeoDocOfAVDoc(state.measureAVDoc);
        if (geoMeasureDlg* other = measureWindowOf(measured))
            closeGeoMeasureDialog(other, measured);
    }
    geoMeasureDlg* existing = measureWindowOf(document);
    if (state.measuring || existing) {
        stopGeoMeasure();
        if (existing)
            closeGeoMeasureDialog(existing, document);
    }
    try {
        if (isForeignMeasureToolActive())
            return;
        if (!state.hooksInstalled) {
            state.measuring = true;
            state.hooksInstalled = true;
            hooks::activateToolCallbacks(measureHooks());
        }
        auto* window = new geoMeasureDlg(libacro::createAcrobatParentWindow(libacro::frontPageView()), document,
                                         mode == kMeasureArea);
        libacro::showOnScreen(window);
        host::avWinRegisterModeless(window->GetHandle());
        state.measureAVDoc = view;
    } catch (const host::Error&) {
        guikit::messageBox(wxGetTranslation(kMeasureStartFailed));
    }
}

void stopGeoMeasure() {
    MeasureState& state = measureState();
    end3dMeasurement();
    if (state.hooksInstalled) {
        hooks::restoreDefaultToolHooks();
        state.measuring = false;
        state.hooksInstalled = false;
        state.count = 0;
    }
    state.crossing = false;
}

void geoMeasureCancelHook() {
    MeasureState& state = measureState();
    if (!state.hooksInstalled)
        return;
    // The band follows no pointer any more; the segments stay.
    if (rubberBandShown() && state.measureAVDoc && host::avDocIsOpen(state.measureAVDoc))
        eraseRubberBand(host::avDocGetPageView(state.measureAVDoc));
    // A finished measurement stays as it is shown, drawn and convertible
    // while another tool is used; one still being drawn ends here, as does
    // one in a 3-D view, whose lines go with the stop.
    const bool finished = !state.measuring && state.count > 1 && !state.is3dMeasurement;
    const bool drawing = state.measuring && state.count > 0;
    const int placed = state.count;
    stopGeoMeasure();
    geoMeasureDlg* window = measureWindowOf(measuredGeoDocOfAVDoc(state.measureAVDoc));
    if (finished) {
        state.count = placed;
    } else if (window) {
        // The stop drops the vertices: nothing is left to convert.
        window->disableConvertLink();
        // A length's total counted the rubber band, which is gone: the
        // total is that of the segments placed.
        if (drawing && state.mode == kMeasureLength)
            showPlacedTotal(*window, placed, labelMeasureUnits(*window));
    }
    if (window)
        window->clearCurrentSegment();
}

bool geoMeasureMouseMoveHook(host::AVPageView view, CursorLocation& location, void*) {
    const MeasureState& state = measureState();
    if (!updateMeasureCursor(view, location))
        return false;
    if (!state.measuring)
        return true;
    const bool wasCrossing = state.crossing;
    const bool handled = DoMeasure(view, location);
    // The cursor tells at once whether the band crosses the area now.
    if (state.crossing != wasCrossing)
        updateMeasureCursor(view, location);
    return handled;
}

bool updateMeasureCursor(host::AVPageView view, const CursorLocation& location) {
    const MeasureState& state = measureState();
    const auto standardCursor = [] {
        host::avSysSetCursor(host::AVCursor());
        return false;
    };
    if (state.measuring && host::avPageViewGetAVDoc(view) != state.measureAVDoc)
        return standardCursor();
    const geokit::Mapframe* reference =
        state.count > 0 && state.measuring ? state.firstMapframe : location.mapframe;
    if (!reference)
        return standardCursor();
    const bool inside = reference->is3D() ? location.mapframe && location.mapframe->is3D()
                                          : reference->neatline().contains(location.pageX, location.pageY);
    if (!inside)
        return standardCursor();
    std::int16_t cursor = kMeasureCursorId;
    if (state.mode == kMeasureArea) {
        if (state.crossing)
            cursor = kCrossingCursorId;
        else if (nearFirstVertex(location) && state.count > 2 && state.measuring)
            cursor = kCloseRingCursorId;
    }
    host::avSysSetCursor(geoToolCursor(cursor));
    return true;
}

bool nearFirstVertex(const CursorLocation& location) {
    const CursorLocation& first = measureState().located[0];
    const double dx = double(first.deviceX) - location.deviceX;
    const double dy = double(first.deviceY) - location.deviceY;
    return std::sqrt(dx * dx + dy * dy) < kCloseRingPixels;
}

bool DoMeasure(host::AVPageView view, CursorLocation& location) {
    MeasureState& state = measureState();
    if (!location.mapframe)
        return false;
    geoMeasureDlg* window = measureWindowForEvent(view, "DoMeasure");
    if (!window)
        return false;
    const MeasureUnits units = labelMeasureUnits(*window);
    if (state.count > 0 && state.measuring) {
        if (!state.justRemoved && !state.crossing) {
            host::avPageViewSetColor(view, host::AVColor{0, 0, host::fixedFromDouble(1.0)});
            eraseRubberBand(view);
        }
        storePoint(state.count, view, location);
        if (state.mode == kMeasureArea && state.count > 2 && rubberBandCrosses(false)) {
            state.crossing = true;
            return true;
        }
        drawRubberBand(view);
        state.crossing = false;
        state.justRemoved = false;
        const CursorLocation* located = state.located.data();
        if (state.mode == kMeasureLength)
            window->setTotal(measuredInUnit(sumSegmentLengths(located, 0, state.count), units.length, Unit::meter()));
        const double band = sumSegmentLengths(located, state.count - 1, state.count);
        if (band != 0)
            window->setCurrentLength(measuredInUnit(band, units.length, Unit::meter()));
        showCurrentDirection(*window, location);
    }
    refreshMeasureWindow(*window);
    return true;
}

bool geoMeasureClickHook(host::AVPageView view, CursorLocation& location, std::uint32_t, int clickCount, void*) {
    MeasureState& state = measureState();
    if (!location.mapframe || host::avPageViewGetAVDoc(view) != state.measureAVDoc || !location.inMapframe ||
        !updateMeasureCursor(view, location))
        return false;
    geoMeasureDlg* window = measureWindowForEvent(view, "geoMeasureClickHook");
    if (!window)
        return false;
    if (!state.measuring || state.count == 0) {
        state.firstMapframe = location.mapframe;
        window->resetDisplay();
    }
    if (state.mode == kMeasureArea && state.crossing && state.measuring)
        return true;
    const MeasureUnits units = labelMeasureUnits(*window);

    if (clickCount == 2) {
        const bool enough = state.mode == kMeasureArea ? state.count > 2 && !state.crossing : state.count > 1;
        if (!state.skipNextAdd && location.mapframe == state.firstMapframe && enough)
            finishMeasurement(view);
        return true;
    }
    if (!state.measuring || state.count == 0 || location.mapframe != state.firstMapframe)
        startNewMeasurement(view, location, *window);
    if (state.count == 1)
        window->clearPreviousSegment();
    if (state.mode == kMeasureArea && state.count > 2 && nearFirstVertex(location) && !state.skipNextAdd) {
        finishMeasurement(view);
        return true;
    }
    // Full arrays take no more vertices; a double click or a click that
    // closes the ring still finishes the measurement.
    if (state.count >= measureVertexLimit(location))
        return true;
    // A click on the last vertex adds nothing; a removal's refresh there
    // still recomputes the window.
    if (!state.skipNextAdd && state.count > 0 && location.deviceX == state.devX[state.count - 1] &&
        location.deviceY == state.devY[state.count - 1])
        return true;
    // The band ends at the click, where the new segment takes its place;
    // the polyline drawn so far gives way to the one through the new vertex.
    const bool adding = !state.skipNextAdd;
    if (adding && rubberBandShown())
        eraseRubberBand(view);
    storeDevicePoint(state.count, view, location);
    if (state.skipNextAdd) {
        state.skipNextAdd = false;
    } else {
        takeBackMeasurePolyline(state.count, view);
        state.located[state.count] = location;
        ++state.count;
        storePoint(state.count, view, location);
        drawMeasurePolyline(state.count, view, state.pagePoints.data(), false);
        // The band from the new vertex to itself, which the next move erases.
        if (rubberBandShown())
            drawRubberBand(view);
    }
    if (state.count > 1)
        showPreviousSegment(*window, location, units);
    window->clearCurrentSegment();
    refreshMeasureWindow(*window);
    return true;
}

namespace {

// The band and the polyline drawn while measuring give way to the finished
// figure through its first n vertices.
void replaceByFinalDrawing(host::AVPageView view, int n) {
    MeasureState& state = measureState();
    if (rubberBandShown())
        eraseRubberBand(view);
    takeBackMeasurePolyline(state.count, view);
    drawMeasurePolyline(n, view, state.pagePoints.data(), true);
}

} // namespace

void finishMeasurement(host::AVPageView view) {
    MeasureState& state = measureState();
    geoMeasureDlg* window = measureWindowForEvent(view, "finishMeasurement");
    if (!window)
        return;
    const MeasureUnits units = labelMeasureUnits(*window);
    const int count = state.count;
    if (state.mode == kMeasureArea) {
        const host::FixedPoint bandEnd = state.pagePoints[count];
        state.pagePoints[count] =
            host::avPageViewDevicePointToPage(view, host::AVDevPoint{state.devX[0], state.devY[0]});
        state.located[count] = state.located[0];
        if (rubberBandCrosses(true)) {
            state.pagePoints[count] = bandEnd;
            host::avSysSetCursor(geoToolCursor(kCrossingCursorId));
            return;
        }
        const CursorLocation* located = state.located.data();
        window->setTotal(measuredInUnit(geoMeasureArea(located, count + 1), units.area, Unit::squareMeter()));
        const double perimeter = count < 1 ? 0 : sumSegmentLengths(located, 0, count);
        window->setPerimeter(measuredInUnit(perimeter, units.length, Unit::meter()));
        replaceByFinalDrawing(view, count + 1);
    } else {
        replaceByFinalDrawing(view, count);
    }
    state.measuring = false;
    // The rubber band is gone with the finished figure: Current Segment no
    // longer has a segment to show.
    window->clearCurrentSegment();
    window->enableConvertLink();
}

bool geoMeasureRemovePoints(host::AVPageView view, CursorLocation& location, std::uint32_t flags, int clickCount,
                            void* data) {
    MeasureState& state = measureState();
    if (state.count <= 0 || !state.measuring || state.crossing)
        return true;
    if (!measureWindowForEvent(view, "geoMeasureRemovePoints"))
        return false;
    host::avPageViewBeginOperation(view);
    if (clickCount == 1 && !state.is3dMeasurement) {
        takeBackLastVertex(view);
    } else if (clickCount == 1) {
        // In 3-D each erasure takes back the last segment drawn.
        if (!state.justRemoved)
            eraseRubberBand(view);
        --state.count;
        if (state.count > 0)
            eraseRubberBand(view);
    } else {
        // No vertex left for the page view's redraw to draw again.
        state.count = 0;
        clearMeasureDrawing();
    }
    host::avPageViewEndOperation(view);
    state.skipNextAdd = true;
    geoMeasureClickHook(view, location, flags, clickCount, data);
    // A refresh that the click hook turned away (the right click lies
    // outside the first vertex's map frame) must not swallow the user's
    // next vertex.
    state.skipNextAdd = false;
    state.justRemoved = true;
    return true;
}

bool geoMeasureKeyHook(host::AVPageView, std::uint16_t key, std::uint32_t flags, void*) {
    if (key == kEscapeKey && flags == 0)
        geoMeasureCancelHook();
    return false;
}

void initMagneticModelPath() {
    const char* common = std::getenv("VANTOREL_COMMON_DIR");
    const std::string folder = std::string(common ? common : "") + "/WMM2010";
    ::setenv(kGeomagDataVariable, folder.c_str(), 1);
    MeasureState& state = measureState();
    state.count = 0;
    state.justRemoved = false;
    state.crossing = false;
}

void forgetMeasurementIn(const geokit::GeoDoc* document) {
    const host::PDDoc removed = libacro::hostDocumentOf(const_cast<geokit::GeoDoc*>(document));
    if (!removed)
        return;
    MeasureState& state = measureState();
    bool measured = state.located[0].pdDoc == removed && state.firstMapframe;
    // A measured view already closed leaves nothing worth keeping either.
    if (state.measureAVDoc)
        measured = measured || !host::avDocIsOpen(state.measureAVDoc) ||
                   host::avDocGetPDDoc(state.measureAVDoc) == removed;
    for (CursorLocation& location : state.located)
        if (location.pdDoc == removed)
            location.clearMapframe();
    if (!measured)
        return;
    stopGeoMeasure();
    state.count = 0;
    state.firstMapframe = nullptr;
    for (CursorLocation& location : state.located)
        location.clearMapframe();
    state.measureAVDoc = host::AVDoc();
    state.measuredPage = -1;
}

} // namespace vantorel::viewtools
