#pragma once
// Writes a new zip archive entry by entry: deflate at zlib's default level,
// no time stamps, no extra fields, names stored as given without the UTF-8
// name flag, zip64 records where sizes or offsets need them.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <memory>

namespace vantorel::toolkit {

class FileSetReplacement;
class ZipEntry;

class ZipWriter : NonCopyable {
public:
    // Starts an archive that replaces the file at path once closed. The
    // archive comment (null or empty for none) is copied; it becomes the
    // global comment and the comment of every entry that has none. A comment
    // too long for the zip format (over 65535 bytes) fails the archive.
    ZipWriter(const String& path, const char* comment);
    // Closes the archive when close() has not been called.
    ~ZipWriter();

    // Adds the entry whole; false when it could not be written, which also
    // fails the archive.
    bool writeEntry(const ZipEntry& entry);

    // Finishes the archive and puts it in place of the file at path. The
    // archive is written to a temporary file beside the target first, so a
    // failed archive leaves an existing file untouched. False when anything
    // failed since construction; later calls give the same answer.
    bool close();

    const String& path() const { return path_; }

private:
    String path_;
    // The archive's temporary file until it is put in place.
    std::unique_ptr<FileSetReplacement> replacement_;
    char* comment_ = nullptr;
    void* handle_ = nullptr;
    bool failed_ = false;
    bool closed_ = false;
};

} // namespace vantorel::toolkit
