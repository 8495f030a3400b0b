// A stand-in for the plug-ins whose tables geo acquires besides pinlore's:
// at its export phase it publishes the fake 3-D interface table and puts
// the counting entry into the host's "Forms" table (HostTableFakes.h,
// compiled into this module), so that geo's import finds them as another
// plug-in's tables. A test reads and steers the fakes through
// "TEST:THREED:RECORD" (StandInTables.h).
#include "plugin/tests/support/HostTableFakes.h"
#include "plugin/tests/modules/StandInTables.h"

#include "host/Atom.h"
#include "host/HFT.h"
#include "host/PlugIn.h"

#include <cstdint>

namespace {

host::HFT provideRecord(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 4);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&plugin_test::acroInterfaceCalls), 0);
    host::hftReplaceEntry(table, 2, reinterpret_cast<host::HFTEntry>(&plugin_test::setModelPoints), 0);
    host::hftReplaceEntry(table, 3, reinterpret_cast<host::HFTEntry>(&plugin_test::resetTableFakes), 0);
    host::hftReplaceEntry(table, 4, reinterpret_cast<host::HFTEntry>(&plugin_test::formsScriptCount), 0);
    return table;
}

bool exportTables() {
    plugin_test::publishAcroInterfaceFake();
    plugin_test::countFormsScripts();
    host::hftServerNew(stand_in::kThreeDRecordTable, &provideRecord, nullptr, nullptr);
    return true;
}

bool nothingToDo() { return true; }

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("TEST:ThreeDTables");
    data->exportTables = &exportTables;
    data->importReplaceAndRegister = &nothingToDo;
    data->initialise = &nothingToDo;
    return true;
}
