#include "viewtools/LocateCoordinate.h"

#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/MessageBoxes.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "libacro/HostLookups.h"
#include "libacro/Marks.h"
#include "libacro/ViewNavigation.h"
#include "plugin/GeoToolInfo.h"
#include "plugin/HostTables.h"
#include "viewtools/AcroInterface3D.h"
#include "viewtools/CoordinateFreeze.h"
#include "viewtools/LocateSearch.h"

#include <wx/intl.h>

#include <memory>
#include <new>

namespace vantorel::viewtools {

const char* const kLocateResultsKey = "geolocator_coord_key";
const char* const kLocateIndexKey = "geolocator_coord_index_key";
const char* const kLocateSearchXKey = "geolocator_search_coord_x_key";
const char* const kLocateSearchYKey = "geolocator_search_coord_y_key";
const char* const kLocateSearchZKey = "geolocator_search_coord_z_key";

namespace {

using geokit::GeoDocCoordinate;
using geokit::GeoDocCoordinateList;
using plugin::GeoToolInfo;
using toolkit::String;

const char* const kLocateRefusedText = "The application cannot initialize the coordinate.";
const char* const kLocateNotFoundText = "The requested zoom coordinate was not found.";

// --- The search state in the document's property map -----------------------

// The entry under the key, made with its empty value when absent.
template <class T>
T& locateEntry(geokit::GeoDoc& document, const char* key) {
    const String name(key);
    if (void* stored = document.properties().find(name))
        return *static_cast<T*>(stored);
    auto made = std::make_unique<T>();
    if (!document.properties().put(name, made.get()))
        throw std::bad_alloc();
    return *made.release();
}

template <class T>
void dropLocateEntry(geokit::GeoDoc& document, const char* key) {
    void* stored = nullptr;
    if (document.properties().remove(String(key), &stored))
        delete static_cast<T*>(stored);
}

// The next "GO" searches again, whatever the texts.
void forgetSearchTexts(geokit::GeoDoc& document) {
    dropLocateEntry<String>(document, kLocateSearchXKey);
    dropLocateEntry<String>(document, kLocateSearchYKey);
    dropLocateEntry<String>(document, kLocateSearchZKey);
}

// Whether the typed texts are those searched last; when not, they are kept
// as the new search. The Lat text counts for coordinate searches only (a
// grid reference is typed into Lon alone).
bool repeatsLastSearch(geokit::GeoDoc& document, const LocateRequest& request, bool withLat) {
    String& x = locateEntry<String>(document, kLocateSearchXKey);
    String* y = withLat ? &locateEntry<String>(document, kLocateSearchYKey) : nullptr;
    String& z = locateEntry<String>(document, kLocateSearchZKey);
    if (x == request.lonText && (!y || *y == request.latText) && z == request.eleText)
        return true;
    x = request.lonText;
    if (y)
        *y = request.latText;
    z = request.eleText;
    return false;
}

// The found places become the stored ones; found is left empty and owning
// nothing.
void takePlaces(GeoDocCoordinateList& stored, GeoDocCoordinateList& found) {
    stored.clear();
    for (GeoDocCoordinate* place : found) {
        if (!stored.append(place)) {
            // found still owns every place: stored must not delete them too.
            stored.setOwns(false);
            stored.clear();
            stored.setOwns(true);
            throw std::bad_alloc();
        }
    }
    found.setOwns(false);
    found.clear();
}

// --- Places and pages ----------------------------------------------------

bool isPlaceThreeD(const geokit::Mapframe* mapframe) { return mapframe && mapframe->is3D(); }

// The number of the page the place lies on; -1 without a map frame.
int pageOfPlace(const GeoDocCoordinate& place) {
    return place.mapframe ? place.mapframe->page()->pageNumber() : -1;
}

// The cycle starts at the first place on or after the shown page; at the
// first place when every place lies before it.
int32_t firstPlaceFrom(const GeoDocCoordinateList& places, int shownPage) {
    uint32_t index = 0;
    while (index < places.count() && pageOfPlace(*places.at(index)) < shownPage)
        ++index;
    return index < places.count() ? int32_t(index) : 0;
}

// The page view of the first view showing the document; null when none.
host::AVPageView locatePageView(geokit::GeoDoc& document) {
    const host::PDDoc hostDocument = libacro::hostDocumentOf(&document);
    const host::AVDoc view = hostDocument ? libacro::findAVDocForPDDoc(hostDocument) : host::AVDoc();
    return view ? host::avDocGetPageView(view) : host::AVPageView();
}

// One host page-view operation around turning the page and centring, ended
// however the steps inside end.
class PageViewOperation {
public:
    explicit PageViewOperation(host::AVPageView view) : view_(view) { host::avPageViewBeginOperation(view_); }
    ~PageViewOperation() {
        try {
            host::avPageViewEndOperation(view_);
        } catch (...) {
            // Only an operation that never began fails to end.
        }
    }
    PageViewOperation(const PageViewOperation&) = delete;
    PageViewOperation& operator=(const PageViewOperation&) = delete;

private:
    host::AVPageView view_;
};

// --- Showing a place -----------------------------------------------------

// The location pinned before this "GO", read before the freeze takes the
// window's map frame into the record.
struct EarlierPin {
    bool marked = false;
    geokit::Mapframe* mapframe = nullptr;
};

void removeEarlierMark(const EarlierPin& earlier, host::AVPageView pageView) {
    if (earlier.marked && isPlaceThreeD(earlier.mapframe))
        plugin::hideLocationMarker3D(mapframeIdText(*earlier.mapframe).c_str());
    libacro::eraseLocationMark(pageView);
}

// The geo tool's record pins the place, so that the page drawing marks it
// again after every repaint.
void pinPlace(GeoToolInfo& info, const GeoDocCoordinate& place, int placePage, host::AVPageView pageView) {
    info.avDoc = host::avPageViewGetAVDoc(pageView);
    info.marked = 1;
    info.mapframe = place.mapframe;
    info.pageNum = placePage;
    if (isPlaceThreeD(place.mapframe)) {
        info.modelX = place.x;
        info.modelY = place.y;
        info.modelZ = place.z;
    } else {
        info.pageX = host::fixedFromDouble(place.x);
        info.pageY = host::fixedFromDouble(place.y);
    }
    info.tracking = 0;
}

void showMarker3D(const GeoDocCoordinate& place) {
    const std::string id = mapframeIdText(*place.mapframe);
    plugin::hideLocationMarker3D(id.c_str());
    centerView3D(id, place.x, place.y, place.z);
    plugin::showLocationMarker3D(id.c_str(), place.x, place.y, place.z);
}

// Turns the page view to the place's page when another is shown, centres
// the view on the place and marks it.
void bringIntoView(const LocateRequest& request, host::AVPageView pageView, const GeoDocCoordinate& place,
                   int placePage, const GeoToolInfo& info) {
    const bool threeD = isPlaceThreeD(place.mapframe);
    const auto centre = [&] {
        libacro::eraseLocationMark(pageView);
        libacro::centerOnPagePoint(pageView, request.keepZoom, place.x, place.y);
    };
    if (placePage >= 0 && placePage != host::avPageViewGetPageNum(pageView)) {
        PageViewOperation operation(pageView);
        host::avPageViewGoTo(pageView, placePage);
        if (!threeD)
            centre();
    } else if (!threeD) {
        centre();
    }
    if (threeD)
        showMarker3D(place);
    else
        libacro::drawLocationMark(host::FixedPoint{info.pageX, info.pageY}, pageView);
}

// Freezes the displays and, for a document the geo tool keeps a record of,
// shows the place at next and moves next on, back to the first after the
// last.
void showPlace(const LocateRequest& request, host::AVPageView pageView, const GeoDocCoordinateList& places,
               int32_t& next) {
    GeoToolInfo* info = plugin::geoToolInfoOf(request.document);
    EarlierPin earlier;
    if (info)
        earlier = EarlierPin{info->marked != 0, info->mapframe};
    freezeCoordinateDisplay(request.document);
    if (!info)
        return;
    if (next < 0 || uint32_t(next) >= places.count())
        next = 0;
    const GeoDocCoordinate& place = *places.at(uint32_t(next));
    const int placePage = pageOfPlace(place);
    removeEarlierMark(earlier, pageView);
    pinPlace(*info, place, placePage < 0 ? host::avPageViewGetPageNum(pageView) : placePage, pageView);
    bringIntoView(request, pageView, place, placePage, *info);
    next = uint32_t(next) + 1 < places.count() ? next + 1 : 0;
}

// --- One "GO" ------------------------------------------------------------

// The 3-D marker of the place the last "GO" showed goes before anything
// else happens.
void hideShownMarker3D(const GeoDocCoordinateList& places, int32_t next) {
    const GeoDocCoordinate* shown = next > 0 ? places.at(uint32_t(next - 1)) : nullptr;
    if (shown && isPlaceThreeD(shown->mapframe))
        plugin::hideLocationMarker3D(mapframeIdText(*shown->mapframe).c_str());
}

bool anyTextTooLong(const LocateRequest& request) {
    const unsigned limit = unsigned(kLocateTextLimit);
    return request.lonText.length() > limit || request.latText.length() > limit || request.eleText.length() > limit;
}

// Searches unless the texts repeat the last search, then shows the next
// place. Errors of the document model and the host pass to the caller.
LocateOutcome findAndShow(const LocateRequest& request, host::AVPageView pageView) {
    geokit::GeoDoc& document = *request.document;
    auto& places = locateEntry<GeoDocCoordinateList>(document, kLocateResultsKey);
    int32_t& next = locateEntry<int32_t>(document, kLocateIndexKey);
    hideShownMarker3D(places, next);

    const LocateSearchKind kind = locateSearchKindOf(*request.readout);
    if (kind == LocateSearchKind::None)
        return LocateOutcome::NothingToSearch;
    if (!repeatsLastSearch(document, request, kind == LocateSearchKind::Coordinates)) {
        places.clear();
        next = 0;
        LocateSearchResult found =
            kind == LocateSearchKind::GridReference ? searchGridReference(request) : searchCoordinates(request);
        if (found.stop != LocateOutcome::Shown) {
            // Nothing was searched: the same texts are tried again next time.
            forgetSearchTexts(document);
            return found.stop;
        }
        takePlaces(places, *found.places);
        next = firstPlaceFrom(places, host::avPageViewGetPageNum(pageView));
    }
    if (places.isEmpty()) {
        forgetSearchTexts(document);
        return LocateOutcome::NotFound;
    }
    showPlace(request, pageView, places, next);
    return LocateOutcome::Shown;
}

void tellLocateOutcome(LocateOutcome outcome) {
    if (outcome == LocateOutcome::Refused)
        guikit::messageBox(wxGetTranslation(kLocateRefusedText));
    else if (outcome == LocateOutcome::NotFound)
        guikit::messageBox(wxGetTranslation(kLocateNotFoundText));
}

} // namespace

LocateOutcome locateTypedCoordinate(const LocateRequest& request) {
    if (!request.document || !request.readout)
        return LocateOutcome::NothingToSearch;
    LocateOutcome outcome = LocateOutcome::NotFound;
    try {
        const host::AVPageView pageView = locatePageView(*request.document);
        if (!pageView)
            return LocateOutcome::NothingToSearch;
        outcome = anyTextTooLong(request) ? LocateOutcome::Refused : findAndShow(request, pageView);
    } catch (...) {
        // A failure while searching or showing counts as nothing found.
        forgetSearchTexts(*request.document);
        outcome = LocateOutcome::NotFound;
    }
    tellLocateOutcome(outcome);
    return outcome;
}

void forgetLocateState(geokit::GeoDoc* document) {
    if (!document)
        return;
    dropLocateEntry<GeoDocCoordinateList>(*document, kLocateResultsKey);
    dropLocateEntry<int32_t>(*document, kLocateIndexKey);
    forgetSearchTexts(*document);
}

} // namespace vantorel::viewtools
