#pragma once
// Named function tables: numbered entries that one party publishes under a
// name and others acquire by name and version, and the host's own "Forms"
// table.
//
// A server stands for a name. Its provider makes the table of a version
// when a client first asks for that (name, version) pair; the table it
// answers is kept and every later request for the pair gets it without
// asking the provider again. A provider answering null is asked again at
// the next request.
//
// Ownership. The host owns every table: a table lives as long as the server
// it was made for and is freed with it, kept tables included. A server
// lives until hftServerDestroy or the next avAppInitialize (host/AVApp.h),
// which removes every server in creation order and then installs "Forms"
// afresh. Removing a server forgets its tables and then runs its destroy
// procedure once. A server or table handle that was removed never refers to
// another one; calls given it raise errors::BadObject.
//
// Entries. A table's entries are numbered from 1 to its selector count and
// start null. Every holder of a table shares it: an entry replaced after a
// client acquired the table is what that client's next hftGetEntry answers;
// an entry a client read before stays the procedure it was. When a plug-in
// is unloaded, an entry it replaced gets back the latest entry it replaced
// that is not the plug-in's (host/ModuleProcs.h), and its servers go
// without their destroy procedures being run.
//
// Everything here belongs to the user-interface thread: nothing is locked.
// Providers and destroy procedures may call back into this header.

#include "host/Atom.h"
#include "host/Handle.h"
#include "host/PDDoc.h"
#include "host/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

using HFTServer = Handle<struct HFTServerTag>;
using HFT = Handle<struct HFTTag>;

// An entry is any procedure, stored as a generic function pointer; callers
// cast it back to the procedure type the table's name and version promise.
using HFTEntry = void (*)();

// Answers the table of a version, or null when the server has none for it.
// Host errors it raises reach the caller of hftAcquire; nothing is kept.
using HFTServerProvideProc = HFT (*)(HFTServer server, std::uint32_t version, void* clientData);
// Runs once when the server is removed. The server and its tables are
// already gone: the handle tells the procedure which server it was.
using HFTServerDestroyProc = void (*)(HFTServer server, void* clientData);

// A new server for a name. The destroy procedure may be null. Raises
// errors::BadParameter for an empty name, a null provider, or a name that a
// server already has.
HFTServer hftServerNew(const std::string& name, HFTServerProvideProc provide, HFTServerDestroyProc destroy,
                       void* clientData);
// Removes a server, as described above; the null server does nothing.
void hftServerDestroy(HFTServer server);

// A new table of a server with that many entries, all null. Raises
// errors::BadParameter for the null server or no selectors.
HFT hftNew(HFTServer server, std::uint32_t selectorCount);
std::uint32_t hftSelectorCount(HFT table);

// Replaces entry number selector (1-based). The flags are taken for the
// callers' sake and change nothing: every entry may be replaced. Raises
// errors::BadParameter for the null table or a selector outside
// 1..selector count.
void hftReplaceEntry(HFT table, std::uint32_t selector, HFTEntry entry, std::uint32_t flags);
// The entry number selector (1-based); null when never set. Raises as
// hftReplaceEntry does.
HFTEntry hftGetEntry(HFT table, std::uint32_t selector);

// The table of a name and version: the kept one, else the provider's answer
// (kept when not null). Null when no server has the name or the provider
// answers null.
HFT hftAcquire(Atom name, std::uint32_t version);

// ---- The host's "Forms" table -----------------------------------------------
// Name "Forms", version 0x10002 (the only version served), one selector.
constexpr const char* FormsTableName = "Forms";
constexpr std::uint32_t FormsTableVersion = 0x10002;
constexpr std::uint32_t FormsSelectorExecuteScript = 1;

// Selector 1: runs a script for a document. The host has no script engine:
// the call records the document and script, sets the result text (when one
// is given) to the empty text and answers true. The script may be null.
// Raises errors::BadParameter for the null document and
// errors::DocumentClosed for a closed one.
using FormsExecuteScriptProc = bool (*)(PDDoc doc, const char* script, TextObj result);

struct FormsScriptCall {
    PDDoc document;
    bool scriptGiven = false;  // false when the script was null
    std::string script;
};
// The calls of selector 1 since avAppInitialize, oldest first: the latest
// FormsScriptCallsKept of them, so that a long session (a call for every
// document opened) keeps a bounded record.
constexpr std::size_t FormsScriptCallsKept = 64;
const std::vector<FormsScriptCall>& formsScriptCalls();

} // namespace host
