#pragma once
// The geo module's wiring: fills the shell's service table
// (plugin/ShellServices.h) with the procedures of the tool libraries linked
// into the module. Each tool library fills its own slots (its
// ServiceWiring.h); this composes them with the shell's own dialogs and
// what spans the libraries.
//
// Thread: the host's user-interface thread, before any slot is called (the
// module's handshake).

namespace vantorel::plugin {

void wireShellServices();

} // namespace vantorel::plugin
