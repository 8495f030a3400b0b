#pragma once
// Reads a zip archive through a read-only memory mapping of the whole file
// and returns any entry, by index, fully decompressed and checked.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstdint>
#include <memory>

namespace vantorel::toolkit {

class ZipEntry;

class ZipReader : NonCopyable {
public:
    // Entries whose uncompressed size exceeds this are refused, so that a
    // crafted archive cannot make the reader allocate without bound.
    static constexpr uint64_t kMaxEntrySize = 256u << 20;

    // An archive that cannot be mapped or whose directory cannot be read
    // gives a reader with no entries. minizip looks for the directory's end
    // record only in the last 65535 bytes, so an archive comment longer than
    // 65513 bytes hides it.
    explicit ZipReader(const String& path);
    ~ZipReader();

    const String& path() const { return path_; }
    // The archive's global comment; empty when it has none.
    const String& comment() const { return comment_; }
    uint32_t entryCount() const { return entryCount_; }

    // The entry at index, or null when the index is not below entryCount()
    // or the entry is damaged (wrong CRC, data shorter than recorded, a
    // broken compressed stream), encrypted, of an unsupported compression
    // method or larger than kMaxEntrySize. Damaged entries are logged.
    std::unique_ptr<ZipEntry> entry(uint32_t index);

private:
    bool moveTo(uint32_t index);
    std::unique_ptr<ZipEntry> readCurrent(uint32_t index);

    String path_;
    String comment_;
    uint32_t entryCount_ = 0;
    void* handle_ = nullptr;
    int64_t current_ = -1;
};

} // namespace vantorel::toolkit
