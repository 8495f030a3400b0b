#include "toolkit/zip/SharedZipReader.h"

#include "toolkit/zip/ZipEntry.h"

namespace vantorel::toolkit {

SharedZipReader::SharedZipReader(const String& path, const ZipBoundsOpts& bounds) : reader_(path, bounds) {}

SharedZipReader::~SharedZipReader() = default;

std::unique_ptr<ZipEntry> SharedZipReader::entry(uint32_t index, ZipRefusal* why) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return reader_.entry(index, why);
}

bool SharedZipReader::entryRecord(uint32_t index, ZipEntryRecord& record) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return reader_.entryRecord(index, record);
}

} // namespace vantorel::toolkit
