#include "twx/TwxTwzConverter.h"

#include "toolkit/OptionSet.h"
#include "toolkit/Translate.h"
#include "toolkit/files/Path.h"
#include "toolkit/files/ReplaceFile.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/xml/XmlException.h"
#include "toolkit/xml/XmlWriter.h"
#include "toolkit/zip/ZipEntry.h"
#include "toolkit/zip/ZipWriter.h"
#include "twx/TwxArchive.h"
#include "twx/TwxAttachment.h"
#include "twx/TwxConsolidator.h"
#include "twx/TwxException.h"
#include "twx/TwxFiles.h"
#include "twx/TwxImportBound.h"
#include "twx/TwxKmlConverter.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "twx/TwxXmlConverter.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace vantorel::twx {

using toolkit::Path;
using toolkit::String;
using toolkit::translate;

namespace {

const char* const kLogger = "vantorel::twx::TwxTwzConverter";
const char* const kDescription = "TwxTwzConverter";

toolkit::Logger* log() {
    return toolkit::Logger::get(kLogger);
}

// Thrown inside the package writing when the zip writer fails, so that the
// half-written package is thrown away and exportStore answers false.
struct PackageWriteFailure {};

// A name that may not be resolved below a folder (absolute, a drive, "..",
// longer or deeper than a zip entry's name may be).
bool isRefusedName(const String& name) {
    return safePathBelow(String("/nonexistent-package-folder/"), name).isEmpty();
}

// Names of the resources that the store's own attachments refer to.
std::unordered_set<std::string> attachedNames(TwxStore& store) {
    std::unordered_set<std::string> names;
    for (const TwxAttachment* attachment : store.attachments()) {
        if (!attachment->ref.location().isEmpty())
            names.insert(attachment->ref.location().toStdString());
        if (const TwxResource* held = attachment->heldResource())
            names.insert(held->getName().toStdString());
    }
    return names;
}

// Store attachments for the resources no attachment refers to, so that the
// package's TWX lists every resource it carries (not those left out for
// their names); taken out again when the package is written, leaving the
// caller's store as it was.
class TemporaryAttachments {
public:
    explicit TemporaryAttachments(TwxStore& store) : store_(store) {
        const std::unordered_set<std::string> attached = attachedNames(store);
        for (const String* name : store.archive().names()) {
            if (name->isEmpty() || isRefusedName(*name) || attached.count(name->toStdString()) > 0)
                continue;
            const int32_t before = int32_t(store.attachments().count());
            TwxAttachment* attachment = store.addAttachment(TwxRef(*name, String()));
            if (int32_t(store.attachments().count()) > before)
                added_.push_back(attachment);
        }
    }
    ~TemporaryAttachments() {
        for (TwxAttachment* attachment : added_)
            store_.attachments().remove(attachment);
    }
    TemporaryAttachments(const TemporaryAttachments&) = delete;
    TemporaryAttachments& operator=(const TemporaryAttachments&) = delete;

private:
    TwxStore& store_;
    std::vector<TwxAttachment*> added_;
};

// The bytes copied into a block the zip entry owns.
unsigned char* copyOf(const unsigned char* bytes, uint32_t size) {
    auto* copy = new unsigned char[size > 0 ? size : 1];
    if (size > 0 && bytes)
        std::memcpy(copy, bytes, size);
    return copy;
}

void logEntryFailure(const toolkit::ZipWriter& writer, const String& name) {
    log()->error(String::format("Could not write the package entry %s to %s", name.c_str(), writer.path().c_str()),
                 __func__, __LINE__);
}

// The bytes stay the caller's: the writer deflates them where they are. The
// entry is dated modified (ZipWriter::kNow: now).
bool writeEntry(toolkit::ZipWriter& writer, const String& name, const String& comment, const unsigned char* bytes,
                uint32_t size, std::time_t modified = toolkit::ZipWriter::kNow) {
    if (writer.writeEntry(name, comment.c_str(), bytes, bytes ? size : 0, modified))
        return true;
    logEntryFailure(writer, name);
    return false;
}

// Passes a document's output on to the zip writer's open entry.
class EntrySink : public toolkit::IXmlSink {
public:
    explicit EntrySink(toolkit::ZipWriter& writer) : writer_(writer) {}
    bool write(const char* bytes, size_t length) override {
        if (!failed_ && !writer_.writeEntryPart(bytes, length))
            failed_ = true;
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    toolkit::ZipWriter& writer_;
    bool failed_ = false;
};

// The exporters whose exportToResource is their writeDocument into memory,
// so that their document can go into the entry as it is written instead. A
// type derived from them may make its resource some other way.
TwxXmlConverter* documentWriterOf(TwxExporter& exporter) {
    const std::type_info& type = typeid(exporter);
    if (type == typeid(TwxXmlConverter) || type == typeid(TwxKmlConverter))
        return dynamic_cast<TwxXmlConverter*>(&exporter);
    return nullptr;
}

// The converter's document deflated into the entry as it is written, with no
// copy of it in memory; the entry's bytes are those of exportToResource.
// False when the zip writer failed (or, which neither converter does, when
// the converter gave up: the entry is already begun, so the package fails
// instead of leaving the entry out); throws what the converter throws.
bool writeDocumentEntry(TwxXmlConverter& converter, TwxStore& store, const String& name, const String& comment,
                        toolkit::ZipWriter& writer) {
    if (!writer.beginEntry(name, comment.c_str())) {
        logEntryFailure(writer, name);
        return false;
    }
    EntrySink sink(writer);
    bool written = false;
    try {
        toolkit::XmlWriter xml(sink);
        written = converter.writeDocument(store, xml);
        xml.flush();
    } catch (const toolkit::XmlWriterError&) {
        // A refused write into the entry shows as a failed writer call.
        if (!sink.failed())
            throw;
    }
    written = writer.endEntry() && written && !sink.failed();
    if (!written)
        logEntryFailure(writer, name);
    return written;
}

// The options' base name, else the target's file name without its last
// extension.
String packageBaseName(const TwxExporter::Opts& options) {
    if (!options.name.isEmpty())
        return options.name;
    return Path(options.targetPath).baseName();
}

void ensureTwxFormat(TwxTextList& formats) {
    for (const String* key : formats) {
        if (key->toUpper() == kTwxFormatName)
            return;
    }
    formats.addText(kTwxFormatName);
}

// Resources of the package whose names lead outside any folder are dropped:
// nothing that later saves the store's resources may meet them.
void dropRefusedResources(TwxArchive& archive) {
    std::vector<String> refused;
    for (const String* name : archive.names()) {
        if (isRefusedName(*name))
            refused.push_back(*name);
    }
    for (const String& name : refused) {
        log()->warning(String::format("Dropped package entry named outside the folder: %s", name.c_str()), __func__,
                       __LINE__);
        delete archive.removeResource(name);
    }
}

} // namespace

TwxTwzConverter::TwxTwzConverter() = default;

TwxTwzConverter::~TwxTwzConverter() = default;

String TwxTwzConverter::getDescription() const {
    return kDescription;
}

String TwxTwzConverter::getFormatName() const {
    return kTwzFormatName;
}

// ------------------------------------------------------------ reading

bool TwxTwzConverter::importStore(TwxImporter::Opts& options, TwxStore& store) {
    return answerFailureInstead(options.message, "Problem loading TWX document. ",
                                [&] { return readPackage(options, store); });
}

bool TwxTwzConverter::readPackage(TwxImporter::Opts& options, TwxStore& store) {
    const toolkit::OptionSet optionWords(String("ie ") + options.options);
    store.setFormsAsData(optionWords.getBool("formsAsData", store.formsAsData()));
    options.refused = false;
    bool result = false;
    std::unique_ptr<TwxResource> document;
    try {
        auto* archive = new ZipTwxArchive(options.source.text());
        store.setArchive(archive);
        if (!checkPackage(*archive, options.source.text(), options.message, &options.refused))
            return false;
        document.reset(documentToResource(*archive));
        if (document) {
            store.setSourcePath(document->getName());
            TwxImporter::Opts inner(Path(), String("twx"));
            inner.sourceResource = document.get();
            if (TwxImporter* importer = findImporterForFile(inner)) {
                result = importer->importResource(*document, store);
                if (!result)
                    options.message = String(translate("Problem loading TWX document.")) + " " + document->getName();
            } else {
                options.message = String(translate("No importer found for ")) + document->getName();
            }
        } else {
            // A package of resources only (checkPackage saw them).
            result = true;
        }
    } catch (...) {
        // The readers throw TwxException and the XML readers' exceptions.
        options.message = String(translate("Problem loading TWX document.")) + " " + options.source.text() + ": " +
                          caughtExceptionText();
        log()->error(String::format("Could not read the package %s", options.source.text().c_str()), __func__,
                     __LINE__);
        return false;
    }
    TwxConsolidator::instance().consolidate(store);
    return result;
}

bool TwxTwzConverter::checkPackage(ZipTwxArchive& archive, const String& path, String& message, bool* refused) {
    if (archive.refusal()) {
        message = String::format(translate("The package %s cannot be opened: %s"), path.c_str(),
                                 archive.refusal().text().c_str());
        return false;
    }
    if (!archive.isOpen() || !archive.message().isEmpty()) {
        message = archive.message().isEmpty() ? String::format(translate("The package %s cannot be opened."), path.c_str())
                                              : archive.message() + ": " + path;
        return false;
    }
    dropRefusedResources(archive);
    if (const toolkit::ZipEntry* document = archive.documentEntry()) {
        if (isRefusedName(document->name())) {
            message = String(translate("Refused package entry name: ")) + document->name() + ": " + path;
            return false;
        }
        const std::string_view bytes(reinterpret_cast<const char*>(document->data()), size_t(document->size()));
        const String refusal = expansionRefusal(measureExpansion(bytes, document->name()), document->name());
        if (!refusal.isEmpty()) {
            message = String::format(translate("The package %s cannot be read: %s"), path.c_str(), refusal.c_str());
            if (refused)
                *refused = true;
            return false;
        }
        return true;
    }
    if (archive.names().count() > 0)
        return true;
    message = String::format(translate("The package %s holds neither a store nor resources."), path.c_str());
    return false;
}

bool TwxTwzConverter::canImport(TwxImporter::Opts& options) {
    if (options.source.text().isEmpty()) {
        if (options.formatName.toUpper() != kTwzFormatName)
            return false;
        options.formatName = kTwzFormatName;
        return true;
    }
    bool hasDocument = false;
    {
        ZipTwxArchive archive(options.source.text());
        hasDocument = archive.isOpen() && archive.documentEntry() != nullptr;
    }
    if (hasDocument) {
        options.formatName = kTwzFormatName;
        return true;
    }
    return options.formatName.isEmpty();
}

bool TwxTwzConverter::importResource(TwxResource& resource, TwxStore& store) {
    const toolkit::TempDir folder;
    const toolkit::TempFile file(folder.path(), String());
    bool written = !file.path().isEmpty();
    if (written) {
        std::ofstream out(file.path().c_str(), std::ios::binary | std::ios::trunc);
        if (resource.size() > 0 && resource.data())
            out.write(reinterpret_cast<const char*>(resource.data()), std::streamsize(resource.size()));
        out.close();
        written = bool(out);
    }
    TwxImporter::Opts options(Path(file.path()), String());
    if (!written || !importStore(options, store))
        throw TwxException(translate("Unable to import TWX store from the TWX resource!"));
    return true;
}

TwxResource* TwxTwzConverter::documentToResource(TwxArchive& archive) {
    auto* zip = dynamic_cast<ZipTwxArchive*>(&archive);
    // The entry's bytes as stored, kept from the package's opening: printing
    // the parsed document again would lose the line breaks of notes and
    // descriptions, and opening the package again would read it twice.
    const toolkit::ZipEntry* entry = zip ? zip->documentEntry() : nullptr;
    if (!entry)
        return nullptr;
    return new TwxResource(zip->path(), String(), copyOf(entry->data(), entry->size()), entry->size());
}

// ------------------------------------------------------------ writing

bool TwxTwzConverter::canExport(TwxExporter::Opts& options) {
    return options.formatKey.toUpper() == kTwzFormatName;
}

bool TwxTwzConverter::exportStore(TwxExporter::Opts& options, TwxStore& store) {
    return answerFailureInstead(options.message, "The package could not be written: ",
                                [&] { return writePackage(options, store); });
}

bool TwxTwzConverter::writePackage(TwxExporter::Opts& options, TwxStore& store) {
    std::unique_ptr<TwxStore> selected;
    if (options.selection)
        selected.reset(TwxXmlConverter::selectForExport(options, store));
    TwxStore& source = selected ? *selected : store;

    const String target = options.targetPath;
    if (target.isEmpty()) {
        options.message = translate("No target path for the package.");
        log()->error(options.message, __func__, __LINE__);
        return false;
    }
    const String baseName = packageBaseName(options);
    ensureTwxFormat(options.formats);

    try {
        toolkit::replaceFileWhenWhole(target, [&](const String& temporaryPath) {
            std::unique_ptr<TemporaryAttachments> listed;
            if (options.includeResources)
                listed = std::make_unique<TemporaryAttachments>(source);
            // The helper's temporary file is already the one put in place.
            toolkit::ZipWriter writer(temporaryPath, kPackageComment, toolkit::ZipWriter::Placement::kWriteInPlace);
            if (options.includeResources && !writeResources(writer, source))
                throw PackageWriteFailure();
            for (const String* key : options.formats) {
                if (!writeFormatEntry(source, *key, baseName, writer))
                    throw PackageWriteFailure();
            }
            if (!writer.close())
                throw PackageWriteFailure();
        });
    } catch (const PackageWriteFailure&) {
        options.message = String::format(translate("The package %s could not be written."), target.c_str());
        log()->error(options.message, __func__, __LINE__);
        return false;
    } catch (...) {
        // The file helper's failures (no temporary file, no rename) and
        // those of the listed formats' exporters: the file stays as it was.
        options.message = String::format(translate("The package %s could not be written: %s"), target.c_str(),
                                         caughtExceptionText().c_str());
        log()->error(options.message, __func__, __LINE__);
        return false;
    }
    return true;
}

bool TwxTwzConverter::writeResources(toolkit::ZipWriter& writer, TwxStore& store) {
    // A copy: fetching a resource may add to the archive's names.
    const toolkit::TypedVec<String> names(store.archive().names());
    for (const String* name : names) {
        if (name->isEmpty())
            continue;
        const TwxResource* resource = store.archive().getResource(*name);
        if (resource && !writeResourceEntry(writer, *resource))
            return false;
    }
    return true;
}

bool TwxTwzConverter::writeResourceEntry(toolkit::ZipWriter& writer, const TwxResource& resource) {
    // Every reader refuses such a name (the launcher the whole package), and
    // it would tell the sender's folders: it is left out, as readers drop it.
    if (isRefusedName(resource.getName())) {
        log()->warning(String::format("Left out of the package %s: readers refuse the resource name %s",
                                      writer.path().c_str(), resource.getName().c_str()),
                       __func__, __LINE__);
        return true;
    }
    String comment = resource.id().toText();
    if (!resource.contentType().isEmpty())
        comment += "@" + resource.contentType();
    return writeEntry(writer, resource.getName(), comment, resource.data(), resource.size(),
                      resource.modificationTime());
}

bool TwxTwzConverter::writeFormatEntry(TwxStore& store, const String& key, const String& baseName,
                                       toolkit::ZipWriter& writer) {
    if (key.toUpper() == kTwzFormatName)
        return true;
    ensureDefaultConverters();
    TwxExporter* exporter = findExporterByName(key);
    if (!exporter)
        return true;
    const String name = baseName + "." + key.toLower();
    if (TwxXmlConverter* converter = documentWriterOf(*exporter))
        return writeDocumentEntry(*converter, store, name, key, writer);
    std::unique_ptr<TwxResource> written(exporter->exportToResource(store));
    if (!written)
        return true;
    return writeEntry(writer, name, key, written->data(), written->size());
}

TwxResource* TwxTwzConverter::exportToResource(TwxStore& store) {
    const toolkit::TempDir folder;
    const toolkit::TempFile file(folder.path(), String());
    if (file.path().isEmpty())
        return nullptr;
    TwxExporter::Opts options = TwxExporter::Opts::forTarget(kTwzFormatName, file.path(), Path());
    if (!exportStore(options, store))
        return nullptr;
    uint32_t size = 0;
    std::unique_ptr<unsigned char[]> bytes;
    if (!readWholeFile(file.path(), size, bytes))
        return nullptr;
    return new TwxResource(String(), String(), bytes.release(), size);
}

} // namespace vantorel::twx
