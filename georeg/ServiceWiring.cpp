#include "georeg/ServiceWiring.h"

#include "georeg/GeoRegistrationDialog.h"
#include "georeg/PointMarker.h"
#include "georeg/PointSelectTool.h"
#include "georeg/PolygonTool.h"
#include "georeg/RegWiz3dRegistration.h"
#include "georeg/RegistrationPointsDialog.h"
#include "plugin/ShellServices.h"
#include "viewtools/ServiceWiring.h"

namespace vantorel::georeg {

// The georegistration tools join the shell's tool registrations; the
// rubber band's points come from whichever drawing tool is on, the polygon
// tool or the measure mode.
void wireShellServices(plugin::ShellServices& services) {
    services.registerGeoRegistrationTools = [] {
        georeg::registerPolygonTool();
        georeg::registerPointSelectTool();
        // The map-frame selector's New and Modify open the georegistration window.
        georeg::installGeoRegistrationWindowFactory();
    };
    // The registration points window's 3-D Add runs the 3-D wizard.
    georeg::RegistrationPointsDialog::setWizard3dRunner(&georeg::runRegWiz3dForPoints);
    // The shell draws the location mark at the marked registration point
    // when it redraws a view of its document, and the marker then covers
    // what was drawn there, so that its next erase cleans it.
    services.pointSelectLocation = &georeg::markedPointIn;
    services.drawRegistrationPointMarker = &georeg::trackRedrawnMarker;
    services.drawPointList = [](int& lastH, int& lastV, int& movingH, int& movingV) {
        if (georeg::polygonToolIsActive())
            return georeg::polygonToolDrawPoints(lastH, lastV, movingH, movingV);
        return viewtools::measureDrawPoints(lastH, lastV, movingH, movingV);
    };
}

} // namespace vantorel::georeg
