// Named function tables and the host's "Forms" table.
#include "host/HFT.h"

#include "host/Activity.h"
#include "host/Error.h"
#include "host/HFTImpl.h"
#include "host/ModuleProcsImpl.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

namespace host {

namespace {

struct ServerRecord {
    std::string name;
    HFTServerProvideProc provide = nullptr;
    HFTServerDestroyProc destroy = nullptr;
    void* clientData = nullptr;
    std::map<std::uint32_t, HFT> kept;  // by version
};

struct TableRecord {
    HFTServer server;
    std::vector<HFTEntry> entries;
    // For each entry, the entries it replaced, oldest first, so that an
    // unloaded plug-in's replacement can give way to what it replaced.
    std::vector<std::vector<HFTEntry>> replaced;
};

struct HftState {
    // Handles are serial numbers, never pointers, so that a removed server
    // or table never passes for one made later at the same address.
    std::uintptr_t lastId = 0;
    std::map<HFTServer, ServerRecord> servers;  // ordered by creation
    std::map<std::string, HFTServer> serversByName;
    std::map<HFT, TableRecord> tables;
    std::vector<FormsScriptCall> formsCalls;
    bool formsInstalled = false;
    // The answer last reported for each (name, version) acquired, so that
    // plug-ins that acquire a table at every use do not flood the report.
    std::map<std::pair<std::string, std::uint32_t>, HFT> acquiresReported;
};

void installFormsServer(HftState& s);

HftState& rawState() {
    static auto* state = new HftState;  // never destroyed: plug-ins may call in at exit
    return *state;
}

// The state, with "Forms" served even before the first avAppInitialize.
HftState& state() {
    HftState& s = rawState();
    if (!s.formsInstalled)
        installFormsServer(s);
    return s;
}

void* nextId(HftState& s) { return reinterpret_cast<void*>(++s.lastId); }

ServerRecord& serverRecord(HftState& s, HFTServer server) {
    if (!server)
        raiseError(errors::BadParameter, "null function-table server");
    auto found = s.servers.find(server);
    if (found == s.servers.end())
        raiseError(errors::BadObject, "function-table server removed");
    return found->second;
}

TableRecord& tableRecord(HFT table) {
    if (!table)
        raiseError(errors::BadParameter, "null function table");
    HftState& s = state();
    auto found = s.tables.find(table);
    if (found == s.tables.end())
        raiseError(errors::BadObject, "function table removed");
    return found->second;
}

HFTEntry& entrySlot(HFT table, std::uint32_t selector) {
    TableRecord& record = tableRecord(table);
    if (selector < 1 || selector > record.entries.size())
        raiseError(errors::BadParameter, "selector " + std::to_string(selector) + " of " +
                                             std::to_string(record.entries.size()));
    return record.entries[selector - 1];
}

// Takes a server and its tables out of the state; the caller runs its
// destroy procedure afterwards, when nothing refers to them any more.
ServerRecord takeServer(HftState& s, HFTServer server) {
    auto found = s.servers.find(server);
    ServerRecord record = std::move(found->second);
    s.servers.erase(found);
    s.serversByName.erase(record.name);
    for (auto table = s.tables.begin(); table != s.tables.end();)
        table = table->second.server == server ? s.tables.erase(table) : std::next(table);
    return record;
}

void runDestroy(HFTServer server, const ServerRecord& record) {
    if (record.destroy)
        record.destroy(server, record.clientData);
}

// ---- "Forms" ----

bool formsExecuteScript(PDDoc doc, const char* script, TextObj result) {
    if (!doc)
        raiseError(errors::BadParameter, "null document");
    pdDocReferences(doc);  // raises errors::DocumentClosed for a closed one
    FormsScriptCall call;
    call.document = doc;
    call.scriptGiven = script != nullptr;
    if (script)
        call.script = script;
    if (activityListened())
        activityReport("forms script " + (script ? activityText(script) : std::string("none")));
    std::vector<FormsScriptCall>& calls = state().formsCalls;
    if (calls.size() >= FormsScriptCallsKept)
        calls.erase(calls.begin());
    calls.push_back(std::move(call));
    if (result)
        textSetUtf8(result, "");
    return true;
}

HFT provideForms(HFTServer server, std::uint32_t version, void*) {
    if (version != FormsTableVersion)
        return HFT{};
    const HFT table = hftNew(server, 1);
    hftReplaceEntry(table, FormsSelectorExecuteScript, reinterpret_cast<HFTEntry>(&formsExecuteScript), 0);
    return table;
}

void installFormsServer(HftState& s) {
    s.formsInstalled = true;
    const HFTServer server{nextId(s)};
    s.servers[server] = ServerRecord{FormsTableName, &provideForms, nullptr, nullptr, {}};
    s.serversByName[FormsTableName] = server;
}

} // namespace

HFTServer hftServerNew(const std::string& name, HFTServerProvideProc provide, HFTServerDestroyProc destroy,
                       void* clientData) {
    if (name.empty())
        raiseError(errors::BadParameter, "empty function-table name");
    if (!provide)
        raiseError(errors::BadParameter, "no provider for " + name);
    HftState& s = state();
    if (s.serversByName.count(name))
        raiseError(errors::BadParameter, "function table " + name + " has a server");
    const HFTServer server{nextId(s)};
    s.servers[server] = ServerRecord{name, provide, destroy, clientData, {}};
    s.serversByName[name] = server;
    if (activityListened())
        activityReport("table server " + name);
    return server;
}

void hftServerDestroy(HFTServer server) {
    if (!server)
        return;
    HftState& s = state();
    serverRecord(s, server);  // raises for a removed server
    runDestroy(server, takeServer(s, server));
}

HFT hftNew(HFTServer server, std::uint32_t selectorCount) {
    HftState& s = state();
    serverRecord(s, server);
    if (selectorCount == 0)
        raiseError(errors::BadParameter, "function table without selectors");
    const HFT table{nextId(s)};
    s.tables[table] = TableRecord{server, std::vector<HFTEntry>(selectorCount, nullptr),
                                  std::vector<std::vector<HFTEntry>>(selectorCount)};
    return table;
}

std::uint32_t hftSelectorCount(HFT table) {
    return static_cast<std::uint32_t>(tableRecord(table).entries.size());
}

void hftReplaceEntry(HFT table, std::uint32_t selector, HFTEntry entry, std::uint32_t /*flags*/) {
    HFTEntry& slot = entrySlot(table, selector);
    if (slot == entry)
        return;
    tableRecord(table).replaced[selector - 1].push_back(slot);
    slot = entry;
}

HFTEntry hftGetEntry(HFT table, std::uint32_t selector) { return entrySlot(table, selector); }

namespace {

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

HFT acquireTable(Atom name, std::uint32_t version);

} // namespace

HFT hftAcquire(Atom name, std::uint32_t version) {
    const HFT table = acquireTable(name, version);
    if (!activityListened())
        return table;
    const std::string text = name ? atomToString(name) : std::string("-");
    const auto reported = state().acquiresReported.insert({{text, version}, table});
    if (reported.second || reported.first->second != table) {
        reported.first->second = table;
        activityReport("table " + text + " " + hex(version) + (table ? "" : " none"));
    }
    return table;
}

namespace {

HFT acquireTable(Atom name, std::uint32_t version) {
    HftState& s = state();
    auto named = s.serversByName.find(atomToString(name));
    if (!name || named == s.serversByName.end())
        return HFT{};
    const HFTServer server = named->second;
    ServerRecord& record = s.servers.at(server);
    auto kept = record.kept.find(version);
    if (kept != record.kept.end() && s.tables.count(kept->second))
        return kept->second;
    // The provider may make tables, acquire others or even remove servers:
    // nothing found above is used across the call.
    const HFTServerProvideProc provide = record.provide;
    const HFT table = provide(server, version, record.clientData);
    if (!table)
        return HFT{};
    tableRecord(table);  // raises for a removed table
    auto still = s.servers.find(server);
    if (still != s.servers.end())
        still->second.kept[version] = table;
    return table;
}

} // namespace

const std::vector<FormsScriptCall>& formsScriptCalls() { return state().formsCalls; }

namespace {

// An entry of the module gives way to the latest entry it replaced that is
// not of the module; those it replaced are forgotten with it.
void dropEntriesOfModule(TableRecord& table, const void* base) {
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        auto& earlier = table.replaced[i];
        earlier.erase(std::remove_if(earlier.begin(), earlier.end(),
                                     [&](HFTEntry e) { return detail::procInModule(e, base); }),
                      earlier.end());
        if (!detail::procInModule(table.entries[i], base))
            continue;
        table.entries[i] = earlier.empty() ? nullptr : earlier.back();
        if (!earlier.empty())
            earlier.pop_back();
    }
}

} // namespace

void detail::dropHFTProcsOfModule(const void* moduleBase) {
    HftState& s = state();
    std::vector<HFTServer> gone;
    for (const auto& [server, record] : s.servers) {
        if (procInModule(record.provide, moduleBase) || procInModule(record.destroy, moduleBase))
            gone.push_back(server);
    }
    for (const HFTServer server : gone)
        takeServer(s, server);  // the destroy procedure belongs to the module: not run
    for (auto& entry : s.tables)
        dropEntriesOfModule(entry.second, moduleBase);
}

void detail::resetHFTs() {
    HftState& s = rawState();
    // Destroy procedures may call back in: each server is taken out before
    // its procedure runs, and servers they add are removed in turn.
    while (!s.servers.empty()) {
        const HFTServer server = s.servers.begin()->first;
        runDestroy(server, takeServer(s, server));
    }
    s.tables.clear();
    s.formsCalls.clear();
    s.acquiresReported.clear();
    installFormsServer(s);
}

} // namespace host
