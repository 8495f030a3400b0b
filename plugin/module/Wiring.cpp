#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"

namespace vantorel::plugin {

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
    services.propertiesDialog = &showFilePropertiesDialog;
}

} // namespace vantorel::plugin
