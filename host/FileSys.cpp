/*
 * Implements the default file system on POSIX calls and keeps the registry through which other
 * file systems are found by name. Path and File are thin handles to heap records: a path record
 * holds its file system and text, a file record also a descriptor. The free functions read the
 * file system out of the record, which lets callers work without knowing which one made the
 * handle. A descriptor below zero marks a record that only identifies a file; reading, writing and
 * positioning refuse it. The registry and the table of such records have their own locks and live
 * until the process ends.
 */
#include "host/FileSys.h"

#include "host/Error.h"
#include "host/FileSysImpl.h"
#include "host/ModuleProcsImpl.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace host {

namespace {

// Path operations reach their record through here, so a null path ends in BadPath instead of a
// null dereference.
PathImpl& pathImpl(Path path) {
    if (!path)
        raiseError(errors::BadPath, "(null path)");
    return *static_cast<PathImpl*>(path.impl);
}

// For operations that need a descriptor: the records made by fileRecord carry -1 and raise
// FileClosed here.
FileImpl& openFileImpl(File file) {
    FileImpl& f = fileImpl(file);
    if (f.fd < 0)
        raiseError(errors::FileClosed);
    return f;
}

// A relative path is fixed to the current folder at this moment, so a later change of folder does
// not redirect it. The text is joined, not normalised: "../a" in /tmp becomes "/tmp/../a".
std::string absoluteText(const std::string& text) {
    if (text.empty())
        raiseError(errors::BadPath, "(empty)");
    // The system calls take C strings and would stop at the zero byte, naming another file than
    // the one asked for.
    if (text.find('\0') != std::string::npos)
        raiseError(errors::BadPath);
    if (text[0] == '/')
        return text;
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        raiseError(errors::BadPath, text);
    return std::string(cwd) + "/" + text;
}

// The path followed by the system's reason for the failed call, so that
// the error says why ("Permission denied") as well as where.
std::string withReason(const std::string& text, int error) { return text + ": " + std::strerror(error); }

// A failed write, flush or close of the file at text, by errno: a full disk
// or quota says so, anything else is a write error.
[[noreturn]] void raiseWriteError(const std::string& text) {
    // Read before anything else, since building the message may change errno.
    const int error = errno;
    raiseError(error == ENOSPC || error == EDQUOT ? errors::DiskFull : errors::FileWrite, withReason(text, error));
}

class DefaultFileSys final : public IFileSys {
public:
    Atom name() override { return atomFromString("DefaultFileSys"); }

    Path createPathName(Atom pathType, TextObj spec) override {
        if (pathType != textPathType())
            raiseError(errors::UnknownPathType, atomToString(pathType));
        return Path{new PathImpl{this, absoluteText(textUtf8(spec))}};
    }

    // The copy is a record of its own, so both paths have to be released.
    Path copyPath(Path path) override {
        return Path{new PathImpl{this, pathImpl(path).text}};
    }

    void releasePath(Path path) override { delete static_cast<PathImpl*>(path.impl); }

    std::string displayText(Path path) override { return pathImpl(path).text; }

    // Answers a name only; no file is made. The process id tells processes apart, the counter
    // calls within one, and the random part makes a clash with leftover names unlikely. Names that
    // exist are skipped.
    Path tempPathName() override {
        static std::atomic<unsigned> counter{0};
        static std::mt19937 random{std::random_device{}()};
        static std::mutex randomLock;
        const char* tmp = std::getenv("TMPDIR");
        std::string folder = tmp && *tmp ? tmp : "/tmp";
        // Trailing slashes go because the name brings its own: "/var/tmp//" becomes "/var/tmp". A
        // lone "/" is left.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        for (;;) {
            unsigned salt;
            {
                // The generator is shared and not thread-safe by itself; the counter is atomic and
                // needs no lock.
                std::lock_guard<std::mutex> guard(randomLock);
                salt = random();
            }
            char name[96];
            std::snprintf(name, sizeof name, "/hst%ld-%u-%08x", static_cast<long>(::getpid()),
                          counter.fetch_add(1), salt);
            std::string text = folder + name;
            struct stat st;
            // lstat looks at a link itself, so a name held by a link to nothing counts as taken.
            if (::lstat(text.c_str(), &st) != 0 && errno == ENOENT)
                return Path{new PathImpl{this, text}};
        }
    }

    // Create and truncate count only together with writing, and exclusive only with writing and
    // create; otherwise these bits are ignored. A mode without reading or writing raises
    // BadParameter.
    File open(Path path, unsigned mode) override {
        const std::string& text = pathImpl(path).text;
        int flags = O_CLOEXEC;
        const bool reading = mode & OpenRead, writing = mode & OpenWrite;
        if (!reading && !writing)
            raiseError(errors::BadParameter, "(open mode)");
        flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
        if (writing && (mode & OpenCreate))
            flags |= O_CREAT;
        if (writing && (mode & OpenTruncate))
            flags |= O_TRUNC;
        const bool exclusive = writing && (mode & OpenCreate) && (mode & OpenExclusive);
        if (exclusive)
            flags |= O_EXCL;
        const int fd = ::open(text.c_str(), flags, 0666);
        // Kept at once, as the later calls and strings may change errno.
        const int error = errno;
        if (fd < 0 && exclusive && error == EEXIST)
            raiseError(errors::FileExists, text);
        if (fd < 0)
            raiseError(error == ENOENT ? errors::FileNotFound : errors::FileOpen, withReason(text, error));
        struct stat st;
        // The system opens a folder for reading without complaint, so it is turned away here, and
        // the descriptor closed before the error is raised.
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            raiseError(errors::FileOpen, text);
        }
        return File{new FileImpl{this, fd, text}};
    }

    // A null file is ignored. For an open file the record is deleted before the descriptor is
    // closed, so the handle is gone even when this raises and must not be closed again.
    void close(File file) override {
        if (!file)
            return;
        auto* f = static_cast<FileImpl*>(file.impl);
        const int fd = f->fd;
        if (fd < 0)
            return;  // the record of a document's file (fileRecord): kept for the process
        // Copied out because the record is deleted before the text may be needed for the error.
        const std::string text = f->text;
        delete f;
        if (::close(fd) != 0 && errno != EINTR)
            raiseWriteError(text);
    }

    // Gathers partial reads until the size is reached or the file ends, so a short count means the
    // end: asking for 100 bytes with 60 left answers 60.
    std::size_t read(File file, void* buffer, std::size_t size) override {
        FileImpl& f = openFileImpl(file);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(f.fd, static_cast<char*>(buffer) + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                raiseError(errors::FileRead, f.text);
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    // Goes on after partial writes and returns only when all bytes are written; a failure raises,
    // possibly with part of the data already in the file.
    std::size_t write(File file, const void* data, std::size_t size) override {
        FileImpl& f = openFileImpl(file);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(f.fd, static_cast<const char*>(data) + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                raiseWriteError(f.text);
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

    void flush(File file) override {
        FileImpl& f = openFileImpl(file);
        // EINVAL means that this kind of file cannot be flushed, which is not taken as a failure.
        if (::fsync(f.fd) != 0 && errno != EINVAL)
            raiseWriteError(f.text);
    }

    void setPosition(File file, std::int64_t position) override {
        // A position past the end is accepted; the file grows only when something is written
        // there.
        if (position < 0 || ::lseek(openFileImpl(file).fd, position, SEEK_SET) < 0)
            raiseError(errors::BadParameter, "(file position)");
    }

    std::int64_t position(File file) override {
        // Moving by 0 from the current place answers the position without changing it.
        const off_t at = ::lseek(openFileImpl(file).fd, 0, SEEK_CUR);
        if (at < 0)
            raiseError(errors::FileRead);
        return at;
    }

    std::int64_t endOfFile(File file) override {
        struct stat st;
        if (::fstat(openFileImpl(file).fd, &st) != 0)
            raiseError(errors::FileRead);
        return st.st_size;
    }

    void setEndOfFile(File file, std::int64_t size) override {
        // A larger size fills the gap with zero bytes. The file position stays where it was, even
        // if it then lies past the end.
        if (size < 0 || ::ftruncate(openFileImpl(file).fd, size) != 0)
            raiseError(errors::FileWrite);
    }

    void remove(Path path) override {
        const std::string& text = pathImpl(path).text;
        if (::unlink(text.c_str()) != 0) {
            const int error = errno;
            raiseError(error == ENOENT ? errors::FileNotFound : errors::FileRemove, withReason(text, error));
        }
    }

    // An existing file at the target is replaced in one step. Both paths must lie on the same
    // mounted volume, or the system refuses and FileWrite is raised.
    void rename(Path from, Path to) override {
        if (::rename(pathImpl(from).text.c_str(), pathImpl(to).text.c_str()) != 0) {
            const int error = errno;
            raiseError(error == ENOENT ? errors::FileNotFound : errors::FileWrite,
                       withReason(pathImpl(from).text + " to " + pathImpl(to).text, error));
        }
    }

    // The path is not looked at: sync covers all mounted volumes.
    void flushVolume(Path) override { ::sync(); }
};

// The map points to file systems it does not own, so one must be unregistered before it is
// destroyed. The default file system is never in it.
struct FileSysRegistry {
    std::mutex lock;
    std::map<Atom, IFileSys*> byName;
};

FileSysRegistry& fileSysRegistry() {
    // Never destroyed, so that a file system can still unregister from a static destructor.
    static FileSysRegistry* r = new FileSysRegistry;
    return *r;
}

} // namespace

// Accepts records without a descriptor as well; openFileImpl adds that check.
FileImpl& fileImpl(File file) {
    if (!file)
        raiseError(errors::BadParameter, "(null file)");
    return *static_cast<FileImpl*>(file.impl);
}

// The same file system and text give the same handle each time, so handles can be compared to tell
// whether two documents share a file. The table owns the record, and close leaves it alone.
File fileRecord(IFileSys& fileSys, const std::string& text) {
    struct Records {
        std::mutex lock;
        std::map<std::pair<IFileSys*, std::string>, std::unique_ptr<FileImpl>> byFile;
    };
    static Records* records = new Records;  // never destroyed: records outlive static destructors
    std::lock_guard<std::mutex> guard(records->lock);
    auto& record = records->byFile[{&fileSys, text}];
    if (!record)
        record = std::make_unique<FileImpl>(FileImpl{&fileSys, -1, text});
    return File{record.get()};
}

Atom textPathType() { return atomFromString("ASTextPath"); }

IFileSys& defaultFileSys() {
    static DefaultFileSys* fs = new DefaultFileSys;
    return *fs;
}

void registerFileSys(IFileSys& fileSys) {
    const Atom name = fileSys.name();
    FileSysRegistry& r = fileSysRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The default's name is refused because findFileSys answers it before looking in the map, so
    // such an entry could never be found.
    if (!name || name == defaultFileSys().name() || r.byName.count(name))
        raiseError(errors::BadParameter, "(file system name " + atomToString(name) + ")");
    r.byName[name] = &fileSys;
}

// Looks for the object, not its name, and does nothing when it was not registered.
void unregisterFileSys(IFileSys& fileSys) {
    FileSysRegistry& r = fileSysRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.byName.begin(); it != r.byName.end(); ++it) {
        if (it->second == &fileSys) {
            r.byName.erase(it);
            return;
        }
    }
}

void detail::dropFileSysOfModule(const void* moduleBase) {
    // A class's type information lies with its code, in the module that
    // defines the class.
    FileSysRegistry& r = fileSysRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (auto it = r.byName.begin(); it != r.byName.end();) {
        // typeid on the object reads its virtual table, so the module must still be loaded and the
        // object alive at this point.
        const std::type_info& type = typeid(*it->second);
        // erase answers the entry after the removed one, so the loop moves on exactly once either
        // way.
        it = inModule(&type, moduleBase) ? r.byName.erase(it) : std::next(it);
    }
}

// Answers null for an unknown name. The lock covers only the lookup, not the later use of the
// pointer.
IFileSys* findFileSys(Atom name) {
    if (name == defaultFileSys().name())
        return &defaultFileSys();
    FileSysRegistry& r = fileSysRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.byName.find(name);
    return found == r.byName.end() ? nullptr : found->second;
}

IFileSys& fileFileSys(File file) { return *fileImpl(file).fileSys; }

// The text is copied, so the path outlives the file; the caller has to release it.
Path fileAcquirePath(File file) {
    FileImpl& f = fileImpl(file);
    return Path{new PathImpl{&defaultFileSys(), f.text}};
}

IFileSys& pathFileSys(Path path) { return *pathImpl(path).fileSys; }

std::string pathText(Path path) { return pathImpl(path).text; }

// The text object lives only for this call and is destroyed on both ways out, so createPathName
// must copy what it needs from it.
Path pathFromText(IFileSys& fileSys, const std::string& utf8) {
    TextObj text = textFromUtf8(utf8);
    try {
        Path path = fileSys.createPathName(textPathType(), text);
        textDestroy(text);
        return path;
    } catch (...) {
        textDestroy(text);
        throw;
    }
}

} // namespace host
