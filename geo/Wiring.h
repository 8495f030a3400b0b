#pragma once
// The geo module's wiring: fills the shell's service table
// (plugin/ShellServices.h) with the procedures of the tool libraries linked
// into the module. Each tool library adds its lines here as it joins.
//
// Thread: the host's user-interface thread, before any slot is called (the
// module's handshake).

namespace vantorel::plugin {

struct ShellServices;

void wireShellServices();
// The markup editor's part of it alone (for the editor's tests, which keep
// the other slots as their fixtures set them).
void wireMarkupEditor(ShellServices& services);

} // namespace vantorel::plugin
