#include "toolkit/zip/ZipWriter.h"

#include "toolkit/zip/ZipEntry.h"

#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// Lengths of names and comments are 16-bit fields in the zip format.
constexpr size_t kMaxFieldLength = 0xFFFF;
// Attempts at a free temporary name before the archive fails.
constexpr unsigned kTemporaryNameAttempts = 16;

// Creates the temporary file only when no file of that name exists (never
// writing through someone else's file) and keeps it out of child processes.
voidpf ZCALLBACK createExclusive(voidpf, const void* path, int) {
    return fopen64(static_cast<const char*>(path), "wbxe");
}

zlib_filefunc64_def exclusiveFileFunctions() {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = createExclusive;
    return functions;
}

String temporaryPathFor(const String& path) {
    static std::atomic<unsigned> counter{0};
    return path + String::format(".tmp.%ld.%u", long(getpid()), counter++);
}

// Whether deflating size bytes may give 4 GiB or more: deflate adds well
// under 0.1% plus a few bytes to incompressible data. Such an entry needs
// zip64 fields in its local header, which minizip can only reserve up front.
bool mayNeedZip64(uint32_t size) {
    return uint64_t(size) + size / 1000 + 64 >= 0xFFFFFFFFu;
}

} // namespace

ZipWriter::ZipWriter(const String& path, const char* comment) : path_(path) {
    if (comment && *comment) {
        const size_t length = std::strlen(comment);
        if (length > kMaxFieldLength) {
            failed_ = true;
            return;
        }
        comment_ = new char[length + 1];
        std::memcpy(comment_, comment, length + 1);
    }
    zlib_filefunc64_def functions = exclusiveFileFunctions();
    for (unsigned attempt = 0; !handle_ && attempt < kTemporaryNameAttempts; ++attempt) {
        temporaryPath_ = temporaryPathFor(path);
        handle_ = zipOpen2_64(temporaryPath_.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
        if (!handle_ && errno != EEXIST)
            break;
    }
    if (!handle_) {
        temporaryPath_ = String();
        failed_ = true;
    }
}

ZipWriter::~ZipWriter() {
    close();
    delete[] comment_;
}

bool ZipWriter::writeEntry(const ZipEntry& entry) {
    if (!handle_ || closed_)
        return false;
    const char* name = entry.name().c_str();
    const size_t nameLength = entry.name().byteLength() - 1; // without the terminator
    const char* comment = *entry.comment() ? entry.comment() : comment_;
    if (nameLength > kMaxFieldLength || (comment && std::strlen(comment) > kMaxFieldLength)) {
        failed_ = true;
        return false;
    }
    // No file information: minizip then stores a zero date and time.
    bool written = zipOpenNewFileInZip64(handle_, name, nullptr, nullptr, 0, nullptr, 0, comment, Z_DEFLATED,
                                         Z_DEFAULT_COMPRESSION, mayNeedZip64(entry.size()) ? 1 : 0) == ZIP_OK;
    if (written && entry.size() > 0)
        written = zipWriteInFileInZip(handle_, entry.data(), entry.size()) == ZIP_OK;
    // Closed even after a failed write, so that minizip releases the entry.
    if (zipCloseFileInZip(handle_) != ZIP_OK)
        written = false;
    if (!written)
        failed_ = true;
    return written;
}

bool ZipWriter::close() {
    if (closed_)
        return !failed_;
    closed_ = true;
    if (handle_ && zipClose(handle_, comment_) != ZIP_OK)
        failed_ = true;
    handle_ = nullptr;
    if (!failed_ && std::rename(temporaryPath_.c_str(), path_.c_str()) != 0)
        failed_ = true;
    if (failed_ && !temporaryPath_.isEmpty())
        unlink(temporaryPath_.c_str());
    return !failed_;
}

} // namespace vantorel::toolkit
