#pragma once
// The system temporary folder and the listing of a folder's entries.

#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/Path.h"

namespace vantorel::toolkit {

// The system temporary folder with a trailing '/'; computed once.
const String& tempDirectory();

// Visits one entry: (user data, folder text, entry name); false stops.
// Folder names end with '/'.
using EntryVisitor = bool (*)(void* userData, const String& dir, const String& name);

// Visits every entry of dir (a text ending with '/') except "." and "..",
// in name order. False when the visitor stopped the walk, or when the
// folder cannot be read (errno set as by the file operations).
bool collectEntries(const String& dir, EntryVisitor visitor, void* userData);

// Replaces names by the entries whose name ends with '.' and the
// extension, compared ignoring ASCII case.
void listFiles(const String& extension, StringVec& names, const String& dir);
// Replaces files and folders by the entry names of dir; folder names keep
// their trailing '/'.
void listDirectory(StringVec& files, StringVec& folders, const String& dir);

// A path with the file system's answer to whether it names a folder; an
// existing folder's path gets a trailing '/'.
class FileEntry {
public:
    explicit FileEntry(const String& path);

    const Path& path() const { return path_; }
    bool isDirectory() const { return isDirectory_; }

private:
    Path path_;
    bool isDirectory_ = false;
};

} // namespace vantorel::toolkit
