#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/dialogs/CartelleFilePropertiesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"

namespace vantorel::plugin {

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.propertiesDialog = &showFilePropertiesDialog;
}

} // namespace vantorel::plugin
