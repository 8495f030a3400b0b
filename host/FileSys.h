#pragma once
// File systems, paths and files. A file system makes paths from a path type
// and a path text, opens files and works on them. The default file system
// is the operating system's; other file systems register under their names
// and may forward to the default one.

#include "host/Atom.h"
#include "host/Handle.h"
#include "host/Text.h"

#include <cstdint>
#include <string>

namespace host {

class IFileSys;

// A path made by a file system; released through the file system that made it.
using Path = Handle<struct PathTag>;

// An open file (or, for a document's file, a record of the file it was read
// from); closed through its file system.
using File = Handle<struct FileTag>;

enum OpenMode : unsigned {
    OpenRead = 1,
    OpenWrite = 2,
    OpenCreate = 4,    // with OpenWrite: make the file when it is missing
    OpenTruncate = 8,  // with OpenWrite: empty an existing file
    OpenExclusive = 16,  // with OpenWrite and OpenCreate: raise errors::FileExists when the
                         // path names anything already (a dangling link too)
};

// The path type whose path text is a text object holding the path.
Atom textPathType();  // the atom of "ASTextPath"

class IFileSys {
public:
    virtual ~IFileSys() = default;

    virtual Atom name() = 0;
    // A new path; raises errors::UnknownPathType for other path types.
    virtual Path createPathName(Atom pathType, TextObj spec) = 0;
    virtual Path copyPath(Path path) = 0;
    virtual void releasePath(Path path) = 0;  // null is ignored
    // The path as the user reads it (UTF-8, '/' separators).
    virtual std::string displayText(Path path) = 0;
    // A path that names no existing file, for a temporary file.
    virtual Path tempPathName() = 0;

    virtual File open(Path path, unsigned mode) = 0;
    // Null and the record of a document's file (pdDocFile) are ignored.
    virtual void close(File file) = 0;
    virtual std::size_t read(File file, void* buffer, std::size_t size) = 0;
    virtual std::size_t write(File file, const void* data, std::size_t size) = 0;
    virtual void flush(File file) = 0;
    virtual void setPosition(File file, std::int64_t position) = 0;
    virtual std::int64_t position(File file) = 0;
    virtual std::int64_t endOfFile(File file) = 0;
    virtual void setEndOfFile(File file, std::int64_t size) = 0;

    virtual void remove(Path path) = 0;
    virtual void rename(Path from, Path to) = 0;
    virtual void flushVolume(Path path) = 0;
};

// Forwards every operation to another file system; custom file systems
// derive from it and override what they change.
class ForwardingFileSys : public IFileSys {
public:
    explicit ForwardingFileSys(IFileSys& target) : target_(target) {}

    IFileSys& target() { return target_; }

    Atom name() override { return target_.name(); }
    Path createPathName(Atom pathType, TextObj spec) override { return target_.createPathName(pathType, spec); }
    Path copyPath(Path path) override { return target_.copyPath(path); }
    void releasePath(Path path) override { target_.releasePath(path); }
    std::string displayText(Path path) override { return target_.displayText(path); }
    Path tempPathName() override { return target_.tempPathName(); }
    File open(Path path, unsigned mode) override { return target_.open(path, mode); }
    void close(File file) override { target_.close(file); }
    std::size_t read(File file, void* buffer, std::size_t size) override { return target_.read(file, buffer, size); }
    std::size_t write(File file, const void* data, std::size_t size) override { return target_.write(file, data, size); }
    void flush(File file) override { target_.flush(file); }
    void setPosition(File file, std::int64_t position) override { target_.setPosition(file, position); }
    std::int64_t position(File file) override { return target_.position(file); }
    std::int64_t endOfFile(File file) override { return target_.endOfFile(file); }
    void setEndOfFile(File file, std::int64_t size) override { target_.setEndOfFile(file, size); }
    void remove(Path path) override { target_.remove(path); }
    void rename(Path from, Path to) override { target_.rename(from, to); }
    void flushVolume(Path path) override { target_.flushVolume(path); }

private:
    IFileSys& target_;
};

// The operating system's file system, named "DefaultFileSys". Its text paths
// are UTF-8; a relative path is taken relative to the working folder when the
// path is made.
IFileSys& defaultFileSys();

// Registered file systems, found by name. Registering a name twice raises
// errors::BadParameter; the caller keeps ownership.
void registerFileSys(IFileSys& fileSys);
void unregisterFileSys(IFileSys& fileSys);
IFileSys* findFileSys(Atom name);

// The file system that opened a file, and a new path to the file (released
// by the caller through that file system).
IFileSys& fileFileSys(File file);
Path fileAcquirePath(File file);
// The file system that made a path.
IFileSys& pathFileSys(Path path);

// Helpers over the default file system's representation, for file systems
// that forward to it.
std::string pathText(Path path);  // UTF-8 path text of a path
Path pathFromText(IFileSys& fileSys, const std::string& utf8);

// Replaces the file at path, through path's file system, with one holding
// bytes, so that path names either the old file or the whole new one: a
// temporary file beside it is created exclusively (never one another writer
// made), written and flushed to disk, renamed over path, and then the folder
// is flushed too. On any failure the temporary file is removed, an existing
// file at path is left as it was, and errors::DocumentSave is raised with
// the failure's text; a full disk or quota raises errors::DiskFull with
// path's text instead. Safe to call from several threads at once.
//
// The file stays what the user made it: the new one gets the old one's
// permissions, and its owner and group where the system allows. A symbolic
// link stays a link: the file it finally names is replaced, with the
// temporary file beside that one. A file with several hard links gets the
// bytes written into it once the temporary file is whole, so that every
// name sees them (one that cannot be opened for writing is replaced as any
// other); should that write fail part-way, the temporary file is kept and
// the error's text names it.
//
// Temporary files are named ".hst-save-<process id>-<number>.tmp" and
// locked (flock) while a save holds them. A save first removes those of its
// folder that crashed saves left: files of that pattern whose process is
// gone and that nobody holds locked; the names carry no document, so the
// folder's leftovers go whichever document they were for.
void replaceFileWhole(Path path, const std::string& bytes);

} // namespace host
