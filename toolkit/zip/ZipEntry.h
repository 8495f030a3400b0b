#pragma once
// One entry of a zip archive: its name, comment and uncompressed bytes, as
// handed to ZipWriter or returned by ZipReader.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"

#include <cstdint>
#include <iosfwd>
#include <streambuf>

namespace vantorel::toolkit {

class ZipEntry : NonCopyable {
public:
    // Takes ownership of data, a block allocated with new[] holding size
    // bytes. The comment (null or empty for none) is borrowed and must
    // outlive the entry; in an entry read from an archive it lies inside the
    // data block.
    ZipEntry(const String& name, const char* comment, unsigned char* data, uint32_t size);
    ~ZipEntry();

    // The name inside the archive: its bytes as stored.
    const String& name() const { return name_; }
    // Never null: an entry without comment gives the empty text.
    const char* comment() const { return comment_ ? comment_ : ""; }
    const unsigned char* data() const { return data_; }
    uint32_t size() const { return size_; }

    // An input stream over data(), made on first use and owned by the entry.
    std::istream& stream();

private:
    String name_;
    const char* comment_;
    unsigned char* data_;
    uint32_t size_;
    std::streambuf* streamBuffer_ = nullptr;
    std::istream* stream_ = nullptr;
};

} // namespace vantorel::toolkit
