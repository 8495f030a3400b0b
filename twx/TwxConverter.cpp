/*
 * Implements what the converters share: the text lists and path handling of the option records,
 * the turning of exceptions into readable text, and the two process-wide registries. An export
 * record derives its name, extension and folder in normalize, and outputPath later joins them into
 * a file path. Lookups walk a registry in registration order and stop at the first match. The
 * lists themselves hold plain pointers, so the clear functions check each object against the other
 * registry before deleting it.
 */
#include "twx/TwxConverter.h"

#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "twx/TwxException.h"

#include <exception>
#include <memory>
#include <string>

namespace vantorel::twx {

using toolkit::Path;
using toolkit::String;

const String kTwxFormatName("TWX");
const String kKmlFormatName("KML");
const String kTwzFormatName("TWZ");

// ------------------------------------------------------------ text lists

TwxTextList::TwxTextList() : TypedVec<String>(-1, 64, true, &compareStringItems) {}

TwxTextList::TwxTextList(const TwxTextList& other) : TwxTextList() {
    for (const String* text : other)
        addText(*text);
}

bool TwxTextList::contains(const String& text) const {
    uint32_t index = 0;
    return findIndex(&text, index);
}

bool TwxTextList::addUnique(const String& text) {
    return !contains(text) && addText(text);
}

bool TwxTextList::addText(const String& text) {
    String* cell = toolkit::newStringCell(text);
    if (!cell)
        return false;
    // The list owns the cell only once append succeeds; after a failure it must be deleted here or
    // it would leak.
    if (!append(cell)) {
        toolkit::deleteStringCell(cell);
        return false;
    }
    return true;
}

// ------------------------------------------------------------ importers

TwxImporter::Opts::Opts(const Path& sourcePath, const String& format) : source(sourcePath), formatName(format) {
    if (!formatName.isEmpty())
        formats.addUnique(formatName);
}

TwxImporter::Opts::~Opts() = default;

TwxImporter::~TwxImporter() = default;

String TwxImporter::getOptionsHelp() const {
    return String();
}

bool TwxImporter::importResource(TwxResource&, TwxStore&) {
    throw TwxException("Not implemented");
}

// ------------------------------------------------------------ exporters

TwxExporter::Opts::Opts() {
    normalize();
}

TwxExporter::Opts::Opts(const TwxImporter::Opts& importOptions)
    : folder(importOptions.source), formatKey(importOptions.formatName), sourcePath(importOptions.source),
      encoding(importOptions.encoding) {
    normalize();
}

TwxExporter::Opts::~Opts() = default;

TwxExporter::Opts TwxExporter::Opts::forTarget(const String& formatKey, const String& targetPath,
                                               const Path& sourcePath) {
    Opts options;
    options.folder = Path(targetPath);
    options.targetPath = targetPath;
    options.formatKey = formatKey;
    options.sourcePath = sourcePath;
    // Only the asked format: not the default key the plain record added.
    options.formats.clear();
    // The plain constructor already normalized an empty path, so the derived fields are made again
    // from the real target. For "/out/plan.kml" extension becomes "kml", name "plan", and folder
    // keeps the directory.
    options.normalize();
    return options;
}

// Extension and name are read before folder is cut to its directory, since the cut loses the file
// part. A further call needs folder set to the full path again, or both would be derived from the
// directory.
void TwxExporter::Opts::normalize() {
    folder = folder.absolute();
    extension = folder.extension();
    if (!formatKey.isEmpty())
        formats.addUnique(formatKey);
    name = folder.isDirectory() ? sourcePath.baseName() : folder.baseName();
    folder = Path(folder.directory());
}

String TwxExporter::Opts::outputPath(const Path& fallback) {
    if (!targetPath.isEmpty()) {
        folder = Path(Path(targetPath).directory());
        if (extension.isEmpty())
            return targetPath;
        // With extension "kml", the target "/out/plan.tmp" has 13 characters and loses the last 3,
        // leaving "/out/plan." and giving "/out/plan.kml". The target "/out/plan" has no extension
        // to cut and gets the dot below first; one that already ends in a dot gets no second.
        const String ownExtension = Path(targetPath).extension();
        String result = ownExtension.isEmpty() ? targetPath
                                               : targetPath.substring(0, targetPath.length() - ownExtension.length());
        if (!result.endsWith("."))
            result += ".";
        result += extension;
        return result;
    }
    String result = folder.text();
    if (!result.endsWith("/"))
        result += "/";
    String base = name;
    if (base.isEmpty())
        base = sourcePath.baseName();
    if (base.isEmpty())
        base = fallback.baseName();
    if (base.isEmpty())
        base = "twxstore";
    result += base;
    if (!extension.isEmpty()) {
        result += ".";
        result += extension;
    }
    return result;
}

TwxExporter::~TwxExporter() = default;

String TwxExporter::getOptionsHelp() const {
    return String();
}

TwxResource* TwxExporter::exportToResource(TwxStore&) {
    throw TwxException("Not Implemented");
}

// ------------------------------------------------------------ the boundary

String caughtExceptionText() {
    // Rethrows the exception being handled so that its type selects a handler; with none being
    // handled, this statement would end the process through std::terminate. Handlers are tried
    // from top to bottom, so the general ones stand last.
    try {
        throw;
    } catch (const TwxException& e) {
        return e.message();
    } catch (const common::Exception& e) {
        return String(e.what());
    } catch (const String& text) {
        return text;
    } catch (const char* text) {
        return String(text);
    } catch (const std::string& text) {
        return String(text.c_str());
    } catch (const std::exception& e) {
        return String(e.what());
    } catch (...) {
        return String(toolkit::translate("There is an unknown exception."));
    }
}

// Nothing may escape here, because an exception leaving a noexcept function ends the process. The
// whole text is built before it is assigned to message.
void recordCaughtFailure(String& message, const char* prefix) noexcept {
    try {
        message = String(toolkit::translate(prefix)) + caughtExceptionText();
    } catch (...) {
        // No memory for the text: the false answer still tells the failure.
    }
}

// ------------------------------------------------------------ registries

namespace {

// The registries never own: an object registered in both would otherwise
// be deleted twice. The clear functions delete; what is still registered
// when the process (or the module holding the registries) ends is deleted
// then.
struct Registries {
    Registries() : importers(false), exporters(false) {}
    ~Registries();
    TwxCollection<TwxImporter> importers;
    TwxCollection<TwxExporter> exporters;
};

Registries& registries() {
    static Registries both;
    return both;
}

TwxCollection<TwxImporter>& importers() {
    return registries().importers;
}

TwxCollection<TwxExporter>& exporters() {
    return registries().exporters;
}

// The importer side of a converter that is also an exporter, or null.
TwxImporter* registeredImporterSide(TwxExporter* exporter) {
    // The two bases are unrelated types, so the other side is reached by a dynamic_cast, which
    // needs a live object and may yield a different address.
    auto* importer = dynamic_cast<TwxImporter*>(exporter);
    return importer && importers().indexOf(importer) >= 0 ? importer : nullptr;
}

bool isRegisteredExporter(TwxImporter* importer) {
    auto* exporter = dynamic_cast<TwxExporter*>(importer);
    return exporter && exporters().indexOf(exporter) >= 0;
}

template <class Converter>
Converter* findByName(const TwxCollection<Converter>& registry, const String& name) {
    // Both names are compared in upper case, so "kml" finds "KML".
    const String wanted = name.toUpper();
    for (Converter* converter : registry) {
        if (converter->getFormatName().toUpper() == wanted)
            return converter;
    }
    return nullptr;
}

template <class Converter>
void registerOnce(TwxCollection<Converter>& registry, Converter* converter) {
    // Null and an object already in this list are ignored without an error.
    if (converter && registry.indexOf(converter) < 0 && !registry.append(converter))
        throw std::bad_alloc();
}

} // namespace

void registerImporter(TwxImporter* importer) {
    registerOnce(importers(), importer);
}

void registerExporter(TwxExporter* exporter) {
    registerOnce(exporters(), exporter);
}

TwxImporter* findImporterByName(const String& name) {
    return findByName(importers(), name);
}

TwxExporter* findExporterByName(const String& name) {
    return findByName(exporters(), name);
}

TwxImporter* findImporterForFile(TwxImporter::Opts& options) {
    for (TwxImporter* importer : importers()) {
        // Asking stops at the first acceptance, so later importers cannot record their format name
        // over the accepted one's.
        if (importer->canImport(options))
            return importer;
    }
    return nullptr;
}

const TwxCollection<TwxImporter>& registeredImporters() {
    return importers();
}

const TwxCollection<TwxExporter>& registeredExporters() {
    return exporters();
}

void clearExporterRegistry() {
    TwxCollection<TwxExporter>& registry = exporters();
    while (!registry.isEmpty()) {
        TwxExporter* exporter = registry.itemAt(registry.count() - 1);
        registry.remove(exporter);
        // The importer entry must go before the delete, or that registry would keep a pointer to a
        // destroyed object.
        if (TwxImporter* importer = registeredImporterSide(exporter))
            importers().remove(importer);
        delete exporter;
    }
}

void clearImporterRegistry() {
    TwxCollection<TwxImporter>& registry = importers();
    while (!registry.isEmpty()) {
        TwxImporter* importer = registry.itemAt(registry.count() - 1);
        registry.remove(importer);
        // An object that also exports stays alive, because the exporter registry still holds it
        // and deletes it when cleared. Once the exporters are cleared, this test spares no
        // importer.
        if (!isRegisteredExporter(importer))
            delete importer;
    }
}

namespace {

// Both lists are members and are destroyed only after this body, so the clear functions can still
// reach them through registries().
Registries::~Registries() {
    clearExporterRegistry();
    clearImporterRegistry();
}

} // namespace

} // namespace vantorel::twx
