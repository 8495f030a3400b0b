#include "ruskel/WaitingOpener.h"

#include "platform/RunProgram.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace vantorel::ruskel {

namespace fs = std::filesystem;

std::string stagedViewerBeside(const std::string& programDir) {
    if (programDir.empty())
        return std::string();
    fs::path folder(programDir);
    if (!folder.has_filename())  // "<prefix>/bin/"
        folder = folder.parent_path();
    const fs::path viewer = folder / "hostrun";
    std::error_code error;
    // The installed layout is the one the viewer itself recognises: its data
    // below <prefix>/share/vantorel.
    if (!fs::is_directory(folder.parent_path() / "share/vantorel", error) || !fs::is_regular_file(viewer, error) ||
        access(viewer.c_str(), X_OK) != 0)
        return std::string();
    return viewer.string();
}

bool WaitingOpener::open(const std::string& target) {
    lastStatus_ = platform::runProgramAndWait(commandFor(target));
    return lastStatus_ == 0;
}

std::vector<std::string> WaitingOpener::commandFor(const std::string& target) const {
    // --map: the package's map is a map whatever its entry's name ends in.
    if (!viewer_.empty())
        return {viewer_, "--map", target};
    return platform::shellOpenCommand(target);
}

std::string WaitingOpener::programName() const {
    return viewer_.empty() ? platform::shellOpenCommand(std::string()).front() : fs::path(viewer_).filename().string();
}

} // namespace vantorel::ruskel
