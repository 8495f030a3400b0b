#pragma once
// Runs a command-line oracle (GDAL's tools) and returns what it printed.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantorel::testing {

// Whether a program of that name is on the PATH.
inline bool toolAvailable(const std::string& program) {
    const std::string probe = "command -v " + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Why an oracle test cannot run: the program is missing. Names the Debian
// package that brings it; scripts/packages.txt lists every such package and
// scripts/setup.sh installs them, so a missing oracle is a broken set-up and
// the test fails.
inline std::string missingTool(const std::string& program) {
    const struct {
        const char* prefix;
        const char* package;
    } packages[] = {{"gdal", "gdal-bin"},       {"ogr", "gdal-bin"},          {"cs2cs", "proj-bin"},
                    {"GeoConvert", "geographiclib-tools"}, {"inotifywait", "inotify-tools"},
                    {"xmllint", "libxml2-utils"}, {"python3", "python3"}};
    std::string package = "its package";
    for (const auto& p : packages) {
        if (program.rfind(p.prefix, 0) == 0) {
            package = p.package;
            break;
        }
    }
    return program + " is not installed: scripts/setup.sh installs it (" + package + ")";
}

// The standard output of the shell command; ok is false when it could not be
// run or exited with a failure status.
inline std::string runTool(const std::string& command, bool& ok) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ok = pipe != nullptr;
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    ok = pclose(pipe) == 0;
    return output;
}

} // namespace vantorel::testing
