#pragma once
// Helpers for fuzz targets: a property check that stops the run, and a
// scratch folder for parsers that only read files.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace vantorel::fuzz {

// A property of the parser that must hold for every input; when it does not,
// the run stops like a crash so that the fuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "fuzz property violated: %s\n", property);
        std::abort();
    }
}

// Prints a text with its control bytes and bytes above 0x7E as \xNN.
inline void printVisible(const std::string& text) {
    for (unsigned char c : text) {
        if ((c < 0x20 && c != '\n') || c > 0x7E)
            std::fprintf(stderr, "\\x%02X", c);
        else
            std::fputc(c, stderr);
    }
    std::fputc('\n', stderr);
}

// As require, for two texts that must be equal; both are shown when not.
inline void requireSame(const std::string& a, const std::string& b, const char* property) {
    if (a != b) {
        std::fprintf(stderr, "--- first (%zu bytes):\n", a.size());
        printVisible(a);
        std::fprintf(stderr, "--- second (%zu bytes):\n", b.size());
        printVisible(b);
        require(false, property);
    }
}

// A fresh folder below the temporary folder for one input, removed with
// everything in it when the object goes; nothing a target writes lands
// anywhere else.
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "vantorel-fuzz-XXXXXX").string();
        if (error)
            pattern = "/tmp/vantorel-fuzz-XXXXXX";
        require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes the bytes to a file below the folder (its parents made) and
    // returns the file's path.
    std::string write(const std::string& relative, const void* bytes, size_t size) const {
        const std::filesystem::path file = path_ / relative;
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(bytes), std::streamsize(size));
        require(bool(out), "a scratch file can be written");
        return file.string();
    }

private:
    std::filesystem::path path_;
};

} // namespace vantorel::fuzz
