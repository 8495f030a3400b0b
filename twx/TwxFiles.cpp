#include "twx/TwxFiles.h"

#include "platform/SpecialFolders.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/VersionNumber.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/TwxException.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

const char* const kExtractLogger = "vantorel::twx::extractZipEntries";
const unsigned kFormNameTail = 16;

bool isFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The bytes written whole to the descriptor (toolkit::writeAll).
bool writeAll(int fd, const unsigned char* bytes, size_t size) {
    return toolkit::writeAll(fd, reinterpret_cast<const char*>(bytes), size);
}

bool sameBytes(const std::string& path, const unsigned char* bytes, uint32_t size) {
    uint32_t existingSize = 0;
    std::unique_ptr<unsigned char[]> existing;
    if (!readWholeFile(String(path), existingSize, existing) || existingSize != size)
        return false;
    return size == 0 || std::memcmp(existing.get(), bytes, size) == 0;
}

// A new file: made exclusively (so that nothing already there, a link
// included, is followed) with the usual permissions; removed when it could
// not be written completely.
bool writeNewFile(const std::string& path, const unsigned char* bytes, uint32_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes, size);
    if (close(fd) != 0 || !written) {
        unlink(path.c_str());
        return false;
    }
    return true;
}

// An existing file: the bytes go to a temporary file next to it, which then
// replaces it with the old file's permissions.
bool replaceFile(const std::string& path, const unsigned char* bytes, uint32_t size) {
    try {
        toolkit::replaceFileContents(String(path), bytes, size);
    } catch (const toolkit::FileReplaceError&) {
        return false;
    }
    return true;
}

// The name split into its components after turning "\" into "/"; false for
// a name that must not be resolved below a folder, or that is longer or
// deeper than a zip entry's name may be (each level costs file-system work).
bool safeComponents(const std::string& name, std::vector<std::string>& components) {
    if (name.size() > toolkit::ZipBoundsOpts::kMaxNameLength)
        return false;
    std::string text = name;
    for (char& c : text)
        c = c == '\\' ? '/' : c;
    if (text.empty() || text[0] == '/')
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // A drive ("C:") anywhere, or ".." anywhere: refused, not resolved.
        if (part == ".." || part.find(':') != std::string::npos || part.find('\0') != std::string::npos)
            return false;
        if (components.size() == toolkit::ZipBoundsOpts::kMaxNameDepth)
            return false;
        components.push_back(part);
    }
    return !components.empty();
}

bool realPath(const std::string& path, std::string& resolved) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return false;
    resolved = buffer;
    return true;
}

// Every level of path below folder that already exists resolves (through
// any symbolic link) to a place inside folder's own real path; a link that
// leads nowhere is refused, since writing through it would make its target.
// One walk from the folder's real path, a level at a time: a level that is
// not a link lies where its parent's real path and its name say, so only
// links are resolved.
bool staysInside(const std::string& folder, const std::vector<std::string>& components) {
    struct stat folderStatus;
    if (stat(folder.c_str(), &folderStatus) != 0)
        return errno == ENOENT;  // made fresh when written: nothing inside can lead out
    std::string root;
    if (!realPath(folder, root))
        return false;
    const std::string rootPrefix = root == "/" ? root : root + "/";
    std::string real = root;
    for (const std::string& part : components) {
        const std::string path = (real == "/" ? real : real + "/") + part;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return true;  // nothing there yet: the rest is made fresh
        if (!S_ISLNK(st.st_mode)) {
            real = path;
            continue;
        }
        if (!realPath(path, real) || real.compare(0, rootPrefix.size(), rootPrefix) != 0)
            return false;
    }
    return true;
}

// Where the last count characters of text begin; npos when text has no
// more than count characters.
size_t offsetOfLastCharacters(const std::string& text, unsigned count) {
    size_t offset = text.size();
    for (; count > 0; --count) {
        if (offset == 0)
            return std::string::npos;
        offset = toolkit::utf8::cutLength(text.data(), offset, offset - 1);
    }
    return offset == 0 ? std::string::npos : offset;
}

// Thrown out of replaceFileWhenWhole's writer so that it removes its
// temporary file; the refusal itself is kept by the caller.
struct EntryNotWritten {};

// The refusal of an entry that could not be written to path.
toolkit::ZipRefusal writeFailure(toolkit::ZipReader& reader, uint32_t index, const std::string& path, int error) {
    return toolkit::ZipRefusal::ofEntry(reader.path(), index, reader.entryName(index),
                                        toolkit::ZipRefusalCause::kWriteFailed,
                                        String::format("writing %s failed: %s", path.c_str(), std::strerror(error)));
}

// Streams the entry into the file at path opened with flags (and for
// writing). A file made here (O_EXCL) is removed again on failure.
toolkit::ZipRefusal streamEntryInto(toolkit::ZipReader& reader, uint32_t index, const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return writeFailure(reader, index, path, errno);
    int error = 0;
    toolkit::ZipRefusal refusal = reader.copyEntry(index, [&](const unsigned char* bytes, size_t size) {
        const bool written = writeAll(fd, bytes, size);
        error = written ? 0 : errno;
        return written;
    });
    if (close(fd) != 0 && !refusal)
        refusal = writeFailure(reader, index, path, errno);
    else if (refusal.cause == toolkit::ZipRefusalCause::kWriteFailed)
        refusal = writeFailure(reader, index, path, error);
    if (refusal && (flags & O_EXCL))
        unlink(path.c_str());
    return refusal;
}

} // namespace

bool readWholeFile(const String& path, uint32_t& size, std::unique_ptr<unsigned char[]>& bytes) {
    size = 0;
    bytes.reset();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > UINT32_MAX)
        return false;
    FILE* file = toolkit::openFile(path, "rb");
    if (!file)
        return false;
    const uint32_t expected = uint32_t(st.st_size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[expected ? expected : 1]);
    const size_t read = expected ? std::fread(buffer.get(), 1, expected, file) : 0;
    toolkit::closeFile(file);
    if (read != expected)
        return false;
    bytes = std::move(buffer);
    size = expected;
    return true;
}

bool writeFileIfChanged(const String& path, const unsigned char* bytes, uint32_t size) {
    const std::string target = path.toStdString();
    const size_t slash = target.rfind('/');
    if (slash != std::string::npos && !ensureFolder(String(target.substr(0, slash + 1))))
        return false;
    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return writeNewFile(target, bytes, size);
    if (sameBytes(target, bytes, size))
        return true;
    if (!(st.st_mode & S_IWUSR))
        return true;  // read-only: left as it is, counted as written
    return replaceFile(target, bytes, size);
}

bool ensureFolder(const String& folder) {
    const std::string text = folder.toStdString();
    if (text.empty() || text.back() != '/')
        return false;
    if (isFolder(text))
        return true;
    for (size_t slash = text.find('/', 1); slash != std::string::npos; slash = text.find('/', slash + 1)) {
        const std::string level = text.substr(0, slash);
        if (!isFolder(level) && mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return isFolder(text);
}

String safePathBelow(const String& folder, const String& name) {
    const std::string base = folder.toStdString();
    std::vector<std::string> components;
    if (base.empty() || !safeComponents(name.toStdString(), components) || !staysInside(base, components))
        return String();
    std::string path = base;
    for (size_t i = 0; i < components.size(); ++i) {
        if (path.back() != '/')
            path += '/';
        path += components[i];
    }
    return String(path);
}

toolkit::ZipRefusal writeZipEntryFile(toolkit::ZipReader& reader, uint32_t index, const String& path) {
    const std::string target = path.toStdString();
    struct stat st;
    if (lstat(target.c_str(), &st) != 0)
        return streamEntryInto(reader, index, target, O_CREAT | O_EXCL);
    toolkit::ZipRefusal refusal;
    try {
        toolkit::replaceFileWhenWhole(path, [&](const String& temporary) {
            refusal = streamEntryInto(reader, index, temporary.toStdString(), O_TRUNC);
            if (refusal)
                throw EntryNotWritten();
        });
    } catch (const EntryNotWritten&) {
    } catch (const toolkit::FileReplaceError& error) {
        refusal = toolkit::ZipRefusal::ofEntry(reader.path(), index, reader.entryName(index),
                                               toolkit::ZipRefusalCause::kWriteFailed, String(error.what()));
    }
    return refusal;
}

bool extractZipEntries(const String& folder, toolkit::ZipReader& reader, std::vector<toolkit::ZipRefusal>* unreadable) {
    const std::string base = folder.toStdString();
    if (base.empty() || base.back() != '/' || !isFolder(base))
        return false;
    toolkit::Logger* log = toolkit::Logger::get(kExtractLogger);
    if (const toolkit::ZipRefusal& refusal = reader.boundsRefusal()) {
        log->warning(refusal.text(), __func__, __LINE__);
        return false;
    }
    for (uint32_t i = 0; i < reader.entryCount(); ++i) {
        const String entryName = reader.entryName(i);
        const std::string name = entryName.toStdString();
        const String target = safePathBelow(folder, entryName);
        if (target.isEmpty()) {
            log->warning(String::format("Skipped entry outside the folder: %s", name.c_str()), __func__, __LINE__);
            continue;
        }
        if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
            if (!ensureFolder(target + "/"))
                return false;
            continue;
        }
        const std::string path = target.toStdString();
        if (!ensureFolder(String(path.substr(0, path.rfind('/') + 1))))
            return false;
        // The folders just made may not have replaced a link: check again.
        if (safePathBelow(folder, entryName).isEmpty()) {
            log->warning(String::format("Skipped entry outside the folder: %s", name.c_str()), __func__, __LINE__);
            continue;
        }
        const toolkit::ZipRefusal refusal = writeZipEntryFile(reader, i, target);
        if (refusal.cause == toolkit::ZipRefusalCause::kWriteFailed) {
            log->warning(refusal.text(), __func__, __LINE__);
            return false;
        }
        if (!refusal)
            continue;
        log->warning(String::format("Skipped unreadable entry %u of %s", unsigned(i), reader.path().c_str()),
                     __func__, __LINE__);
        if (unreadable)
            unreadable->push_back(refusal);
    }
    return true;
}

String formFileName(const String& path) {
    const std::string text = path.toStdString();
    const size_t slash = text.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = text.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return path;
    const std::string extension = text.substr(dot + 1);
    if (String(extension).toLower() != "xml")
        return path;
    const std::string stem = text.substr(nameStart, dot - nameStart);
    const size_t tail = offsetOfLastCharacters(stem, kFormNameTail);
    if (tail == std::string::npos)
        return path;
    return String(text.substr(0, nameStart) + stem.substr(0, tail) + ".xdp");
}

String localDataFolder(const String& subfolder, const toolkit::VersionNumber& version) {
    const std::string base = platform::specialFolderPath(platform::SpecialFolder::LocalAppData);
    if (base.empty())
        return String();
    std::string path = platform::pathBelow(base, "Vantorel Technologies");
    if (!subfolder.isEmpty())
        path = platform::pathBelow(path, subfolder.toStdString());
    if (version != toolkit::VersionNumber())
        path = platform::pathBelow(path, toolkit::formatVersion(version).toStdString());
    return String(path + "/");
}

} // namespace vantorel::twx
