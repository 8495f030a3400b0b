// The entry of the pinlore module: the host's glue (PlugInMain) ends here.
#include "host/PlugIn.h"
#include "pinlore/PinloreEntry.h"

bool pluginHandshake(std::uint32_t handshakeVersion, host::HandshakeData* data) {
    return vantorel::pinlore::pinloreHandshake(handshakeVersion, data, host::plugInExtension());
}
