#pragma once
// Loads the plug-ins of a folder and runs their phases (host/PlugIn.h).
//
// load takes every file ending in ".api" of the folder and of its subfolders
// (one level down; deeper ones are not looked at), in the order of their
// paths below the folder ("a.api" before "plotwise/geo.api"): each is
// opened with dlopen(RTLD_NOW | RTLD_LOCAL), its PlugInMain called with
// handshake version 0x20000 and a fresh extension. A file that does not
// open, has no PlugInMain, answers false or another version is not loaded.
// Then every loaded plug-in exports its tables, then every one imports and
// registers, then every one initialises; a plug-in failing a phase is
// unloaded there and takes no further phase. Then notification AppStarted
// is broadcast. Every failure is printed to the log with the file's name and
// the reason; the loader itself raises nothing.
//
// unloadAll (or the loader's destruction) runs the unload procedures in the
// reverse order of loading. Unloading a plug-in drops, after its unload
// procedure ran, what it registered under its extension and every
// procedure of its module that a registry keeps (dropProceduresOfModule,
// host/ModuleProcs.h); the module's code stays mapped (no dlclose), since
// procedures the host cannot trace to it (a pointer a plug-in handed to
// another one, say) may remain.
//
// Thread: the user-interface thread only.

#include "host/Atom.h"
#include "host/PlugIn.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace host {

// True from the start of a plug-in's unload procedure until the loader has
// dropped its procedures, for any loader: a runner's event source that may
// run inside a plug-in's own loop skips its work then.
bool plugInUnloadInProgress();

class PlugInLoader {
public:
    explicit PlugInLoader(std::ostream& log);
    ~PlugInLoader();
    PlugInLoader(const PlugInLoader&) = delete;
    PlugInLoader& operator=(const PlugInLoader&) = delete;

    // Loads the folder's plug-ins as described above. A folder that does not
    // exist is printed and loads nothing. Call once.
    void load(const std::string& folder);
    // The names of the plug-ins loaded and not unloaded, in loading order.
    std::vector<Atom> loaded() const;
    void unloadAll();

private:
    struct PlugIn;
    void runPhase(PlugInPhaseProc HandshakeData::*phase, const char* what);
    void unload(PlugIn& plugIn);

    std::ostream& log_;
    std::vector<std::unique_ptr<PlugIn>> plugIns_;  // in loading order
};

} // namespace host
