#pragma once
// The plug-in's exported function table: "PXRW:PLOTWISE:HFT", version 0,
// 45 entries (the procedures of Selectors.h; selector 1 is
// libacro::PlotwiseNewClientId). Other plug-ins acquire it by name and
// version through the host once the export phase made its server.
//
// Failure: host errors while the server or the table is made are caught:
// the server (and its provider) or the table then stays null. The provider
// and every entry are guarded (libacro/HostCallGuard.h): nothing
// they throw reaches the host or the calling plug-in.
// Lifetime: the server lives until the host removes it; the table is the
// host's, made when a client first asks for it.
// Thread: the host's user-interface thread only; the handles are not locked.

#include "host/HFT.h"

#include <cstdint>

namespace vantorel::plugin {

inline constexpr const char* kExportedTableName = "PXRW:PLOTWISE:HFT";
inline constexpr std::uint32_t kExportedTableVersion = 0;
inline constexpr std::uint32_t kExportedSelectorCount = 45;

// The server made by createExportedTable and its provider; null until then
// and when making the server failed.
extern host::HFTServer exportedTableServer;
extern host::HFTServerProvideProc exportedTableProvider;

// Makes the table's server (the export phase). True when a server exists.
bool createExportedTable();
// The host's provider: fills a new table whatever version is asked.
host::HFT provideExportedTable(host::HFTServer server, std::uint32_t version, void* clientData);
// A new table of the server with every entry set; null on failure.
host::HFT fillExportedTable(host::HFTServer server);

} // namespace vantorel::plugin
