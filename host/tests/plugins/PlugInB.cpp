// Test plug-in "b": exports "TEST:B:HFT", whose selector 1 answers 42, and
// logs notification AppStarted.
#include "host/HFT.h"
#include "host/Notify.h"
#include "host/PlugIn.h"
#include "host/tests/plugins/TestLog.h"

namespace {

using testplugins::logLine;

int answer() { return 42; }

// Builds the table when asked for it. A version other than 1 gets an empty HFT, which tests false,
// so an importer that checks it, as plug-in "a" does, sees that there is no table.
host::HFT provide(host::HFTServer server, std::uint32_t version, void*) {
    if (version != 1)
        return host::HFT{};
    const host::HFT table = host::hftNew(server, 1);
    // The table is made for one entry, and its selector is 1, not 0. The cast drops the function's
    // type, so an importer has to cast back to int (*)() before calling.
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&answer), 0);
    return table;
}

bool exportTables() {
    // Registered at export rather than at import, so a plug-in whose import runs before this one's
    // can still find the table.
    host::hftServerNew("TEST:B:HFT", &provide, nullptr, nullptr);
    logLine("b", "export");
    return true;
}

void appStarted(const host::Notification&, void*) { logLine("b", "app started"); }

bool importReplaceAndRegister() {
    host::notifyRegister(host::notify::AppStarted, host::plugInExtension(), &appStarted, nullptr);
    logLine("b", "import");
    return true;
}

bool initialise() {
    logLine("b", "initialise");
    return true;
}

bool unload() {
    logLine("b", "unload");
    return true;
}

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("TEST:B");
    data->exportTables = &exportTables;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &initialise;
    data->unload = &unload;
    return true;
}
