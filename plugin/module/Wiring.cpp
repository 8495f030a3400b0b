#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/dialogs/UserPreferencesDialog.h"
#include "plugin/lifecycle/PageMarkups.h"

namespace vantorel::plugin {

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
    services.preferencesDialog = &showPreferencesDialog;
}

} // namespace vantorel::plugin
