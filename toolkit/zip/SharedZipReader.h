#pragma once
// A ZipReader that several owners share (through a shared_ptr) and may use
// from several threads: an archive and the resources over its entries,
// each of which reads its entry when first asked, possibly after the
// archive is gone.
//
// Locking: ZipReader keeps the position of its current entry, so every call
// that reads the directory or an entry runs under one lock, held for the
// whole call (an entry is read whole under it). What the reader settled on
// opening (path, entry count, refusals) is read without it. The lock is
// taken before the logger's (a refused entry is logged while it is held)
// and never around a call back into the caller.

#include "toolkit/RefCounted.h"
#include "toolkit/String.h"
#include "toolkit/zip/ZipReader.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace vantorel::toolkit {

class SharedZipReader : NonCopyable {
public:
    // Opens the archive as ZipReader does (refusals included).
    explicit SharedZipReader(const String& path, const ZipBoundsOpts& bounds = ZipBoundsOpts());
    ~SharedZipReader();

    const String& path() const { return reader_.path(); }
    uint32_t entryCount() const { return reader_.entryCount(); }
    const ZipRefusal& boundsRefusal() const { return reader_.boundsRefusal(); }

    // ZipReader's, under the lock.
    std::unique_ptr<ZipEntry> entry(uint32_t index, ZipRefusal* why = nullptr);
    bool entryRecord(uint32_t index, ZipEntryRecord& record);

private:
    std::mutex mutex_;
    ZipReader reader_;
};

} // namespace vantorel::toolkit
