#pragma once
// The markup tools' part of the shell's service table
// (plugin/ShellServices.h): the markup filter, the markup editor, the
// import, export and delete commands, the received packages, the peer
// share and the mail manager. The geo module's wiring calls it; so do the
// markup tools' tests, which may wire the editor's slots alone.
//
// Thread: the host's user-interface thread, before any slot is called.
// Failure: none; it only assigns slots, overwriting what they held. The
// filter's factory, the commands and the mail manager are made by the
// slots' calls, not here.

namespace vantorel::plugin {
struct ShellServices;
}

namespace vantorel::markuptools {

void wireShellServices(plugin::ShellServices& services);

// The markup editor's slots alone (wireShellServices fills them too): for
// the editor's tests, which keep the other slots as their fixtures set them.
void wireMarkupEditor(plugin::ShellServices& services);

} // namespace vantorel::markuptools
