/*
 * Reads exchange and collaboration files into a store and passes what was read on to be merged
 * into a page. runImport acquires the front page, settles the list of paths and gives them one by
 * one to importOne, which converts the file and reports failures in boxes. When there is no page,
 * offerBaseMap may save and open a PDF found in the package and supply its first page. The page
 * travels by reference through these steps and runImport releases it at the end, so a step that
 * gives it up early must also clear it, as releasePage does.
 */
#include "markuptools/exchange/ImportAnnotations.h"

#include "guikit/HostWindowGuards.h"
#include "guikit/MessageBoxes.h"
#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "host/FileSys.h"
#include "host/Text.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "libacro/WindowHelpers.h"
#include "markuptools/collaboration/InboxItem.h"
#include "markuptools/exchange/FileChooser.h"
#include "markuptools/exchange/ImportAnnotationsDlg.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RegisterConverters.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Exception.h"
#include "toolkit/Translate.h"
#include "toolkit/files/FileOps.h"
#include "toolkit/files/Path.h"
#include "toolkit/logging/Logger.h"
#include "twx/TwxArchive.h"
#include "twx/TwxConversion.h"
#include "twx/TwxCoordSys.h"
#include "twx/TwxException.h"
#include "twx/TwxRef.h"
#include "twx/TwxResource.h"
#include "twx/TwxStore.h"
#include "viewtools/PreferredMapframe.h"

#include <wx/frame.h>

#include <cctype>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

namespace vantorel::markuptools {

using toolkit::String;

namespace {

constexpr int32_t kImportUtf8Codec = 4;

// The format keys of the import file dialog's filters, in KVX_LAST_IMPORT
// order, and the filter texts as the translation catalogue holds them: the
// exchange formats offered only with a document, then the collaboration
// files.
constexpr const char* kImportFilterKeys[] = {"gpx", "kml", "shp", "twz"};
constexpr int kImportFilterCount = int(sizeof kImportFilterKeys / sizeof kImportFilterKeys[0]);
// Ends in "|" so that the collaboration entry can be appended directly. The pairs must stay in the
// order of kImportFilterKeys, because a filter index is used as an index into that table.
constexpr const char* kExchangeWildcard =
    "GPX Files (*.gpx)|*.gpx|KML Files (*.kml,*.kmz)|*.kml;*.kmz|Shape Files (*.shp)|*.shp|";
constexpr const char* kCollaborationWildcard =
    "Vantorel Collaboration Files (*.twz,*.twx,*.zip)|*.twz;*.twx;*.zip";

std::string importTranslated(const char* text) { return toolkit::translate(text); }

platform::BoxAnswer importBox(const std::string& caption, const std::string& text, platform::BoxButtons buttons,
                              platform::BoxIcon icon) {
    platform::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    return libacro::runModalMessageBox(request);
}

void importErrorBox(const char* caption, const std::string& text) {
    importBox(importTranslated(caption), text, platform::BoxButtons::Ok, platform::BoxIcon::Error);
}

// The preferred map frame of the page when its document is cached as a geo
// document (-1 when the page has none); fallback otherwise.
int preferredMapframeOfPage(host::PDPage page, int fallback) {
    // The fallback also covers a missing page, a page number outside the geo document and a page
    // that is no PdflGeoPage.
    libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    // Asking an uncached document would cache it.
    if (!page || !manager.isCached(host::pdPageDoc(page)))
        return fallback;
    auto* document = manager.geoDocFor(host::pdPageDoc(page));
    const int number = host::pdPageNumber(page);
    if (!document || number < 0 || uint32_t(number) >= document->pageCount())
        return fallback;
    auto* geoPage = dynamic_cast<acrokit::PdflGeoPage*>(document->page(uint32_t(number)));
    if (!geoPage)
        return fallback;
    int32_t rule = 0;
    int32_t index = 0;
    // The call fills in both values; the rule by which the frame was chosen is not needed here.
    viewtools::choosePreferredMapframe(rule, index, *geoPage);
    return index;
}

// The current page of the front document's page view, acquired; none
// without a front document or page view.
host::PDPage acquireFrontPage() {
    const host::AVDoc view = host::avAppGetActiveDoc();
    if (!view)
        return host::PDPage();
    const host::AVPageView pageView = host::avDocGetPageView(view);
    if (!pageView)
        return host::PDPage();
    return host::guardedCall<host::PDPage>(
        [&] { return host::pdDocAcquirePage(host::avDocGetPDDoc(view), host::avPageViewGetPageNum(pageView)); },
        host::PDPage());
}

// Clearing the handle makes a second call harmless, and it tells importOne that there is no page
// to import into.
void releasePage(host::PDPage& page) {
    if (page)
        host::guardedRun([&] { host::pdPageRelease(page); });
    page = host::PDPage();
}

// Ignores case: "Map.PDF" has its dot four characters from the end and "pdf" after lowering. A
// name shorter than four characters cannot match.
bool endsWithPdf(const String& name) {
    const std::string text = name.toStdString();
    if (text.size() < 4 || text[text.size() - 4] != '.')
        return false;
    std::string extension = text.substr(text.size() - 3);
    // The cast is needed because std::tolower is undefined for negative char values, which UTF-8
    // bytes can be.
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension == "pdf";
}

// The package's base map: the first PDF resource, in store order, that no
// markup holds as an attachment; empty when the first PDF is one.
String findBaseMap(const twx::TwxStore& store) {
    // The returned collection belongs to the caller, hence the unique_ptr.
    std::unique_ptr<twx::TwxCollection<String>> ids(store.listResourceIds());
    for (const String* id : *ids) {
        if (!endsWithPdf(*id))
            continue;
        // A PDF attached to a markup is passed over and the search goes on with the next resource.
        if (store.containsAttachment(twx::TwxRef(*id)))
            continue;
        return *id;
    }
    return String();
}

// Makes the "Text" annotation tool the view's current tool and puts the
// previous one back: whether the document takes comments.
bool takesComments(host::AVDoc view) {
    // The tool is looked up by its name; a host without it counts as taking no comments.
    const host::AVTool text = host::avAppGetToolByType(host::atomFromString("Text"));
    if (!text)
        return false;
    const host::AVTool previous = host::avDocGetActiveTool(view);
    if (!host::guardedRun([&] { host::avDocSetActiveTool(view, text, false); }))
        return false;
    // Read back, because the call can return without an error while another tool stays active.
    if (host::avDocGetActiveTool(view) != text)
        return false;
    if (previous && previous != text)
        host::guardedRun([&] { host::avDocSetActiveTool(view, previous, false); });
    return true;
}

} // namespace

bool isFileReadable(const String& path) {
    FILE* file = toolkit::openFile(path, "rb");
    if (!file)
        return false;
    // A folder opens here too, but nothing can be read from it.
    struct stat status {};
    // fstat works on the open handle, so the answer is about the very file that was opened, not
    // about whatever the path names later.
    const bool regular = fstat(fileno(file), &status) == 0 && !S_ISDIR(status.st_mode);
    toolkit::closeFile(file);
    return regular;
}

host::PDDoc openPdfDocument(const String& path) {
    // Compares the first four characters only, case included, so "http:" and "https:" addresses
    // are both refused before the host is asked.
    if (path.toStdString().rfind("http", 0) == 0)
        return host::PDDoc();
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path hostPath;
    host::PDDoc document;
    // Host errors raised inside end up as a false result. hostPath and document are declared
    // outside so that the cleanup below can see how far the steps came.
    const bool opened = host::guardedRun([&] {
        if (host::avAppMajorVersion() == 7) {
            hostPath = host::pathFromText(fileSys, path.toStdString());
        } else {
            const host::TextObj text = host::textFromUtf8(path.toStdString());
            try {
                hostPath = fileSys.createPathName(host::textPathType(), text);
            } catch (...) {
                // The text object is destroyed on both ways out; the exception then goes on to the
                // guard.
                host::textDestroy(text);
                throw;
            }
            host::textDestroy(text);
        }
        document = host::pdDocOpen(hostPath, &fileSys);
        fileSys.releasePath(hostPath);
        // Cleared so that the cleanup does not release the path a second time.
        hostPath = host::Path();
    });
    if (opened)
        return document;
    // Reached with an open document when the step after pdDocOpen failed; the caller gets none, so
    // it is closed here.
    if (document)
        host::guardedRun([&] { host::pdDocClose(document); });
    if (hostPath)
        host::guardedRun([&] { fileSys.releasePath(hostPath); });
    return host::PDDoc();
}

// The host window is disabled from here until the destructor, so an object of this class should
// not outlive its command. The preferred map frame is looked up only if the front view already has
// a cached geo document; otherwise mapframe_ keeps its initial value.
ImportAnnotations::ImportAnnotations(InboxItem* item) : item_(item) {
    const host::AVDoc front = host::avAppGetActiveDoc();
    nativeWindow_ = libacro::hostWindowForDoc(front);
    window_ = guikit::wrapHostWindowDisabled(nativeWindow_);
    dialog_ = new ImportAnnotationsDlg(libacro::createHiddenParentFrame(), this, item);
    if (libacro::cachedGeoDocOfView(libacro::AVDocManager::instance(), front)) {
        host::PDPage page = acquireFrontPage();
        mapframe_ = preferredMapframeOfPage(page, mapframe_);
        releasePage(page);
    }
}

ImportAnnotations::~ImportAnnotations() {
    // Order of teardown: the store, then the dialog, and the host window is enabled last, when the
    // dialog no longer exists.
    store_.reset();
    delete dialog_;
    guikit::unwrapHostWindowEnabled(window_);
}

// Appends one key for each path, so both vectors keep the same length and runImport can index them
// together. On Cancel neither is touched.
bool ImportAnnotations::chooseFiles(bool withDocument, std::vector<String>& paths, std::vector<std::string>& keys) {
    platform::FileDialogRequest request;
    request.title = importTranslated("Import...");
    request.mustExist = true;
    request.parent = window_;
    // Without a document the table is entered at the collaboration key and only that filter is
    // offered. Dialog indices count from 0 in either case, so first must be added to get back to
    // the table.
    const int first = withDocument ? 0 : kImportCollaboration;
    const int offered = kImportFilterCount - first;
    request.filter = (withDocument ? importTranslated(kExchangeWildcard) : std::string()) +
                     importTranslated(kCollaborationWildcard);
    request.kind = withDocument ? platform::FileDialogKind::OpenMultiple : platform::FileDialogKind::Open;
    const int32_t last = plugin::UserPreferences::instance().kvxLastImport;
    // A remembered index outside the offered filters falls back to the last one, the collaboration
    // files.
    request.filterIndex = last >= 0 && last < offered ? last : offered - 1;
    const platform::FileDialogAnswer answer = libacro::runModalFileDialog(request);
    if (!answer.accepted || answer.paths.empty())
        return false;
    const int chosen = answer.filterIndex >= 0 && answer.filterIndex < offered ? answer.filterIndex : offered - 1;
    // Each file is read in the format its extension names among the offered
    // ones, else in the chosen filter's.
    for (const std::string& path : answer.paths) {
        // With a document, "a.KMZ" matches the second pair, index 1, and gets the key "kml" even
        // when the GPX filter was chosen. A name such as "a.txt" gives -1 and takes the chosen
        // filter's key.
        const int named = filterOfExtension(request.filter, path);
        keys.emplace_back(kImportFilterKeys[first + (named >= 0 && named < offered ? named : chosen)]);
        paths.emplace_back(path);
    }
    return true;
}

void ImportAnnotations::runImport(const String& path) {
    // Done before the first TwxConversion is made.
    twx::registerConverters();
    host::PDPage page = acquireFrontPage();
    std::vector<String> paths;
    // A given path has no format key.
    std::vector<std::string> keys;
    // The exchange formats are offered when a page could be acquired, not merely when a document
    // is open.
    if (path.isEmpty()) {
        if (!chooseFiles(bool(page), paths, keys)) {
            releasePage(page);
            return;
        }
    } else if (isFileReadable(path)) {
        paths.push_back(path);
        // The empty key keeps keys as long as paths; importOne treats it like a collaboration
        // file.
        keys.emplace_back();
    } else {
        // Both vectors stay empty here, so the loop does not run and only the page is released.
        guikit::messageBoxUtf8(path.toStdString() + "\n" +
                               importTranslated("You don't have permission to open this file.\n\nContact the file "
                                                "owner or an administrator to obtain permission."));
    }
    bool stop = false;
    // A file that fails does not end the loop by itself; the next one is tried unless stop was
    // set.
    for (size_t i = 0; i < paths.size() && !stop; ++i)
        importOne(paths[i], keys[i], page, stop);
    releasePage(page);
}

void ImportAnnotations::importOne(const String& path, const std::string& key, host::PDPage& page, bool& stop) {
    report_.clear();
    // The format choices below have to be in options before the conversion is constructed from it.
    // The report comes back through the same object, so it must live as long as run.
    twx::TwxImporter::Opts options{toolkit::Path(path), String(key)};
    plugin::UserPreferences& preferences = plugin::UserPreferences::instance();
    if (key == "gpx") {
        preferences.kvxLastImport = kImportGpx;
    } else if (key.rfind("km", 0) == 0) {
        preferences.kvxLastImport = kImportKml;
    } else if (key == "shp") {
        preferences.kvxLastImport = kImportShapefile;
        // Shapefile text is read in the host's encoding or as UTF-8, depending on the hostEncoding
        // preference.
        options.encoding = preferences.hostEncoding ? plugin::hostTextEncoding() : kImportUtf8Codec;
    } else {
        // Covers "twz" and the empty key of a path given by the caller, so such a path also sets
        // the remembered format to collaboration.
        options.options = String("-formsAsData");
        preferences.kvxLastImport = kImportCollaboration;
    }

    twx::TwxConversion run(options);
    if (!run.ok()) {
        importBox(importTranslated("Problem Importing"), run.message().toStdString(), platform::BoxButtons::Ok,
                  platform::BoxIcon::Information);
        return;
    }
    try {
        // The store of the previous file is destroyed before the new one is built. It is a member
        // because offerBaseMap takes the package's resources from it.
        store_.reset();
        store_ = std::make_unique<twx::TwxStore>();
        // A file the importer reads nothing from is not in its format; one
        // it read a part of goes on to the merge.
        const bool read = run.runImport(*store_);
        // Copied before the test below, so the report is kept even when nothing was read.
        report_ = options.report;
        if (!read && store_->isBlank()) {
            importBox(importTranslated("Problem Importing"), run.notInFormatText().toStdString(),
                      platform::BoxButtons::Ok, platform::BoxIcon::Information);
            return;
        }
        // Log lines alone do not stop the import: the error is logged and whatever was read is
        // still merged.
        if (run.logWriter().lines().count() > 0)
            toolkit::Logger::root()->error(
                String(importTranslated("The Pinlore Import process found errors. Not all expected Pinlores may be "
                                        "present.")),
                String("ImportAnnotations::runImport"), __LINE__);
        coordSys_ = store_->getCoordSys().toSrsText();
        // An authority without a number gets the code of WGS 84: "EPSG:" becomes "EPSG:4326".
        if (coordSys_.toUpper() == "EPSG:")
            coordSys_ = coordSys_ + String("4326");
        // The base map is offered only if there is no page yet; with a document open the data goes
        // to its page.
        if (!page && !offerBaseMap(page, stop))
            return;
        // Declining the base map, cancelling the file dialog and failing to open the map all end
        // up here, since offerBaseMap returns true for them and leaves page empty.
        if (!page) {
            importErrorBox("Cannot Import",
                           importTranslated("The application cannot import without a document.\nThere is no "
                                            "document open, and there was not one found in the package to be "
                                            "imported."));
            return;
        }
        mergeImportedStore(path, page, *store_);
        // stopped_ is passed on through stop, so the remaining files of the selection are skipped.
        if (stopped_)
            stop = true;
    } catch (const twx::TwxException& e) {
        char text[2048];
        // The translated text serves as the format and must keep its single %s. The result is cut
        // after 2047 bytes.
        std::snprintf(text, sizeof text, importTranslated("ERROR: %s\nThe application is unable to import the file.").c_str(),
                      e.what());
        importErrorBox("Cannot import", text);
    } catch (const common::AdHocException& e) {
        importErrorBox("Cannot import", e.what());
    } catch (...) {
        importErrorBox("Cannot import",
                       importTranslated("ERROR: Unknown exception. The application is unable to import the file."));
    }
}

// False when the command ends here (a base map without map frames);
// otherwise page is the base map's first page, or still none.
bool ImportAnnotations::offerBaseMap(host::PDPage& page, bool& stop) {
    const String baseMap = findBaseMap(*store_);
    if (baseMap.isEmpty())
        return true;
    const platform::BoxAnswer answer = importBox(
        importTranslated("PDF file found"),
        importTranslated("A PDF file was found. Would you like to open this file and import the accompanying data "
                         "into it?\nAfter clicking \"Yes,\" you will be prompted to choose a name for the PDF file."),
        platform::BoxButtons::YesNo, platform::BoxIcon::Question);
    if (answer != platform::BoxAnswer::Yes)
        return true;

    FileChooser chooser;
    chooser.addFilter(String("pdf"), String(importTranslated("PDF File")), true);
    chooser.setTitle(String(importTranslated("Choose where to save PDF:")));
    // Proposes just the last part of the resource name, without the folders it has inside the
    // package.
    chooser.setFileName(toolkit::Path(baseMap).fileName());
    if (!chooser.show())
        return true;
    const String target = chooser.path();
    // The PDF is written to the chosen path first, because the host opens it from there and not
    // from the package.
    twx::TwxResource* resource = store_->archive().getResource(baseMap);
    if (!resource || !resource->saveTo(target))
        return true;
    // A written map the host cannot open ends the step as a failed write.
    const host::PDDoc document = openPdfDocument(target);
    if (!document)
        return true;
    host::AVDoc view;
    // Any of the three calls may fail, so afterwards page and view can each be set or empty; the
    // cleanup checks them separately.
    const bool shown = host::guardedRun([&] {
        page = host::pdDocAcquirePage(document, 0);
        view = host::avDocOpenFromPDDoc(document);
        host::avWindowSetTitle(host::avDocGetWindow(view), target.toStdString());
    });
    // The view and the page hold the document from here on.
    host::guardedRun([&] { host::pdDocRelease(document); });
    if (!shown) {
        releasePage(page);
        if (view)
            host::guardedRun([&] { host::avDocClose(view); });
        return true;
    }
    // Replaces the map frame found for the front document in the constructor; -1 when the new
    // page's document is not cached or the page has none.
    mapframe_ = preferredMapframeOfPage(page, -1);

    if (!takesComments(view)) {
        // The page is released before its view is closed. As page is then empty, importOne follows
        // this message with its own about the missing document.
        releasePage(page);
        host::guardedRun([&] { host::avDocClose(view); });
        guikit::messageBoxUtf8(
            importTranslated("The PDF file is not Abobe Reader enabled. It cannot be used as the base document."));
        return true;
    }
    // The PDF is open but has no geo document, so there is nothing to place markups by. The view
    // stays open, and runImport releases the page, which is still set.
    if (!libacro::cachedGeoDocOfView(libacro::AVDocManager::instance(), view)) {
        stop = true;
        return false;
    }
    return true;
}

} // namespace vantorel::markuptools
