/*
 * Derives an installed tree's folders from the running program's own location and passes them on
 * through environment variables. Paths are built as text; only the share folder is checked on
 * disk.
 */
#include "host/hostrun/StagedLayout.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace hostrun {

namespace fs = std::filesystem;

namespace {

bool isUnset(const char* name) {
    const char* value = std::getenv(name);
    return !value || !*value;
}

} // namespace

std::string programFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

std::string installedPlugInsFolder(const std::string& programDir) {
    // For /opt/x/bin the joined /opt/x/bin/../lib/vantorel/plug-ins becomes
    // /opt/x/lib/vantorel/plug-ins, without looking at the disk.
    return (fs::path(programDir) / "../lib/vantorel/plug-ins").lexically_normal().string();
}

void adoptInstalledLayout(const std::string& programDir) {
    if (programDir.empty())
        return;
    std::error_code error;
    const fs::path prefix = fs::path(programDir).parent_path();
    if (!fs::is_directory(prefix / "share/vantorel", error))
        return;
    // An empty value counts as unset: setenv's own rule keeps it.
    if (isUnset("VANTOREL_PREFIX"))
        setenv("VANTOREL_PREFIX", prefix.string().c_str(), 1);
    if (isUnset("VANTOREL_COMMON_DIR")) {
        // Read back rather than taken from prefix, so that a value given beforehand decides; the
        // step above has filled it otherwise.
        const fs::path common = fs::path(std::getenv("VANTOREL_PREFIX")) / "share/vantorel/common";
        setenv("VANTOREL_COMMON_DIR", common.lexically_normal().string().c_str(), 1);
    }
}

} // namespace hostrun
