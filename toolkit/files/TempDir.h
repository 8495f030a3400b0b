#pragma once
// Temporary folders and files that remove themselves with their object.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

namespace vantorel::toolkit {

// A new folder directly below the base folder (empty: tempDirectory()),
// named "." + process id + "-" + a process-wide counter, with a trailing
// '/', made with mode 0700. The empty text when it cannot be made.
String makeTempFolder(const String& base);

// A new private folder below the temporary folder. When the folder cannot be
// made, the object refers to the temporary folder itself and is not owned,
// so nothing is ever removed but what it made.
class TempDir : NonCopyable {
public:
    explicit TempDir(bool owned = true);
    // Removes the folder with everything in it when owned.
    ~TempDir();

    const String& path() const { return path_; }
    bool owned() const { return owned_; }

private:
    friend class TempDirTestAccess;
    TempDir(bool owned, const String& base);

    String path_;
    bool owned_ = false;
};

// A file path in a folder, deleted with the object. An empty name makes a
// new empty file with a unique name beginning with "KVX"; the path is empty
// when that fails.
class TempFile : NonCopyable {
public:
    TempFile(const String& dir, const String& name);
    ~TempFile();

    const String& path() const { return path_; }
    bool owned() const { return owned_; }

private:
    String path_;
    bool owned_ = true;
};

} // namespace vantorel::toolkit
