// A stand-in for the markup plug-in pinlore, loaded beside geo.api: it
// exports "PXRW:PINLOREAPI:HFT" (selectors 1 and 2, each recording its
// call), and at import acquires geo's "PXRW:PLOTWISE:HFT" version 0 and
// takes a client id (selector 1); at initialisation it asks geo's selector
// 33 for a translation, which comes back as a std::string made in the other
// module. Through its test tables (StandInTables.h) a test reads what it
// did, calls geo's entries as it does and has it raise a placed-markup event
// on geo's document manager, built from its own copy of the shell's classes.
#include "plugin/tests/modules/StandInTables.h"

#include "host/Atom.h"
#include "host/HFT.h"
#include "host/PlugIn.h"
#include "libacro/AVDocManager.h"
#include "plugin/Events.h"

#include <cstdint>
#include <string>
#include <utility>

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

// Entry n of the calls table: geo's entry n, called through the table the
// import phase acquired.
template <std::uint32_t Selector, class Proc = typename stand_in::Plotwise<Selector>::Proc>
struct Forward;

template <std::uint32_t Selector, class Result, class... Args>
struct Forward<Selector, Result (*)(Args...)> {
    static Result call(Args... args) {
        const auto entry = reinterpret_cast<Result (*)(Args...)>(host::hftGetEntry(plotwiseTable(), Selector));
        return entry(std::move(args)...);
    }
};

template <std::uint32_t... Selectors>
void replaceForwarded(host::HFT table, std::integer_sequence<std::uint32_t, Selectors...>) {
    (host::hftReplaceEntry(table, Selectors, reinterpret_cast<host::HFTEntry>(&Forward<Selectors>::call), 0), ...);
}

host::HFT provideCalls(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, stand_in::kCallsTableSize);
    replaceForwarded(table, stand_in::ForwardedSelectors());
    return table;
}

bool raiseAnnotEvent(host::PDPage page) {
    if (!plotwiseTable())
        return false;
    vantorel::libacro::AVDocManager* manager = nullptr;
    if (!Forward<21>::call(&manager) || !manager)
        return false;
    vantorel::libacro::AnnotEventArgs placed(page, host::PDAnnot(), 0);
    manager->notifyAll(&placed);
    record() += "raised a placed markup\n";
    return true;
}

host::HFT providePinlore(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 2);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&rebuildRecentNotes), 0);
    host::hftReplaceEntry(table, 2, reinterpret_cast<host::HFTEntry>(&secondEntry), 0);
    return table;
}

host::HFT provideRecord(host::HFTServer server, std::uint32_t, void*) {
    const host::HFT table = host::hftNew(server, 2);
    host::hftReplaceEntry(table, 1, reinterpret_cast<host::HFTEntry>(&recordText), 0);
    host::hftReplaceEntry(table, 2, reinterpret_cast<host::HFTEntry>(&raiseAnnotEvent), 0);
    return table;
}

bool exportTables() {
    host::hftServerNew("PXRW:PINLOREAPI:HFT", &providePinlore, nullptr, nullptr);
    host::hftServerNew(stand_in::kPinloreRecordTable, &provideRecord, nullptr, nullptr);
    host::hftServerNew(stand_in::kPinloreCallsTable, &provideCalls, nullptr, nullptr);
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
