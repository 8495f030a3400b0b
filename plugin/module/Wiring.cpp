#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/GeoLocator.h"
#include "viewtools/GeoTool.h"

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
    services.openGeoLocator = [] { viewtools::openGeoLocator(); };
    services.geoLocatorMarked = &viewtools::geoLocatorButtonIsMarked;
    services.geoLocatorReadout = &viewtools::geoLocatorReadout;
    services.geoLocatorUseReadout = &viewtools::geoLocatorUseReadout;
}

} // namespace

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
    services.propertiesDialog = &showFilePropertiesDialog;
    wireGeoTool(services);
    wireGeoLocator(services);
}

} // namespace vantorel::plugin
