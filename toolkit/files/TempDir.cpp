#include "toolkit/files/TempDir.h"

#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

Atomic32& tempFolderCounter() {
    static Atomic32 counter;
    return counter;
}

} // namespace

String makeTempFolder(const String& base) {
    const String& parent = base.isEmpty() ? tempDirectory() : base;
    for (;;) {
        uint32_t number = ++tempFolderCounter() - 1;
        String name = String::format("%s.%d-%u/", parent.c_str(), int(getpid()), number);
        if (mkdir(name.c_str(), 0700) == 0)
            return name;
        if (errno != EEXIST)
            return String();
    }
}

TempDir::TempDir(bool owned) : TempDir(owned, String()) {}

TempDir::TempDir(bool owned, const String& base) : path_(makeTempFolder(base)), owned_(owned) {
    if (path_.isEmpty()) {
        path_ = tempDirectory();
        owned_ = false;
    }
}

TempDir::~TempDir() {
    // The length test keeps the temporary folder itself out of reach even if
    // the object came to refer to it.
    if (owned_ && path_.byteLength() > tempDirectory().byteLength())
        removeDirectoryTree(path_, true);
}

TempFile::TempFile(const String& dir, const String& name) {
    if (!name.isEmpty()) {
        path_ = dir + name;
        return;
    }
    std::string pattern = Path::join(dir, "KVXXXXXXX").text().toStdString();
    int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        return;
    close(fd);
    path_ = String(pattern);
}

TempFile::~TempFile() {
    if (owned_ && !path_.isEmpty())
        removeFile(path_);
}

} // namespace vantorel::toolkit
