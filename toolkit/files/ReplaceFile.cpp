#include "toolkit/files/ReplaceFile.h"

#include "toolkit/files/FileOps.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// More links than this on the way to a file is taken for a loop.
constexpr int kMaxLinkHops = 40;
// The tags of the temporary files beside a target: its new contents, and
// its old ones while a set is put in place.
constexpr const char* kNewTag = ".new";
constexpr const char* kOldTag = ".old";
// The random part mkostemp puts at the end of a temporary file's name.
constexpr size_t kRandomLength = 6;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

[[noreturn]] void throwFailure(const char* step, const std::string& path, int error) {
    const String message = String::format("Cannot %s %s: %s", step, path.c_str(), std::strerror(error));
    throw FileReplaceError(message.c_str());
}

// The file path finally names: symbolic links followed, a relative one
// from the folder it lies in, so that the link stays and its target gets
// the new contents. A path that names nothing (or a link to nothing) is
// the file to make. Throws on a loop of links.
std::string finalTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buffer[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), buffer, sizeof buffer);
        if (n <= 0 || size_t(n) == sizeof buffer)
            throwFailure("follow the link", path, n < 0 ? errno : ENAMETOOLONG);
        const std::string to(buffer, size_t(n));
        current = to[0] == '/' ? to : folderOf(current) + to;
    }
    throwFailure("follow the link", path, ELOOP);
}

// A unique empty file beside path, made exclusively; its name begins with a
// dot, the file name, the tag and this process's id, so that one left by a
// crash shows what it was and whose it was. It is locked (flock) while
// lock holds its descriptor; without lock it is closed at once. A failure
// throws with the step's text.
std::string makeUniqueFile(const std::string& path, const char* tag, const char* step, int* lock = nullptr) {
    const std::string folder = folderOf(path);
    std::string pattern = folder + "." + path.substr(folder.size()) + tag + "-" +
                          std::to_string(long(getpid())) + "-" + std::string(kRandomLength, 'X');
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        throwFailure(step, path, errno);
    if (lock && flock(fd, LOCK_EX | LOCK_NB) == 0)
        *lock = fd;
    else
        close(fd);
    return pattern;
}

bool allCharsAccepted(const std::string& text, size_t from, size_t to, bool (*accepts)(char)) {
    if (from >= to || to > text.size())
        return false;
    for (size_t i = from; i < to; ++i) {
        if (!accepts(text[i]))
            return false;
    }
    return true;
}

bool isTemporaryNameDigit(char c) { return c >= '0' && c <= '9'; }
bool isTemporaryNameChar(char c) { return isTemporaryNameDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether name is one of the new-contents files made for the file called
// base: "." base ".new-" pid "-" and the random part, or "." base ".new"
// and the random part as names were made before they carried the process.
// pid gets the process, 0 for the older names.
bool isTemporaryName(const std::string& name, const std::string& base, long& pid) {
    const std::string prefix = "." + base + kNewTag;
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + kRandomLength)
        return false;
    const size_t random = name.size() - kRandomLength;
    if (!allCharsAccepted(name, random, name.size(), isTemporaryNameChar))
        return false;
    pid = 0;
    if (random == prefix.size())
        return true;
    const size_t digits = prefix.size() + 1;
    if (name[prefix.size()] != '-' || name[random - 1] != '-' ||
        !allCharsAccepted(name, digits, random - 1, isTemporaryNameDigit))
        return false;
    pid = std::strtol(name.c_str() + digits, nullptr, 10);
    return pid > 0;
}

bool processGone(long pid) { return pid <= 0 || (kill(pid_t(pid), 0) != 0 && errno == ESRCH); }

// Removes the new-contents files that writers of target left behind when
// they ended without finishing (a crash). A file is left alone while its
// writer may still be at it: while the process its name carries lives, or
// while any process holds its lock (each writer locks its own file until it
// is put in place or removed). Anything else of the folder is never touched.
void removeStaleTemporaries(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string base = target.substr(folder.size());
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const struct dirent* entry = readdir(dir)) {
        long pid = 0;
        if (!isTemporaryName(entry->d_name, base, pid) || !processGone(pid))
            continue;
        const int fd = openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirFd, entry->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

// The permission bits a newly created file gets under the process's umask,
// read without changing it: setting it to read it back would let another
// thread's new file through with no mask at all.
mode_t newFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The permissions the new file gets: those of the file it replaces, made
// writable by its owner, or the usual ones of a new file.
mode_t replacementMode(const struct stat* old) {
    return old ? (old->st_mode & 07777) | S_IWUSR : newFileMode();
}

// The new file gets the old one's owner and group where the system lets
// this process give them (root, or a group it belongs to); otherwise it
// stays this process's, as any new file would.
void keepOwner(const std::string& path, const struct stat& old) {
    if (chown(path.c_str(), old.st_uid, old.st_gid) != 0)
        (void)chown(path.c_str(), uid_t(-1), old.st_gid);
}

// Writes n bytes to the file at path; errno tells a failure.
bool writeBytes(const std::string& path, const void* bytes, size_t n) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, static_cast<const char*>(bytes), n);
    const int error = errno;
    if (close(fd) != 0)
        return false;
    errno = error;
    return written;
}

// 0, or the errno of the failed open or sync.
int syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Copies the whole file from into the existing file to, which keeps its
// identity (links, owner, permissions): emptied, written and synced. 0, or
// the errno of the failed step; opened tells whether to was emptied.
int copyInPlace(const std::string& from, const std::string& to, bool* opened = nullptr) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    const int out = open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (opened)
        *opened = out >= 0;
    int error = out < 0 ? errno : copyAll(in, out) && fsync(out) == 0 ? 0 : errno;
    if (out >= 0 && close(out) != 0 && error == 0)
        error = errno;
    close(in);
    return error;
}

} // namespace

struct FileSetReplacement::State {
    struct Entry {
        // As the caller named it; messages name it so.
        std::string target;
        // The file the target finally names (links followed): the one
        // replaced, with the temporary file beside it.
        std::string destination;
        std::string temporary;
        // The temporary file's locked descriptor, -1 when it has none.
        int lock = -1;
        // The old file's second name while the set is put in place.
        std::string backup;
        // The destination has other hard links: its contents are written
        // into it rather than a new file renamed over it, so that every
        // name sees them.
        bool inPlace = false;
        bool renamed = false;

        void unlock() {
            if (lock >= 0)
                close(lock);
            lock = -1;
        }
    };
    std::vector<Entry> entries;
    StepHook hook;
    bool committed = false;

    ~State() {
        for (Entry& entry : entries)
            entry.unlock();
    }
    void step(Step s, const std::string& target) {
        if (hook)
            hook(s, String(target));
    }
    Entry* find(const std::string& target) {
        for (Entry& entry : entries) {
            if (entry.target == target)
                return &entry;
        }
        return nullptr;
    }
    void removeBackups() {
        for (Entry& entry : entries) {
            if (!entry.backup.empty())
                unlink(entry.backup.c_str());
            entry.backup.clear();
        }
    }
    void finishTemporary(Entry& entry);
    // Puts the entry's new contents in place; 0 or the errno of the failure.
    int putInPlace(Entry& entry);
    // Gives the targets already replaced their old files back (or removes
    // the new file where there was none); the text of what could not go
    // back, empty when all did.
    std::string restore();
    void keepOldFiles();
};

// The temporary file gets the old file's owner and permissions, and goes
// to disk; whether it will be written into the old file is settled now,
// before a second name for the old file adds a link of its own.
void FileSetReplacement::State::finishTemporary(Entry& entry) {
    struct stat old;
    const bool exists = stat(entry.destination.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (exists)
        keepOwner(entry.temporary, old);
    if (chmod(entry.temporary.c_str(), replacementMode(exists ? &old : nullptr)) != 0)
        throwFailure("finish the temporary file for", entry.target, errno);
    if (const int error = syncPath(entry.temporary, O_RDONLY))
        throwFailure("write", entry.target, error);
    entry.inPlace = exists && old.st_nlink > 1;
}

int FileSetReplacement::State::putInPlace(Entry& entry) {
    if (entry.inPlace) {
        bool opened = false;
        const int error = copyInPlace(entry.temporary, entry.destination, &opened);
        if (error == 0)
            unlink(entry.temporary.c_str());
        if (opened || error == 0)
            return error;
        // A read-only file cannot be written into; it is replaced all the
        // same, as any read-only target is, its other names keeping the old
        // contents.
        entry.inPlace = false;
    }
    return rename(entry.temporary.c_str(), entry.destination.c_str()) == 0 ? 0 : errno;
}

void FileSetReplacement::State::keepOldFiles() {
    // A second name for each existing target, so that its old contents can
    // go back should a later step fail. A hard link leaves the target in
    // place meanwhile; a target written in place needs a copy, as writing
    // changes every name of it.
    for (Entry& entry : entries) {
        struct stat st;
        if (lstat(entry.destination.c_str(), &st) != 0)
            continue;
        std::string name = makeUniqueFile(entry.destination, kOldTag, "keep the old file");
        int error = 0;
        if (entry.inPlace)
            error = copyInPlace(entry.destination, name);
        else if (unlink(name.c_str()) != 0 || link(entry.destination.c_str(), name.c_str()) != 0)
            error = errno;
        if (error != 0) {
            unlink(name.c_str());
            throwFailure("keep the old file", entry.target, error);
        }
        entry.backup = name;
    }
}

std::string FileSetReplacement::State::restore() {
    std::string lost;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->renamed)
            continue;
        step(Step::kRestoring, it->target);
        bool back = false;
        if (it->inPlace)
            back = !it->backup.empty() && copyInPlace(it->backup, it->destination) == 0 &&
                   unlink(it->backup.c_str()) == 0;
        else
            back = it->backup.empty() ? unlink(it->destination.c_str()) == 0
                                      : rename(it->backup.c_str(), it->destination.c_str()) == 0;
        if (!back && !it->backup.empty())
            lost += String::format("; the old %s is kept as %s", it->target.c_str(), it->backup.c_str()).c_str();
        // Put back, or kept under its second name: never removed.
        it->backup.clear();
        it->renamed = false;
    }
    return lost;
}

FileSetReplacement::FileSetReplacement() : state_(std::make_unique<State>()) {}

FileSetReplacement::~FileSetReplacement() {
    try {
        discard();
    } catch (...) {
        // A hook that throws while the object goes changes nothing here.
    }
}

void FileSetReplacement::setStepHook(StepHook hook) { state_->hook = std::move(hook); }

String FileSetReplacement::temporaryFor(const String& target) {
    const std::string path = target.toStdString();
    if (const State::Entry* entry = state_->find(path))
        return String(entry->temporary);
    State::Entry entry;
    entry.target = path;
    entry.destination = finalTarget(path);
    removeStaleTemporaries(entry.destination);
    entry.temporary = makeUniqueFile(entry.destination, kNewTag, "create a temporary file for", &entry.lock);
    state_->entries.push_back(entry);
    state_->step(Step::kCreated, path);
    return String(state_->entries.back().temporary);
}

String FileSetReplacement::findTemporary(const String& target) const {
    const State::Entry* entry = state_->find(target.toStdString());
    return entry ? String(entry->temporary) : String();
}

void FileSetReplacement::drop(const String& target) {
    auto& entries = state_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->target == target.toStdString()) {
            unlink(it->temporary.c_str());
            it->unlock();
            entries.erase(it);
            return;
        }
    }
}

size_t FileSetReplacement::count() const { return state_->entries.size(); }

String FileSetReplacement::targetAt(size_t index) const { return String(state_->entries.at(index).target); }

void FileSetReplacement::commit() {
    State& s = *state_;
    if (s.committed)
        return;
    try {
        for (State::Entry& entry : s.entries)
            s.finishTemporary(entry);
        s.step(Step::kCommitting, std::string());
        // One file replaced by a rename needs nothing to put back.
        if (s.entries.size() > 1)
            s.keepOldFiles();
        for (State::Entry& entry : s.entries) {
            if (const int error = s.putInPlace(entry)) {
                // A file whose writing in place failed is not whole: it gets
                // its old contents back with those already replaced.
                entry.renamed = entry.inPlace && !entry.backup.empty();
                std::string lost = s.restore();
                // A file written in place with no copy of its old contents
                // is not whole: the new contents stay where they are.
                if (entry.inPlace && entry.backup.empty()) {
                    lost += String::format("; the new %s is kept as %s", entry.target.c_str(),
                                           entry.temporary.c_str()).c_str();
                    entry.temporary.clear();
                }
                const String message = String::format("Cannot replace %s: %s%s", entry.target.c_str(),
                                                      std::strerror(error), lost.c_str());
                throw FileReplaceError(message.c_str());
            }
            entry.renamed = true;
            s.step(Step::kRenamed, entry.target);
        }
    } catch (...) {
        // A hook that threw after a rename leaves files to put back.
        s.restore();
        s.removeBackups();
        discard();
        throw;
    }
    s.committed = true;
    s.removeBackups();
    // The renames last only once the folders are on disk too. A folder
    // that cannot be synced leaves the files in place all the same.
    std::vector<std::string> folders;
    for (State::Entry& entry : s.entries) {
        entry.unlock();
        const std::string folder = folderOf(entry.destination);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders)
        syncPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY);
}

void FileSetReplacement::discard() {
    State& s = *state_;
    if (s.committed)
        return;
    bool any = false;
    for (const State::Entry& entry : s.entries)
        any = any || !entry.renamed;
    if (!any)
        return;
    s.step(Step::kDiscarding, std::string());
    for (State::Entry& entry : s.entries) {
        if (!entry.renamed && !entry.temporary.empty())
            unlink(entry.temporary.c_str());
        entry.unlock();
    }
    s.entries.clear();
}

void replaceFileContents(const String& path, const void* bytes, size_t n) {
    replaceFileWhenWhole(path, [&](const String& temporary) {
        if (!writeBytes(temporary.toStdString(), bytes, n))
            throwFailure("write", path.toStdString(), errno);
    });
}

void replaceFileWhenWhole(const String& path, const std::function<void(const String&)>& write) {
    FileSetReplacement replacement;
    write(replacement.temporaryFor(path));
    replacement.commit();
}

} // namespace vantorel::toolkit
