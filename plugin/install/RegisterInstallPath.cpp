// Run by the installation step: registers the product's install folder as
// InstallPath under the product's HKLM key, in the hive of the installed
// prefix (VANTOREL_HKLM_DIR names its folder), as the plug-in reads it back.
//
// Usage: register_install_path <install folder>
// Exit status 0 when the value is written; 1 with the registry's reason on
// standard error otherwise.
#include "platform/Registry.h"
#include "toolkit/RegistrySettings.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <install folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    platform::RegistryKey key;
    if (key.create(platform::Hive::LocalMachine,
                   "SOFTWARE\\Vantorel Technologies\\InstalledProducts\\Vantorel Toolbar") !=
            platform::RegistryStatus::Ok ||
        key.writeValue("InstallPath", platform::RegistryValue::text(vantorel::toolkit::registryTextBytes(
                                          vantorel::toolkit::String(folder)))) != platform::RegistryStatus::Ok) {
        std::fprintf(stderr, "InstallPath not registered: %s\n", key.lastError().c_str());
        return 1;
    }
    return 0;
}
