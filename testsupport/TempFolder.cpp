/*
 * Gives tests a scratch folder tied to an object's lifetime, and the file helpers to fill and read
 * it. Failures to make the folder or write into it throw, while failures to clean up are dropped.
 */
#include "testsupport/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace vantorel::testing {

std::string temporaryBase() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : base.string();
}

TempFolder::TempFolder(const std::string& prefix) {
    std::string pattern = temporaryBase() + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the six X's in the string's own buffer, so pattern holds the real name
    // only after this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::pathOf(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempFolder::write(const std::string& relative, const std::string& bytes) const {
    const std::string file = pathOf(relative);
    std::error_code ignored;
    // An error here needs no check of its own: without the parent folder the write below fails and
    // throws.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
    if (!writeFile(file, bytes))
        throw std::runtime_error("cannot write " + file);
    return file;
}

const std::string& processTemporaryFolder() {
    static const TempFolder folder("vantorel-process-tmp");
    return folder.path();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the returned
    // state.
    out.close();
    return bool(out);
}

} // namespace vantorel::testing
