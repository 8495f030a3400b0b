/*
 * Picks a converter for one option record on construction, collecting problems as message lines,
 * and later hands the record and a store to that converter. The log writer is attached before the
 * converters are asked, so what they log while deciding is gathered too. A run holds either import
 * or export options, and the run call of the other kind returns false on the null pointers.
 */
#include "twx/TwxConversion.h"

#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/logging/LogManager.h"
#include "twx/TwxExportCopy.h"
#include "twx/TwxReprojection.h"
#include "twx/TwxStore.h"

#include <memory>

namespace vantorel::twx {

using toolkit::String;
using toolkit::translate;

namespace {

bool accessible(const String& path) {
    return toolkit::checkAccess(path, 0) == 0;
}

} // namespace

TwxConversion::TwxConversion(TwxImporter::Opts& importOptions) : importOptions_(&importOptions) {
    startLogging();
    chooseImporter();
}

TwxConversion::TwxConversion(TwxExporter::Opts& exportOptions, int) : exportOptions_(&exportOptions) {
    startLogging();
    chooseExporter();
}

// The object must be built directly in the caller's place: the log manager was given the address
// of logWriter_, which a copy or move would change.
TwxConversion TwxConversion::forExport(TwxExporter::Opts& exportOptions) {
    return TwxConversion(exportOptions, 0);
}

TwxConversion::~TwxConversion() {
    toolkit::LogManager::instance()->removeWriter(&logWriter_);
}

void TwxConversion::startLogging() {
    toolkit::LogManager::instance()->addWriter(&logWriter_);
}

void TwxConversion::chooseImporter() {
    // The format name is asked before the importers, which may record their
    // own in it.
    const bool knownFormat = findImporterByName(importOptions_->formatName) != nullptr;
    importer_ = findImporterForFile(*importOptions_);
    const bool reachable = accessible(importOptions_->source.text());
    // An unreachable file is not reported as being in the wrong format. With a KML importer
    // registered and KML asked for, a reachable file that no importer takes gives the
    // not-in-format line; an unreachable one gives the unknown-format line and then the access
    // line below.
    if (!importer_ && knownFormat && reachable)
        fail(notInFormatText());
    else if (!importer_)
        fail(translate("There is an unknown input format: ") + importOptions_->formatName);
    if (!reachable)
        fail(translate("The application cannot access source file: ") + importOptions_->source.text());
}

String TwxConversion::notInFormatText() const {
    if (!importOptions_)
        return String();
    if (importOptions_->refused)
        return importOptions_->message;
    // The importer's own spelling of the name goes before the one in the options, which may differ
    // in case or match no registered importer.
    const TwxImporter* importer = importer_ ? importer_ : findImporterByName(importOptions_->formatName);
    const String format = importer ? importer->getFormatName() : importOptions_->formatName;
    String text = String::format(translate("The file %s is not in the %s format."),
                                 importOptions_->source.text().c_str(), format.c_str());
    if (!importOptions_->message.isEmpty()) {
        text += "\n";
        text += importOptions_->message;
    }
    return text;
}

void TwxConversion::chooseExporter() {
    for (TwxExporter* exporter : registeredExporters()) {
        if (exporter->canExport(*exportOptions_)) {
            exporter_ = exporter;
            break;
        }
    }
    if (!exporter_)
        fail(translate("There is an unknown output format: ") + exportOptions_->formatKey);
    // The directory is tested and not the output file, which need not exist yet.
    const String directory = exportOptions_->folder.directory();
    if (!accessible(directory))
        fail(translate("The application cannot access destination path: ") + directory);
}

void TwxConversion::fail(const String& text) {
    ok_ = false;
    if (!message_.isEmpty())
        message_ += "\n";
    message_ += text;
}

bool TwxConversion::runImport(TwxStore& store) {
    if (!importer_ || !importOptions_)
        return false;
    // Lines gathered while the importer was chosen are dropped, so the log starts anew with this
    // import.
    logWriter_.clearLines();
    return importer_->importStore(*importOptions_, store);
}

bool TwxConversion::runExport(TwxStore& store) {
    if (!exporter_ || !exportOptions_)
        return false;
    if (exportOptions_->targetSrs.isEmpty())
        return exporter_->exportStore(*exportOptions_, store);
    // The exporter writes a re-projected copy; the caller's markups,
    // references and default system stay as they are.
    std::unique_ptr<TwxStore> copy = copyStoreForExport(store);
    // The target is checked before the exporter is called, so an invalid one produces no output.
    // The reason goes to this run's message, not to the option record's.
    if (!reprojectTwixies(*copy, exportOptions_->selection, exportOptions_->targetSrs).targetValid) {
        fail(translate("The target coordinate system is not valid: ") + exportOptions_->targetSrs);
        return false;
    }
    return exporter_->exportStore(*exportOptions_, *copy);
}

} // namespace vantorel::twx
