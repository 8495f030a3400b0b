// The entry of the geo module: the host's glue (PlugInMain) ends here. The
// service table is filled before the host runs any phase.
#include "geo/Wiring.h"
#include "host/PlugIn.h"
#include "plugin/lifecycle/PluginLifecycle.h"
#include "viewtools/GpsTracking.h"

bool pluginHandshake(std::uint32_t handshakeVersion, host::HandshakeData* data) {
    if (handshakeVersion != host::PlugInHandshakeVersion)
        return false;
    vantorel::plugin::wireShellServices();
    vantorel::viewtools::setGpsTrackingNotificationOwner(host::plugInExtension());
    return vantorel::plugin::geoHandshake(handshakeVersion, data);
}
