// A store written through the registered exporters.

#include "twx/TwxStore.h"

#include "toolkit/Translate.h"
#include "toolkit/files/Path.h"
#include "twx/TwxException.h"
#include "twx/TwxTime.h"

namespace vantorel::twx {

using toolkit::Path;
using toolkit::String;

namespace {

// The exporters answer a failure as false with its reason; the store's
// writing reports it by throwing, as its callers expect.
void exportOrThrow(TwxExporter& exporter, TwxExporter::Opts& options, TwxStore& store) {
    // The exporter's own message is preferred; the general text with format and target is used
    // only when it left none.
    if (exporter.exportStore(options, store))
        return;
    if (!options.message.isEmpty())
        throw TwxException(options.message);
    throw TwxException(String::format(toolkit::translate("The store could not be written as %s to %s."),
                                      options.formatKey.c_str(), options.targetPath.c_str()));
}

} // namespace

void TwxStore::exportWith(const TwxExporter::Opts& options) {
    // Set before writing, so the path is remembered even when the export throws.
    exportPath_ = options.targetPath;
    saveAs(options.targetPath, options);
}

void TwxStore::saveAs(const String& path, const TwxExporter::Opts& options) {
    // Copied because writeWith fills in the target path and hands the options to the exporter as
    // modifiable.
    TwxExporter::Opts copy(options);
    if (path.isEmpty()) {
        // With name "map" and extension "twx" the file is "map.twx" in the options' folder.
        writeWith(copy.folder.text(), copy.name + "." + copy.extension, copy);
        return;
    }
    const Path target(path);
    writeWith(target.directory(), target.fileName(), copy);
}

void TwxStore::writeWith(const String& folder, const String& fileName, TwxExporter::Opts& options) {
    const String target = Path::join(folder, fileName).text();
    setExportedTimestamp(nowTimestamp());
    // A target path already given is kept for the main exporter; the extra formats below use the
    // joined one.
    if (options.targetPath.isEmpty())
        options.targetPath = target;
    ensureDefaultConverters();
    const String mainKey = options.formatKey;
    // An unknown main format is passed over without an error, and the extra formats are still
    // written.
    if (TwxExporter* exporter = findExporterByName(mainKey))
        exportOrThrow(*exporter, options, *this);
    // This format is written alone: the extra formats are ignored.
    if (mainKey.toUpper() == kTwzFormatName)
        return;
    for (const String* key : options.formats) {
        if (key->toUpper() == mainKey.toUpper())
            continue;
        TwxExporter* exporter = findExporterByName(*key);
        if (!exporter)
            continue;
        // Extras start from fresh options, so the main export's other settings do not carry over.
        // A failing extra throws and stops the rest; files already written are not undone here.
        TwxExporter::Opts extra = TwxExporter::Opts::forTarget(*key, target, Path());
        extra.extension = key->toLower();
        exportOrThrow(*exporter, extra, *this);
    }
}

} // namespace vantorel::twx
