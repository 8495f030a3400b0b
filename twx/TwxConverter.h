#pragma once
// The converters of the markup store: every exchange format reads stores
// through a TwxImporter and writes them through a TwxExporter, and the
// option records carry paths, format names and option words from the
// commands to them. Converters are kept in two process-wide registries, one
// of importers and one of exporters; lookups take the first match in
// registration order.
//
// A converter that is both derives from TwxImporter first and TwxExporter
// second, and answers with the same description and format name on both
// sides. Converters keep no state between calls.
//
// Ownership: the registries own their converters from registration to
// clearing; an object registered in both is deleted once.
//
// Failures: importStore and exportStore never throw. They answer false with
// a text the user can read in the options' message (what a converter's
// steps throw is caught at that call, answerFailureInstead), and leave no
// half-written output file behind. The steps below them, importResource and
// exportToResource throw TwxException (by value) and the exceptions of the
// libraries they use; the default importResource and exportToResource throw
// "Not implemented" and "Not Implemented".
//
// Threads: converters and registries belong to the user-interface thread.
// The registries take no lock: registering, looking up and clearing from
// any other thread is a race.

#include "toolkit/String.h"
#include "toolkit/TypedVec.h"
#include "toolkit/files/Path.h"
#include "twx/TwxCollection.h"
#include "twx/TwxImportReport.h"

#include <cstdint>

namespace vantorel::twx {

class TwixieComparer;
class TwxResource;
class TwxStore;

// The format names of the built-in formats.
extern const toolkit::String kTwxFormatName; // "TWX"
extern const toolkit::String kKmlFormatName; // "KML"
extern const toolkit::String kTwzFormatName; // "TWZ"

// An owning list of texts (string cells) in which equal texts are one
// entry: what the option records keep their format and file lists in.
class TwxTextList : public toolkit::TypedVec<toolkit::String> {
public:
    TwxTextList();
    // New cells with the same texts.
    TwxTextList(const TwxTextList& other);
    TwxTextList& operator=(const TwxTextList&) = delete;

    bool contains(const toolkit::String& text) const;
    // Appends a copy of text unless an equal text is there; false when it
    // was there or the list cannot grow.
    bool addUnique(const toolkit::String& text);
    // Appends a copy of text; false when the list cannot grow.
    bool addText(const toolkit::String& text);
};

class TwxImporter {
public:
    struct Opts {
        // source and format name; a non-empty format name also goes into
        // formats.
        explicit Opts(const toolkit::Path& sourcePath = toolkit::Path(),
                      const toolkit::String& format = toolkit::String());
        Opts(const Opts& other) = default;
        Opts& operator=(const Opts&) = delete;
        virtual ~Opts();

        // The file to read.
        toolkit::Path source;
        int32_t reserved1 = 0;
        // An in-memory source read instead of the file; not owned, may be
        // null.
        TwxResource* sourceResource = nullptr;
        // The format wanted or found; canImport records its own here.
        toolkit::String formatName;
        // Option words, such as "-formsAsData".
        toolkit::String options;
        // The reason of a failed importStore, for the user.
        toolkit::String message;
        // Codec id of the source text.
        int32_t encoding = 1;
        TwxTextList formats;
        TwxTextList extra;
        int32_t reserved2 = 0;
        // What the import left out of the store, counted by kind.
        TwxImportReport report;
        // Whether a store document is held to what one import may expand
        // to (TwxImportBound.h). Every import from outside is; the reader
        // of the system's own collaboration store turns it off.
        bool boundExpansion = true;
        // Set beside message when the source is in the format but was
        // refused whole, past what one import may expand to: message then
        // says why on its own, and names no format fault.
        bool refused = false;
    };

    TwxImporter() = default;
    TwxImporter(const TwxImporter&) = delete;
    TwxImporter& operator=(const TwxImporter&) = delete;
    virtual ~TwxImporter();

    // Reads the options' source into the store; true on success.
    virtual bool importStore(Opts& options, TwxStore& store) = 0;
    // Whether this importer takes the options' source; may record its
    // format name in the options.
    virtual bool canImport(Opts& options) = 0;
    // Usage text of the option words it understands.
    virtual toolkit::String getOptionsHelp() const;
    virtual toolkit::String getDescription() const = 0;
    virtual toolkit::String getFormatName() const = 0;
    // Reads an in-memory resource; throws "Not implemented" unless the
    // format can.
    virtual bool importResource(TwxResource& resource, TwxStore& store);
};

class TwxExporter {
public:
    struct Opts {
        // Empty paths and texts, format key "twx", then normalize().
        Opts();
        // Export next to an imported file: folder and sourcePath are its
        // source, formatKey its format name, encoding its encoding; then
        // normalize().
        explicit Opts(const TwxImporter::Opts& importOptions);
        // Every field; the lists as new lists of the same texts.
        Opts(const Opts& other) = default;
        Opts& operator=(const Opts&) = delete;
        virtual ~Opts();

        // folder and targetPath the target path, formatKey and sourcePath
        // from the arguments; then normalize().
        static Opts forTarget(const toolkit::String& formatKey, const toolkit::String& targetPath,
                              const toolkit::Path& sourcePath);

        // Makes folder absolute, takes extension from it, adds formatKey to
        // formats, sets name to the base name of sourcePath when folder is a
        // directory path (else of folder), and leaves folder its directory
        // part.
        void normalize();

        // The main output file. Without targetPath: folder, "/", then name,
        // else the base name of sourcePath, else that of fallback, else
        // "twxstore"; then "." and extension when there is one. With
        // targetPath (folder becomes its directory): targetPath with the
        // text after its last "." replaced by extension when there is one
        // (a target without a "." gets "." and extension appended), else
        // targetPath itself.
        toolkit::String outputPath(const toolkit::Path& fallback);

        // The target folder; after normalize() the absolute directory.
        toolkit::Path folder;
        // Base name of the output files.
        toolkit::String name;
        // Extension of the main output file.
        toolkit::String extension;
        // Which markups are written; null means all. Not owned.
        const TwixieComparer* selection = nullptr;
        // -1 when made; the writer's selection stores its count here.
        int32_t selectedCount = -1;
        // The main format.
        toolkit::String formatKey{"twx"};
        // The document the markups come from.
        toolkit::Path sourcePath;
        // Option words appended by the commands, such as " -flat".
        toolkit::String options;
        // Spatial-reference text to re-express the markups in, such as
        // "EPSG:4326"; empty to keep them.
        toolkit::String targetSrs;
        // The target path exactly as the caller passed it.
        toolkit::String targetPath;
        // Names of resources to carry along.
        TwxTextList files;
        // The format keys to write.
        TwxTextList formats;
        TwxTextList forms;
        bool reserved1 = false;
        // A package then stores the store's resources.
        bool includeResources = true;
        // The argument the selection comparer gets with each markup.
        int32_t selectionArgument = 0;
        toolkit::String reserved2;
        // The reason of a failed exportStore, for the user.
        toolkit::String message;
        // Codec id of the output text.
        int32_t encoding = 4;
        int32_t reserved3 = 0;
    };

    TwxExporter() = default;
    TwxExporter(const TwxExporter&) = delete;
    TwxExporter& operator=(const TwxExporter&) = delete;
    virtual ~TwxExporter();

    // Writes the store as the options say; true on success.
    virtual bool exportStore(Opts& options, TwxStore& store) = 0;
    // Whether this exporter serves the options' format key.
    virtual bool canExport(Opts& options) = 0;
    virtual toolkit::String getDescription() const = 0;
    virtual toolkit::String getFormatName() const = 0;
    virtual toolkit::String getOptionsHelp() const;
    // The store written as a new in-memory resource (the caller owns it);
    // throws "Not Implemented" unless the format can.
    virtual TwxResource* exportToResource(TwxStore& store);
};

// ---- The converters' public boundary --------------------------------------

// The text of the exception being handled (its message, or a translated
// "unknown exception" text for one that carries none). Call it only inside a
// catch block; throws std::bad_alloc when the text cannot be made.
toolkit::String caughtExceptionText();
// Inside a catch block: message becomes the translated prefix followed by
// caughtExceptionText(). Never throws; without memory for the text, message
// is left as it was.
void recordCaughtFailure(toolkit::String& message, const char* prefix) noexcept;
// Runs one public import or export call: its answer, or false with the
// failure recorded in message (recordCaughtFailure) when it throws.
template <class Call>
bool answerFailureInstead(toolkit::String& message, const char* prefix, Call&& call) noexcept {
    try {
        return call();
    } catch (...) {
        recordCaughtFailure(message, prefix);
        return false;
    }
}

// ---- Registries -----------------------------------------------------------
// Made on first use; they start empty.

// Append the converter unless that very object is registered; the registry
// owns it from then on.
void registerImporter(TwxImporter* importer);
void registerExporter(TwxExporter* exporter);
// The first converter whose format name equals name, ASCII case ignored;
// null when none.
TwxImporter* findImporterByName(const toolkit::String& name);
TwxExporter* findExporterByName(const toolkit::String& name);
// Registers one converter of each built-in format ("TWX", "KML", "TWZ") that has
// no exporter yet: one object as importer and a second as exporter.
void ensureDefaultConverters();
// The first importer, in registration order, whose canImport accepts the
// options; null when none.
TwxImporter* findImporterForFile(TwxImporter::Opts& options);
// The registered converters in registration order (not owning lists: the
// clear functions delete the converters).
const TwxCollection<TwxImporter>& registeredImporters();
const TwxCollection<TwxExporter>& registeredExporters();
// Take every converter out, from the last to the first, and delete it.
// Clearing the exporters also takes each of them out of the importer
// registry; clearing the importers leaves (and does not delete) an object
// that is still a registered exporter. Every object is deleted once.
void clearImporterRegistry();
void clearExporterRegistry();

} // namespace vantorel::twx
