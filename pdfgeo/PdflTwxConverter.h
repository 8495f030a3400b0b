#pragma once
// The markup-store converter of open geo documents: reads the markup
// annotations of every page (and a markup store the document carries
// embedded in its catalog's "PXRW:Info" record) into a markup store,
// turning page geometry into map coordinates through each page's largest
// map frame.
//
// Reading gives each annotation it reads a "TWX" identifier in its
// "PXRW:Info" record, so that the markup and the annotation stay tied;
// import clears the document's needs-save flag again when it was clear
// before, so that this bookkeeping alone never asks the user to save.
// Writing goes the other way one markup at a time (exportToPage, done by
// PdflAnnotWriter); the general export road of the exporter interface is
// not served.
//
// Failures: import and the annotation readers answer false; unreadable
// annotations are skipped (logged when the host gives no dictionary).
// Host errors and store exceptions raised while one annotation is
// converted end that annotation's conversion only. Files are written only
// inside the temporary folder import makes, under names reduced to plain
// file names.
//
// Ownership: markups made here belong to the target store (or to the
// caller of readAnnotProperties); options own their document only with
// ownsDocument, which this code base never sets.
//
// Threads: host user-interface thread only; no state between calls.

#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "twx/TwxCollection.h"
#include "twx/TwxConverter.h"

#include <cstdint>

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::twx {
class Twixie;
class TwxStore;
} // namespace vantorel::twx

namespace vantorel::acrokit {

class PdflGeoDoc;
class ShownMarkups;

namespace detail {
// Lets the importer side answer its own options help while the exporter
// side keeps the empty text: a single getOptionsHelp would serve both.
class PdfImporterSide : public twx::TwxImporter {
public:
    toolkit::String getOptionsHelp() const final { return optionsHelp(); }
    virtual toolkit::String optionsHelp() const = 0;
};
} // namespace detail

class PdflTwxConverter : public detail::PdfImporterSide, public twx::TwxExporter {
public:
    // Importer options for one open geo document.
    struct ImporterOpts : public twx::TwxImporter::Opts {
        // Format "PDF", no source path, the document; every other field
        // cleared.
        explicit ImporterOpts(PdflGeoDoc* document = nullptr);
        // From general options: the base fields copied; the added fields
        // copied too when the options are ImporterOpts, else cleared and,
        // for the format name "pdf" (any case), read from the option words
        // ("-pg", "-mf", "-an").
        explicit ImporterOpts(const twx::TwxImporter::Opts& general);
        ImporterOpts(const ImporterOpts& other);
        ~ImporterOpts() override;

        // Never set by this code base; when set the options delete the
        // document.
        bool ownsDocument = false;
        // Markups that win over what the annotations say; not owned.
        twx::TwxStore* referenceStore = nullptr;
        // The map frame the "mf" option chose; not owned. import itself
        // reads every page through that page's largest map frame.
        geokit::Mapframe* mapframe = nullptr;
        // The document to read; not owned (unless ownsDocument).
        PdflGeoDoc* document = nullptr;
        // Read every annotation but pop-ups, not only our own markups.
        bool allAnnotations = false;
    };

    PdflTwxConverter();
    ~PdflTwxConverter() override;

    // Handled file types: "pdf".
    const twx::TwxCollection<toolkit::String>& fileTypes() const { return fileTypes_; }

    // --- Exporter ----------------------------------------------------------
    // The general export road is not served: markups reach a PDF one by one,
    // on the page of a chosen map frame. Both answer false (exportStore with
    // a message saying so).
    bool exportStore(twx::TwxExporter::Opts& options, twx::TwxStore& store) override;
    bool canExport(twx::TwxExporter::Opts& options) override;
    // Writes one markup onto the map frame's page (PdflAnnotWriter does the
    // work, with the page's ShownMarkups when a writer of many gives it);
    // true when an annotation was written.
    static bool exportToPage(PdflGeoDoc& document, twx::TwxStore* resourceStore, const geokit::Mapframe& mapframe,
                             twx::Twixie& markup, ShownMarkups* shown = nullptr);
    // The same, with the annotations that already show the markup kept on
    // the page beside the new one (PdflAnnotWriter::exportBesideShown).
    static bool exportBesideShown(PdflGeoDoc& document, twx::TwxStore* resourceStore,
                                  const geokit::Mapframe& mapframe, twx::Twixie& markup,
                                  ShownMarkups* shown = nullptr);

    // --- Importer ----------------------------------------------------------

    // The embedded store first (through the registered "twx" importer),
    // then every page in order. Never throws: false, with the reason in the
    // options' message, when the options carry no open document, when the
    // catalog's info record cannot be had, when the embedded store cannot be
    // read (no page is read then) or when the host raises an error; what was
    // read before the failure stays in the store (the document's cache keeps
    // a partly read store). The document keeps its saved state either way.
    bool import(twx::TwxImporter::Opts& options, twx::TwxStore& store);
    bool importStore(twx::TwxImporter::Opts& options, twx::TwxStore& store) override;
    // The options name a document that opened without an error.
    bool canImport(twx::TwxImporter::Opts& options) override;
    toolkit::String optionsHelp() const override;
    toolkit::String getDescription() const override;
    toolkit::String getFormatName() const override;

    // Reads one page's annotations into a new collection of the store.
    // Annotations whose markup the store already holds are skipped; with a
    // reference store, its markup of the same identifier is taken over.
    static void importToPage(twx::TwxStore& store, int pageIndex, PdflGeoDoc& document,
                             twx::TwxStore* referenceStore, bool allAnnotations);

    // Fills markup from the annotation: identifier, user, tags, times,
    // texts and (unless the existing markup is newer) geometry and style.
    // False for a 3-D markup ("ExData") or a failed conversion. mapframe,
    // existing and resources may be null.
    static bool readAnnotProperties(twx::Twixie& markup, const geokit::Mapframe* mapframe,
                                    const twx::Twixie* existing, twx::TwxStore* resources,
                                    host::PDAnnot annotation);
    // Geometry, style and coordinate system of the annotation. False, with
    // nothing set, for a short "Rect" or "L", or any error on the way.
    static bool annotToTwixie(const geokit::Mapframe* mapframe, twx::Twixie& markup, twx::TwxStore* resources,
                              host::PDAnnot annotation);

    // The stamp of the catalogue whose title, label and name equal the
    // annotation's "Category", "Subj" and "Name": its reference text (the
    // file path from "GeoStamps" on, "/", the label), with its file and
    // page. Empty when none matches.
    static toolkit::String findStampForAnnot(host::CosObj annotation, toolkit::String& stampPath,
                                             int32_t& pageIndex);

    // Writes the stream's decoded data to the file (its folder made), which
    // holds exactly that data afterwards. False for a non-stream, a file
    // that cannot be opened, or a host error (the file keeps what was
    // written).
    static bool extractStreamToFile(host::CosObj stream, const toolkit::String& path);

    // The map frame the options name: mapframeIndex -1 the page's largest,
    // another negative value none, else the page's map frame at that
    // position; null without a document or such a page.
    static geokit::Mapframe* selectMapframe(PdflGeoDoc* document, uint32_t pageIndex, int mapframeIndex);

private:
    // Reads the catalog record's "TWX" stream and the embedded files into
    // a temporary folder and imports that store.
    // False with the reason in message.
    static bool importEmbeddedStore(host::CosObj info, host::CosObj catalog, twx::TwxStore& store,
                                    toolkit::String& message);
    // import's work; host errors pass through.
    bool readDocument(twx::TwxImporter::Opts& options, twx::TwxStore& store);

    twx::TwxCollection<toolkit::String> fileTypes_;
};

} // namespace vantorel::acrokit
