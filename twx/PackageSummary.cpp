#include "twx/PackageSummary.h"

#include "toolkit/Translate.h"
#include "toolkit/xml/TiXmlLoad.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlReader.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/TwxArchive.h"
#include "twx/TwxSchemaIds.h"
#include "twx/TwxXmlConverter.h"

#include <tinyxml.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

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

// Standing on a non-empty ExtendedData: its store values' description.
// Every other child is skipped whole; returns standing on its end element
// when there is none.
bool descriptionInExtendedData(XmlReader& reader, String& comment) {
    bool moved = reader.read();
    while (moved) {
        const int type = reader.nodeType();
        if (type == XmlReader::EndElement)
            return false;
        if (type == XmlReader::Element && reader.name() == "SchemaData" &&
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
    bool storeRoot = false;  // the root is a store's ("twx" or "kml")
    String comment;
};

// Scans the document for the store's description: the root, its Document,
// then Document's children up to the first folder or markup.
void scanStoreHead(XmlReader& reader, HeadScan& scan) {
    bool moved = reader.read();
    while (moved && reader.nodeType() != XmlReader::Element)
        moved = reader.read();
    if (!moved || (reader.name() != "twx" && reader.name() != "kml"))
        return;
    scan.storeRoot = true;
    if (!reader.enterChild("Document") || reader.isEmptyElement())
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
        const String name = reader.name();
        if (name == "Folder" || name == "Placemark")
            return;
        if (name == "ExtendedData" && !reader.isEmptyElement()) {
            if (descriptionInExtendedData(reader, scan.comment))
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

PackageSummary summaryOfPackage(const String& path) {
    toolkit::ZipReader reader(path);
    if (const toolkit::ZipRefusal& refusal = reader.boundsRefusal())
        return unreadable(refusal.text());
    if (reader.entryCount() == 0)
        return unreadable(String::format(toolkit::translate("The package %s cannot be opened."), path.c_str()));
    for (int rank = 0; rank < ZipTwxArchive::kNoDocumentRank; ++rank) {
        for (uint32_t i = 0; i < reader.entryCount(); ++i) {
            toolkit::ZipEntryRecord record;
            if (!reader.entryRecord(i, record) || ZipTwxArchive::documentRank(record.name, path) != rank)
                continue;
            if (const toolkit::ZipRefusal refusal = ZipTwxArchive::storeSizeRefusal(path, i, record.name, record.size))
                return unreadable(refusal.text());
            std::string head;
            // A damaged candidate is passed over, as the package's reading does.
            if (reader.entryHead(i, PackageSummary::kCommentWindow, head))
                continue;
            return summaryOfStore(head, head.size() == record.size, record.name, path);
        }
    }
    // A package of resources only: readable, without comment.
    return readableWith(String());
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
    return summaryOfStore(start, start.size() == size, path, path);
}

} // namespace vantorel::twx
