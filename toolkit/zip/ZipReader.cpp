#include "toolkit/zip/ZipReader.h"

#include "toolkit/files/MemFile.h"
#include "toolkit/FormattedText.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/zip/ZipEntry.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace vantorel::toolkit {

namespace {

// Bytes asked of minizip per read: its read returns an int count.
constexpr unsigned kReadChunk = 1u << 20;

// Reports an entry that is not handed out, through the root logger.
void logRefusedEntry(const ZipReader& reader, uint32_t index, const char* name, const char* reason) {
    String message;
    printfToString(message, "entry %u \"%s\" of \"%s\" refused: %s", index, name ? name : "", reader.path().c_str(),
                   reason);
    Logger::root()->error(message, "vantorel::toolkit::ZipReader::entry", 0);
}

// The archive file as minizip sees it: a read-only mapping and a position
// that never leaves it.
struct MappedArchive {
    explicit MappedArchive(const String& path) : file(path) {}
    MemFile file;
    uint64_t position = 0;
};

voidpf ZCALLBACK openMapped(voidpf, const void* path, int mode) {
    if (!(mode & ZLIB_FILEFUNC_MODE_READ) || (mode & ZLIB_FILEFUNC_MODE_WRITE))
        return nullptr;
    auto* archive = new (std::nothrow) MappedArchive(String(static_cast<const char*>(path)));
    if (archive && (!archive->file.data() || archive->file.size() == 0)) {
        delete archive;
        archive = nullptr;
    }
    return archive;
}

uLong ZCALLBACK readMapped(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* archive = static_cast<MappedArchive*>(stream);
    const uint64_t count = std::min<uint64_t>(size, archive->file.size() - archive->position);
    std::memcpy(buffer, archive->file.data() + archive->position, size_t(count));
    archive->position += count;
    return uLong(count);
}

uLong ZCALLBACK writeMapped(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellMapped(voidpf, voidpf stream) { return static_cast<MappedArchive*>(stream)->position; }

// minizip hands relative offsets over as unsigned numbers; they are signed.
long ZCALLBACK seekMapped(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* archive = static_cast<MappedArchive*>(stream);
    const uint64_t size = archive->file.size();
    uint64_t base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = archive->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = size; break;
    default: return -1;
    }
    const int64_t distance = int64_t(offset);
    if (distance < 0 ? uint64_t(0) - uint64_t(distance) > base : uint64_t(distance) > size - base)
        return -1;
    archive->position = base + uint64_t(distance);
    return 0;
}

int ZCALLBACK closeMapped(voidpf, voidpf stream) {
    delete static_cast<MappedArchive*>(stream);
    return 0;
}

int ZCALLBACK errorMapped(voidpf, voidpf) { return 0; }

zlib_filefunc64_def mappedFileFunctions() {
    zlib_filefunc64_def functions;
    functions.zopen64_file = openMapped;
    functions.zread_file = readMapped;
    functions.zwrite_file = writeMapped;
    functions.ztell64_file = tellMapped;
    functions.zseek64_file = seekMapped;
    functions.zclose_file = closeMapped;
    functions.zerror_file = errorMapped;
    functions.opaque = nullptr;
    return functions;
}

// Reads the open entry's content into data until size bytes have come or
// minizip gives no more; the number of bytes read.
uint64_t readContent(unzFile handle, unsigned char* data, uint64_t size) {
    uint64_t done = 0;
    while (done < size) {
        const unsigned request = unsigned(std::min<uint64_t>(size - done, kReadChunk));
        const int got = unzReadCurrentFile(handle, data + done, request);
        if (got <= 0)
            break;
        done += unsigned(got);
    }
    return done;
}

} // namespace

ZipReader::ZipReader(const String& path) : path_(path) {
    zlib_filefunc64_def functions = mappedFileFunctions();
    unzFile handle = unzOpen2_64(path.c_str(), &functions);
    if (!handle)
        return;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(handle, &info) != UNZ_OK || info.number_entry > UINT32_MAX) {
        unzClose(handle);
        return;
    }
    if (info.size_comment != 0) {
        std::string text(info.size_comment + 1, '\0');
        const int got = unzGetGlobalComment(handle, &text[0], info.size_comment + 1);
        if (got > 0)
            comment_ = String(text.data(), unsigned(got));
    }
    entryCount_ = uint32_t(info.number_entry);
    handle_ = handle;
}

ZipReader::~ZipReader() {
    if (handle_)
        unzClose(handle_);
}

std::unique_ptr<ZipEntry> ZipReader::entry(uint32_t index) {
    if (!handle_ || index >= entryCount_)
        return nullptr;
    if (!moveTo(index)) {
        current_ = -1;
        logRefusedEntry(*this, index, nullptr, "the archive's directory cannot be read");
        return nullptr;
    }
    return readCurrent(index);
}

// minizip only steps forward, so an earlier entry means starting over.
bool ZipReader::moveTo(uint32_t index) {
    if (current_ < 0 || current_ > int64_t(index)) {
        if (unzGoToFirstFile(handle_) != UNZ_OK)
            return false;
        current_ = 0;
    }
    while (current_ < int64_t(index)) {
        if (unzGoToNextFile(handle_) != UNZ_OK)
            return false;
        ++current_;
    }
    return true;
}

// One block holds the data, then the comment and the name, each with a
// terminator (and a spare byte), so the entry owns a single allocation.
std::unique_ptr<ZipEntry> ZipReader::readCurrent(uint32_t index) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        logRefusedEntry(*this, index, nullptr, "its directory record cannot be read");
        return nullptr;
    }
    const uint64_t dataSize = info.uncompressed_size;
    if (dataSize > kMaxEntrySize) {
        logRefusedEntry(*this, index, nullptr, "it is larger than the limit for one entry");
        return nullptr;
    }
    const uint64_t blockSize = dataSize + info.size_file_comment + info.size_filename + 3;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[blockSize]);
    if (!block) {
        logRefusedEntry(*this, index, nullptr, "there is no memory for it");
        return nullptr;
    }
    char* comment = reinterpret_cast<char*>(block.get()) + dataSize;
    char* name = comment + info.size_file_comment + 1;
    if (unzGetCurrentFileInfo64(handle_, nullptr, name, info.size_filename + 1, nullptr, 0, comment,
                                info.size_file_comment + 1) != UNZ_OK) {
        logRefusedEntry(*this, index, nullptr, "its name or comment cannot be read");
        return nullptr;
    }
    name[info.size_filename + 1] = '\0';
    if (info.flag & 1) {
        logRefusedEntry(*this, index, name, "it is encrypted");
        return nullptr;
    }
    if (unzOpenCurrentFile(handle_) != UNZ_OK) {
        logRefusedEntry(*this, index, name, "its local header or compression method cannot be read");
        return nullptr;
    }
    const uint64_t got = readContent(handle_, block.get(), dataSize);
    // minizip checks the CRC on closing, once all recorded bytes were read.
    const int closed = unzCloseCurrentFile(handle_);
    if (got != dataSize) {
        logRefusedEntry(*this, index, name, "its data is broken or shorter than recorded");
        return nullptr;
    }
    if (closed != UNZ_OK) {
        logRefusedEntry(*this, index, name, "its CRC does not match");
        return nullptr;
    }
    const char* entryComment = info.size_file_comment ? comment : nullptr;
    return std::make_unique<ZipEntry>(String(name, unsigned(info.size_filename)), entryComment, block.release(),
                                      uint32_t(dataSize));
}

} // namespace vantorel::toolkit
