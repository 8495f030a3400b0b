#include "geo/Wiring.h"

#include "georeg/ServiceWiring.h"
#include "markuptools/ServiceWiring.h"
#include "markuptools/editor/FormsLibrary.h"
#include "plugin/ShellServices.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"
#include "twx/TwxDataContainer.h"
#include "viewtools/ServiceWiring.h"
#include "webkit/ServiceWiring.h"

namespace vantorel::plugin {

// The viewing tools come before the georegistration tools, whose rubber
// band widens the measure mode's to the polygon tool's.
void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
    services.propertiesDialog = &showFilePropertiesDialog;
    viewtools::wireShellServices(services);
    georeg::wireShellServices(services);
    markuptools::wireShellServices(services);
    // Every copy of markups with their forms asks the user about a form that
    // differs from the local one of the same id.
    twx::setFormNameConflictResolver(&twx::askFormNameConflict);
    webkit::wireShellServices(services);
}

} // namespace vantorel::plugin
