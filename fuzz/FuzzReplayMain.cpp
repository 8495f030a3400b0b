// Replays seed corpora through the fuzz targets, as ordinary tests of the
// sanitizer build:  fuzz_replay NAME PATH...
// Each PATH is a file or a folder (read recursively). Every file is handed to
// the target once; a crash or sanitizer report fails the run. A target with no
// input at all fails too, so a lost corpus cannot pass unnoticed.

#include "fuzz/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace vantorel::fuzz;

namespace {

std::vector<fs::path> inputFiles(const fs::path& path) {
    std::vector<fs::path> files;
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    } else if (fs::is_regular_file(path)) {
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int usage() {
    std::fprintf(stderr, "usage: fuzz_replay NAME PATH...\ntargets:");
    for (const std::string& name : targetNames())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    TargetFunction target = findTarget(argv[1]);
    if (!target) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return usage();
    }
    size_t replayed = 0;
    for (int i = 2; i < argc; ++i) {
        for (const fs::path& file : inputFiles(argv[i])) {
            std::vector<uint8_t> bytes = readBytes(file);
            std::fprintf(stderr, "%s\n", file.c_str());
            target(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("%s: replayed %zu inputs\n", argv[1], replayed);
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs found for %s\n", argv[1]);
        return 1;
    }
    return 0;
}
