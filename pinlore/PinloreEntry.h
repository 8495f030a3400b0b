#pragma once
// pinlore's entry: the handshake with the host, its four load phases, the
// browser rule and its exported table "PXRW:PINLOREAPI:HFT".
//
// Phases: export publishes the table server; import acquires geo's
// "PXRW:PLOTWISE:HFT" (false without it: pinlore does not load), takes a
// client id and registers the annotation notifications; initialise builds
// the toolbar and menus; unload releases the stamp menu. Inside a web
// browser with the preference enableWebPlugin missing or "false" every phase
// answers true and creates nothing.
//
// Failure: the phases answer false only where noted; no exception leaves
// them. Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/HFT.h"
#include "host/PlugIn.h"

#include <cstdint>
#include <string>

namespace vantorel::pinlore {

inline constexpr const char* kExtensionName = "PDFS:AddRovUder";
inline constexpr const char* kPinloreTableName = "PXRW:PINLOREAPI:HFT";

// Accepts only host::PlugInHandshakeVersion (0x20000).
bool pinloreHandshake(std::uint32_t version, host::HandshakeData* data);

bool pinloreExportTables();
bool pinloreImportTables();
bool pinloreInit();
bool pinloreUnload();

} // namespace vantorel::pinlore
