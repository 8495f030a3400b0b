/*
 * Turns an icon kind into a host icon: the kind picks a resource number, the number names an
 * archive member, and the member's bytes go to the host. Member reads have two routes with the
 * same answers. Without a live scope the archive is walked until the name turns up; within one,
 * the first read copies all readable members into a shared map that later reads search. That map
 * hangs on a plain global pointer without locking.
 */
#include "plugin/menus/ToolbarBitmaps.h"

#include "host/Error.h"
#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipReader.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

namespace vantorel::libacro {

namespace {

constexpr int kDefaultResource = 2053;

struct KindResource {
    int kind;
    int resource;
};

// Kinds may share a resource: 5 and 20 both give 2054. Lookup takes the first matching row, so a
// second row for the same kind would have no effect.
constexpr KindResource kBitmapTable[] = {
    {2, 2044},  {3, 2056},  {5, 2054},  {10, 2048}, {12, 2052}, {13, 2088}, {16, 2050},
    {17, 2059}, {18, 2060}, {19, 2058}, {20, 2054}, {21, 2062}, {22, 2051}, {23, 2067},
    {24, 2095}, {25, 2096}, {26, 2097}, {27, 2049}, {28, 2057},
};

std::string resourceArchivePath() {
    const char* folder = std::getenv("CARTELLE_DATA");
    // An empty variable counts as unset; otherwise the path would become "/resource.zip" at the
    // file system's root.
    if (!folder || !*folder)
        return std::string();
    return std::string(folder) + "/resource.zip";
}

// Calls visit(name, entry) for each readable member in archive order, until
// it answers true.
template <class Visit>
void visitMembers(const std::string& archive, Visit visit) {
    toolkit::ZipReader reader{toolkit::String(archive)};
    for (uint32_t i = 0; i < reader.entryCount(); ++i) {
        std::unique_ptr<toolkit::ZipEntry> entry = reader.entry(i);
        if (entry && visit(entry->name().toStdString(), *entry))
            return;
    }
}

// One reading of an archive: each member name with the bytes of its first
// member of that name.
struct ArchiveReading {
    std::string archive;
    bool read = false;
    std::unordered_map<std::string, std::vector<std::uint8_t>> members;

    void readOnce(const std::string& path) {
        // The path is compared on each read, so a changed folder variable replaces the map even in
        // the middle of a scope.
        if (read && archive == path)
            return;
        archive = path;
        // An archive that yields no members still counts as read, so later lookups in the scope
        // miss without opening it again.
        read = true;
        members.clear();
        visitMembers(path, [this](const std::string& name, const toolkit::ZipEntry& entry) {
            // The bytes are copied because the entry is destroyed after each visit. With duplicate
            // names emplace keeps the first, matching the unscoped search, which stops at its
            // first hit.
            members.emplace(name, std::vector<std::uint8_t>(entry.data(), entry.data() + entry.size()));
            return false;
        });
    }
};

// The reading of the outermost live scope; null while none lives.
ArchiveReading* scopedReading = nullptr;

} // namespace

ResourceArchiveScope::ResourceArchiveScope() : owner_(scopedReading == nullptr) {
    if (owner_)
        scopedReading = new ArchiveReading;
}

ResourceArchiveScope::~ResourceArchiveScope() {
    // A nested scope leaves the reading alone, so it must end before the outermost one does.
    if (owner_) {
        delete scopedReading;
        scopedReading = nullptr;
    }
}

int toolbarBitmapResource(int kind) {
    for (const KindResource& row : kBitmapTable)
        if (row.kind == kind)
            return row.resource;
    return kDefaultResource;
}

bool readResourceMember(const std::string& member, std::vector<std::uint8_t>& bytes) {
    const std::string archive = resourceArchivePath();
    if (archive.empty())
        return false;
    if (scopedReading) {
        scopedReading->readOnce(archive);
        const auto found = scopedReading->members.find(member);
        if (found == scopedReading->members.end())
            return false;
        bytes = found->second;
        return true;
    }
    bool found = false;
    visitMembers(archive, [&](const std::string& name, const toolkit::ZipEntry& entry) {
        if (name != member)
            return false;
        bytes.assign(entry.data(), entry.data() + entry.size());
        found = true;
        return true;
    });
    return found;
}

host::AVIcon loadBitmapResource(int resource) {
    std::vector<std::uint8_t> bytes;
    // Kind 3 maps to 2056 and so reads "2056.bmp"; an unlisted kind reads "2053.bmp".
    if (!readResourceMember(std::to_string(resource) + ".bmp", bytes))
        return host::AVIcon{};
    try {
        return host::avIconFromBytes(bytes.data(), bytes.size());
    } catch (const host::Error&) {
        return host::AVIcon{};  // not a picture the host takes
    }
}

host::AVIcon loadToolbarBitmap(int kind) {
    return loadBitmapResource(toolbarBitmapResource(kind));
}

} // namespace vantorel::libacro
