#include "platform/SpecialFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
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

} // namespace

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string normalizeFolderPath(std::string path) {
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
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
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
