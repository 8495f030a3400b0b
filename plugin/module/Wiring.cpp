/*
 * Fills the shared ShellServices table with the functions that carry out its services.
 * wireShellServices sets three entries itself and passes the same table to one helper each for the
 * geo tool, the geo locator and the bearing display. The bearing display entries work as a pair:
 * one makes the window, the other updates it.
 */
#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"
#include "toolkit/yanal/Point.h"
#include "viewtools/BearingAndDistanceDialog.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoTool.h"

#include <wx/app.h>

namespace vantorel::plugin {

namespace {

void wireGeoTool(ShellServices& services) {
    services.registerGeoTool = &viewtools::registerGeoTool;
    services.geoToolExecute = &viewtools::geoToolButtonExecute;
    services.geoToolEnabled = &viewtools::geoToolButtonIsEnabled;
    services.geoToolMarked = &viewtools::geoToolButtonIsMarked;
    services.attachGeoToolInfo = &viewtools::attachGeoToolInfo;
    services.detachGeoToolInfo = &viewtools::detachGeoToolInfo;
    services.freezeCoordinateDisplay = &viewtools::freezeCoordinateDisplay;
    services.unfreezeCoordinateDisplay = &viewtools::unfreezeCoordinateDisplay;
    services.geoToolClickAtLastPosition = &viewtools::geoToolClickAtLastPosition;
    services.geoToolFollowView = &viewtools::geoToolFollowView;
}

void wireGeoLocator(ShellServices& services) {
    // The lambda takes no arguments and drops any result, so the entry does not depend on the
    // exact signature of openGeoLocator.
    services.openGeoLocator = [] { viewtools::openGeoLocator(); };
    services.geoLocatorMarked = &viewtools::geoLocatorButtonIsMarked;
    services.geoLocatorReadout = &viewtools::geoLocatorReadout;
    services.geoLocatorUseReadout = &viewtools::geoLocatorUseReadout;
}

// The display takes the 3-D view's model point as the point measured to and
// its second point as the one measured from.
void wireBearingDisplay(ShellServices& services) {
    services.makeBearingDisplay = [](wxWindow* parent) -> wxWindow* {
        // wx windows need a running wxApp; without one the caller gets null.
        if (!wxTheApp)
            return nullptr;
        // Returned as a plain wxWindow, so callers need not know the dialog type;
        // updateBearingDisplay recovers it.
        return new viewtools::BearingAndDistanceDialog(parent);
    };
    services.updateBearingDisplay = [](wxWindow* display, const geokit::Mapframe* mapframe,
                                       const yanal::Point& model, const yanal::Point& second, bool found) {
        // The cast gives null for a null display as well as for a window of another type, so both
        // leave the call without effect.
        if (auto* bearing = dynamic_cast<viewtools::BearingAndDistanceDialog*>(display))
            bearing->update(mapframe, model, second, found);
    };
}

} // namespace

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
    services.propertiesDialog = &showFilePropertiesDialog;
    wireGeoTool(services);
    wireGeoLocator(services);
    wireBearingDisplay(services);
}

} // namespace vantorel::plugin
