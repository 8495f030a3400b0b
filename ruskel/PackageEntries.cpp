/*
 * Decides whether a zip archive may be unpacked and then writes its entries below a folder one at
 * a time. extractAllEntries opens one ZipReader, has the listing judged before the first write,
 * and then goes through the entries by index, stopping at the first refusal. Refusals travel as
 * return values: one that tests true carries the cause, a default one means success. The
 * attachment tests stand apart and look at the name alone.
 */
#include "ruskel/PackageEntries.h"

#include "toolkit/files/Path.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/TwxFiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unzip.h>

namespace vantorel::ruskel {

using toolkit::String;

namespace {

const size_t kUuidLength = 36;
const char* const kUuidPrefix = "TWXUUID-";

// The dashes leave groups of 8, 4, 4, 4 and 12 digits: 32 digits and 4 dashes make kUuidLength.
bool ruskelIsDashPosition(size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// For each central-directory record, in order: whether it describes a
// symbolic link (a Unix "made by" host with S_IFLNK in the high attribute
// bits). Empty when the archive cannot be opened.
std::vector<bool> ruskelLinkFlags(const String& archive) {
    std::vector<bool> links;
    unzFile handle = unzOpen64(archive.c_str());
    if (!handle)
        return links;
    // A failing step ends the walk just as the end of the list does, so an unreadable record shows
    // only as a list that is too short; ruskelListingRefusal compares the sizes for that reason.
    for (int status = unzGoToFirstFile(handle); status == UNZ_OK; status = unzGoToNextFile(handle)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // The high byte is the host that made the entry, 3 for Unix; only then do the upper 16
        // attribute bits hold a file mode. For example 0xA1FF0000 gives mode 0xA1FF, whose type
        // bits 0xA000 are S_IFLNK.
        const bool unixHost = (info.version >> 8) == 3;
        links.push_back(unixHost && ((info.external_fa >> 16) & S_IFMT) == S_IFLNK);
    }
    unzClose(handle);
    return links;
}

bool ruskelIsFolderName(const std::string& name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

toolkit::ZipRefusal ruskelUnsafe(const toolkit::ZipReader& reader, uint32_t index, const String& name,
                                 const char* reason) {
    return toolkit::ZipRefusal::ofEntry(reader.path(), index, name, toolkit::ZipRefusalCause::kUnsafeName,
                                        String(reason));
}

// The entry's folder could not be made (errno tells why).
toolkit::ZipRefusal ruskelNoFolder(const toolkit::ZipReader& reader, uint32_t index, const String& name,
                                   const std::string& folder) {
    // Copied before anything else, since building the texts below may change errno.
    const int error = errno;
    return toolkit::ZipRefusal::ofEntry(reader.path(), index, name, toolkit::ZipRefusalCause::kWriteFailed,
                                        String::format("the folder %s cannot be made: %s", folder.c_str(),
                                                       std::strerror(error)));
}

// Writes entry index below folder; a file's path is appended to files.
toolkit::ZipRefusal ruskelExtractEntry(const String& folder, toolkit::ZipReader& reader, uint32_t index,
                                       const String& name, std::vector<std::string>& files) {
    const String target = twx::safePathBelow(folder, name);
    if (target.isEmpty())
        return ruskelUnsafe(reader, index, name, "its name is absolute, has a drive or \"..\", or leads outside");
    const std::string path = target.toStdString();
    if (ruskelIsFolderName(name.toStdString())) {
        if (!twx::ensureFolder(target + "/"))
            return ruskelNoFolder(reader, index, name, path);
        // Nothing is appended to files, which is how extractAllEntries tells a folder from a file.
        return toolkit::ZipRefusal();
    }
    // Keeps the slash: "/w/a/map.pdf" gives "/w/a/".
    const std::string parent = path.substr(0, path.rfind('/') + 1);
    if (!twx::ensureFolder(String(parent)))
        return ruskelNoFolder(reader, index, name, parent);
    // The folders just made must not have let a link lead elsewhere.
    if (twx::safePathBelow(folder, name).isEmpty())
        return ruskelUnsafe(reader, index, name, "its name leads outside through a link");
    const toolkit::ZipRefusal refusal = twx::writeZipEntryFile(reader, index, target);
    if (!refusal)
        files.push_back(path);
    return refusal;
}

// The refusal of the opened archive by its directory alone (see
// listingRefusal).
toolkit::ZipRefusal ruskelListingRefusal(toolkit::ZipReader& reader) {
    if (reader.boundsRefusal())
        return reader.boundsRefusal();
    const std::vector<bool> links = ruskelLinkFlags(reader.path());
    // Equal sizes also keep links[i] in range in the loop below and paired with the reader's entry
    // i.
    if (reader.entryCount() == 0 || links.size() != reader.entryCount()) {
        return toolkit::ZipRefusal::ofArchive(reader.path(), toolkit::ZipRefusalCause::kDamaged,
                                              "it is not a readable zip archive, or it holds no entry");
    }
    for (uint32_t i = 0; i < reader.entryCount(); ++i) {
        if (links[i])
            return ruskelUnsafe(reader, i, reader.entryName(i), "it is a symbolic link");
    }
    return toolkit::ZipRefusal();
}

} // namespace

bool isUuidText(const std::string& text) {
    if (text.size() != kUuidLength)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast matters for bytes above 127: isxdigit is undefined for negative values other
        // than EOF.
        const bool ok = ruskelIsDashPosition(i) ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i]));
        if (!ok)
            return false;
    }
    return true;
}

bool isAttachmentEntry(const std::string& entryName) {
    if (entryName.find("attachments") != std::string::npos)
        return true;
    const std::string base = toolkit::Path(String(entryName)).baseName().toStdString();
    if (isUuidText(base))
        return true;
    const size_t prefix = std::char_traits<char>::length(kUuidPrefix);
    // The order matters: a base shorter than the 8 characters of the prefix, such as "map", fails
    // the comparison, so the second substr, which would throw when starting past the end, is not
    // reached.
    return String(base.substr(0, prefix)).toUpper() == kUuidPrefix && isUuidText(base.substr(prefix));
}

toolkit::ZipRefusal listingRefusal(const String& archive) {
    toolkit::ZipReader reader(archive);
    return ruskelListingRefusal(reader);
}

toolkit::ZipRefusal extractAllEntries(const String& archive, const String& folder, std::vector<std::string>& files,
                                      std::vector<std::string>& names) {
    toolkit::ZipReader reader(archive);
    if (const toolkit::ZipRefusal refusal = ruskelListingRefusal(reader))
        return refusal;
    for (uint32_t i = 0; i < reader.entryCount(); ++i) {
        const String name = reader.entryName(i);
        const size_t before = files.size();
        const toolkit::ZipRefusal refusal = ruskelExtractEntry(folder, reader, i, name, files);
        if (refusal)
            return refusal;
        // Adds a name only when a path was added, so both lists grow in step: "img/" and
        // "img/a.png" add one path and one name. On a refusal they keep what earlier entries
        // added.
        if (files.size() != before)
            names.push_back(name.toStdString());
    }
    return toolkit::ZipRefusal();
}

} // namespace vantorel::ruskel
