#include "toolkit/files/DirectoryListing.h"

#include "toolkit/files/FileOps.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vantorel::toolkit {

const String& tempDirectory() {
    // Made before other threads start in practice; the local static is
    // thread-safe regardless. Never destroyed: a TempDir held by a static made
    // before this one is removed at exit and reads the name then.
    static const String& folder = *new String([] {
        std::string path = platform::specialFolderPath(platform::SpecialFolder::Temp);
        if (char* real = realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path.empty() || path.back() != '/')
            path += '/';
        return String(path);
    }());
    return folder;
}

bool collectEntries(const String& dir, EntryVisitor visitor, void* userData) {
    DIR* handle = opendir(dir.c_str());
    if (!handle) {
        errno = mapFileError(errno);
        return false;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(handle)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        std::string full = dir.toStdString() + name;
        struct stat st;
        bool folder = stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        names.push_back(folder ? std::string(name) + "/" : std::string(name));
    }
    closedir(handle);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!visitor(userData, dir, String(name)))
            return false;
    }
    return true;
}

namespace {

struct ExtensionFilter {
    String suffix;
    StringVec* names;
};

bool addWithExtension(void* userData, const String&, const String& name) {
    auto* filter = static_cast<ExtensionFilter*>(userData);
    if (name.endsWith(filter->suffix, true))
        filter->names->add(name);
    return true;
}

struct FolderSorter {
    StringVec* files;
    StringVec* folders;
};

bool addByKind(void* userData, const String&, const String& name) {
    auto* sorter = static_cast<FolderSorter*>(userData);
    (name.endsWith("/") ? sorter->folders : sorter->files)->add(name);
    return true;
}

} // namespace

void listFiles(const String& extension, StringVec& names, const String& dir) {
    names.clear();
    ExtensionFilter filter{"." + extension, &names};
    collectEntries(dir, addWithExtension, &filter);
}

void listDirectory(StringVec& files, StringVec& folders, const String& dir) {
    files.clear();
    folders.clear();
    FolderSorter sorter{&files, &folders};
    collectEntries(dir, addByKind, &sorter);
}

FileEntry::FileEntry(const String& path) : path_(path) {
    struct stat st;
    isDirectory_ = stat(path_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (isDirectory_ && !path_.isDirectory())
        path_ = Path(path_.text() + "/");
}

} // namespace vantorel::toolkit
