// A stand-in for the markup plug-in pinlore, loaded beside geo.api: it
// exports "PXRW:PINLOREAPI:HFT" (selectors 1 and 2, each recording its
// call), and at import acquires geo's "PXRW:PLOTWISE:HFT" version 0 and
// takes a client id (selector 1); at initialisation it asks geo's selector
// 33 for a translation, which comes back as a std::string made in the other
// module. What it did is read through the test table "TEST:PINLORE:RECORD"
// (selector 1: the record, one line a call).
#include "host/Atom.h"
#include "host/HFT.h"
#include "host/PlugIn.h"

#include <cstdint>
#include <string>

namespace {

std::string& record() {
    static std::string lines;
    return lines;
}

host::HFT& plotwiseTable() {
    static host::HFT table;
    return table;
}

void rebuildRecentNotes(std::int32_t value) { record() += "selector 1 " + std::to_string(value) + "\n"; }
void secondEntry(std::int32_t value) { record() += "selector 2 " + std::to_string(value) + "\n"; }
const char* recordText() { return record().c_str(); }

host::HFT providePinlore(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 2);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&rebuildRecentNotes), 0);
    host::hftReplaceEntry(table, 2, reinterpret_cast<host::HFTEntry>(&secondEntry), 0);
    return table;
}

host::HFT provideRecord(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 1);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&recordText), 0);
    return table;
}

bool exportTables() {
    host::hftServerNew("PXRW:PINLOREAPI:HFT", &providePinlore, nullptr, nullptr);
    host::hftServerNew("TEST:PINLORE:RECORD", &provideRecord, nullptr, nullptr);
    return true;
}

bool importReplaceAndRegister() {
    plotwiseTable() = host::hftAcquire(host::atomFromString("PXRW:PLOTWISE:HFT"), 0);
    if (!plotwiseTable()) {
        record() += "no PXRW:PLOTWISE:HFT\n";
        return true;
    }
    using NewClientId = std::int32_t (*)(const char*, const char*);
    const auto newClientId = reinterpret_cast<NewClientId>(host::hftGetEntry(plotwiseTable(), 1));
    record() += "client id " + std::to_string(newClientId("pinlore", "stand-in")) + "\n";
    return true;
}

bool initialise() {
    if (!plotwiseTable())
        return true;
    using TranslateToString = std::string (*)(const char*);
    const auto translate = reinterpret_cast<TranslateToString>(host::hftGetEntry(plotwiseTable(), 33));
    const std::string text = translate("Vantorel Toolbar");
    record() += "translated " + text + "\n";
    return true;
}

} // namespace

bool pluginHandshake(std::uint32_t version, host::HandshakeData* data) {
    if (version != host::PlugInHandshakeVersion)
        return false;
    data->version = version;
    data->extensionName = host::atomFromString("PXRW:Pinlore");
    data->exportTables = &exportTables;
    data->importReplaceAndRegister = &importReplaceAndRegister;
    data->initialise = &initialise;
    return true;
}
