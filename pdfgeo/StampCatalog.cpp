/*
 * Builds the stamp catalogue: a folder walk finds the PDFs, each PDF's page name tree is flattened
 * into records, and the records are sorted, split at '=' and turned into entries. getStampCatalog
 * runs that chain once and then hands out the same object. Each file fills a list of its own
 * first, so a host error while its tree is read costs that file's stamps and leaves the others
 * alone. Folders and tree nodes that were visited are remembered, which ends the recursion where
 * links or kids lead back.
 */
#include "pdfgeo/StampCatalog.h"

#include "host/Error.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/RoPdf.h"
#include "platform/SpecialFolders.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/DirectoryListing.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/Splitter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

namespace vantorel::acrokit {

using toolkit::String;

namespace {

// Matches the host's own limit on name-tree depth.
constexpr int kMaxNameTreeDepth = 64;
// The title buffer holds 1024 bytes with its terminator.
constexpr std::size_t kMaxTitleBytes = 1023;

// The folder with forward slashes and exactly one trailing '/'.
String folderWithSlash(const String& folder) {
    String text = toolkit::Path::normalizeSeparators(folder);
    // Callers append a file or folder name directly to the result, so the separator has to be
    // there.
    if (!text.endsWith("/"))
        text += "/";
    return text;
}

String commonDataFolder() {
    const char* value = std::getenv("VANTOREL_COMMON_DIR");
    // A variable that is set but empty counts as unset, so that the stamp folder is not looked for
    // below an empty path.
    if (value && *value)
        return String(value);
    return String(platform::pathBelow(platform::installPrefix(), "share/vantorel/common").c_str());
}

std::string documentTitle(host::PDDoc doc) {
    host::CosObj info = host::pdDocInfoDict(doc);
    if (host::cosType(info) != host::CosType::Dict)
        return std::string();
    host::CosObj title = host::cosDictGet(info, "Title");
    if (host::cosType(title) != host::CosType::String)
        return std::string();
    std::string bytes = host::cosStringValue(title);
    // find gives the largest size_t when there is no zero byte, so the minimum then falls to the
    // length or the limit: 1500 bytes without a zero are cut to 1023, while a zero at index 4
    // leaves 4 bytes.
    bytes.resize(std::min({bytes.find('\0'), bytes.size(), kMaxTitleBytes}));
    return bytes;
}

// The root of the catalog's "Names"/"Pages" tree; the null object without one.
host::CosObj pagesNameTree(host::PDDoc doc) {
    host::CosObj root = host::cosDocRoot(host::pdDocCosDoc(doc));
    if (host::cosType(root) != host::CosType::Dict)
        return host::CosObj{};
    host::CosObj names = host::cosDictGet(root, "Names");
    if (host::cosType(names) != host::CosType::Dict)
        return host::CosObj{};
    host::CosObj pages = host::cosDictGet(names, "Pages");
    return host::cosType(pages) == host::CosType::Dict ? pages : host::CosObj{};
}

void collectLeafNames(host::CosObj node, std::vector<StampNameRecord>& records) {
    host::CosObj names = host::cosDictGet(node, "Names");
    if (host::cosType(names) != host::CosType::Array)
        return;
    const std::size_t count = host::cosArrayLength(names);
    const host::PDDoc doc = host::pdDocFromCosDoc(host::cosDocOf(node));
    // Keys sit at even indexes and their pages right after them. Testing i + 1 leaves out a last
    // key without a value: of 5 elements the pairs at 0 and 2 are read. An empty array gives
    // nothing, with no unsigned underflow from count - 1.
    for (std::size_t i = 0; i + 1 < count; i += 2) {
        host::CosObj key = host::cosArrayGet(names, i);
        String text;
        if (!pdflkit::readCosValue(text, key))
            continue;
        const int page = host::pdDocPageNumberOf(doc, host::cosArrayGet(names, i + 1));
        records.push_back(StampNameRecord{key, static_cast<int32_t>(i), page});
    }
}

// depth counts the nodes from the root down to node, node included; read
// holds every node read so far, so that a kid listed in several places (or
// above itself) is read once. A node too deep to read here stays unread, so
// that a shallower place may read it.
void collectNamesBelow(host::CosObj node, int depth, std::set<host::CosObj>& read,
                       std::vector<StampNameRecord>& records) {
    host::CosObj kids = host::cosDictGet(node, "Kids");
    const bool isLeaf = host::cosType(kids) != host::CosType::Array;
    // The limit stops the descent, not the reading of names: at depth 65 a leaf still gives its
    // names, while a node with kids gives nothing.
    if (!isLeaf && depth > kMaxNameTreeDepth)
        return;
    // The node is marked before its kids are visited, so that a kid pointing back to it is
    // recognised during the descent.
    read.insert(node);
    if (isLeaf) {
        collectLeafNames(node, records);
        return;
    }
    const std::size_t count = host::cosArrayLength(kids);
    for (std::size_t i = 0; i < count; ++i) {
        host::CosObj kid = host::cosArrayGet(kids, i);
        if (host::cosType(kid) == host::CosType::Dict && read.count(kid) == 0)
            collectNamesBelow(kid, depth + 1, read, records);
    }
}

} // namespace

const StampCatalog& getStampCatalog() {
    // The environment variable behind stampFolder therefore counts as it stands at the first call;
    // a later change does not reach this catalogue.
    static const StampCatalog catalog = [] {
        StampCatalog built;
        loadStampCatalog(built);
        return built;
    }();
    return catalog;
}

String stampFolder() {
    return folderWithSlash(commonDataFolder()) + "GeoStamps";
}

void loadStampCatalog(StampCatalog& catalog) {
    clearStampCatalog(catalog);
    const String folder = stampFolder();
    // The walk below reads what lies in subfolders, so the PDFs directly in the stamp folder need
    // this call of their own.
    addStampFolder(folder, catalog);
    walkStampSubfolders(folder, catalog);
}

void clearStampCatalog(StampCatalog& catalog) {
    catalog.clear();
}

void addStampFolder(const String& folder, StampCatalog& catalog) {
    const String dir = folderWithSlash(folder);
    toolkit::StringVec files;
    toolkit::listFiles("pdf", files, dir);
    for (uint32_t i = 0; i < files.count(); ++i)
        addStampFile(dir + files[i], catalog);
}

namespace {

// The folders already walked, by device and inode: a symbolic link back to
// a folder above would otherwise make the walk read the same files again
// and again, ever deeper.
using WalkedFolders = std::set<std::pair<dev_t, ino_t>>;

// False means "do not enter", either because the folder was seen before or because stat failed, as
// for a dangling link. stat follows links, so a link and its target give the same pair.
bool firstVisit(const String& folder, WalkedFolders& walked) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return false;
    return walked.emplace(info.st_dev, info.st_ino).second;
}

void walkSubfolders(const String& folder, StampCatalog& catalog, WalkedFolders& walked) {
    const String dir = folderWithSlash(folder);
    toolkit::StringVec files, folders;
    toolkit::listDirectory(files, folders, dir);
    for (uint32_t i = 0; i < folders.count(); ++i) {
        const String subfolder = dir + folders[i];
        // The folder is marked before it is read and entered; a link deeper down that leads back
        // here is then skipped.
        if (!firstVisit(subfolder, walked))
            continue;
        addStampFolder(subfolder, catalog);
        walkSubfolders(subfolder, catalog, walked);
    }
}

} // namespace

void walkStampSubfolders(const String& folder, StampCatalog& catalog) {
    WalkedFolders walked;
    // Marks the starting folder too, so that a link to it from below does not read its PDFs again.
    // The result does not matter here, since the walk goes ahead either way.
    firstVisit(folder, walked);
    walkSubfolders(folder, catalog, walked);
}

void addStampFile(const String& path, StampCatalog& catalog) {
    StampCatalogEntry entryTemplate;
    entryTemplate.path = path;
    pdflkit::RoPdf pdf(path);
    const host::PDDoc doc = pdf.document();
    if (!doc)
        return;
    // The file's entries join the catalogue only once it was read whole.
    StampCatalog entries;
    try {
        entryTemplate.title = documentTitle(doc);
        std::vector<StampNameRecord> records;
        host::CosObj tree = pagesNameTree(doc);
        // Without a tree the records stay empty and no entry is made.
        if (host::cosType(tree) == host::CosType::Dict)
            collectStampNames(tree, records);
        addStampEntries(entryTemplate, records, entries);
    } catch (const host::Error&) {
        return;
    }
    catalog.insert(catalog.end(), entries.begin(), entries.end());
}

void collectStampNames(host::CosObj node, std::vector<StampNameRecord>& records) {
    // The set lives for one call, so nodes of one document are not mixed with those of the next.
    std::set<host::CosObj> read;
    collectNamesBelow(node, 1, read, records);
}

void addStampEntries(const StampCatalogEntry& entryTemplate, std::vector<StampNameRecord>& records,
                     StampCatalog& catalog) {
    std::stable_sort(records.begin(), records.end(),
                     [](const StampNameRecord& a, const StampNameRecord& b) { return a.page < b.page; });
    // One entry is reused for the whole loop: title and path stay from the template, while name,
    // label and page are overwritten before each copy is appended.
    StampCatalogEntry entry = entryTemplate;
    for (const StampNameRecord& record : records) {
        String text;
        pdflkit::readCosValue(text, record.name);
        toolkit::StringVec parts;
        toolkit::Splitter('=', false, text).toVec(parts);
        // A page name without '=' is no stamp. "F1=Flag=old" gives the name "F1" and the label
        // "Flag"; the third part is dropped.
        if (parts.count() < 2)
            continue;
        entry.name = parts[0];
        entry.label = parts[1];
        entry.page = record.page;
        catalog.push_back(entry);
    }
}

} // namespace vantorel::acrokit
