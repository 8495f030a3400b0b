/*
 * Finds the map sheet that holds a GPS position and moves the tracking view to it. A search tries
 * the page in view first, then the pages of other PDFs its GoToR links lead to. next() resumes at
 * the step after its last hit and records each sheet it returns with page and document references
 * of its own; openSheet() can open a view only from such a record, so it has to run before the
 * search is cleared. switchGpsSheet() drives one search step, rebinds the map frame and hands the
 * tracking record from the old view to the new one. Many host calls run guarded, so a host error
 * becomes false, zero or a null handle here.
 */
#include "viewtools/LinkedSheets.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Error.h"
#include "host/PDBookmark.h"
#include "host/PDNameTree.h"
#include "host/PDOptionalContent.h"
#include "libacro/AVDocManager.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/HostPath.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "plugin/TrackDock.h"
#include "toolkit/yanal/Point.h"
#include "toolkit/yanal/Polygon.h"
#include "viewtools/GpsTracking.h"

#include <sys/stat.h>

#include <string>

namespace vantorel::viewtools {

namespace {

constexpr const char16_t* kSheetOpenFailed = u"There was an error opening the GPS Track destination PDF.";
// More misses in a row than this stop tracking.
constexpr int kSheetMissLimit = 5;

libacro::AVDocManager& sheetsManager() { return libacro::AVDocManager::instance(); }

// The file name a link's /F entry names: a PDF string, or a file
// dictionary's /UF or /F; empty for anything else.
std::string sheetFileSpecName(host::CosObj spec) {
    // A plain string is decoded directly; other objects are tried as a file specification. The
    // empty result for an invalid one makes openLinkedPage give up before it touches the file
    // system.
    if (host::cosType(spec) == host::CosType::String)
        return host::pdTextStringToUtf8(host::cosStringValue(spec));
    const host::PDFileSpec fileSpec = host::pdFileSpecFromCosObj(spec);
    return host::pdFileSpecIsValid(fileSpec) ? host::pdFileSpecFileName(fileSpec) : std::string();
}

// The name resolved against the folder of the base file's path text; an
// absolute name stays as it is.
std::string sheetResolvedPath(const std::string& basePath, const std::string& name) {
    if (name.empty() || name.front() == '/')
        return name;
    // The slash is kept with the folder: base "/maps/a/sheet1.pdf" has its last slash at 7, so
    // "b.pdf" becomes "/maps/a/b.pdf". A base without a slash leaves the name relative. ".." parts
    // are joined as they stand, not collapsed.
    const std::string::size_type slash = basePath.rfind('/');
    return slash == std::string::npos ? name : basePath.substr(0, slash + 1) + name;
}

// Only regular files are opened: reading a FIFO or a device would block.
bool sheetIsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file passes; a missing or unreachable
    // file gives false, like a directory.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A path made by a file system, released through it.
class SheetPath {
public:
    // The file system is held by reference and used again in the destructor, so it must outlive
    // this object.
    SheetPath(host::IFileSys& fileSys, const std::string& text)
        : fileSys_(fileSys), path_(host::pathFromText(fileSys, text)) {}
    ~SheetPath() { fileSys_.releasePath(path_); }
    // A copy would release the same path twice.
    SheetPath(const SheetPath&) = delete;
    SheetPath& operator=(const SheetPath&) = delete;
    host::Path path() const { return path_; }

private:
    host::IFileSys& fileSys_;
    host::Path path_;
};

// Lets go of a reference the search holds of a document. A document that a
// link opened and that no view shows is uncached first: the search's geo
// page lookups cached it, and nothing else uncaches a document that never
// got a view (its geo document holds a reference of its own).
void releaseSheetDocument(host::PDDoc document, bool openedByLink) {
    // Reached with a null document when openLinkedPage turned a link down before opening its
    // target.
    if (!document)
        return;
    if (openedByLink)
        host::guardedRun([&] {
            // A document that has a view by now stays cached, because that view still works with
            // its geo document.
            if (!host::avAppDocForPDDoc(document))
                sheetsManager().uncache(document);
        });
    // Guarded apart from the uncaching, so that an error there cannot skip the release and leak
    // the reference.
    host::guardedRun([&] { host::pdDocRelease(document); });
}

} // namespace

// --- LinkedSheetSearch ----------------------------------------------------------------

LinkedSheetSearch::LinkedSheetSearch(host::PDPage page, double longitude, double latitude, double height)
    : page_(page),
      document_(host::guardedCall<host::PDDoc>([&] { return host::pdPageDoc(page); }, host::PDDoc())),
      mapframe_(gpsTrackingState().trackingMapframe.get()),
      position_{longitude, latitude, height} {}

LinkedSheetSearch::~LinkedSheetSearch() { clear(); }

// Each case sets the following step before it can return, so the next call goes on from there
// instead of reporting the same hit again. Once kFinished is reached, each further call returns
// false.
bool LinkedSheetSearch::next(host::PDPage& sheetPage, yanal::Point& pagePoint, geokit::Mapframe*& mapframe) {
    bool restarted = false;
    for (;;) {
        bool found = false;
        switch (step_) {
        case kStepInView:
            if ((stepMask_ & kStepInView) && mapframe_ && page_ &&
                testPage(page_, *mapframe_, position_[0], position_[1], position_[2], pagePoint)) {
                sheetPage = page_;
                mapframe = mapframe_;
                found = true;
            }
            step_ = kStep2;
            break;
        case kStep2:
            step_ = kStep4;
            break;
        case kStep4:
            step_ = kStepLinks;
            break;
        case kStepLinks:
            step_ = kStep16;
            if ((stepMask_ & kStepLinks) && searchLinks(sheetPage, pagePoint, mapframe)) {
                // The entry takes references of its own; the opener's go,
                // and with them the document when the entry could not
                // take it.
                const bool recorded = recordSheet(sheetPage, mapframe, true);
                // False after a successful record skips the uncaching: the map frame just handed
                // out comes from the cached geo page, and the caller still needs it.
                releaseLinkedPage(sheetPage, !recorded);
                if (recorded)
                    return true;
            }
            break;
        case kStep16:
            // One restart per call at most; without that limit a position on no sheet would loop
            // forever. The restart drops the sheets recorded so far but keeps linkIndex_, so after
            // a hit on link 3 the new round tests the page in view again and then goes on at link
            // 4.
            if (mayRestart_ && !restarted) {
                restarted = true;
                clear();
                step_ = kStepInView;
            } else {
                step_ = kFinished;
            }
            break;
        default:
            step_ = kFinished;
            return false;
        }
        if (found && recordSheet(sheetPage, mapframe, false))
            return true;
    }
}

// Returns false when a reference cannot be taken, and then leaves no entry behind.
bool LinkedSheetSearch::recordSheet(host::PDPage sheetPage, geokit::Mapframe* mapframe, bool openedByLink) {
    // The entry holds its own page and document references, so that the
    // sheet outlives the step that found it.
    LinkedSheet sheet;
    // The document is stored only after its acquire succeeded. If that call fails, the page is the
    // only reference that may be held, and it is all the failure path gives back.
    const bool held = host::guardedRun([&] {
        const host::PDDoc document = host::pdPageDoc(sheetPage);
        sheet.page = host::pdDocAcquirePage(document, host::pdPageNumber(sheetPage));
        host::pdDocAcquire(document);
        sheet.document = document;
    });
    if (!held) {
        host::guardedRun([&] { host::pdPageRelease(sheet.page); });
        return false;
    }
    sheet.mapframe = mapframe;
    sheet.openedByLink = openedByLink;
    sheets_.push_back(sheet);
    return true;
}

// Matches by page handle, so the page must be one that next() returned since the last clear(). The
// result is null for an unknown page or when the host cannot open the view.
host::AVDoc LinkedSheetSearch::openSheet(host::PDPage sheetPage) {
    for (const LinkedSheet& sheet : sheets_) {
        if (sheet.page != sheetPage || !sheet.document)
            continue;
        return host::guardedCall<host::AVDoc>([&] { return host::avDocOpenFromPDDoc(sheet.document); },
                                              host::AVDoc());
    }
    return host::AVDoc();
}

// Pages go before the documents they belong to. The list is emptied because this runs on a restart
// and again in the destructor, and a leftover entry would be released twice.
void LinkedSheetSearch::clear() {
    for (const LinkedSheet& sheet : sheets_) {
        host::guardedRun([&] { host::pdPageRelease(sheet.page); });
        releaseSheetDocument(sheet.document, sheet.openedByLink);
    }
    sheets_.clear();
}

bool LinkedSheetSearch::testPage(host::PDPage page, const geokit::Mapframe& mapframe, double longitude,
                                 double latitude, double height, yanal::Point& pagePoint) {
    // pagePoint is written before the bounds are tested, so it can be changed even when the result
    // is false; use it only after true.
    if (!mapframe.worldToPage(geokit::CoordSys::wgs84(), pagePoint, longitude, latitude, height))
        return false;
    return host::guardedCall<bool>(
        [&] {
            const host::FixedRect box = host::pdPageCropBox(page);
            const host::Fixed x = host::fixedFromDouble(pagePoint.x);
            const host::Fixed y = host::fixedFromDouble(pagePoint.y);
            // The point must lie strictly inside the crop box: with left 0 and right 612, x = 612
            // fails. It must also lie inside the neatline, and a map frame without one never
            // matches.
            return box.left < x && x < box.right && box.bottom < y && y < box.top &&
                   mapframe.neatline().count() > 0 && mapframe.neatline().contains(pagePoint);
        },
        false);
}

// On a hit the caller receives the page together with the references openLinkedPage took, and must
// hand them to releaseLinkedPage.
bool LinkedSheetSearch::searchLinks(host::PDPage& sheetPage, yanal::Point& pagePoint,
                                    geokit::Mapframe*& mapframe) {
    const int count = host::guardedCall<int>([&] { return host::pdPageAnnotCount(page_); }, 0);
    // linkIndex_ is the last link that hit, -1 at the start of a pass. If the annotation count
    // cannot be read it is 0, and the pass ends at once.
    for (int index = linkIndex_ + 1; index < count; ++index) {
        const host::PDAnnot annotation =
            host::guardedCall<host::PDAnnot>([&] { return host::pdPageAnnot(page_, index); }, host::PDAnnot());
        const host::PDPage linked = openLinkedPage(annotation);
        if (!linked)
            continue;
        if (geokit::Mapframe* found = mapframeHolding(linked, pagePoint)) {
            linkIndex_ = index;
            sheetPage = linked;
            mapframe = found;
            return true;
        }
        releaseLinkedPage(linked, true);
    }
    // Running out of links rewinds, so a later pass begins at the first annotation again.
    linkIndex_ = -1;
    return false;
}

geokit::Mapframe* LinkedSheetSearch::mapframeHolding(host::PDPage page, yanal::Point& pagePoint) const {
    geokit::GeoPage* geoPage = sheetsManager().geoPageFor(page);
    if (!geoPage)
        return nullptr;
    // The first frame that holds the point wins, so where frames overlap the page's own order
    // decides.
    for (uint32_t index = 0; index < geoPage->mapframeCount(); ++index) {
        geokit::Mapframe& candidate = geoPage->mapframe(index);
        if (testPage(page, candidate, position_[0], position_[1], position_[2], pagePoint))
            return &candidate;
    }
    return nullptr;
}

void LinkedSheetSearch::releaseLinkedPage(host::PDPage page, bool lastHolder) {
    // The document is looked up while the page is still held; after the release the handle may no
    // longer lead to it.
    const host::PDDoc document = host::guardedCall<host::PDDoc>([&] { return host::pdPageDoc(page); }, host::PDDoc());
    host::guardedRun([&] { host::pdPageRelease(page); });
    releaseSheetDocument(document, lastHolder);
}

host::PDPage LinkedSheetSearch::openLinkedPage(host::PDAnnot annotation) {
    // Both handles live outside the guarded block so that whatever was acquired before an error
    // can still be released below.
    host::PDPage page;
    host::PDDoc target;
    const bool opened = host::guardedRun([&] {
        if (!host::pdAnnotIsValid(annotation) || host::pdAnnotSubtype(annotation) != host::atomFromString("Link"))
            return;
        const host::CosObj annotDict = host::pdAnnotCosObj(annotation);
        const host::PDAction action = host::pdActionFromCosObj(host::cosDictGet(annotDict, "A"));
        if (!host::pdActionIsValid(action) || host::pdActionSubtype(action) != host::atomFromString("GoToR"))
            return;
        // A link on an optional-content layer that is hidden in the source document is not
        // followed.
        const host::CosObj optional = host::cosDictGet(annotDict, "OC");
        if (!host::cosIsNull(optional) &&
            !host::pdOCContextIsVisible(host::pdDocOCContext(document_), optional))
            return;
        const host::CosObj actionDict = host::pdActionCosObj(action);
        const host::CosObj destination = host::cosDictGet(actionDict, "D");
        // Only explicit destinations, arrays that start with a page number, are followed; a named
        // destination is passed over.
        if (host::cosType(destination) != host::CosType::Array || host::cosArrayLength(destination) == 0)
            return;
        const host::CosObj first = host::cosArrayGet(destination, 0);
        if (host::cosType(first) != host::CosType::Integer)
            return;
        const std::int64_t pageNumber = host::cosIntegerValue(first);
        const std::string name = sheetFileSpecName(host::cosDictGet(actionDict, "F"));
        const pdflkit::HostPath base(document_);
        if (name.empty() || !base.fileSys() || !base.path())
            return;
        host::IFileSys& fileSys = *base.fileSys();
        const std::string targetText = sheetResolvedPath(fileSys.displayText(base.path()), name);
        if (!sheetIsRegularFile(targetText))
            return;
        const SheetPath targetPath(fileSys, targetText);
        target = host::pdDocOpen(targetPath.path(), &fileSys);
        // Page numbers in a remote destination count from zero: a target of 10 pages accepts 0 to
        // 9. Any other number leaves page null, and the opened document is released below.
        if (pageNumber >= 0 && pageNumber < host::pdDocPageCount(target))
            page = host::pdDocAcquirePage(target, int(pageNumber));
    });
    // The early returns above count as success for guardedRun, so the null page is what tells a
    // rejected link from a followed one.
    if (!opened || !page) {
        host::guardedRun([&] { host::pdPageRelease(page); });
        releaseSheetDocument(target, true);
        return host::PDPage();
    }
    return page;
}

// --- Switching sheets ---------------------------------------------------------------

void rebindGpsTrack(const geokit::Mapframe& mapframe, plugin::TrackDock* dock) {
    setTrackingMapframe(mapframe);
    if (!dock)
        return;
    // switchGpsSheet calls this before the new sheet has a view, so the record gets the document
    // active at that moment; showSheet fills in the sheet's view afterwards.
    const host::AVDoc active = host::avAppGetActiveDoc();
    dock->avDoc = active;
    dock->page = active ? host::guardedCall<host::PDPage>(
                              [&] { return host::avPageViewGetPage(host::avDocGetPageView(active)); }, host::PDPage())
                        : host::PDPage();
}

namespace {

// The view's document is closed when it has no unsaved changes.
void closeUnchangedView(host::AVDoc view) {
    if (!(host::pdDocFlags(host::avDocGetPDDoc(view)) & host::DocNeedsSave))
        host::avDocClose(view);
}

// Moves the view to the sheet and hands tracking to it: the sheet's view
// becomes the tracked document and its record takes the page view and the
// page, and the record of the view left behind lets go of them, so that
// closing that view does not stop tracking. Then places the flag.
void showSheet(host::AVDoc current, host::AVDoc sheetView, host::PDPage sheetPage, const yanal::Point& pagePoint,
               plugin::TrackDock& currentDock) {
    const host::AVPageView sheetPageView = host::avDocGetPageView(sheetView);
    // The page must be turned first, because the page read back below is the one recorded and
    // flagged.
    host::avPageViewGoTo(sheetPageView, host::pdPageNumber(sheetPage));
    plugin::TrackDock* sheetDock = trackDockOf(sheetsManager().geoDocForAVDoc(sheetView));
    if (!sheetDock) {
        stopGpsTracking();
        guikit::messageBoxW(kSheetOpenFailed);
        return;
    }
    const host::PDPage shown = host::avPageViewGetPage(sheetPageView);
    // Tracking has to belong to the sheet's view before the old view is closed further down.
    gpsTrackingState().trackedDocument = sheetView;
    sheetDock->avDoc = sheetView;
    sheetDock->pageView = sheetPageView;
    sheetDock->page = shown;
    // For a sheet in the same view both records can be one, and clearing it would wipe what was
    // just set; the view must stay open too.
    if (sheetView != current) {
        currentDock.avDoc = host::AVDoc();
        currentDock.page = host::PDPage();
        closeUnchangedView(current);
    }
    placeGpsFlag(sheetPageView, *sheetDock, shown, pagePoint);
}

} // namespace

void switchGpsSheet(LinkedSheetSearch& search, host::AVPageView view, plugin::TrackDock& dock) {
    GpsTrackingState& state = gpsTrackingState();
    host::PDPage sheetPage;
    yanal::Point pagePoint;
    geokit::Mapframe* mapframe = nullptr;
    if (!search.next(sheetPage, pagePoint, mapframe)) {
        // The counter is raised before the comparison, so five misses in a row are tolerated and
        // the sixth stops tracking.
        if (++state.missCounter > kSheetMissLimit)
            stopGpsTracking();
        const geokit::GeoPage* inView = libacro::geoPageForPageView(sheetsManager(), view);
        // Falls back to the first map frame of the page in view, which a search constructed later
        // will test first.
        if (inView && inView->mapframeCount() > 0)
            rebindGpsTrack(inView->mapframe(0), &dock);
        return;
    }
    if (mapframe != state.trackingMapframe.get())
        rebindGpsTrack(*mapframe, &dock);
    // Finding a sheet ends the run of misses, even if opening its view fails below.
    state.missCounter = 0;
    host::guardedRun([&] {
        const host::AVDoc current = host::avPageViewGetAVDoc(view);
        // A sheet of the document in view is shown in that view rather than
        // in a second one.
        const host::AVDoc sheetView = host::pdPageDoc(sheetPage) == host::avDocGetPDDoc(current)
                                          ? current
                                          : search.openSheet(sheetPage);
        if (!sheetView) {
            stopGpsTracking();
            guikit::messageBoxW(kSheetOpenFailed);
            return;
        }
        showSheet(current, sheetView, sheetPage, pagePoint, dock);
    });
}

} // namespace vantorel::viewtools
