// Test plug-in "d": registers notification ViewOpened, then fails to
// initialise, so it is unloaded and its notification dropped.
#include "host/Notify.h"
#include "host/PlugIn.h"
#include "host/tests/plugins/TestLog.h"

namespace {

using testplugins::logLine;

void viewOpened(const host::Notification&, void*) { logLine("d", "view opened"); }

bool importReplaceAndRegister() {
    host::notifyRegister(host::notify::ViewOpened, host::plugInExtension(), &viewOpened, nullptr);
    logLine("d", "import");
    return true;
}

bool initialise() {
    logLine("d", "initialise fails");
    return false;
}

bool unload() {
    logLine("d", "unload");
    return true;
}

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    data->version = version;
    data->extensionName = host::atomFromString("TEST:D");
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &initialise;
    data->unload = &unload;
    return true;
}
