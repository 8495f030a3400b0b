/*
 * Lets a test change environment variables and use scratch files, with the changes undone by
 * destructors. Both classes therefore have to live as long as the code that relies on them.
 */
#pragma once
// Helpers of the platform tests: environment variables set for one test, and
// a temporary folder removed afterwards.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace platform::test {

// Sets or unsets environment variables, restoring them when destroyed.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    // A missing value unsets the variable.
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first set of a name records the old value: after setting A to 1 and then 2, the
        // value from before both comes back.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }

private:
    // std::nullopt marks a variable that did not exist and is to be unset again.
    std::map<std::string, std::optional<std::string>> saved_;
};

class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the X's in place, so it needs a writable string; on failure the path
        // stays empty and nothing is removed later.
        std::string pattern = (std::filesystem::temp_directory_path() / "platform-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace platform::test
