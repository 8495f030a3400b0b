#pragma once
// Writes a new zip archive entry by entry: deflate at zlib's default level,
// no extra fields, zip64 records where sizes or offsets need them. Names and
// comments are stored as given; an entry whose name or comment is valid
// UTF-8 beyond ASCII carries the UTF-8 flag (general purpose bit 11), so
// that readers do not take its bytes for code page 437. Each entry carries a
// DOS date and time in local time: the modification time the caller gives,
// else the time it is written. An entry is given whole or in parts;
// deflate's output does not depend on how its input is split, so both give
// the same archive bytes.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

namespace vantorel::toolkit {

class FileSetReplacement;
class ZipEntry;

class ZipWriter : NonCopyable {
public:
    // The modification time that stands for "when the entry is written".
    static constexpr std::time_t kNow = 0;

    // Where the archive is written.
    enum class Placement {
        // To a temporary file beside path that close() puts in place of
        // path, so a failed archive leaves an existing file untouched.
        kReplaceWhenClosed,
        // Straight into the file at path, created or truncated: for a path
        // that is itself a temporary file the caller puts in place (a second
        // temporary file would only add another rename and disk flush). A
        // failed archive leaves that file half written.
        kWriteInPlace,
    };

    // Starts an archive at path. The archive comment (null or empty for
    // none) is copied; it becomes the global comment and the comment of
    // every entry that has none. A comment too long for the zip format (over
    // 65535 bytes) fails the archive.
    ZipWriter(const String& path, const char* comment, Placement placement = Placement::kReplaceWhenClosed);
    // Closes the archive when close() has not been called.
    ~ZipWriter();

    // Adds the entry whole, dated now; false when it could not be written,
    // which also fails the archive.
    bool writeEntry(const ZipEntry& entry);
    // The same for a name, comment and bytes that the caller keeps, dated
    // modified (kNow: now). Times before 1980 or after 2107, which the DOS
    // format cannot hold, are given its first or last day.
    bool writeEntry(const String& name, const char* comment, const unsigned char* data, uint32_t size,
                    std::time_t modified = kNow);

    // An entry written in parts: beginEntry, any number of writeEntryPart,
    // then endEntry. Its size is not known up front, so it gets no zip64
    // fields: parts that add up to a size that needs them (close to 4 GiB)
    // fail. A call that fails fails the archive; writeEntryPart and endEntry
    // answer false when no entry is open, and no other entry can begin
    // while one is.
    bool beginEntry(const String& name, const char* comment, std::time_t modified = kNow);
    bool writeEntryPart(const void* data, size_t size);
    bool endEntry();

    // Finishes the archive and, for kReplaceWhenClosed, puts it in place of
    // the file at path. False when anything failed since construction
    // (also an entry left open); later calls give the same answer.
    bool close();

    const String& path() const { return path_; }

private:
    String path_;
    // The archive's temporary file until it is put in place.
    std::unique_ptr<FileSetReplacement> replacement_;
    char* comment_ = nullptr;
    void* handle_ = nullptr;
    // The open entry's size so far, while one is open.
    uint64_t entrySize_ = 0;
    bool entryOpen_ = false;
    bool entryZip64_ = false;
    bool failed_ = false;
    bool closed_ = false;

    bool openEntry(const String& name, const char* comment, std::time_t modified, bool zip64);
};

} // namespace vantorel::toolkit
