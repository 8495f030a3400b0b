#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The process's scratch folder, made on first use and removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

std::string scratchPath(const std::string& name) {
    static const ScratchFolder folder;
    return (folder.path() / name).string();
}

std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchPath(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
    return path;
}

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
