// The TWX converter's reading walk: import of a file, recognition, the
// pull-reader walk over the document and its folders, the header with the
// repair of old packages, and the steps that finish a document.

#include "twx/TwxXmlConverter.h"

#include "toolkit/OptionSet.h"
#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlCutShort.h"
#include "toolkit/xml/XmlElementView.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxArchive.h"
#include "twx/TwxConsolidator.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxResource.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxStore.h"
#include "twx/TwxTime.h"
#include "twx/TwxXmlReadSession.h"
#include "twx/TwxBuiltinSchemas.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <limits>
#include <fcntl.h>
#include <string>
#include <typeinfo>

namespace vantorel::twx {

using toolkit::String;
using toolkit::translate;
using toolkit::XmlElementView;
using toolkit::XmlReader;

namespace {

constexpr const char* kRootName = "twx";
constexpr const char* kDocumentName = "Document";
constexpr const char* kFolderName = "Folder";
constexpr const char* kPlacemarkName = "Placemark";

// At most limit bytes from the start of the file.
std::string fileStart(const String& path, size_t limit) {
    std::string bytes;
    std::FILE* file = toolkit::openFile(path, "rb");
    if (!file)
        return bytes;
    bytes.resize(limit);
    bytes.resize(std::fread(&bytes[0], 1, limit, file));
    toolkit::closeFile(file);
    return bytes;
}

// Takes the prefix off every element name of the tree that carries it.
// Iterative: the tree may be as deep as the reader allows.
void dropPrefix(TiXmlElement& root, const std::string& prefix) {
    TiXmlElement* element = &root;
    while (element) {
        const char* name = element->Value();
        if (std::strncmp(name, prefix.c_str(), prefix.size()) == 0)
            element->SetValue(std::string(name + prefix.size()).c_str());
        if (TiXmlElement* child = element->FirstChildElement()) {
            element = child;
            continue;
        }
        while (element && element != &root && !element->NextSiblingElement())
            element = element->Parent() ? element->Parent()->ToElement() : nullptr;
        element = element && element != &root ? element->NextSiblingElement() : nullptr;
    }
}

// The slot of a markup directly under `Document`: the store's first folder,
// or none yet.
TwxXmlConverter::FolderSlot firstFolderSlot(TwxStore& store) {
    const auto& folders = store.provider().collections();
    TwxXmlConverter::FolderSlot slot;
    slot.folder = folders.count() > 0 ? folders.itemAt(0) : nullptr;
    return slot;
}

// The UTC time of a file time as an ISO time text.
String isoTextOf(std::time_t seconds) {
    std::tm fields{};
    if (!gmtime_r(&seconds, &fields))
        return String();
    return formatIsoTimestampFields(fields);
}

// The file's creation time (its birth time where the file system keeps one,
// else its last status change) and last-write time; false when the file
// does not open.
bool fileTimes(const String& path, String& created, String& modified) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME | STATX_CTIME, &info) != 0)
        return false;
    std::FILE* file = toolkit::openFile(path, "rb");
    if (!file)
        return false;
    toolkit::closeFile(file);
    const bool hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    created = isoTextOf(std::time_t(hasBirth ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec));
    modified = isoTextOf(std::time_t(info.stx_mtime.tv_sec));
    return true;
}

} // namespace

// ------------------------------------------------------------ the converter

TwxXmlConverter::TwxXmlConverter() = default;
TwxXmlConverter::~TwxXmlConverter() = default;

String TwxXmlConverter::getDescription() const {
    return String("TwxXmlConverter");
}

String TwxXmlConverter::getFormatName() const {
    return kTwxFormatName;
}

String TwxXmlConverter::getOptionsHelp() const {
    return String();
}

bool TwxXmlConverter::importStore(TwxImporter::Opts& options, TwxStore& store) {
    constexpr const char* kFailure = "The application failed to load: ";
    const String path = options.source.text();
    options.refused = false;
    const bool read = answerFailureInstead(options.message, kFailure, [&] {
        const toolkit::OptionSet optionWords(String("ie ") + options.options);
        store.setFormsAsData(optionWords.getBool("formsAsData", store.formsAsData()));
        // The read counts what it leaves out in the options' report.
        struct ReportScope {
            ~ReportScope() { slot = nullptr; }
            TwxImportReport*& slot;
        } reportScope{report_ = &options.report};
        bool documentRead = false;
        try {
            documentRead = readDocument(path, store, options.boundExpansion);
        } catch (const TwxRefusal&) {
            options.refused = true;
            throw;
        }
        if (documentRead) {
            TwxConsolidator::instance().consolidate(store);
            return true;
        }
        options.message = String(translate(kFailure)) + translate("Problem loading TWX document.");
        return false;
    });
    // The parser's words for a file cut short name no cause ("Extra content
    // at the end of the document", "Error document empty.").
    int lastLine = 0;
    if (!read && toolkit::xmlFileCutShort(path, lastLine))
        options.message = String(translate(kFailure)) +
                          String::format(translate("The file %s ends at line %d, before its document does."),
                                         path.c_str(), lastLine);
    return read;
}

// A refused document leaves the caller's store as it was. A blank store is
// read into directly and made blank again when the read fails. Into any
// other store the document is read twice: first on trial into a scratch
// store that keeps no markups, which shows whether the whole of it reads,
// then into the caller's store, following the rules of reading into a store
// that already holds markups exactly.
bool TwxXmlConverter::readDocument(const String& path, TwxStore& store, bool bounded) {
    if (toolkit::checkAccess(path, 0) != 0)
        throw TwxException(String::format(translate("The application cannot find file: %s"), path.c_str()));
    // A file that needs no repair (the usual case) is read from disk as the
    // reader goes, never held whole; another one is read whole and
    // repaired first. An empty file takes the second way too: the readers
    // over memory and over a file refuse it with different messages.
    std::string fileBytes;
    std::string repairs;
    std::string_view bytes;
    struct stat info {};
    const bool fromDisk = stat(path.c_str(), &info) == 0 && info.st_size > 0 && toolkit::xmlFileNeedsNoRepair(path);
    if (!fromDisk) {
        if (!toolkit::readWholeFile(path, fileBytes))
            throw TwxException(String::format(translate("The application cannot find file: %s"), path.c_str()));
        bytes = toolkit::repairedXmlText(fileBytes, repairs);
        if (bytes.size() > std::numeric_limits<unsigned>::max())
            return false;
    }

    auto newReader = [&] {
        return fromDisk ? std::make_unique<XmlReader>(path)
                        : std::make_unique<XmlReader>(bytes.data(), unsigned(bytes.size()), path);
    };
    if (bounded) {
        const String refusal = expansionRefusal(measureExpansion(*newReader()), path);
        if (!refusal.isEmpty())
            throw TwxRefusal(refusal);
    }
    auto readInto = [&](TwxStore& target) {
        target.setArchive(new FileTwxArchive(path));
        std::unique_ptr<XmlReader> reader = newReader();
        target.setSourcePath(path);
        return readStore(*reader, target);
    };
    if (store.isBlank()) {
        TwxStore::BlankCheckpoint checkpoint(store);
        if (!readInto(store))
            return false;
        checkpoint.commit();
        return true;
    }
    {
        TwxStore scratch;
        scratch.setFormsAsData(store.formsAsData());
        struct TrialScope {
            explicit TrialScope(bool& flag) : flag_(flag) { flag_ = true; }
            ~TrialScope() { flag_ = false; }
            bool& flag_;
        } trial(trialRead_);
        if (!readInto(scratch))
            return false;
    }
    return readInto(store);
}

bool TwxXmlConverter::canImport(TwxImporter::Opts& options) {
    // The first element is enough to tell the format; the start of the
    // text is read and repaired as the reader would.
    constexpr size_t kPrefixBytes = 64 * 1024;
    std::string start;
    if (options.sourceResource) {
        const TwxResource& resource = *options.sourceResource;
        const auto* data = reinterpret_cast<const char*>(resource.data());
        start.assign(data ? data : "", data ? std::min<size_t>(resource.size(), kPrefixBytes) : 0);
    } else if (!options.source.text().isEmpty()) {
        start = fileStart(options.source.text(), kPrefixBytes);
    }
    const String format = getFormatName();
    if (startsWithRoot(toolkit::repairXmlText(start)) || options.formatName == format) {
        options.formatName = format;
        return true;
    }
    return false;
}

bool TwxXmlConverter::startsWithRoot(const std::string& text) {
    try {
        XmlReader reader(text.data(), unsigned(text.size()), String("document"));
        std::string prefix;
        return moveToFirstElement(reader) && isRootElement(reader, prefix);
    } catch (const common::Exception&) {
        // Not XML up to its first element: not a document this reader takes.
    } catch (const std::exception&) {
        // Out of memory for the reader: not recognised either.
    }
    return false;
}

bool TwxXmlConverter::importResource(TwxResource& resource, TwxStore& store) {
    const auto* data = reinterpret_cast<const char*>(resource.data());
    std::string repairs;
    const std::string_view bytes =
        toolkit::repairedXmlText(std::string_view(data ? data : "", data ? resource.size() : 0), repairs);
    XmlReader reader(bytes.data(), unsigned(bytes.size()), String());
    const bool read = readStore(reader, store);
    TwxConsolidator::instance().consolidate(store);
    return read;
}

// ------------------------------------------------------------ the walk

bool TwxXmlConverter::readStore(XmlReader& reader, TwxStore& store) {
    TwxXmlReadSession session;
    session.trial = trialRead_;
    session.report = report_;
    const TwxXmlReadSession::Scope scope(session_, session);
    if (!readHeader(store, reader))
        return false;
    if (reader.isEmptyElement()) {
        finishDocument(store);
        return true;
    }
    // The reader stands on `Document`, or on a root that holds the
    // document's children itself: the children of its `Document` children
    // are then the document's too.
    const String outerName = elementName(reader);
    const bool rootIsDocument = outerName != kDocumentName;
    bool inDocument = false;
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type != XmlReader::Element && type != XmlReader::EndElement) {
            moved = reader.read();
            continue;
        }
        const String name = elementName(reader);
        if (type == XmlReader::Element && name == kFolderName) {
            if (!readFolder(reader, store))
                return false;
            moved = reader.read();
        } else if (type == XmlReader::Element && rootIsDocument && !inDocument && name == kDocumentName) {
            inDocument = !reader.isEmptyElement();
            moved = reader.read();
        } else if (type == XmlReader::Element) {
            if (!readChildElement(reader, store, nullptr))
                return false;
            moved = reader.next();
        } else if (inDocument && name == kDocumentName) {
            inDocument = false;
            moved = reader.read();
        } else if (name == outerName) {
            finishDocument(store);
            return true;
        } else {
            moved = reader.read();
        }
    }
    return false;
}

bool TwxXmlConverter::readFolder(XmlReader& reader, TwxStore& store) {
    FolderSlot slot;
    // "<Folder/>" has no end element: nothing inside, nothing made.
    if (reader.isEmptyElement())
        return true;
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::Element) {
            if (!readChildElement(reader, store, &slot))
                return false;
            moved = reader.next();
        } else if (type == XmlReader::EndElement) {
            return elementName(reader) == kFolderName;
        } else {
            moved = reader.read();
        }
    }
    return true;
}

String TwxXmlConverter::elementName(XmlReader& reader) const {
    String name = reader.name();
    const std::string& prefix = session_->elementPrefix;
    if (!prefix.empty() && name.startsWith(prefix.c_str()))
        name = name.substring(unsigned(prefix.size()));
    return name;
}

std::unique_ptr<TiXmlElement> TwxXmlConverter::currentTree(XmlReader& reader) const {
    std::unique_ptr<TiXmlElement> tree = reader.elementTree(toolkit::TiXmlWhiteSpace::Keep);
    if (tree && !session_->elementPrefix.empty())
        dropPrefix(*tree, session_->elementPrefix);
    return tree;
}

void TwxXmlConverter::dropElementPrefix(const std::string& prefix) {
    session_->elementPrefix = prefix;
}

bool TwxXmlConverter::readsMarkupViews() const {
    return typeid(*this) == typeid(TwxXmlConverter);
}

// A markup is read from a view of the reader's nodes; every other element,
// and a markup the view cannot stand for, from its tree.
bool TwxXmlConverter::readChildElement(XmlReader& reader, TwxStore& store, FolderSlot* slot) {
    session_->line = reader.lineNumber();
    std::unique_ptr<TiXmlElement> element;
    if (!readsMarkupViews()) {
        element = currentTree(reader);
    } else if (const XmlElementView placemark = reader.elementView(kPlacemarkName, element)) {
        FolderSlot documentSlot = slot ? FolderSlot() : firstFolderSlot(store);
        readPlacemarkOf(store, slot ? *slot : documentSlot, placemark);
        return true;
    }
    if (!element)
        return true;
    return slot ? readFolderChild(store, *slot, *element) : readDocumentChild(store, *element);
}

bool TwxXmlConverter::readHeader(TwxStore& store, XmlReader& reader) {
    if (!readRoot(reader, kRootName))
        return false;
    const String version = reader.getAttribute("version");
    store.setVersion(version.isEmpty() ? store_versions::v1_1() : toolkit::VersionNumber::parse(version.c_str()));
    if (!moveToDocument(reader))
        return false;
    repairLegacyPackage(store);
    return true;
}

bool TwxXmlConverter::moveToFirstElement(XmlReader& reader) {
    bool moved = reader.read();
    while (moved && reader.nodeType() != XmlReader::Element)
        moved = reader.read();
    return moved;
}

bool TwxXmlConverter::readRoot(XmlReader& reader, const char* rootName) {
    return moveToFirstElement(reader) && reader.name() == rootName;
}

bool TwxXmlConverter::isRootElement(XmlReader& reader, std::string& prefix) {
    prefix.clear();
    return isTwxRoot(reader);
}

bool TwxXmlConverter::isTwxRoot(XmlReader& reader) {
    return reader.name() == kRootName;
}

bool TwxXmlConverter::moveToDocument(XmlReader& reader) {
    // Elements before the first Document are skipped with their content.
    return reader.enterChild(kDocumentName);
}

// Packages of version 1.0 and older stored resources without content types
// and outside their kinds' folders.
void TwxXmlConverter::repairLegacyPackage(TwxStore& store) {
    if (store_versions::compare(store.version(), store_versions::v1_0()) > 0)
        return;
    auto* package = dynamic_cast<ZipTwxArchive*>(&store.archive());
    if (!package)
        return;
    // Renaming changes the archive's name list: walk a copy of it.
    std::vector<String> names;
    for (const String* name : package->names())
        names.push_back(*name);
    for (const String& name : names) {
        TwxResource* resource = package->getResource(name);
        if (!resource)
            continue;
        String contentType = resource->contentType();
        String newName = resource->getName();
        normaliseLegacyResource(contentType, newName);
        resource->setContentType(contentType);
        resource->setName(newName);
    }
}

bool TwxXmlConverter::readDocumentChild(TwxStore& store, const TiXmlElement& element) {
    const String name(element.Value());
    if (name == "Schema") {
        readSchemaElement(element, store);
    } else if (name == "CoordSys") {
        readCoordSysElement(store, element);
    } else if (name == "Style") {
        readStyleElement(store, element);
    } else if (name == "Form") {
        readForm(store, element);
    } else if (name == "ExtendedData") {
        readExtendedData(element, store, store);
    } else if (name == kPlacemarkName) {
        FolderSlot slot = firstFolderSlot(store);
        readPlacemark(store, slot, element);
    }
    return true;
}

bool TwxXmlConverter::readFolderChild(TwxStore& store, FolderSlot& slot, const TiXmlElement& element) {
    const String name(element.Value());
    if (name == "name") {
        if (!slot.folder)
            slot.folder = store.provider().getOrCreateCollection(elementText(element));
    } else if (name == "views") {
        readViews(store, slot, element);
    } else if (name == "link" || name == "content") {
        // Folder notes ("content") are read too: the writer writes them.
        TwixieCollection& folder = folderOf(store, slot);
        readLink(element, store, folder.attachments(), nullptr);
    } else if (name == kPlacemarkName) {
        readPlacemark(store, slot, element);
    }
    return true;
}

TwixieCollection& TwxXmlConverter::folderOf(TwxStore& store, FolderSlot& slot) {
    if (!slot.folder)
        slot.folder = store.provider().getOrCreateCollection(TwxUuid().toText());
    return *slot.folder;
}

void TwxXmlConverter::finishDocument(TwxStore& store) {
    store.consolidateStyles();
    if (store_versions::compare(store.version(), store_versions::v1_1()) <= 0)
        return;
    String text;
    store.getValue(text, schema_ids::kTwixie, "coordsys", String());
    const TwxCoordSys* chosen = nullptr;
    if (isValidSrsText(text))
        chosen = store.addCoordSys(TwxCoordSys(text));
    else
        chosen = &store.findCoordSys(TwxRef(normaliseReference(text)));
    if (chosen && chosen->type != 0)
        store.setDefaultCoordSys(*chosen);
}

// ------------------------------------------------------------ store time stamp

void ensureStoreTimestamp(TwxStore& store) {
    if (!store.getTimestamp().isEmpty())
        return;
    const TwxArchive& archive = store.archive();
    String created = archive.creationText();
    String modified = archive.modificationText();
    if ((created.isEmpty() || modified.isEmpty()) && !archive.sourcePath().isEmpty()) {
        String fileCreated, fileModified;
        if (fileTimes(archive.sourcePath(), fileCreated, fileModified)) {
            if (created.isEmpty())
                created = fileCreated;
            if (modified.isEmpty())
                modified = fileModified;
        }
    }
    // Without file times the store counts from now: an empty time stamp
    // would be filled in again, with another revision, for every markup.
    if (created.isEmpty())
        created = nowTimestamp();
    if (modified.isEmpty())
        modified = nowTimestamp();
    store.setTimestamp(created);
    store.addRevision(TwxRevision(TwxUuid(), modified, String()));
}

} // namespace vantorel::twx
