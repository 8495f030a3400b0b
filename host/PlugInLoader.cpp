#include "host/PlugInLoader.h"

#include "host/ModuleProcs.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

struct PlugInLoader::PlugIn {
    std::string file;  // the path below the plug-ins folder, for messages
    HandshakeData procs;
    bool loaded = true;
    // The base address of the module, by which its procedures are told.
    const void* moduleBase = nullptr;
    // The extension handed to the plug-in: this record's address, unique
    // while the loader lives.
    ExtensionId extension() { return ExtensionId{this}; }
};

namespace {

namespace fs = std::filesystem;

// Adds the ".api" files of root/below (and, with subfolders, of its
// subfolders) to files, as paths below root.
void addPlugInFiles(const fs::path& root, const fs::path& below, bool withSubfolders,
                    std::vector<fs::path>& files, std::error_code& error) {
    for (fs::directory_iterator it(root / below, error), end; !error && it != end; it.increment(error)) {
        const fs::path name = below / it->path().filename();
        std::error_code kindError;
        if (withSubfolders && it->is_directory(kindError)) {
            // A subfolder that cannot be read holds no plug-ins; the others still load.
            std::error_code subfolderError;
            addPlugInFiles(root, name, false, files, subfolderError);
        } else if (name.extension() == ".api") {
            files.push_back(name);
        }
    }
}

// The plug-ins of the folder and of its subfolders (one level down: a
// product keeps its modules in a folder of its own), as paths below the
// folder in their order, so that the order is the same on every machine.
std::vector<fs::path> plugInFiles(const std::string& folder, std::error_code& error) {
    std::vector<fs::path> files;
    addPlugInFiles(folder, fs::path(), true, files, error);
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.string() < b.string(); });
    return files;
}

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

} // namespace

PlugInLoader::PlugInLoader(std::ostream& log) : log_(log) {}

PlugInLoader::~PlugInLoader() { unloadAll(); }

void PlugInLoader::load(const std::string& folder) {
    std::error_code error;
    const auto files = plugInFiles(folder, error);
    if (error) {
        log_ << "plug-ins folder " << folder << ": " << error.message() << "\n";
        return;
    }
    for (const auto& name : files) {
        const fs::path path = fs::path(folder) / name;
        auto plugIn = std::make_unique<PlugIn>();
        plugIn->file = name.string();
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            log_ << plugIn->file << ": not loaded: " << dlerror() << "\n";
            continue;
        }
        auto main = reinterpret_cast<PlugInMainProc>(dlsym(module, PlugInMainName));
        if (!main) {
            log_ << plugIn->file << ": not loaded: no " << PlugInMainName << "\n";
            continue;
        }
        plugIn->moduleBase = moduleBaseOf(reinterpret_cast<const void*>(main));
        if (!main(PlugInHandshakeVersion, plugIn->extension(), &plugIn->procs)) {
            log_ << plugIn->file << ": not loaded: the handshake failed\n";
            continue;
        }
        if (plugIn->procs.version != PlugInHandshakeVersion) {
            log_ << plugIn->file << ": not loaded: handshake version " << hex(plugIn->procs.version)
                 << " instead of " << hex(PlugInHandshakeVersion) << "\n";
            continue;
        }
        plugIns_.push_back(std::move(plugIn));
    }
    runPhase(&HandshakeData::exportTables, "exporting its tables");
    runPhase(&HandshakeData::importReplaceAndRegister, "importing and registering");
    runPhase(&HandshakeData::initialise, "initialising");
    Notification started;
    started.selector = notify::AppStarted;
    notifyBroadcast(started);
}

void PlugInLoader::runPhase(PlugInPhaseProc HandshakeData::*phase, const char* what) {
    for (auto& plugIn : plugIns_) {
        const PlugInPhaseProc proc = plugIn->procs.*phase;
        if (!plugIn->loaded || !proc || proc())
            continue;
        log_ << plugIn->file << ": failed " << what << ": unloaded\n";
        unload(*plugIn);
    }
}

std::vector<Atom> PlugInLoader::loaded() const {
    std::vector<Atom> names;
    for (const auto& plugIn : plugIns_) {
        if (plugIn->loaded)
            names.push_back(plugIn->procs.extensionName);
    }
    return names;
}

void PlugInLoader::unloadAll() {
    for (auto it = plugIns_.rbegin(); it != plugIns_.rend(); ++it) {
        if ((*it)->loaded)
            unload(**it);
    }
}

namespace {

// Plug-ins whose unload is running: nested unloads (an unload procedure
// that fails something) count each.
int unloadsRunning = 0;

class UnloadScope {
public:
    UnloadScope() { ++unloadsRunning; }
    ~UnloadScope() { --unloadsRunning; }
    UnloadScope(const UnloadScope&) = delete;
    UnloadScope& operator=(const UnloadScope&) = delete;
};

} // namespace

bool plugInUnloadInProgress() { return unloadsRunning > 0; }

void PlugInLoader::unload(PlugIn& plugIn) {
    const UnloadScope scope;
    plugIn.loaded = false;
    if (plugIn.procs.unload)
        plugIn.procs.unload();
    notifyUnregisterOwner(plugIn.extension());
    dropProceduresOfModule(plugIn.moduleBase);
}

} // namespace host
