#pragma once
// The markup import command: brings markups from exchange files (TWX XML
// stores, ".twz"/".zip" collaboration packages, KML/KMZ, GPX, shapefiles)
// into the front document. Made on the caller's stack, run once with
// runImport and destroyed.
//
// For each file the matching importer fills a fresh imported store, the
// coordinate-system text is taken from it, a package's base-map PDF is
// offered when no document is open, and mergeImportedStore shows the
// options dialog and moves the included markups onto the target page.
//
// Preference written: KVX_LAST_IMPORT (0 GPX, 1 KML/KMZ, 2 shapefile,
// 3 collaboration file), in memory, saved with the preferences.
//
// A chosen file is read in the format its extension names among the
// dialog's filters (ASCII case ignored), else in the chosen filter's.
//
// Failures are reported to the user, never thrown: an unreadable given
// path, a conversion that cannot be set up or a file the importer reads
// nothing from, named as a file not in the format ("Problem Importing"), an
// importer or merge that throws ("Cannot import"; the next file follows),
// no target document ("Cannot Import"). Boxes go through the platform's
// dialog seam.
//
// Ownership: the command owns its options dialog and the imported store;
// the received-package record stays the caller's. The host window (the
// front document's, else the main window) stays wrapped and disabled while
// the command lives. Thread: the host's user-interface thread only.

#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "twx/TwxImportReport.h"

#include <memory>
#include <string>
#include <vector>

class ImportAnnotationsDlg;
class wxWindow;

namespace vantorel::geokit {
class Mapframe;
}

namespace vantorel::twx {
class Twixie;
class TwxStore;
}

namespace vantorel::markuptools {

class InboxItem;

// Exclusion modes: the region an imported markup must lie in.
inline constexpr int kExcludeOutsideNeatline = 0;
inline constexpr int kExcludeOutsidePage = 1;
inline constexpr int kExcludeNone = 2;

// Most markups one import writes; more asks the user first.
inline constexpr int kImportMarkupLimit = 8000;

// KVX_LAST_IMPORT values (filter indices of the import file dialog).
inline constexpr int kImportGpx = 0;
inline constexpr int kImportKml = 1;
inline constexpr int kImportShapefile = 2;
inline constexpr int kImportCollaboration = 3;

// True when path can be opened for reading in byte mode.
bool isFileReadable(const toolkit::String& path);

// Opens a PDF through the host's file system; none for an "http" path or
// when the host refuses it (a half-opened document is closed again). The
// caller owns the returned document (host::pdDocClose).
host::PDDoc openPdfDocument(const toolkit::String& path);

// Whether one markup lies in the region of mode on mapframe, its
// coordinates read in coordSys (each enters as its second value, first
// value, third value). Anything thrown counts as outside.
bool passesImportExclusion(const twx::Twixie& markup, const geokit::Mapframe& mapframe, int mode,
                           const toolkit::String& coordSys);

class ImportAnnotations {
public:
    // item: the received package being imported, or null; not owned, must
    // outlive the command.
    explicit ImportAnnotations(InboxItem* item = nullptr);
    virtual ~ImportAnnotations();
    ImportAnnotations(const ImportAnnotations&) = delete;
    ImportAnnotations& operator=(const ImportAnnotations&) = delete;

    // Imports path, or the files the user chooses when it is empty.
    // Reports failures itself.
    void runImport(const toolkit::String& path);

    // Merges one imported store into page (the options dialog, the limit,
    // the conflict rule, the annotations, the forms). Reports nothing
    // itself beyond its questions; exceptions reach runImport. Virtual so
    // that runImport can be exercised apart from the merge. When the person
    // stops the writing of the markups in the progress window, the markups
    // written stay, the forms are not filed, and runImport imports no
    // further file.
    virtual void mergeImportedStore(const toolkit::String& path, host::PDPage page, twx::TwxStore& imported);

    // Recomputes the total and included counts of the imported store over
    // the current map frame, exclusion mode and coordinate system; copies
    // them to the outputs given. Mode "None" with markups excluded warns.
    void countImportable(int* total = nullptr, int* included = nullptr);

    // --- State the options dialog reads and writes -----------------------
    int mapframeIndex() const { return mapframe_; }
    void setMapframeIndex(int index) { mapframe_ = index; }
    int exclusionMode() const { return exclusion_; }
    void setExclusionMode(int mode) { exclusion_ = mode; }
    const toolkit::String& coordSysText() const { return coordSys_; }
    void setCoordSysText(const toolkit::String& text) { coordSys_ = text; }
    int totalCount() const { return total_; }
    int includedCount() const { return included_; }
    const toolkit::String& fileName() const { return fileName_; }
    void setFileName(const toolkit::String& name) { fileName_ = name; }
    // The imported store of the current file; null before the first file.
    twx::TwxStore* importedStore() const { return store_.get(); }
    // Replaces the imported store (the previous one is deleted).
    void setImportedStore(std::unique_ptr<twx::TwxStore> store);
    // What the importer left out of the current file's store (empty before
    // the first file and for a file no importer read); the options dialog
    // shows its lines.
    const twx::TwxImportReport& importReport() const { return report_; }
    void setImportReport(const twx::TwxImportReport& report) { report_ = report; }
    // The wrapped, disabled host window (parent of the command's dialogs).
    wxWindow* hostWindow() const { return window_; }
    ImportAnnotationsDlg* optionsDialog() const { return dialog_; }
    InboxItem* inboxItem() const { return item_; }

private:
    // Steps of runImport.
    // The chosen files and the format key of each.
    bool chooseFiles(bool withDocument, std::vector<toolkit::String>& paths, std::vector<std::string>& keys);
    void importOne(const toolkit::String& path, const std::string& key, host::PDPage& page,
                   bool& stop);
    bool offerBaseMap(host::PDPage& page, bool& stop);

    InboxItem* item_ = nullptr;
    ImportAnnotationsDlg* dialog_ = nullptr;
    wxWindow* window_ = nullptr;
    void* nativeWindow_ = nullptr;
    std::unique_ptr<twx::TwxStore> store_;
    twx::TwxImportReport report_;
    toolkit::String coordSys_;
    toolkit::String fileName_;
    int total_ = 0;
    int included_ = 0;
    // The person stopped a merge's writing: the files after it are left.
    bool stopped_ = false;
    int mapframe_ = 0;
    int exclusion_ = kExcludeOutsideNeatline;
};

} // namespace vantorel::markuptools
