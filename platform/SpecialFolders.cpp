/*
 * Works out folder paths from environment variables, falling back to the password database or
 * fixed defaults. The lookups share small helpers: environmentValue turns an unset variable into
 * an empty text, normalizeFolderPath strips trailing slashes and pathBelow joins the parts. The
 * desktop lookup alone also reads a file and tests that a folder exists. Nothing is cached, so a
 * changed environment shows in the next call.
 */
#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// fallback below the home folder.
std::string xdgFolder(const char* variable, const char* belowHome) {
    std::string value = environmentValue(variable);
    if (!value.empty() && value[0] == '/')
        return normalizeFolderPath(value);
    return pathBelow(homeFolder(), belowHome);
}

// The value of XDG_DESKTOP_DIR in a user-dirs.dirs file: the quoted text of
// its line, "$HOME" at its start replaced by home; empty when absent.
std::string desktopEntryOf(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    const std::string key = "XDG_DESKTOP_DIR=";
    for (std::string line; std::getline(in, line);) {
        // The key must be the first text after any indent, so a line such as
        // "#XDG_DESKTOP_DIR=..." does not match.
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        // Quotes go only as a pair; the size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home "/home/u", "$HOME/Desk" becomes "/home/u/Desk", while "$HOMES/Desk" stays as
        // it is because its sixth character is neither the end nor a slash.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        return value;
    }
    return {};
}

bool isFolder(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string desktopFolder() {
    const std::string home = homeFolder();
    const std::string configured =
        desktopEntryOf(pathBelow(xdgFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"), home);
    if (!configured.empty() && configured[0] == '/')
        return normalizeFolderPath(configured);
    const std::string fallback = pathBelow(home, "Desktop");
    // With an empty home the join gives "/Desktop", which must not pass for the user's desktop
    // even if it exists.
    return !home.empty() && isFolder(fallback) ? fallback : std::string();
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A std::string must not be built from the null pointer that getenv gives for an unset
    // variable.
    return value ? value : "";
}

std::string normalizeFolderPath(std::string path) {
    // "/a//" becomes "/a"; the size test keeps "/" whole and makes the empty text safe for back().
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string pathBelow(const std::string& folder, const std::string& relative) {
    return !folder.empty() && folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

std::string homeFolder() {
    std::string home = environmentValue("HOME");
    if (!home.empty())
        return normalizeFolderPath(home);
    // sysconf gives -1 when it has no size to suggest, hence the fixed size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    // The call can return 0 with found null when the user has no entry. pw_dir points into buffer,
    // so it is copied into the result before buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return normalizeFolderPath(found->pw_dir);
    return {};
}

std::string installPrefix() {
    std::string prefix = environmentValue("VANTOREL_PREFIX");
    return normalizeFolderPath(prefix.empty() ? "/usr/local" : prefix);
}

std::string specialFolderPath(SpecialFolder folder) {
    switch (folder) {
    case SpecialFolder::LocalAppData:
        return xdgFolder("XDG_DATA_HOME", ".local/share");
    case SpecialFolder::CommonAppData:
        return pathBelow(installPrefix(), "share/vantorel/common-appdata");
    case SpecialFolder::CommonFiles:
        return pathBelow(installPrefix(), "share/vantorel/common-files");
    case SpecialFolder::Temp:
        break;
    }
    std::string temp = environmentValue("TMPDIR");
    return normalizeFolderPath(temp.empty() ? "/tmp" : temp);
}

} // namespace platform
