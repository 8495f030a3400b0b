/*
 * Fills the shell's service table with the viewing tools' functions, so that the shell can call
 * them through slots. wireShellServices runs one helper per tool; each helper assigns slots that
 * no other helper here touches, so their order among themselves does not matter. Most slots hold a
 * plain function address, and a lambda stands in where a call is adapted, guarded or joined with
 * another. No lambda captures anything, so the table keeps no reference to locals of the wiring.
 * measureDrawPoints is reached through the drawPointList slot and reads the shared measure state
 * at each call.
 */
#include "viewtools/ServiceWiring.h"

#include "plugin/ShellServices.h"
#include "toolkit/yanal/Point.h"
#include "viewtools/BearingAndDistanceDialog.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/FeatureSelection.h"
#include "viewtools/FeatureSelectionTool.h"
#include "viewtools/GeoInfoMenu.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoTool.h"
#include "viewtools/GpsTracking.h"
#include "viewtools/MapframeManager.h"
#include "viewtools/MeasureMode.h"
#include "viewtools/MeasureWindow.h"

#include <wx/app.h>

namespace vantorel::viewtools {

namespace {

using plugin::ShellServices;

void wireGeoTool(ShellServices& services) {
    services.registerGeoTool = &viewtools::registerGeoTool;
    services.geoToolExecute = &viewtools::geoToolButtonExecute;
    services.geoToolEnabled = &viewtools::geoToolButtonIsEnabled;
    services.geoToolMarked = &viewtools::geoToolButtonIsMarked;
    services.attachGeoToolInfo = &viewtools::attachGeoToolInfo;
    // A document leaving the cache takes its map frames along: the click
    // locations and a measurement in it forget them.
    services.detachGeoToolInfo = [](geokit::GeoDoc* document) {
        viewtools::detachGeoToolInfo(document);
        viewtools::forgetMeasurementIn(document);
    };
    services.freezeCoordinateDisplay = &viewtools::freezeCoordinateDisplay;
    services.unfreezeCoordinateDisplay = &viewtools::unfreezeCoordinateDisplay;
    services.geoToolClickAtLastPosition = &viewtools::geoToolClickAtLastPosition;
    services.geoToolFollowView = &viewtools::geoToolFollowView;
}

void wireIdentify(ShellServices& services) {
    services.registerFeatureSelectionTool = &viewtools::registerFeatureSelectionTool;
    services.registerFeatureAnnotHandler = &viewtools::registerFeatureAnnotHandler;
    services.identifyExecute = &viewtools::identifyButtonExecute;
    services.identifyEnabled = &viewtools::identifyButtonIsEnabled;
    services.identifyMarked = &viewtools::identifyButtonIsMarked;
    services.closeIdentify = &viewtools::identifyButtonClose;
}

void wireMapframeManager(ShellServices& services) {
    services.openMapframeManager = &viewtools::openMapframeManager;
    services.mapframeManagerEnabled = &viewtools::mapframeManagerEnabled;
}

void wireGeoLocator(ShellServices& services) {
    // The lambda takes no arguments and drops whatever openGeoLocator returns.
    services.openGeoLocator = [] { viewtools::openGeoLocator(); };
    services.geoLocatorMarked = &viewtools::geoLocatorButtonIsMarked;
    services.closeGeoLocator = &viewtools::closeFrontGeoLocator;
    services.geoLocatorReadout = &viewtools::geoLocatorReadout;
    services.geoLocatorUseReadout = &viewtools::geoLocatorUseReadout;
}

void wireMeasureMode(ShellServices& services) {
    services.measureLength = &viewtools::measureLengthButtonExecute;
    services.measureArea = &viewtools::measureAreaButtonExecute;
    services.measureMarked = &viewtools::geoMeasureButtonIsMarked;
    services.closeMeasure = &viewtools::closeActiveDocMeasureDialog;
    services.toolChosen = &viewtools::leaveMeasureModeForTool;
    services.measureLengthMarked = &viewtools::geoMeasureLengthModeIsMarked;
    services.measureAreaMarked = &viewtools::geoMeasureAreaModeIsMarked;
    // Asks measureState at each call, so the slot reports the mode as it is then and not as it was
    // when the table was filled.
    services.measureRunning = [] { return viewtools::measureState().measuring; };
    services.closeGeoMeasureDialog = [](void* dialog, geokit::GeoDoc* document) {
        // The dialog arrives as an untyped pointer and static_cast checks nothing: it must have
        // been made from a geoMeasureDlg pointer, since one made from a base class pointer could
        // hold a different address.
        viewtools::closeGeoMeasureDialog(static_cast<viewtools::geoMeasureDlg*>(dialog), document);
    };
    services.running3DMeasurement = &viewtools::running3DMeasurement;
    services.geoMeasureRedrawIfActive = &viewtools::geoMeasureRedrawIfActive;
    services.geoMeasureRemovePoints = &viewtools::removeMeasuredVertices;
    services.initMagneticModelPath = &viewtools::initMagneticModelPath;
    // The rubber band's points while the measure mode is the drawing tool.
    services.drawPointList = &measureDrawPoints;
}

void wireGpsTracking(ShellServices& services) {
    services.gpsTrackExecute = &viewtools::gpsTrackButtonExecute;
    services.gpsEnabled = &viewtools::gpsTrackButtonIsEnabled;
    services.gpsMarked = &viewtools::gpsTrackButtonIsMarked;
    services.toggleGpsFlag = &viewtools::toggleGpsFlag;
    services.attachTrackDock = &viewtools::attachTrackDock;
    services.detachTrackDock = &viewtools::detachTrackDock;
    services.stopGpsTracking = &viewtools::stopGpsTracking;
}

void wireGeoInfoMenu(ShellServices& services) {
    services.removeDocumentScriptMenuItems = &viewtools::removeDocumentScriptMenuItems;
}

// The display takes the 3-D view's model point as the point measured to and
// its second point as the one measured from.
void wireBearingDisplay(ShellServices& services) {
    services.makeBearingDisplay = [](wxWindow* parent) -> wxWindow* {
        // wxWidgets needs its application object before a window can be made; without one the slot
        // answers null, which the caller must expect.
        if (!wxTheApp)
            return nullptr;
        // Handed out as a raw pointer: a wxWidgets parent deletes its child windows, so the caller
        // must not use or delete the display after its parent has gone.
        return new viewtools::BearingAndDistanceDialog(parent);
    };
    services.updateBearingDisplay = [](wxWindow* display, const geokit::Mapframe* mapframe,
                                       const yanal::Point& model, const yanal::Point& second, bool found) {
        // dynamic_cast gives null for a null display as well as for a window of another class, and
        // the update is then skipped.
        if (auto* bearing = dynamic_cast<viewtools::BearingAndDistanceDialog*>(display))
            bearing->update(mapframe, model, second, found);
    };
}

} // namespace

bool measureDrawPoints(int& lastH, int& lastV, int& movingH, int& movingV) {
    const viewtools::MeasureState& state = viewtools::measureState();
    // The moving end sits at index count, one past the last vertex, so a full list with count
    // equal to kMeasureCapacity is refused along with an empty one. The check must come before
    // either index is used.
    if (!state.hooksInstalled || state.count < 1 || state.count >= viewtools::kMeasureCapacity)
        return false;
    // With count 3 the vertices are at 0 to 2: the last one is pagePoints[2] and the moving end is
    // pagePoints[3].
    const host::FixedPoint& last = state.pagePoints[static_cast<std::size_t>(state.count - 1)];
    const host::FixedPoint& moving = state.pagePoints[static_cast<std::size_t>(state.count)];
    lastH = last.h;
    lastV = last.v;
    movingH = moving.h;
    movingV = moving.v;
    return true;
}

void wireShellServices(plugin::ShellServices& services) {
    wireGeoTool(services);
    wireGeoLocator(services);
    wireIdentify(services);
    wireMapframeManager(services);
    wireBearingDisplay(services);
    wireMeasureMode(services);
    wireGeoInfoMenu(services);
    wireGpsTracking(services);
}

} // namespace vantorel::viewtools
