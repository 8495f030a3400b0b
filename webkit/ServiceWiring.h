#pragma once
// The collaboration services' part of the shell's service table
// (plugin/ShellServices.h): the collaboration-manager client, the form locks
// that follow the documents, the reader's Protected Mode and the Save As
// Collaboration File command with its menu item. The geo module's wiring
// calls it.
//
// Thread: the host's user-interface thread, before any slot is called.
// Failure: none; it only assigns slots, overwriting what they held. The
// client and the form locks are made by the slots' first calls, not here.

namespace vantorel::plugin {
struct ShellServices;
}

namespace vantorel::webkit {

void wireShellServices(plugin::ShellServices& services);

} // namespace vantorel::webkit
