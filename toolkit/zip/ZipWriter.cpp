#include "toolkit/zip/ZipWriter.h"

#include "toolkit/UtfSeq.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/zip/ZipEntry.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

// Lengths of names and comments are 16-bit fields in the zip format.
constexpr size_t kMaxFieldLength = 0xFFFF;
// Opens the archive's file (created or truncated) and keeps it out of child
// processes.
voidpf ZCALLBACK openForWriting(voidpf, const void* path, int) {
    return fopen64(static_cast<const char*>(path), "wbe");
}

zlib_filefunc64_def writingFileFunctions() {
    zlib_filefunc64_def functions;
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = openForWriting;
    return functions;
}

// Whether deflating size bytes may give 4 GiB or more: deflate adds well
// under 0.1% plus a few bytes to incompressible data. Such an entry needs
// zip64 fields in its local header, which minizip can only reserve up front.
bool mayNeedZip64(uint64_t size) {
    return size + size / 1000 + 64 >= 0xFFFFFFFFu;
}

// minizip takes at most this many bytes per call.
constexpr size_t kMaxPart = size_t(1) << 30;

// General purpose bit 11: the entry's name and comment are UTF-8.
constexpr uLong kUtf8NameFlag = 0x800;
// The years a DOS date can hold.
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

bool isAscii(const char* text) {
    for (; text && *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

bool isUtf8(const char* text) {
    return !text || utf8::isValid(text, std::strlen(text));
}

// The UTF-8 flag for a name and comment that need it: text beyond ASCII
// that is valid UTF-8. Other bytes are stored as they are, unflagged, as
// readers then take them.
uLong nameFlags(const char* name, const char* comment) {
    const bool beyondAscii = !isAscii(name) || !isAscii(comment);
    return beyondAscii && isUtf8(name) && isUtf8(comment) ? kUtf8NameFlag : 0;
}

// The time as a DOS date (high 16 bits) and time (low 16 bits) in local
// time, held to the years the format can hold.
uLong dosDateTime(std::time_t modified) {
    const std::time_t when = modified == ZipWriter::kNow ? std::time(nullptr) : modified;
    std::tm local{};
    if (!localtime_r(&when, &local))
        local = std::tm{};
    int year = local.tm_year + 1900;
    if (year < kFirstDosYear) {
        local = std::tm{};
        local.tm_mday = 1;
        year = kFirstDosYear;
    } else if (year > kLastDosYear) {
        local = std::tm{};
        local.tm_mon = 11;
        local.tm_mday = 31;
        local.tm_hour = 23;
        local.tm_min = 59;
        local.tm_sec = 58;
        year = kLastDosYear;
    }
    const uLong date = uLong(year - kFirstDosYear) << 9 | uLong(local.tm_mon + 1) << 5 | uLong(local.tm_mday);
    const uLong time = uLong(local.tm_hour) << 11 | uLong(local.tm_min) << 5 | uLong(local.tm_sec / 2);
    return date << 16 | time;
}

} // namespace

ZipWriter::ZipWriter(const String& path, const char* comment, Placement placement) : path_(path) {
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
        String file = path;
        if (placement == Placement::kReplaceWhenClosed) {
            replacement_ = std::make_unique<FileSetReplacement>();
            file = replacement_->temporaryFor(path);
        }
        zlib_filefunc64_def functions = writingFileFunctions();
        handle_ = zipOpen2_64(file.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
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
    return writeEntry(entry.name(), entry.comment(), entry.data(), entry.size());
}

bool ZipWriter::writeEntry(const String& name, const char* comment, const unsigned char* data, uint32_t size,
                           std::time_t modified) {
    if (!openEntry(name, comment, modified, mayNeedZip64(size)))
        return false;
    const bool written = size == 0 || !data || writeEntryPart(data, size);
    // Closed even after a failed write, so that minizip releases the entry.
    return endEntry() && written;
}

bool ZipWriter::beginEntry(const String& name, const char* comment, std::time_t modified) {
    return openEntry(name, comment, modified, false);
}

bool ZipWriter::openEntry(const String& name, const char* comment, std::time_t modified, bool zip64) {
    if (!handle_ || closed_ || entryOpen_)
        return false;
    const size_t nameLength = name.byteLength() - 1; // without the terminator
    const char* entryComment = comment && *comment ? comment : comment_;
    if (nameLength > kMaxFieldLength || (entryComment && std::strlen(entryComment) > kMaxFieldLength)) {
        failed_ = true;
        return false;
    }
    // Made by MS-DOS with no attributes, as minizip's plain call writes it.
    zip_fileinfo information{};
    information.dosDate = dosDateTime(modified);
    if (zipOpenNewFileInZip4_64(handle_, name.c_str(), &information, nullptr, 0, nullptr, 0, entryComment,
                                Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, 0, nameFlags(name.c_str(), entryComment), zip64 ? 1 : 0) != ZIP_OK) {
        // minizip keeps no entry open after a failed start.
        failed_ = true;
        return false;
    }
    entryOpen_ = true;
    entryZip64_ = zip64;
    entrySize_ = 0;
    return true;
}

bool ZipWriter::writeEntryPart(const void* data, size_t size) {
    if (!entryOpen_)
        return false;
    if (!entryZip64_ && mayNeedZip64(entrySize_ + size)) {
        failed_ = true;
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t done = 0; done < size;) {
        const size_t part = std::min(size - done, kMaxPart);
        if (zipWriteInFileInZip(handle_, bytes + done, unsigned(part)) != ZIP_OK) {
            failed_ = true;
            return false;
        }
        done += part;
    }
    entrySize_ += size;
    return true;
}

bool ZipWriter::endEntry() {
    if (!entryOpen_)
        return false;
    entryOpen_ = false;
    if (zipCloseFileInZip(handle_) != ZIP_OK) {
        failed_ = true;
        return false;
    }
    return true;
}

bool ZipWriter::close() {
    if (closed_)
        return !failed_;
    if (entryOpen_) {
        endEntry();
        failed_ = true;
    }
    closed_ = true;
    if (handle_ && zipClose(handle_, comment_) != ZIP_OK)
        failed_ = true;
    handle_ = nullptr;
    if (!failed_ && replacement_) {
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
