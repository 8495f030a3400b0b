#include "toolkit/zip/ZipWriter.h"

#include "toolkit/files/ReplaceFile.h"
#include "toolkit/zip/ZipEntry.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// Lengths of names and comments are 16-bit fields in the zip format.
constexpr size_t kMaxFieldLength = 0xFFFF;
// Opens the archive's temporary file (made, empty, by the replacement) and
// keeps it out of child processes.
voidpf ZCALLBACK openTemporary(voidpf, const void* path, int) {
    return fopen64(static_cast<const char*>(path), "wbe");
}

zlib_filefunc64_def temporaryFileFunctions() {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openTemporary;
    return functions;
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
    try {
        replacement_ = std::make_unique<FileSetReplacement>();
        const String temporary = replacement_->temporaryFor(path);
        zlib_filefunc64_def functions = temporaryFileFunctions();
        handle_ = zipOpen2_64(temporary.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
    } catch (const FileReplaceError&) {
        handle_ = nullptr;
    }
    if (!handle_)
        failed_ = true;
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
    if (!failed_) {
        try {
            replacement_->commit();
        } catch (const FileReplaceError&) {
            failed_ = true;
        }
    }
    // A failed archive's temporary file goes.
    replacement_.reset();
    return !failed_;
}

} // namespace vantorel::toolkit
