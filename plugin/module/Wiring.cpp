#include "plugin/module/Wiring.h"

#include "plugin/ShellServices.h"
#include "plugin/lifecycle/PageMarkups.h"

namespace vantorel::plugin {

void wireShellServices() {
    ShellServices& services = ShellServices::instance();
    services.pageHasMarkupAnnots = &pageHasMarkupAnnots;
}

} // namespace vantorel::plugin
