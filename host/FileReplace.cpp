// Replacing a whole file through a file system: the save of a document.
#include "host/FileSys.h"

#include "host/Error.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// More links than this on the way to a file is taken for a loop.
constexpr int kSaveMaxLinkHops = 40;
// Temporary files are named kSavePrefix + process id + "-" + number +
// kSaveSuffix.
constexpr const char* kSavePrefix = ".hst-save-";
constexpr const char* kSaveSuffix = ".tmp";

std::string saveFolderOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
}

// The file target finally names: symbolic links followed, a relative one
// from the folder it lies in, so that a link stays a link and the file it
// names is saved. A path that names nothing (or a link to nothing) is the
// file to make.
std::string finalSaveTarget(const std::string& target) {
    std::string current = target;
    for (int hop = 0; hop < kSaveMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof buffer)
            raiseError(errors::BadPath, current);
        const std::string to(buffer, static_cast<std::size_t>(n));
        current = to[0] == '/' ? to : saveFolderOf(current) + "/" + to;
    }
    raiseError(errors::BadPath, target + " (too many links)");
}

bool allDigits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// The process a save's temporary file name carries; 0 for any other name.
long saveTemporaryOwner(const std::string& name) {
    const std::size_t prefix = std::strlen(kSavePrefix), suffix = std::strlen(kSaveSuffix);
    if (name.size() <= prefix + suffix || name.compare(0, prefix, kSavePrefix) != 0 ||
        name.compare(name.size() - suffix, suffix, kSaveSuffix) != 0)
        return 0;
    const std::size_t dash = name.find('-', prefix);
    if (dash == std::string::npos || !allDigits(name, prefix, dash) || !allDigits(name, dash + 1, name.size() - suffix))
        return 0;
    return std::strtol(name.c_str() + prefix, nullptr, 10);
}

// Removes the temporary files that saves into the folder left when they
// ended without finishing (a crash). The names carry no document, so the
// folder's leftovers go whichever document they were for. A file stays
// while its save may still be at it: while the process its name carries
// lives, or while anyone holds its lock (a save locks its file until the
// end). Links and other names are never touched.
void removeStaleSaveTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const struct dirent* entry = ::readdir(dir)) {
        const long pid = saveTemporaryOwner(entry->d_name);
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Flushes the folder's entries (the rename) to disk; file systems that
// cannot flush a folder are taken as flushed.
void flushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        raiseError(errors::FileWrite, folder + ": " + std::strerror(errno));
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!flushed)
        raiseError(errors::FileWrite, folder + ": " + std::strerror(error));
}

// Writes the bytes to an open file, flushes and closes it; the file is
// closed on failure too.
void writeWholeFile(IFileSys& fs, File out, const std::string& bytes) {
    try {
        fs.write(out, bytes.data(), bytes.size());
        fs.flush(out);
    } catch (...) {
        guardedRun([&] { fs.close(out); });
        throw;
    }
    fs.close(out);
}

// The temporary file of one save: a new, empty file beside the file it
// replaces, made exclusively so that two writers (or a file planted under
// the name) never share it, and locked while the save holds it. Removed
// when the save ends without it, unless kept.
class SaveTemporary {
public:
    SaveTemporary(IFileSys& fs, const std::string& destination) : fs_(fs) {
        static std::atomic<unsigned> counter{0};
        const std::string folder = saveFolderOf(destination);
        for (int attempt = 0; attempt < 1000 && !path_; ++attempt) {
            char name[64];
            std::snprintf(name, sizeof name, "/%s%ld-%u%s", kSavePrefix, static_cast<long>(::getpid()),
                          counter.fetch_add(1), kSaveSuffix);
            Path candidate = pathFromText(fs, folder + name);
            try {
                out_ = fs.open(candidate, OpenWrite | OpenCreate | OpenExclusive);
                path_ = candidate;
            } catch (const Error& e) {
                fs.releasePath(candidate);
                if (e.code() != errors::FileExists)
                    throw;
            }
        }
        if (!path_)
            raiseError(errors::FileExists, folder + "/" + kSavePrefix + "*" + kSaveSuffix);
        text_ = fs.displayText(path_);
        // A file system that is not the system's own has nothing to lock.
        lock_ = ::open(text_.c_str(), O_RDONLY | O_CLOEXEC);
        if (lock_ >= 0)
            ::flock(lock_, LOCK_EX | LOCK_NB);
    }

    ~SaveTemporary() {
        if (out_)
            guardedRun([&] { fs_.close(out_); });
        if (!kept_)
            guardedRun([&] { fs_.remove(path_); });
        fs_.releasePath(path_);
        if (lock_ >= 0)
            ::close(lock_);
    }

    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;

    void write(const std::string& bytes) {
        const File out = out_;
        out_ = File{};
        writeWholeFile(fs_, out, bytes);
    }

    // The old file's owner and permissions; the owner only where the
    // system lets this process give it (otherwise the file stays its own).
    void takeOwnerAndMode(const struct stat& old) {
        if (::chown(text_.c_str(), old.st_uid, old.st_gid) != 0)
            (void)::chown(text_.c_str(), static_cast<uid_t>(-1), old.st_gid);
        if (::chmod(text_.c_str(), old.st_mode & 07777) != 0 && errno != ENOENT)
            raiseError(errors::FileWrite, text_);
    }

    Path path() const { return path_; }
    const std::string& text() const { return text_; }
    // Renamed over its target, or to be kept: not removed at the end.
    void keep() { kept_ = true; }

private:
    IFileSys& fs_;
    Path path_;
    File out_;
    std::string text_;
    int lock_ = -1;
    bool kept_ = false;
};

// Writes the bytes into the existing file, which keeps its identity: every
// hard link of it sees them. False, the file untouched, when it cannot be
// opened for writing (a read-only file): it is then replaced as any other.
// A failure after that leaves the file not whole: the temporary file, the
// one copy of the new contents, is kept under the name kept gets, and the
// failure raised.
bool writtenInPlace(IFileSys& fs, const std::string& destination, const std::string& bytes, SaveTemporary& temporary,
                    std::string& kept) {
    Path path = pathFromText(fs, destination);
    File out;
    const bool opened = guardedRun([&] { out = fs.open(path, OpenWrite | OpenTruncate); });
    fs.releasePath(path);
    if (!opened)
        return false;
    try {
        writeWholeFile(fs, out, bytes);
    } catch (...) {
        temporary.keep();
        kept = temporary.text();
        throw;
    }
    return true;
}

// The temporary file takes the place of destination: its bytes written
// into it for a file with other hard links, else renamed over it.
void putInPlace(IFileSys& fs, SaveTemporary& temporary, const std::string& destination, const std::string& bytes,
                std::string& kept) {
    struct stat old;
    const bool exists = ::stat(destination.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (exists)
        temporary.takeOwnerAndMode(old);
    if (exists && old.st_nlink > 1 && writtenInPlace(fs, destination, bytes, temporary, kept))
        return;
    Path to = pathFromText(fs, destination);
    try {
        fs.rename(temporary.path(), to);
    } catch (...) {
        fs.releasePath(to);
        throw;
    }
    fs.releasePath(to);
    temporary.keep();
}

} // namespace

void replaceFileWhole(Path path, const std::string& bytes) {
    IFileSys& fs = pathFileSys(path);
    const std::string target = fs.displayText(path);
    std::string kept;
    try {
        const std::string destination = finalSaveTarget(target);
        const std::string folder = saveFolderOf(destination);
        removeStaleSaveTemporaries(folder);
        {
            SaveTemporary temporary(fs, destination);
            temporary.write(bytes);
            putInPlace(fs, temporary, destination, bytes, kept);
        }
        flushFolder(folder);
    } catch (const Error& e) {
        const std::string keptNote = kept.empty() ? "" : " (the new contents are kept in " + kept + ")";
        if (e.code() == errors::DiskFull)
            raiseError(errors::DiskFull, target + keptNote);
        raiseError(errors::DocumentSave, e.what() + keptNote);
    }
}

} // namespace host
