#pragma once
// Dropping what a plug-in's code registered once the plug-in is unloaded.
//
// A plug-in's procedures are told by their code address: a procedure lies
// in a module when dladdr of its address answers that module's base
// (dli_fbase), the base the loader finds for the module's own PlugInMain.
// No owner needs to be passed around, so registrations made without one
// (page-view procedures, idle procedures, ...) are found too.
//
// Thread: the user-interface thread only, like the registries it visits.

namespace host {

// The base address of the module holding the code at address; null when
// no loaded module holds it (or for null).
const void* moduleBaseOf(const void* address);

// Drops, without calling any of them, every registration whose procedure
// lies in the module loaded at moduleBase: notification procedures,
// page-view cursor, click, right-click and key-down procedures, drawing
// procedures, idle procedures, window hooks, tools (when the active tool
// goes, the default tool becomes active), selection servers (with the
// selections of their types), menu items and tool buttons with any of
// their procedures there (taken out of their menu or off their toolbar,
// their procedures cleared), function-table servers whose provider or
// destroy procedure is there (their tables go with them; the destroy
// procedure is not run), entries of other tables that the module replaced
// (each gets back the entry it replaced, the latest not in the module, or
// null) and file systems whose class is defined there. A null base does
// nothing. The loader calls it after a plug-in's unload procedure ran.
void dropProceduresOfModule(const void* moduleBase);

} // namespace host
