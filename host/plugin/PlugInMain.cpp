// The glue every plug-in links statically: the module's entry point. Each
// module has its own copy of this file's state, so each keeps its own
// extension.
#include "host/PlugIn.h"

namespace host {
namespace {

ExtensionId& moduleExtension() {
    static ExtensionId extension;
    return extension;
}

} // namespace

ExtensionId plugInExtension() { return moduleExtension(); }

} // namespace host

extern "C" __attribute__((visibility("default"))) bool PlugInMain(std::uint32_t handshakeVersion,
                                                                  host::ExtensionId extension,
                                                                  host::HandshakeData* data) {
    host::moduleExtension() = extension;
    return pluginHandshake(handshakeVersion, data);
}
