#include "toolkit/files/FileOps.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantorel::toolkit {

namespace {

int succeed() {
    errno = 0;
    return 0;
}

int failWith(int systemErrno) {
    errno = mapFileError(systemErrno);
    return -1;
}

int failFromErrno() { return failWith(errno); }

int result(int rc) { return rc == 0 ? succeed() : failFromErrno(); }

bool isReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The path without trailing separators, so that a trailing '/' never makes
// the system follow a symbolic link ("/" itself stays).
std::string withoutTrailingSlashes(const String& path) {
    std::string p = path.toStdString();
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

// Calls visit(name) for every entry of the open folder except "." and "..";
// closes it. Stops when visit returns false.
template <class Visit>
void forEachEntry(DIR* dir, Visit visit) {
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!visit(name))
            break;
    }
    closedir(dir);
}

DIR* openFolderNoFollow(int parentFd, const char* name) {
    int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = fdopendir(fd);
    if (!dir)
        close(fd);
    return dir;
}

// Deletes everything inside the open folder. Works relative to folder
// descriptors and never follows a symbolic link: a link is unlinked like a
// file, so a link to a folder elsewhere leaves that folder untouched.
void removeContents(DIR* dir) {
    int dirFd = dirfd(dir);
    forEachEntry(dir, [dirFd](const char* name) {
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        if (S_ISDIR(st.st_mode)) {
            if (DIR* sub = openFolderNoFollow(dirFd, name))
                removeContents(sub);
            unlinkat(dirFd, name, AT_REMOVEDIR);
            return true;
        }
        if (S_ISREG(st.st_mode) && isReadOnly(st))
            fchmodat(dirFd, name, st.st_mode | S_IWUSR, 0);
        unlinkat(dirFd, name, 0);
        return true;
    });
}

// mode 2 over everything below the folder: files first, then subfolders.
int checkTreeWritable(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return failFromErrno();
    int failure = 0;
    std::string firstFailedFolder;
    std::vector<std::string> folders;
    int dirFd = dirfd(dir);
    forEachEntry(dir, [&](const char* name) {
        struct stat st;
        if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return true;
        if (S_ISDIR(st.st_mode)) {
            folders.push_back(folder + "/" + name);
            return true;
        }
        if (S_ISLNK(st.st_mode))
            return true;
        if (isReadOnly(st)) {
            failure = EACCES;
            return false;
        }
        return true;
    });
    if (failure) {
        errno = failure;
        return -1;
    }
    for (const std::string& sub : folders) {
        if (checkAccess(String(sub), 2, true) != 0)
            return -1;
    }
    return succeed();
}

} // namespace

int mapFileError(int systemErrno) {
    switch (systemErrno) {
    case 0:
        return 0;
    case ENOENT:
    case ENOTDIR:
        return ENOENT;
    case EPERM:
    case EACCES:
    case EROFS:
        return EPERM;
    case EEXIST:
        return EEXIST;
    default:
        return EINVAL;
    }
}

int checkAccess(const String& path, int mode, bool recursive) {
    struct stat st;
    if (lstat(withoutTrailingSlashes(path).c_str(), &st) != 0)
        return failFromErrno();
    if (mode == 0)
        return succeed();
    if (mode != 2)
        return failWith(EINVAL);
    if (!S_ISLNK(st.st_mode) && isReadOnly(st)) {
        errno = EACCES;
        return -1;
    }
    if (recursive && S_ISDIR(st.st_mode))
        return checkTreeWritable(withoutTrailingSlashes(path));
    return succeed();
}

int clearReadOnly(const String& path) {
    struct stat st;
    std::string p = withoutTrailingSlashes(path);
    if (stat(p.c_str(), &st) != 0)
        return failFromErrno();
    if (!isReadOnly(st))
        return succeed();
    return result(chmod(p.c_str(), (st.st_mode | S_IWUSR) & 07777));
}

bool copyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(to, buffer, size_t(n)))
            return false;
    }
}

bool writeAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        const ssize_t written = ::write(fd, bytes, n);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing has set no errno: the device is full.
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        bytes += written;
        n -= size_t(written);
    }
    return true;
}

int copyFile(const String& from, const String& to) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return failFromErrno();
    struct stat st;
    if (fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        close(in);
        return failWith(e);
    }
    // A temporary file next to the target, renamed over it once complete,
    // so a failed copy never leaves a truncated target behind.
    std::string target = to.toStdString();
    std::string folder = target.substr(0, target.rfind('/') + 1);
    std::string temp = folder + ".copyXXXXXX";
    int out = mkostemp(&temp[0], O_CLOEXEC);
    if (out < 0) {
        int e = errno;
        close(in);
        return failWith(e);
    }
    bool copied = copyAll(in, out);
    int e = errno;
    close(in);
    copied = copied && fchmod(out, st.st_mode & 07777) == 0;
    if (close(out) != 0 && copied) {
        copied = false;
        e = errno;
    }
    if (copied && rename(temp.c_str(), target.c_str()) == 0)
        return succeed();
    if (copied)
        e = errno;
    unlink(temp.c_str());
    return failWith(e);
}

int makeDirectories(const String& path, bool parents) {
    if (mkdir(path.c_str(), 0777) == 0)
        return succeed();
    if (errno != ENOENT || !parents)
        return failFromErrno();
    std::string p = path.toStdString();
    for (char& c : p)
        c = c == '\\' ? '/' : c;
    for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
        String prefix(p.substr(0, slash));
        if (checkAccess(prefix, 0) == 0)
            continue;
        if (makeDirectories(prefix, false) != 0)
            return -1;
    }
    if (p.back() != '/')
        return makeDirectories(String(p), false);
    return succeed();
}

int removeDirectoryTree(const String& path, bool recursive) {
    std::string p = withoutTrailingSlashes(path);
    if (recursive) {
        DIR* dir = openFolderNoFollow(AT_FDCWD, p.c_str());
        if (!dir)
            return failFromErrno();
        removeContents(dir);
    }
    return result(rmdir(p.c_str()));
}

int removeFile(const String& path) { return result(unlink(path.c_str())); }

FILE* openFile(const String& path, const char* mode) {
    std::string m = mode ? mode : "r";
    m += 'e';
    FILE* stream = fopen(path.c_str(), m.c_str());
    if (!stream)
        errno = mapFileError(errno);
    return stream;
}

void closeFile(FILE* stream) {
    if (stream)
        fclose(stream);
}

bool readWholeFile(const String& path, std::string& bytes) {
    FILE* file = openFile(path, "rb");
    if (!file)
        return false;
    // Room for the whole of a regular file at once, so that the text is not
    // copied again at each doubling as it grows.
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(bytes.size() + size_t(info.st_size));
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, n);
    const bool read = !std::ferror(file);
    closeFile(file);
    return read;
}

bool removeTree(const String& path) {
    if (DIR* dir = openFolderNoFollow(AT_FDCWD, withoutTrailingSlashes(path).c_str()))
        removeContents(dir);
    return true;
}

} // namespace vantorel::toolkit
