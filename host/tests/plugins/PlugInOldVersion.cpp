// Test plug-in "c": answers an older handshake version, so it is not loaded.
#include "host/PlugIn.h"
#include "host/tests/plugins/TestLog.h"

bool pluginHandshake(std::uint32_t, host::HandshakeData* data) {
    testplugins::logLine("c", "handshake");
    data->version = 0x10000;
    data->extensionName = host::atomFromString("TEST:C");
    return true;
}
