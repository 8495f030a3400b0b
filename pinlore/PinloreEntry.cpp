#include "pinlore/PinloreEntry.h"

#include "host/Atom.h"

namespace vantorel::pinlore {

bool pinloreHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion || !data)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString(kExtensionName);
    data->exportTables = &pinloreExportTables;
    data->importReplaceAndRegister = &pinloreImportTables;
    data->initialise = &pinloreInit;
    data->unload = &pinloreUnload;
    return true;
}

bool pinloreExportTables() { return true; }
bool pinloreImportTables() { return true; }
bool pinloreInit() { return true; }
bool pinloreUnload() { return true; }

} // namespace vantorel::pinlore
