#pragma once
// One conversion run: made with one option record, it picks the converter
// at once (the first registered importer that canImport the options, or the
// first exporter that canExport them), records formats no converter takes
// and paths it cannot reach, and gathers the run's log lines. runImport or
// runExport then does the work.
//
// An export with a target spatial reference writes a re-projected working
// copy of the store (see TwxExportCopy.h and TwxReprojection.h): the
// caller's store is never changed by it.
//
// Failures: nothing here throws for a missing converter or path: ok()
// turns false and message() gains a line; the run still works when a
// converter was chosen. A source that no importer takes although an
// importer of the asked format name is registered is reported as a file
// not in that format (notInFormatText), not as an unknown format. A
// converter's own failure is runImport's or runExport's false answer, with
// the reason in the option record's message.
//
// Ownership: the option records stay the caller's and must outlive the
// run. The run's log writer is registered with the process log manager
// from construction to destruction.
//
// Threads: runs belong to the user-interface thread; while a run lives,
// lines logged on any thread reach its writer.

#include "toolkit/String.h"
#include "twx/TwxConverter.h"
#include "twx/TwxLogWriter.h"

namespace vantorel::twx {

class TwxStore;

class TwxConversion {
public:
    // An import run.
    explicit TwxConversion(TwxImporter::Opts& importOptions);
    // An export run (returned without a copy or move).
    static TwxConversion forExport(TwxExporter::Opts& exportOptions);
    TwxConversion(const TwxConversion&) = delete;
    TwxConversion& operator=(const TwxConversion&) = delete;
    // Takes the log writer out of the log manager.
    ~TwxConversion();

    // False without an importer or import options; otherwise empties the
    // log lines and returns the importer's importStore.
    bool runImport(TwxStore& store);
    // False without an exporter or export options; otherwise the exporter's
    // exportStore, of a re-projected copy when the options name a target
    // system. A target text that gives no valid system fails the run
    // (false, with a message line) and writes nothing.
    bool runExport(TwxStore& store);

    // For an import run: the source named as a file not in the format of
    // the chosen importer (else of the importer the options' format name
    // names, else that name), then the importer's reason on a line of its
    // own when the options hold one; for a file in its format that the
    // importer refused whole (Opts::refused), that reason alone. Empty for
    // an export run.
    toolkit::String notInFormatText() const;

    bool ok() const { return ok_; }
    const toolkit::String& message() const { return message_; }
    TwxImporter* importer() const { return importer_; }
    TwxExporter* exporter() const { return exporter_; }
    const TwxLogWriter& logWriter() const { return logWriter_; }

private:
    TwxConversion(TwxExporter::Opts& exportOptions, int);
    void startLogging();
    void chooseImporter();
    void chooseExporter();
    // Clears ok and adds a line to the message.
    void fail(const toolkit::String& text);

    bool ok_ = true;
    toolkit::String message_;
    TwxImporter* importer_ = nullptr;
    TwxExporter* exporter_ = nullptr;
    TwxImporter::Opts* importOptions_ = nullptr;
    TwxExporter::Opts* exportOptions_ = nullptr;
    TwxLogWriter logWriter_;
};

} // namespace vantorel::twx
