#include "pdfgeo/ManagedFileSys.h"

#include "host/Error.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/TempDir.h"

#include <atomic>
#include <cstdlib>
#include <memory>

namespace vantorel::pdflkit {

namespace {

// The folder of the temporary names: made on first use, removed with
// everything in it when the process exits.
struct TempNameState {
    std::unique_ptr<toolkit::TempDir> folder;
    std::atomic<unsigned> counter{0};
};

TempNameState& tempNameState() {
    static TempNameState state;
    return state;
}

// Registered after the folder was made, so it runs before the exit-time
// destruction of anything the folder object relies on.
void removeTempFolderAtExit() { tempNameState().folder.reset(); }

void unlinkPathFile(host::Path path) {
    const std::string text = host::guardedCall<std::string>([&] { return host::pathText(path); }, std::string());
    if (!text.empty())
        toolkit::removeFile(toolkit::String(text));
}

} // namespace

const char* managedFileSysName() { return "HYX:ManagedUniFileSys"; }

toolkit::String nextTempPathText() {
    TempNameState& state = tempNameState();
    if (!state.folder) {
        state.folder = std::make_unique<toolkit::TempDir>();
        std::atexit(removeTempFolderAtExit);
    }
    const toolkit::String& folder = state.folder->path();
    if (folder.isEmpty())
        return toolkit::String();
    const unsigned number = state.counter.fetch_add(1);
    toolkit::String name("aaa_");
    name.appendFormat("%u", number);
    return toolkit::Path::join(folder, name).text();
}

ManagedFileSys::ManagedFileSys(host::IFileSys& target) : host::ForwardingFileSys(target) {}

ManagedFileSys& ManagedFileSys::instance() {
    static ManagedFileSys* registered = [] {
        static ManagedFileSys fileSys(host::defaultFileSys());
        // Each plug-in module carrying this layer has an instance of its
        // own; the first registers the name, the others are used directly
        // (files are opened through the instance itself, not by name).
        if (!host::findFileSys(fileSys.name()))
            host::registerFileSys(fileSys);
        return &fileSys;
    }();
    return *registered;
}

host::Atom ManagedFileSys::name() { return host::atomFromString(managedFileSysName()); }

void ManagedFileSys::remove(host::Path path) {
    // The operating system's delete runs whatever the forwarded remove did,
    // so a file it left behind (or failed on) is gone afterwards too.
    try {
        target().remove(path);
    } catch (const host::Error&) {
        unlinkPathFile(path);
        throw;
    }
    unlinkPathFile(path);
}

host::Path ManagedFileSys::tempPathName() {
    return host::pathFromText(target(), nextTempPathText().toStdString());
}

} // namespace vantorel::pdflkit
