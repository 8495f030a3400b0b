#include "toolkit/files/MemFile.h"
#include "toolkit/files/ViewStreamBuffer.h"

#include <fcntl.h>
#include <istream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

const unsigned char kEmptyView[1] = {0};

} // namespace

MemFile::MemFile(const String& path, uint32_t sizeLimit) : path_(path), sizeLimit_(sizeLimit) {
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    struct stat st;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    map(uint64_t(st.st_size));
}

void MemFile::map(uint64_t fileSize) {
    size_ = size_t(fileSize);
    if (fileSize > sizeLimit_)
        return;
    if (fileSize == 0) {
        data_ = kEmptyView;
        return;
    }
    void* view = mmap(nullptr, size_t(fileSize), PROT_READ, MAP_PRIVATE, fd_, 0);
    if (view == MAP_FAILED) {
        size_ = 0;
        return;
    }
    mapping_ = view;
    mappedSize_ = size_t(fileSize);
    mark_ = detectByteOrderMark(view, uint32_t(fileSize < 4 ? fileSize : 4));
    uint32_t markLength = kByteOrderMarks[mark_].length;
    data_ = static_cast<const unsigned char*>(view) + markLength;
    size_ = mappedSize_ - markLength;
}

MemFile::~MemFile() {
    delete stream_;
    delete streamBuffer_;
    if (mapping_)
        munmap(mapping_, mappedSize_);
    if (fd_ >= 0)
        close(fd_);
}

std::istream& MemFile::stream() {
    if (!stream_) {
        streamBuffer_ = new ViewStreamBuffer(data_ ? data_ : kEmptyView, data_ ? size_ : 0);
        stream_ = new std::istream(streamBuffer_);
    }
    return *stream_;
}

} // namespace vantorel::toolkit
