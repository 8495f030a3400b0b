#include "host/PlugInLoader.h"

#include "host/ModuleProcs.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

struct PlugInLoader::PlugIn {
    std::string file;  // the file name, for messages
    HandshakeData procs;
    bool loaded = true;
    // The base address of the module, by which its procedures are told.
    const void* moduleBase = nullptr;
    // The extension handed to the plug-in: this record's address, unique
    // while the loader lives.
    ExtensionId extension() { return ExtensionId{this}; }
};

namespace {

std::vector<std::filesystem::path> plugInFiles(const std::string& folder, std::error_code& error) {
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".api")
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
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
    for (const auto& path : files) {
        auto plugIn = std::make_unique<PlugIn>();
        plugIn->file = path.filename().string();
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
