#pragma once
// pinlore's entry: the handshake with the host, its four load phases and its
// exported table "PXRW:PINLOREAPI:HFT".
//
// Phases: export publishes the table server (the table is built afresh for
// every request); import acquires geo's "PXRW:PLOTWISE:HFT" (false without
// it: pinlore does not load), takes a client id and registers the
// annotation notifications; initialise points GDAL at its data, builds the
// toolbar and menus; unload releases the stamp menu. Every phase asks the
// browser rule first (BrowserRule.h): when it says disabled the phase
// answers true and creates nothing.
//
// Failure: export answers false when the host refuses the server; import
// when geo's table is missing; initialise when a host or geo call fails.
// No exception leaves a phase or a table entry.
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/HFT.h"
#include "host/PlugIn.h"
#include "host/Text.h"

#include <cstdint>

namespace vantorel::pinlore {

inline constexpr const char* kExtensionName = "PDFS:AddRovUder";
inline constexpr const char* kPinloreTableName = "PXRW:PINLOREAPI:HFT";
inline constexpr const char* kPlotwiseTableName = "PXRW:PLOTWISE:HFT";

// Accepts only host::PlugInHandshakeVersion (0x20000). owner is the
// extension the host gave the module: the owner of the notifications the
// import phase registers.
bool pinloreHandshake(std::uint32_t version, host::HandshakeData* data, host::ExtensionId owner);

bool pinloreExportTables();
bool pinloreImportTables();
bool pinloreInit();
bool pinloreUnload();

// The table server's provider: builds a new table on every request and
// answers it (null when the host refused).
host::HFT providePinloreTable(host::HFTServer server, std::uint32_t version, void* clientData);
// The last table built for the server; null before the first request.
host::HFT lastPinloreTable();

// Acquires geo's table (version 0) and takes a client id from its selector
// 1; false when geo's table is missing.
bool acquirePlotwiseTable();

// Selector 1: rebuilds the recent-stamp menu (none yet); true.
bool PinloreRefreshRecentMenu(std::int32_t unused);
// Selector 2: makes the annotation named `name` (its "NM") on the page of
// the view's document a markup. False for a null view, a view without a
// document, a page that cannot be acquired or a page without annotations;
// true otherwise, found or not. Destroys `name`.
bool PinloreUpdateMarkupData(host::AVDoc view, std::int32_t pageNum, host::TextObj name);

} // namespace vantorel::pinlore
