#pragma once
// A read-only memory-mapped file that knows its byte-order mark.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/UtfSeq.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace vantorel::toolkit {

// Maps the whole file read-only. A missing or unreadable file, a folder, a
// file larger than the size limit or one whose size cannot be read has no
// data (data() is null; size() is recorded when known). An empty file has a
// valid empty view. data() and size() exclude a leading byte-order mark.
class MemFile : NonCopyable {
public:
    explicit MemFile(const String& path, uint32_t sizeLimit = 0xFFFFFFFFu);
    ~MemFile();

    const String& path() const { return path_; }
    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }
    ByteOrderMark byteOrderMark() const { return mark_; }

    // An input stream over data(), made on first use.
    std::istream& stream();

private:
    void map(uint64_t fileSize);

    ByteOrderMark mark_ = kBomNone;
    String path_;
    std::istream* stream_ = nullptr;
    std::streambuf* streamBuffer_ = nullptr;
    uint32_t sizeLimit_;
    size_t size_ = 0;
    int fd_ = -1;
    void* mapping_ = nullptr;
    size_t mappedSize_ = 0;
    const unsigned char* data_ = nullptr;
};

} // namespace vantorel::toolkit
