// Reading shapefile sets into a store: a ".shm", ".shp" or extension-less
// path, or a zip archive holding such a set.

#include "twx/ShapeImpExp.h"
#include "twx/ShpConverter.h"
#include "twx/TwxFiles.h"

#include "toolkit/Translate.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/zip/ZipReader.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vantorel::shpkit {

using toolkit::String;

namespace {

// The name a zip archive's set is read through: the first ".shm" listed,
// else the first ".shp"; empty when there is neither.
String chooseSetFile(const String& folder) {
    String firstShape;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder.c_str()), error)) {
        if (!entry.is_regular_file(error))
            continue;
        const std::string name = entry.path().filename().string();
        const auto endsWith = [&](const char* suffix) {
            const std::string tail(suffix);
            return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (endsWith("shm"))
            return String(name.c_str());
        if (firstShape.isEmpty() && endsWith("shp"))
            firstShape = String(name.c_str());
    }
    return firstShape;
}

} // namespace

bool ShapeImpExp::importStore(twx::TwxImporter::Opts& options, twx::TwxStore& store) {
    return twx::answerFailureInstead(options.message, "The shapefile set could not be imported: ",
                                     [&] { return readSet(options, store); });
}

bool ShapeImpExp::readSet(twx::TwxImporter::Opts& options, twx::TwxStore& store) {
    ShpConverter::ShpImportRecord record;
    record.encoding = options.encoding;
    toolkit::TempDir temporary;
    const String source = options.source.text();
    if (options.source.extension() == "zip") {
        toolkit::ZipReader reader(source);
        std::vector<toolkit::ZipRefusal> unreadable;
        if (!twx::extractZipEntries(temporary.path(), reader, &unreadable)) {
            // A bound names the entry and the cause; other failures are logged.
            const toolkit::ZipRefusal& refusal = reader.boundsRefusal();
            options.message = refusal ? String::format(toolkit::translate("The zip archive %s cannot be unpacked: %s"),
                                                       source.c_str(), refusal.text().c_str())
                                      : String::format(toolkit::translate("The zip archive %s cannot be unpacked."),
                                                       source.c_str());
            return false;
        }
        if (!unreadable.empty()) {
            // A damaged member would be read as missing, its markups or
            // values silently lost: the archive is refused, naming it.
            options.message = String::format(toolkit::translate("The zip archive %s cannot be unpacked: %s"),
                                             source.c_str(), unreadable.front().text().c_str());
            return false;
        }
        const String chosen = chooseSetFile(temporary.path());
        if (chosen.isEmpty()) {
            options.message = String::format(toolkit::translate("The zip archive %s holds no shapefile set."),
                                             source.c_str());
            return false;
        }
        record.path = temporary.path() + chosen;
        record.archivePath = source;
    } else {
        record.path = source;
    }
    ShpConverter converter;
    converter.report = &options.report;
    if (converter.readShapefiles(record, store))
        return true;
    options.message = converter.importFailure.isEmpty()
                          ? String::format(toolkit::translate("The shapefile set %s could not be read."),
                                           source.c_str())
                          : converter.importFailure;
    return false;
}

// The format name alone decides, as for writing: "shm" or "shp".
bool ShapeImpExp::canImport(twx::TwxImporter::Opts& options) {
    return options.formatName == "shm" || options.formatName == "shp";
}

} // namespace vantorel::shpkit
