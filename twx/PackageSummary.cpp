#include "twx/PackageSummary.h"

#include "toolkit/Translate.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "toolkit/zip/ZipEntry.h"
#include "twx/TwxArchive.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxTwzConverter.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel::twx {

using toolkit::String;
using toolkit::XmlReader;

namespace {

PackageSummary unreadable(const String& failure) {
    PackageSummary summary;
    summary.failure = failure;
    return summary;
}

PackageSummary readableWith(const String& comment) {
    PackageSummary summary;
    summary.readable = true;
    summary.comment = comment;
    return summary;
}

// Zip archives begin with a local header, or the end record when empty.
bool looksLikeZip(const std::string& start) {
    return start.size() >= 4 && start.compare(0, 2, "PK") == 0 &&
           ((start[2] == '\x03' && start[3] == '\x04') || (start[2] == '\x05' && start[3] == '\x06'));
}

// The first count bytes of the file (fewer when it is shorter).
std::string startOfFile(const String& path, size_t count) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::string bytes(count, '\0');
    in.read(&bytes[0], std::streamsize(count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
}

bool isStoreSchemaUrl(const String& url) {
    const int hash = url.find('#');
    const String id = hash < 0 ? url : url.substring(unsigned(hash + 1));
    return id == schema_ids::kStore;
}

// The "description" value of a store SchemaData element; false without one.
bool descriptionOf(const TiXmlElement& schemaData, String& comment) {
    for (const TiXmlElement* value = schemaData.FirstChildElement(); value; value = value->NextSiblingElement()) {
        const char* name = value->Attribute("name");
        if (name && String(name) == "description" && !value->Attribute("group")) {
            comment = elementText(*value);
            return true;
        }
    }
    return false;
}

// Element names as the store readers compare them: without the prefix the
// root binds (a KML store's "kml:"), when they carry it.
class ScanNames {
public:
    explicit ScanNames(std::string prefix) : prefix_(std::move(prefix)) {}
    bool is(XmlReader& reader, const char* name) const {
        const std::string read = reader.name().toStdString();
        const bool prefixed = !prefix_.empty() && read.compare(0, prefix_.size(), prefix_) == 0;
        return read.compare(prefixed ? prefix_.size() : 0, std::string::npos, name) == 0;
    }

private:
    const std::string prefix_;
};

// Standing on a non-empty ExtendedData: its store values' description.
// Every other child is skipped whole; returns standing on its end element
// when there is none.
bool descriptionInExtendedData(XmlReader& reader, const ScanNames& names, String& comment) {
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::EndElement)
            return false;
        if (type == XmlReader::Element && names.is(reader, "SchemaData") &&
            isStoreSchemaUrl(reader.getAttribute("schemaUrl"))) {
            const std::unique_ptr<TiXmlElement> tree = reader.elementTree(toolkit::TiXmlWhiteSpace::Keep);
            if (tree && descriptionOf(*tree, comment))
                return true;
        }
        moved = type == XmlReader::Element ? reader.next() : reader.read();
    }
    return false;
}

// What the scan of a store's start found.
struct HeadScan {
    bool storeRoot = false;  // a store reader takes the root (isStoreRoot)
    String comment;
};

// Standing on the root's first child or its end: to the root's Document,
// skipping other elements with their content; false when the root ends
// first.
bool enterDocument(XmlReader& reader, const ScanNames& names) {
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::EndElement)
            return false;
        if (type == XmlReader::Element && names.is(reader, "Document"))
            return !reader.isEmptyElement();
        moved = type == XmlReader::Element ? reader.next() : reader.read();
    }
    return false;
}

// Scans the document for the store's description: the root (judged as the
// store readers judge it), its Document, then Document's children up to the
// first folder or markup.
void scanStoreHead(XmlReader& reader, HeadScan& scan) {
    bool moved = reader.read();
    while (moved && reader.nodeType() != XmlReader::Element)
        moved = reader.read();
    std::string prefix;
    if (!moved || !isStoreRoot(reader, prefix))
        return;
    scan.storeRoot = true;
    const ScanNames names(prefix);
    if (reader.isEmptyElement() || !enterDocument(reader, names))
        return;
    moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::EndElement)
            return;
        if (type != XmlReader::Element) {
            moved = reader.read();
            continue;
        }
        if (names.is(reader, "Folder") || names.is(reader, "Placemark"))
            return;
        if (names.is(reader, "ExtendedData") && !reader.isEmptyElement()) {
            if (descriptionInExtendedData(reader, names, scan.comment))
                return;
            moved = reader.read();
            continue;
        }
        moved = reader.next();
    }
}

// The summary of a store document from its first bytes; whole tells that
// they are all of it. A document cut off by the window that breaks off
// after its root is readable as far as the scan can tell.
PackageSummary summaryOfStore(const std::string& head, bool whole, const String& documentName,
                              const String& path) {
    std::string repaired;
    const std::string_view text = toolkit::repairedXmlText(head, repaired);
    HeadScan scan;
    String error;
    try {
        XmlReader reader(text.data(), unsigned(text.size()), documentName);
        scanStoreHead(reader, scan);
    } catch (const toolkit::XmlException& failure) {
        error = failure.message();
        if (error.isEmpty())
            error = "malformed XML";
    }
    if (!scan.storeRoot)
        return unreadable(String::format(toolkit::translate("The store %s of %s cannot be read: %s"),
                                         documentName.c_str(), path.c_str(),
                                         error.isEmpty() ? "it is no markup store" : error.c_str()));
    if (!error.isEmpty() && whole)
        return unreadable(String::format(toolkit::translate("The store %s of %s cannot be read: %s"),
                                         documentName.c_str(), path.c_str(), error.c_str()));
    return readableWith(scan.comment);
}

// A package opened as its import opens it (ZipTwxArchive: the same store
// document, passing over damaged ones within the same bound) and judged as
// the import judges it (TwxTwzConverter::checkPackage), up to the store's
// reading, which only its start stands for here.
PackageSummary summaryOfPackage(const String& path) {
    ZipTwxArchive archive(path);
    String refusal;
    if (!TwxTwzConverter::checkPackage(archive, path, refusal))
        return unreadable(refusal);
    const toolkit::ZipEntry* document = archive.documentEntry();
    // A package of resources only: readable, without comment.
    if (!document)
        return readableWith(String());
    const size_t whole = document->size();
    const size_t scanned = std::min(whole, PackageSummary::kCommentWindow);
    const std::string head(reinterpret_cast<const char*>(document->data()), scanned);
    return summaryOfStore(head, scanned == whole, document->name(), path);
}

} // namespace

PackageSummary readPackageSummary(const String& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return unreadable(String(toolkit::translate("The package cannot be read: ")) + path);
    const std::string start = startOfFile(path, PackageSummary::kCommentWindow);
    if (looksLikeZip(start))
        return summaryOfPackage(path);
    const uint64_t size = uint64_t(status.st_size);
    if (size > ZipTwxArchive::kMaxStoreSize)
        return unreadable(String::format(toolkit::translate("The store %s holds %llu bytes, more than the %llu a "
                                                            "store may hold"),
                                         path.c_str(), (unsigned long long)size,
                                         (unsigned long long)ZipTwxArchive::kMaxStoreSize));
    // What one import may make of the store is judged, as its import
    // judges it, from the whole document.
    const std::string whole = start.size() < size ? startOfFile(path, size_t(size)) : start;
    const String refusal = expansionRefusal(measureExpansion(whole, path), path);
    if (!refusal.isEmpty())
        return unreadable(refusal);
    return summaryOfStore(start, start.size() == size, path, path);
}

} // namespace vantorel::twx
