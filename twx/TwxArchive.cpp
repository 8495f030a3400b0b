/*
 * Holds a store's resources in a map by name, beside a list of the names and a table of each
 * name's places in that list; adding, renaming and removing have to change all three together. A
 * lookup tries the held resources first and then the source: a folder archive loads the file from
 * disk, while a package archive has nothing more to give, as its entries became resources on
 * opening. Opening a package checks the bounds, collects the entry records, picks the main
 * document and only then makes resources of the rest. Document trees are parsed when first asked
 * for and kept.
 */
#include "twx/TwxArchive.h"

#include "toolkit/Config.h"
#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlDepth.h"
#include "toolkit/zip/SharedZipReader.h"
#include "toolkit/zip/ZipEntry.h"
#include "twx/TwxFiles.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vantorel::twx {

using toolkit::String;

namespace {

const char* const kResourceLogger = "vantorel::twx::FileTwxArchive::doGetResource";
const char* const kSaveLogger = "vantorel::twx::FileTwxArchive::saveResources";
const char* const kIconFolder = "Symbology";
const char* const kIconFile = "default_icon.png";

// Tells only equal (0) from different (1), so it can serve a search but not a sort.
int sameName(const String* key, const String* element) {
    return key->compare(*element) == 0 ? 0 : 1;
}

bool isRegularFile(const String& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts and a folder does not. The
    // empty path that safePathBelow gives for a refused name ends here as false.
    return !path.isEmpty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Swaps byte for byte, so a position found in the result is also valid in the original text;
// folder() relies on this.
std::string withSlashes(std::string text) {
    for (char& c : text)
        c = c == '\\' ? '/' : c;
    return text;
}

// Names of zip entries are bytes as stored, not always UTF-8: the name
// helpers here work on bytes.

// The text after the last "." of the file name; empty without one.
std::string extensionOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/readme" has its dot at 1 and its slash
    // at 3, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return name.substr(dot + 1);
}

// The file name without folder and without its extension.
std::string stemOf(const std::string& name) {
    // Looks for "/" alone, so callers pass the text through withSlashes first. Only the last
    // extension goes: "maps/plan.v2.twx" gives "plan.v2".
    const size_t slash = name.rfind('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

bool isFolderEntry(const String& name) {
    const std::string text = name.toStdString();
    return text.empty() || text.back() == '/' || text.back() == '\\';
}

// How an entry ranks as the package's main document: a .twx named like the
// package, then any .twx, then a .kml; kNotMainDocument for the rest.
constexpr int kNotMainDocument = ZipTwxArchive::kNoDocumentRank;

int mainDocumentRank(const String& entryName, const std::string& packageStem) {
    if (isFolderEntry(entryName))
        return kNotMainDocument;
    const std::string name = withSlashes(entryName.toStdString());
    const std::string extension = extensionOf(name);
    // The folder plays no part in the rank: for a package with the stem "plan", "docs/plan.twx"
    // ranks 0, "other.twx" 1, "a.kml" 2 and "logo.png" 3. Extensions are compared exactly, case
    // included.
    if (extension == "twx")
        return stemOf(name) == packageStem ? 0 : 1;
    return extension == "kml" ? 2 : kNotMainDocument;
}

// The bytes of a document entry as text for the XML readers.
std::string_view documentText(const toolkit::ZipEntry& entry) {
    // The view only borrows the entry's bytes, so the entry must outlive it.
    return std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size());
}

// The entry of the best ranked main document that can be read; null when
// there is none. Its record is cleared, as are those of candidates found
// damaged: neither is a resource. A candidate past the store bound, or one
// that would take the search past its bound, is not read: refusal says
// why, and there is no main document.
std::unique_ptr<toolkit::ZipEntry> readMainDocument(toolkit::SharedZipReader& reader,
                                                    std::vector<std::optional<toolkit::ZipEntryRecord>>& records,
                                                    const std::string& packageStem, toolkit::ZipRefusal& refusal) {
    // Bytes of the candidates found damaged so far, as their records give
    // them (the reader never hands out more).
    uint64_t searched = 0;
    // One pass over the records for each rank, so a better rank wins wherever it stands, and
    // within a rank the earlier entry wins. In a package with the stem "plan", "plan.twx" at index
    // 5 is tried before "other.twx" at index 0.
    for (int rank = 0; rank < kNotMainDocument; ++rank) {
        for (uint32_t i = 0; i < records.size(); ++i) {
            if (!records[i] || mainDocumentRank(records[i]->name, packageStem) != rank)
                continue;
            const String& name = records[i]->name;
            // A copy, because the record is reset below, before a damaged candidate's size is
            // added to searched. The reference to the name must not be used after that reset
            // either.
            const uint64_t size = records[i]->size;
            refusal = ZipTwxArchive::storeSizeRefusal(reader.path(), i, name, size);
            // Asked second, so an entry too large by itself is reported as such and not as a
            // search that ran too long.
            if (!refusal)
                refusal = ZipTwxArchive::storeSearchRefusal(reader.path(), i, name, searched, size);
            if (refusal)
                return nullptr;
            std::unique_ptr<toolkit::ZipEntry> entry = reader.entry(i);
            records[i].reset();
            if (entry)
                return entry;
            searched += size;
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

TwxArchive::TwxArchive() : resources_(1.0, true), names_(-1, 16, true, &sameName) {}

TwxArchive::~TwxArchive() {
    // Detaching comes first, while the resources still exist: clear deletes them, and none should
    // be left observed by an archive that is going away.
    resources_.forEachPair([this](const String&, TwxResource* resource) { resource->detach(this); });
    resources_.clear();
}

void TwxArchive::update(toolkit::Subject* source, toolkit::EventArgs* args) {
    auto* changed = dynamic_cast<toolkit::ChangedEventArgs<String>*>(args);
    if (!changed || changed->code != TwxResource::kNameChanged || !changed->value || !changed->changed)
        return;
    // The event only points to the two names, so both are copied before the map and the list
    // change.
    const String oldName = *static_cast<String*>(changed->changed);
    const String newName = *changed->value;
    TwxResource* resource = resources_.find(oldName);
    // The resource held under the old name must be the one that sent the event; otherwise another
    // resource would be moved to a name that is not its own.
    if (!resource || resource != source)
        return;
    resources_.remove(oldName);
    resources_.put(newName, resource);
    uint32_t index = 0;
    if (findName(oldName, index)) {
        forgetPosition(oldName, index);
        // The cell is overwritten where it stands, so a renamed resource keeps its place in
        // names().
        String* cell = names_.at(index);
        *cell = newName;
        namePositions_.emplace(newName, index);
    }
}

bool TwxArchive::findName(const String& name, uint32_t& index) const {
    const auto [first, last] = namePositions_.equal_range(name);
    if (first == last)
        return false;
    index = first->second;
    // Equal keys come in no promised order, so the smallest place is searched for: places 4 and 1
    // give 1.
    for (auto at = first; at != last; ++at)
        index = std::min(index, at->second);
    return true;
}

void TwxArchive::forgetPosition(const String& name, uint32_t index) {
    const auto [first, last] = namePositions_.equal_range(name);
    for (auto at = first; at != last; ++at) {
        if (at->second == index) {
            // Erases this one pair only, since erasing by key would also lose the name's other
            // places. The erased iterator is invalid afterwards, hence the immediate return.
            namePositions_.erase(at);
            return;
        }
    }
}

bool TwxArchive::appendName(const String& name) {
    String* cell = toolkit::newStringCell(name);
    if (!cell)
        return false;
    if (!names_.append(cell)) {
        // The list did not take the cell, so it is still ours to delete.
        toolkit::deleteStringCell(cell);
        return false;
    }
    namePositions_.emplace(name, names_.count() - 1);
    return true;
}

TwxResource* TwxArchive::getResource(const String& name) {
    if (name.isEmpty())
        return nullptr;
    if (TwxResource* held = resources_.find(name))
        return held;
    if (name == kDefaultIconName) {
        auto* icon = new TwxResource(name, toolkit::commonFilesPath(kIconFolder) + kIconFile,
                                     resource_kinds::kPhoto);
        icon->setId(TwxUuid::nil());
        addResource(icon);
        return icon;
    }
    if (TwxResource* loaded = doGetResource(name)) {
        // A name can stand in names() without a resource (appendName). addResource refuses such a
        // name, and the loaded resource is then deleted, not handed out unowned.
        if (addResource(loaded))
            return loaded;
        delete loaded;
        return nullptr;
    }
    // Tries once more below the base location: with "docs", the name "a.png" becomes "docs/a.png".
    // That name begins with the base location, so the second call cannot recurse again.
    if (!name.startsWith(baseLocation_))
        return getResource(baseLocation_ + "/" + name);
    return nullptr;
}

bool TwxArchive::hasResource(const String& name) {
    if (name.isEmpty())
        return false;
    if (resources_.contains(name))
        return true;
    // With a base location only held resources count, and the source is asked only without one.
    // Unlike getResource, this loads nothing.
    if (!baseLocation_.isEmpty())
        return resources_.contains(baseLocation_ + "/" + name);
    return sourceHasResource(name);
}

bool TwxArchive::addResource(TwxResource* resource) {
    if (!resource)
        return false;
    const String name = resource->getName();
    // Checks the table of places and not the map, so a name appended without a resource counts as
    // taken too.
    if (namePositions_.count(name) > 0 || !appendName(name))
        return false;
    if (!resources_.put(name, resource)) {
        // The name just appended is the last one, so taking it off the end restores the list and
        // its table to what they were.
        const uint32_t last = names_.count() - 1;
        String* cell = nullptr;
        names_.removeAt(last, &cell);
        forgetPosition(name, last);
        toolkit::deleteStringCell(cell);
        return false;
    }
    // Attached only once both containers hold the resource, so a refused one goes back to the
    // caller without this archive observing it.
    resource->attach(this);
    return true;
}

TwxResource* TwxArchive::removeResource(const String& name) {
    TwxResource* resource = nullptr;
    if (!resources_.remove(name, &resource))
        return nullptr;
    uint32_t index = 0;
    if (findName(name, index)) {
        String* cell = names_.at(index);
        const uint32_t last = names_.count() - 1;
        forgetPosition(name, index);
        // The last name takes the removed one's place.
        if (index != last) {
            // Filling the gap with the last name changes one other place in the table, where
            // closing it up would shift every later one. Removing b from a, b, c, d has index 1
            // and last 3: d comes off the end, b's cell comes out, d goes in at 1, leaving a, d,
            // c. The end goes first, while last is still its index.
            String* moved = nullptr;
            names_.removeAt(last, &moved);
            names_.removeAt(index);
            names_.insertAt(index, moved);
            forgetPosition(*moved, last);
            namePositions_.emplace(*moved, index);
        } else {
            names_.removeAt(index);
        }
        toolkit::deleteStringCell(cell);
    }
    resource->detach(this);
    return resource;
}

// ---------------------------------------------------------------------------

FileTwxArchive::FileTwxArchive(const String& path) : path_(path) {
    sourcePath_ = path;
}

FileTwxArchive::~FileTwxArchive() = default;

bool FileTwxArchive::isOpen() const {
    return !path_.isEmpty() && toolkit::checkAccess(path_, 0) == 0;
}

TwxCollection<String>* FileTwxArchive::saveResources(TwxStore& store, const String& folder) {
    // Attachments are added before anything is written, so a name whose writing fails is attached
    // as well.
    for (const String* name : names())
        store.addAttachment(TwxRef(*name, ""));
    return writeResources(folder, store.getSourcePath());
}

TwxCollection<String>* FileTwxArchive::writeResources(const String& folder, const String& skippedName) {
    auto* errors = new TwxCollection<String>(true, &compareStringItems);
    for (const String* cell : names()) {
        const String name = *cell;
        TwxResource* resource = resources_.find(name);
        // A placeholder for a linked file that was missing has no bytes:
        // writing it would put an empty file over a real one of that name.
        if (!resource || name == skippedName || !resource->data())
            continue;
        const String target = safePathBelow(folder, name);
        if (target.isEmpty()) {
            // A name that would write outside the folder: refused, reported.
            toolkit::Logger::get(kSaveLogger)
                ->warning(String::format("Refused resource name outside the folder: %s", name.c_str()), __func__,
                          __LINE__);
            appendText(*errors, String::format(toolkit::translate("Error saving: %s"), (folder + name).c_str()));
            continue;
        }
        // A failed write is noted and the loop goes on, so one bad target does not keep the
        // remaining resources from being written.
        if (!resource->saveTo(target))
            appendText(*errors, String::format(toolkit::translate("Error saving: %s"), target.c_str()));
    }
    return errors;
}

TwxArchive* FileTwxArchive::clone() const {
    // Starts afresh from the path: resources added since, the label and the creation and
    // modification texts are not carried over.
    return new FileTwxArchive(path_);
}

TiXmlDocument* FileTwxArchive::getDocument() {
    if (!document_) {
        document_ = std::make_unique<TiXmlDocument>();
        // The load's outcome is not passed on from here. The tree is kept either way, so later
        // calls return it without reading the file again.
        toolkit::TiXmlLoad::fromFile(*document_, path_);
    }
    return document_.get();
}

String FileTwxArchive::folder() const {
    const std::string text = path_.toStdString();
    // Only the search sees converted slashes; the cut is made in the original text, so
    // "maps\a.twx" gives "maps\" with its own separator.
    const size_t slash = withSlashes(text).rfind('/');
    return slash == std::string::npos ? String("./") : String(text.substr(0, slash + 1));
}

TwxResource* FileTwxArchive::doGetResource(const String& name) {
    const String filePath = safePathBelow(folder(), name);
    if (filePath.isEmpty()) {
        toolkit::Logger::get(kResourceLogger)
            ->warning(String::format("Refused resource name outside the folder: %s", name.c_str()), __func__,
                      __LINE__);
        return nullptr;
    }
    auto resource = std::make_unique<MemFileTwxResource>(filePath);
    if (!resource->isLoaded()) {
        toolkit::Logger::get(kResourceLogger)
            ->warning(String::format("Could not find resource: %s", filePath.c_str()), __func__, __LINE__);
        return nullptr;
    }
    resource->setId(TwxUuid());
    // The resource was made from the full file path. It takes the requested name before
    // addResource reads it, because that name becomes its key.
    resource->setName(name);
    return resource.release();
}

bool FileTwxArchive::sourceHasResource(const String& name) const {
    if (name.isEmpty())
        return false;
    return isRegularFile(safePathBelow(folder(), name));
}

// ---------------------------------------------------------------------------

ZipTwxArchive::ZipTwxArchive(const String& packagePath) : FileTwxArchive(packagePath), zipPath_(packagePath) {
    if (packagePath.isEmpty() || toolkit::checkAccess(packagePath, 0) != 0) {
        message_ = toolkit::translate("File not found");
        return;
    }
    auto reader = std::make_shared<toolkit::SharedZipReader>(packagePath);
    // Bounds are checked against the directory: any entry refused by one
    // refuses the package before anything is read.
    if (reader->boundsRefusal()) {
        refusal_ = reader->boundsRefusal();
        message_ = refusal_.text();
        ok_ = false;
        return;
    }
    if (reader->entryCount() == 0) {
        message_ = toolkit::translate("The application could not open the archive file");
        ok_ = false;
        return;
    }
    // Entries whose directory record cannot be read are left out.
    std::vector<std::optional<toolkit::ZipEntryRecord>> records(reader->entryCount());
    for (uint32_t i = 0; i < reader->entryCount(); ++i) {
        toolkit::ZipEntryRecord record;
        // An unreadable record leaves its slot empty and does not shift the others: the slot
        // number is the entry index that the reader and ZipTwxResource are given.
        if (reader->entryRecord(i, record))
            records[i] = std::move(record);
    }
    if (std::unique_ptr<toolkit::ZipEntry> document =
            readMainDocument(*reader, records, stemOf(withSlashes(packagePath.toStdString())), refusal_))
        takeMainDocument(std::move(document));
    // Finding no main document is not a refusal by itself: the package then still opens, and its
    // entries become resources.
    if (refusal_) {
        toolkit::Logger::get(kResourceLogger)->warning(refusal_.text(), __func__, __LINE__);
        message_ = refusal_.text();
        ok_ = false;
        return;
    }
    // The main document's record and those of damaged candidates were reset by the search, so the
    // empty slots skipped here include them.
    for (uint32_t i = 0; i < records.size(); ++i) {
        if (!records[i] || isFolderEntry(records[i]->name))
            continue;
        auto* resource = new ZipTwxResource(reader, i, *records[i]);
        if (!addResource(resource))
            delete resource;  // a second entry of the same name
    }
}

int ZipTwxArchive::documentRank(const String& entryName, const String& packagePath) {
    return mainDocumentRank(entryName, stemOf(withSlashes(packagePath.toStdString())));
}

toolkit::ZipRefusal ZipTwxArchive::storeSizeRefusal(const String& packagePath, uint32_t index,
                                                    const String& entryName, uint64_t size) {
    // The bound itself is allowed: 33554432 bytes pass, one more is refused.
    if (size <= kMaxStoreSize)
        return toolkit::ZipRefusal();
    return toolkit::ZipRefusal::ofEntry(
        packagePath, index, entryName, toolkit::ZipRefusalCause::kEntryTooLarge,
        String::format("the package's store holds %llu bytes, more than the %llu a store may hold",
                       (unsigned long long)size, (unsigned long long)kMaxStoreSize));
}

toolkit::ZipRefusal ZipTwxArchive::storeSearchRefusal(const String& packagePath, uint32_t index,
                                                      const String& entryName, uint64_t searched, uint64_t size) {
    // Written as a subtraction because searched + size could overflow, and the first test keeps
    // the subtraction from going below zero. With a bound of 32 MiB and 20 searched, a candidate
    // of 12 passes (20 <= 20) and one of 13 is refused (20 > 19).
    if (size <= kMaxStoreSearchSize && searched <= kMaxStoreSearchSize - size)
        return toolkit::ZipRefusal();
    return toolkit::ZipRefusal::ofEntry(
        packagePath, index, entryName, toolkit::ZipRefusalCause::kTotalTooLarge,
        String::format("the package's damaged store entries before it hold %llu bytes; with its %llu, finding the "
                       "store would read more than the %llu bytes a store may hold",
                       (unsigned long long)searched, (unsigned long long)size,
                       (unsigned long long)kMaxStoreSearchSize));
}

void ZipTwxArchive::takeMainDocument(std::unique_ptr<toolkit::ZipEntry> entry) {
    documentEntry_ = std::move(entry);
    // From here on path_ is the entry's name inside the package; the package's own path stays in
    // zipPath_.
    path_ = documentEntry_->name();
    // Nothing reads a document refused for its depth: the package is.
    if (toolkit::TiXmlLoad::refusesForDepth(documentText(*documentEntry_)))
        message_ = path_ + ": " + toolkit::xmlTooDeepMessage().c_str();
    const std::string name = withSlashes(path_.toStdString());
    const size_t slash = name.rfind('/');
    // Kept without its final slash, as the lookups add one: "docs/plan.twx" gives "docs". A
    // document at the package's root leaves the base location empty.
    if (slash != std::string::npos)
        baseLocation_ = String(name.substr(0, slash));
}

ZipTwxArchive::~ZipTwxArchive() = default;

TwxCollection<String>* ZipTwxArchive::saveResources(TwxStore&, const String&) {
    return new TwxCollection<String>(true, &compareStringItems);
}

TwxArchive* ZipTwxArchive::clone() const {
    // Opens the package again by zipPath_, since path_ may by now name an entry.
    return new ZipTwxArchive(zipPath_);
}

TwxResource* ZipTwxArchive::doGetResource(const String& name) {
    // Reached only for names not held. With a base location, a missing name is usually logged
    // twice: as asked, and again when getResource retries it below that location.
    toolkit::Logger::get(kResourceLogger)
        ->warning(String::format("Could not find resource: %s", name.c_str()), __func__, __LINE__);
    return nullptr;
}

bool ZipTwxArchive::sourceHasResource(const String&) const {
    return false;
}

TiXmlDocument* ZipTwxArchive::getDocument() {
    if (!document_ && documentEntry_) {
        document_ = std::make_unique<TiXmlDocument>();
        toolkit::TiXmlLoad::fromBytes(*document_, documentText(*documentEntry_));
        // Parsing from bytes involves no file name, so the document is given the entry's name as
        // its value, where TinyXML keeps a document's file name.
        document_->SetValue(documentEntry_->name().c_str());
    }
    return document_.get();
}

} // namespace vantorel::twx
