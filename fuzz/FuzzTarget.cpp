#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <map>

namespace vantorel::fuzz {

namespace {

std::map<std::string, TargetFunction>& registry() {
    static std::map<std::string, TargetFunction> targets;
    return targets;
}

// Targets that read the common data folder (coordinate systems, the EPSG
// catalogue) find the one the build generated, unless the caller named another.
const bool commonDirSet = [] {
    setenv("VANTOREL_COMMON_DIR", VANTOREL_FUZZ_COMMON_DIR, 0);
    return true;
}();

} // namespace

TargetRegistration::TargetRegistration(const char* name, TargetFunction function) {
    if (!registry().emplace(name, function).second) {
        std::fprintf(stderr, "fuzz target registered twice: %s\n", name);
        std::abort();
    }
}

TargetFunction findTarget(const std::string& name) {
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const auto& entry : registry())
        names.push_back(entry.first);
    return names;
}

} // namespace vantorel::fuzz
