#include "toolkit/zip/ZipReader.h"

#include "toolkit/files/MemFile.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/zip/ZipEntry.h"

#include <unzip.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vantorel::toolkit {

namespace {

// Bytes asked of minizip per streamed chunk.
constexpr size_t kCopyChunk = size_t(64) << 10;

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

// The stored name of the current entry; empty when it cannot be read.
String currentName(unzFile handle, const unz_file_info64& info) {
    std::string name(info.size_filename + 1, '\0');
    if (unzGetCurrentFileInfo64(handle, nullptr, &name[0], uLong(name.size()), nullptr, 0, nullptr, 0) != UNZ_OK)
        return String();
    return String(name.data(), unsigned(info.size_filename));
}

// The current entry's stored name and comment, as info sizes them; false
// when they cannot be read.
bool currentNameAndComment(unzFile handle, const unz_file_info64& info, std::string& name, std::string& comment) {
    name.assign(info.size_filename + 1, '\0');
    comment.assign(info.size_file_comment + 1, '\0');
    if (unzGetCurrentFileInfo64(handle, nullptr, &name[0], uLong(name.size()), nullptr, 0, &comment[0],
                                uLong(comment.size())) != UNZ_OK)
        return false;
    name.resize(info.size_filename);
    comment.resize(info.size_file_comment);
    return true;
}

// The distinct folders the names of an archive lead through, as
// ZipBoundsOpts counts them: each level of a name that a separator follows
// is a folder, written with "/" between levels. A folder is only ever held
// with every folder above it, so adding a name stops at its first folder
// already held: a name costs its length, and the held paths never outnumber
// the bound by more than one name's levels.
class FolderCount {
public:
    // Adds the folders of one name; the number of folders held since.
    size_t add(const std::string& name) {
        std::string path;
        std::vector<size_t> ends;  // where each folder of the name ends in path
        size_t start = 0;
        for (size_t i = 0; i <= name.size(); ++i) {
            if (i < name.size() && name[i] != '/' && name[i] != '\\')
                continue;
            const size_t size = i - start;
            if (size > 1 || (size == 1 && name[start] != '.')) {
                if (!path.empty())
                    path += '/';
                path.append(name, start, size);
                if (i < name.size())
                    ends.push_back(path.size());
            }
            start = i + 1;
        }
        for (size_t level = ends.size(); level-- > 0;) {
            if (!folders_.insert(path.substr(0, ends[level])).second)
                break;
        }
        return folders_.size();
    }

private:
    std::unordered_set<std::string> folders_;
};

// What the entries within their own bounds add up to, in directory order:
// the folders their names make and their uncompressed total.
struct RunningBounds {
    FolderCount folders;
    uint64_t total = 0;

    // Adds the entry; why the archive is refused with it, else empty.
    ZipRefusal add(const String& archive, uint32_t index, const String& name, uint64_t size,
                   const ZipBoundsOpts& bounds) {
        const size_t made = folders.add(name.toStdString());
        if (made > bounds.maxFolders)
            return ZipRefusal::ofEntry(archive, index, name, ZipRefusalCause::kTooManyFolders,
                                       String::format("with it the entries' names make %llu folders, more than "
                                                      "the %u allowed for one archive",
                                                      (unsigned long long)made, bounds.maxFolders));
        total += size;
        if (total > bounds.maxTotalSize)
            return ZipRefusal::ofEntry(archive, index, name, ZipRefusalCause::kTotalTooLarge,
                                       String::format("with it the entries hold %llu bytes uncompressed, more "
                                                      "than the %llu allowed for one archive",
                                                      (unsigned long long)total,
                                                      (unsigned long long)bounds.maxTotalSize));
        return ZipRefusal();
    }
};

} // namespace

// The current entry's directory record, name and comment, once its local
// header was read and its data can be read.
struct ZipReader::OpenEntry {
    unz_file_info64 info{};
    std::string name;
    std::string comment;
};

ZipReader::ZipReader(const String& path, const ZipBoundsOpts& bounds) : path_(path), bounds_(bounds) {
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
    checkBounds();
    if (refusal_) {
        Logger::root()->error(refusal_.text(), "vantorel::toolkit::ZipReader", 0);
        entryCount_ = 0;
    }
}

ZipReader::~ZipReader() {
    if (handle_)
        unzClose(handle_);
}

// One walk of the directory: the count first (a lying count costs nothing),
// then each entry's own bounds, then the running bounds of the entries
// that can be read. A record that cannot be read ends the walk: the entries
// after it cannot be reached either.
void ZipReader::checkBounds() {
    if (entryCount_ > bounds_.maxEntries) {
        refusal_ = ZipRefusal::ofArchive(path_, ZipRefusalCause::kTooManyEntries,
                                         String::format("it lists %u entries, more than the %u allowed",
                                                        entryCount_, bounds_.maxEntries));
        return;
    }
    RunningBounds running;
    uint32_t index = 0;
    for (int status = unzGoToFirstFile(handle_); status == UNZ_OK && index < entryCount_;
         status = unzGoToNextFile(handle_), ++index) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ZipRefusal own = entryBounds(index, info.compressed_size, info.uncompressed_size);
        if (!own && info.size_filename > bounds_.maxNameLength)
            own = nameBounds(index, std::string(), info.size_filename);
        String name;
        if (!own) {
            name = currentName(handle_, info);
            own = nameBounds(index, name.toStdString(), info.size_filename);
        }
        if (own) {
            if (!firstEntryRefusal_) {
                own.entry = currentName(handle_, info);
                firstEntryRefusal_ = own;
            }
            continue;
        }
        refusal_ = running.add(path_, index, name, info.uncompressed_size, bounds_);
        if (refusal_)
            break;
    }
    current_ = -1;
}

// The entry's size against kMaxEntrySize and its expansion against the
// ratio, from its directory record; empty when both are within bounds. The
// refusal's entry name is left to the caller.
ZipRefusal ZipReader::entryBounds(uint32_t index, uint64_t compressed, uint64_t size) const {
    if (size > kMaxEntrySize)
        return refused(index, String(), ZipRefusalCause::kEntryTooLarge,
                       String::format("it holds %llu bytes uncompressed, more than the %llu allowed for one entry",
                                      (unsigned long long)size, (unsigned long long)kMaxEntrySize));
    // Dividing, not multiplying: a recorded compressed size may be huge.
    if (size > bounds_.ratioFreeSize && bounds_.maxRatio > 0 && compressed < size / bounds_.maxRatio)
        return refused(index, String(), ZipRefusalCause::kRatioTooHigh,
                       String::format("it expands from %llu to %llu bytes, more than %llu times",
                                      (unsigned long long)compressed, (unsigned long long)size,
                                      (unsigned long long)bounds_.maxRatio));
    return ZipRefusal();
}

// The name's length and depth against the bounds; empty when both are
// within them. A name longer than the bound is not looked at (name may be
// left empty then). The refusal's entry name is left to the caller.
ZipRefusal ZipReader::nameBounds(uint32_t index, const std::string& name, uint64_t length) const {
    if (length > bounds_.maxNameLength)
        return refused(index, String(), ZipRefusalCause::kNameTooLong,
                       String::format("its name is %llu bytes long, more than the %u allowed",
                                      (unsigned long long)length, bounds_.maxNameLength));
    const uint32_t depth = zipNameDepth(name.data(), name.size(), bounds_.maxNameDepth);
    if (depth > bounds_.maxNameDepth)
        return refused(index, String(), ZipRefusalCause::kNameTooDeep,
                       String::format("its name has more than %u levels", bounds_.maxNameDepth));
    return ZipRefusal();
}

ZipRefusal ZipReader::refused(uint32_t index, const String& name, ZipRefusalCause cause, const String& reason) const {
    return ZipRefusal::ofEntry(path_, index, name, cause, reason);
}

std::unique_ptr<ZipEntry> ZipReader::entry(uint32_t index, ZipRefusal* why) {
    OpenEntry open;
    ZipRefusal refusal = openCurrent(index, open);
    std::unique_ptr<unsigned char[]> block;
    const uint64_t dataSize = open.info.uncompressed_size;
    if (!refusal) {
        // One block holds the data, then the comment with a terminator, so
        // the entry owns a single allocation.
        block.reset(new (std::nothrow) unsigned char[dataSize + open.comment.size() + 1]);
        if (!block) {
            unzCloseCurrentFile(handle_);
            refusal = refused(index, String(open.name), ZipRefusalCause::kNoMemory, "there is no memory for it");
            Logger::root()->error(refusal.text(), "vantorel::toolkit::ZipReader::entry", 0);
        }
    }
    if (!refusal) {
        uint64_t done = 0;
        refusal = pumpCurrent(index, open, [&](const unsigned char* bytes, size_t size) {
            std::memcpy(block.get() + done, bytes, size);
            done += size;
            return true;
        }, dataSize);
    }
    if (refusal) {
        if (why)
            *why = refusal;
        return nullptr;
    }
    char* comment = reinterpret_cast<char*>(block.get()) + dataSize;
    std::memcpy(comment, open.comment.c_str(), open.comment.size() + 1);
    return std::make_unique<ZipEntry>(String(open.name), open.comment.empty() ? nullptr : comment, block.release(),
                                      uint32_t(dataSize));
}

ZipRefusal ZipReader::copyEntry(uint32_t index, const ChunkSink& sink) {
    OpenEntry open;
    ZipRefusal refusal = openCurrent(index, open);
    return refusal ? refusal : pumpCurrent(index, open, sink, open.info.uncompressed_size);
}

ZipRefusal ZipReader::entryHead(uint32_t index, size_t limit, std::string& head) {
    head.clear();
    OpenEntry open;
    ZipRefusal refusal = openCurrent(index, open);
    if (refusal)
        return refusal;
    const uint64_t wanted = std::min<uint64_t>(limit, open.info.uncompressed_size);
    head.reserve(size_t(wanted));
    refusal = pumpCurrent(index, open, [&](const unsigned char* bytes, size_t size) {
        head.append(reinterpret_cast<const char*>(bytes), size);
        return true;
    }, wanted);
    if (refusal)
        head.clear();
    return refusal;
}

String ZipReader::entryName(uint32_t index) {
    unz_file_info64 info;
    if (!handle_ || index >= entryCount_ || !moveTo(index) ||
        unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return String();
    return currentName(handle_, info);
}

bool ZipReader::entryRecord(uint32_t index, ZipEntryRecord& record) {
    unz_file_info64 info;
    std::string name;
    std::string comment;
    if (!handle_ || index >= entryCount_ || !moveTo(index) ||
        unzGetCurrentFileInfo64(handle_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        !currentNameAndComment(handle_, info, name, comment))
        return false;
    record.name = String(name.data(), unsigned(name.size()));
    record.comment = std::move(comment);
    record.size = info.uncompressed_size;
    return true;
}

// minizip only steps forward, so an earlier entry means starting over.
bool ZipReader::moveTo(uint32_t index) {
    if (current_ < 0 || current_ > int64_t(index)) {
        if (unzGoToFirstFile(handle_) != UNZ_OK) {
            current_ = -1;
            return false;
        }
        current_ = 0;
    }
    while (current_ < int64_t(index)) {
        if (unzGoToNextFile(handle_) != UNZ_OK) {
            current_ = -1;
            return false;
        }
        ++current_;
    }
    return true;
}

// Finds the entry, checks it and opens its data; a refusal is logged.
ZipRefusal ZipReader::openCurrent(uint32_t index, OpenEntry& open) {
    ZipRefusal refusal;
    if (!handle_ || index >= entryCount_) {
        // Asking past the end is no fault of the archive: not logged.
        return ZipRefusal::ofArchive(path_, ZipRefusalCause::kDamaged,
                                     String::format("it has no entry %u", unsigned(index)));
    }
    if (!moveTo(index))
        refusal = refused(index, String(), ZipRefusalCause::kDamaged, "the archive's directory cannot be read");
    else if (unzGetCurrentFileInfo64(handle_, &open.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        refusal = refused(index, String(), ZipRefusalCause::kDamaged, "its directory record cannot be read");
    else
        refusal = openChecked(index, open);
    if (refusal)
        Logger::root()->error(refusal.text(), "vantorel::toolkit::ZipReader::entry", 0);
    return refusal;
}

ZipRefusal ZipReader::openChecked(uint32_t index, OpenEntry& open) {
    if (!currentNameAndComment(handle_, open.info, open.name, open.comment))
        return refused(index, String(), ZipRefusalCause::kDamaged, "its name or comment cannot be read");
    ZipRefusal own = entryBounds(index, open.info.compressed_size, open.info.uncompressed_size);
    if (!own)
        own = nameBounds(index, open.name, open.name.size());
    if (own) {
        own.entry = String(open.name);
        return own;
    }
    if (open.info.flag & 1)
        return refused(index, String(open.name), ZipRefusalCause::kUnsupported, "it is encrypted");
    if (unzOpenCurrentFile(handle_) != UNZ_OK)
        return refused(index, String(open.name), ZipRefusalCause::kUnsupported,
                       "its local header or compression method cannot be read");
    return ZipRefusal();
}

// Reads the first size bytes of the open entry (at most its recorded size)
// in chunks into sink and closes it. Never more than the recorded size is
// asked for, so what was checked against the bounds is all that can come
// out; data beyond it fails the CRC, which is checked when the whole entry
// was read.
ZipRefusal ZipReader::pumpCurrent(uint32_t index, const OpenEntry& open, const ChunkSink& sink, uint64_t size) {
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[kCopyChunk]);
    unsigned char* buffer = chunk.get();
    const String name(open.name);
    uint64_t done = 0;
    ZipRefusal refusal;
    while (done < size && !refusal) {
        const int got = unzReadCurrentFile(handle_, buffer, unsigned(std::min<uint64_t>(size - done, kCopyChunk)));
        if (got <= 0)
            break;
        done += unsigned(got);
        if (!sink(buffer, size_t(got)))
            refusal = refused(index, name, ZipRefusalCause::kWriteFailed, "its bytes could not be written");
    }
    // minizip checks the CRC on closing, once all recorded bytes were read.
    const int closed = unzCloseCurrentFile(handle_);
    if (!refusal && done != size)
        refusal = refused(index, name, ZipRefusalCause::kDamaged, "its data is broken or shorter than recorded");
    else if (!refusal && closed != UNZ_OK)
        refusal = refused(index, name, ZipRefusalCause::kDamaged, "its CRC does not match");
    if (refusal && refusal.cause != ZipRefusalCause::kWriteFailed)
        Logger::root()->error(refusal.text(), "vantorel::toolkit::ZipReader::entry", 0);
    return refusal;
}

} // namespace vantorel::toolkit
