#include "toolkit/zip/ZipEntry.h"

#include "toolkit/files/ViewStreamBuffer.h"

#include <istream>

namespace vantorel::toolkit {

ZipEntry::ZipEntry(const String& name, const char* comment, unsigned char* data, uint32_t size)
    : name_(name), comment_(comment), data_(data), size_(data ? size : 0) {}

ZipEntry::~ZipEntry() {
    delete stream_;
    delete streamBuffer_;
    delete[] data_;
}

std::istream& ZipEntry::stream() {
    if (!stream_) {
        streamBuffer_ = new ViewStreamBuffer(data_, size_);
        stream_ = new std::istream(streamBuffer_);
    }
    return *stream_;
}

} // namespace vantorel::toolkit
