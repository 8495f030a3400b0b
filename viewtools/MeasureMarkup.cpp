/*
 * Turns the vertices of a measurement into a PDF annotation and a markup that are linked by the
 * markup's identifier. A conversion copies the vertices out of the shared measure state, fills a
 * target with the host handles of the measured page, writes the annotation key by key, and then
 * has the markup read back from that annotation. The annotation therefore has to be complete
 * before the markup step runs. The page lookups and checks read the same measure state, so they
 * follow the measured page even when another one is in front.
 */
#include "viewtools/MeasureMarkup.h"

#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "guikit/WxText.h"
#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/Atom.h"
#include "host/Error.h"
#include "libacro/AVDocManager.h"
#include "libacro/Annotations.h"
#include "libacro/HostLookups.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflTwxConverter.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwixieProvider.h"
#include "twx/TwxStore.h"
#include "viewtools/MeasureMode.h"

#include <algorithm>
#include <ctime>

#include <wx/translation.h>

namespace vantorel::viewtools {

namespace {

// One half in 16.16 fixed point: 0x8000 / 0x10000 = 0.5. A zoom of 1.5 (0x18000) times this is
// 0.75 (0xC000).
constexpr host::Fixed kMarkupHalf = 0x8000;

using guikit::translatedText;

toolkit::String markupUtf8(const wxString& text) { return toolkit::String(text.utf8_string()); }

// The measured document's cached geo document; null when it is not cached
// (asking would cache it) or no document is measured.
acrokit::PdflGeoDoc* measuredGeoDoc() {
    return libacro::cachedGeoDocOfView(libacro::AVDocManager::instance(), measureState().measureAVDoc);
}

// Whether the measured page is one of the measured document's pages.
bool measuredPageExists() {
    const MeasureState& state = measureState();
    // The page number is -1 once a measurement has been forgotten; testing the sign first keeps
    // the host from being asked about a document that may be gone. Numbers count from 0, so a
    // document of 3 pages accepts 0 to 2.
    return state.measuredPage >= 0 && state.measuredPage < host::pdDocPageCount(host::avDocGetPDDoc(state.measureAVDoc));
}

// Stores the value under the key and tells the host the key changed.
void putAnnotKey(const MeasureTarget& target, const char* key, host::CosObj value) {
    // The value goes in before the notification, so whoever reacts to the change already reads the
    // new one.
    host::cosDictPut(host::pdAnnotCosObj(target.annotation), key, value);
    host::pdAnnotNotifyDidChange(target.annotation, host::atomFromString(key));
}

} // namespace

MeasureTarget::~MeasureTarget() {
    try {
        // A host error must not leave the destructor: destructors are noexcept by default, and an
        // escaping exception would end the process.
        host::pdPageRelease(page);
    } catch (const host::Error&) {
        // The document closed meanwhile and took the page with it.
    }
}

geokit::GeoPage* measuredGeoPage() {
    acrokit::PdflGeoDoc* document = measuredGeoDoc();
    const int number = measureState().measuredPage;
    // The sign is tested before the cast because -1 would turn into 4294967295.
    if (!document || number < 0 || static_cast<uint32_t>(number) >= document->pageCount())
        return nullptr;
    return document->page(static_cast<uint32_t>(number));
}

bool checkNo3dMapframes(wxString& text, const geokit::GeoPage* page) {
    // Cleared before any return, so a reason left from an earlier check cannot pass for the result
    // of this one.
    text.clear();
    if (!page || !page->isInDocument())
        return false;
    for (uint32_t m = 0; m < page->mapframeCount(); ++m) {
        if (page->mapframe(m).is3D()) {
            text = translatedText("Pinlores are not supported on 3D map frames.");
            return true;
        }
    }
    return false;
}

wxString checkMeasureMarkupTarget() {
    const MeasureState& state = measureState();
    // The order matters: the page view and page count are asked only of a document known to be
    // open.
    if (!state.measureAVDoc || !host::avDocIsOpen(state.measureAVDoc))
        return translatedText("There is no open document.");
    if (!host::avDocGetPageView(state.measureAVDoc) || !measuredPageExists())
        return translatedText("The application could not obtain the current page from the document.");
    const geokit::GeoPage* page = measuredGeoPage();
    wxString reason;
    if (checkNo3dMapframes(reason, page))
        return reason;
    // A null page also ends here, because the 3-D check answers false for it; a document that is
    // not cached thus gets this reason.
    if (!page || page->mapframeCount() == 0)
        return translatedText("The current page is not GeoRegistered.");
    return wxString();
}

bool collectMeasureTarget(MeasureTarget& target) {
    const MeasureState& state = measureState();
    try {
        target.avDoc = state.measureAVDoc;
        target.pdDoc = host::avDocGetPDDoc(target.avDoc);
        target.pageView = host::avDocGetPageView(target.avDoc);
        target.page = host::pdDocAcquirePage(target.pdDoc, state.measuredPage);
        target.cosDoc = host::pdDocCosDoc(target.pdDoc);
        return true;
    } catch (const host::Error&) {
        return false;
    }
}

void convertMeasuredVertices(bool area) {
    const MeasureState& state = measureState();
    // Only the first count entries are placed vertices. The entry at index count holds the rubber
    // band's end or, for a finished area, the repeated first point, and is left out; the ring is
    // closed again when the vertices are written.
    const std::vector<host::FixedPoint> vertices(state.pagePoints.begin(), state.pagePoints.begin() + state.count);
    if (!state.measureAVDoc || vertices.size() < 2)
        return;
    MeasureTarget target;
    if (collectMeasureTarget(target))
        createMeasureAnnotation(target, vertices, area);
}

// The vertices must not be empty, since the first one picks the markup's map frame. The annotation
// is created first because each setter writes into its dictionary. An error in a later step undoes
// nothing already written.
bool createMeasureAnnotation(MeasureTarget& target, const std::vector<host::FixedPoint>& vertices, bool area) {
    try {
        const host::FixedRect bounds = pagePointsBounds(vertices);
        target.annotation =
            libacro::newAnnotation(target.page, host::atomFromString(area ? "Polygon" : "PolyLine"), bounds);
        setAnnotSubject(target, area);
        setAnnotAuthor(target);
        setAnnotDates(target);
        setAnnotVertices(target, vertices, area);
        setAnnotColour(target);
        addMeasureMarkup(vertices.front(), target, host::pdAnnotCosObj(target.annotation));
        refreshPageViewAfterMarkup(target.pageView);
        return true;
    } catch (const host::Error&) {
        return false;
    }
}

host::FixedRect pagePointsBounds(const std::vector<host::FixedPoint>& vertices) {
    if (vertices.empty())
        return host::FixedRect{};
    // Starting from the first vertex rather than from zero keeps the origin out of the box. Points
    // (10, 20) and (30, 5) give left 10, bottom 5, right 30, top 20; a single point gives a box of
    // no size.
    host::FixedRect bounds{vertices[0].h, vertices[0].v, vertices[0].h, vertices[0].v};
    for (const host::FixedPoint& vertex : vertices) {
        bounds.left = std::min(bounds.left, vertex.h);
        bounds.right = std::max(bounds.right, vertex.h);
        bounds.bottom = std::min(bounds.bottom, vertex.v);
        bounds.top = std::max(bounds.top, vertex.v);
    }
    return bounds;
}

void setAnnotSubject(const MeasureTarget& target, bool area) {
    // Only this text is translated; the annotation type passed at creation stays the fixed PDF
    // name.
    const wxString subject = translatedText(area ? "Polygon" : "Polygonal Line");
    putAnnotKey(target, "Subj", pdflkit::newCosString(markupUtf8(subject), target.cosDoc));
}

void setAnnotAuthor(const MeasureTarget& target) {
    putAnnotKey(target, "T", pdflkit::newCosString(libacro::identityName(), target.cosDoc));
}

void setAnnotDates(const MeasureTarget& target) {
    // The clock is read once, so both dates are identical.
    const toolkit::String now(host::pdDateToText(host::pdDateNow()));
    for (const char* key : {"CreationDate", "M"})
        putAnnotKey(target, key, pdflkit::newCosString(now, target.cosDoc));
}

void setAnnotVertices(const MeasureTarget& target, const std::vector<host::FixedPoint>& vertices, bool area) {
    // Two numbers for each vertex, plus two for the closing point of an area: three vertices make
    // 6 numbers for a line and 8 for a polygon.
    const std::size_t numbers = 2 * vertices.size() + (area ? 2 : 0);
    const host::CosObj array = host::cosNewArray(target.cosDoc, false, numbers);
    for (const host::FixedPoint& vertex : vertices) {
        host::cosArrayAppend(array, host::cosNewFixed(target.cosDoc, false, vertex.h));
        host::cosArrayAppend(array, host::cosNewFixed(target.cosDoc, false, vertex.v));
    }
    if (area && !vertices.empty()) {
        host::cosArrayAppend(array, host::cosNewFixed(target.cosDoc, false, vertices[0].h));
        host::cosArrayAppend(array, host::cosNewFixed(target.cosDoc, false, vertices[0].v));
    }
    // Attached only when filled, so the change is announced once, with all coordinates present.
    putAnnotKey(target, "Vertices", array);
}

host::CosObj newCosColourArray(host::CosDoc document) {
    const host::CosObj colour = host::cosNewArray(document, false, 3);
    for (const host::Fixed component : {host::fixedFromInt(1), host::Fixed(0), host::Fixed(0)})
        host::cosArrayAppend(colour, host::cosNewFixed(document, false, component));
    return colour;
}

void setAnnotColour(const MeasureTarget& target) {
    putAnnotKey(target, "C", newCosColourArray(target.cosDoc));
    putAnnotKey(target, "CA", host::cosNewFixed(target.cosDoc, false, host::fixedFromInt(1)));
}

void addMeasureMarkup(host::FixedPoint firstVertex, const MeasureTarget& target, host::CosObj annotation) {
    acrokit::PdflGeoDoc* document = measuredGeoDoc();
    // The property lookup is untyped; the cast relies on the entry under this key being a
    // TwxStore.
    auto* store = document ? static_cast<twx::TwxStore*>(document->properties().find(
                                 toolkit::String(plotwise::notification::kStoreKey)))
                           : nullptr;
    if (!store)
        return;
    const libacro::AVDocManager& manager = libacro::AVDocManager::instance();
    twx::TwixieCollection* collection = store->provider().getOrCreateCollection(manager.identifier().text(0));
    twx::Twixie* markup = twx::Twixie::create(store, true);
    if (!collection || !markup) {
        // Until it is appended the markup belongs to this function, so both early exits delete it;
        // deleting null is harmless.
        delete markup;
        return;
    }
    const geokit::GeoPage* page = measuredGeoPage();
    // The first vertex alone decides the map frame. Without a geo page or a frame at that point,
    // null is passed on to the reader.
    const geokit::Mapframe* mapframe =
        page ? page->mapframeAtPoint(host::fixedToDouble(firstVertex.h), host::fixedToDouble(firstVertex.v))
             : nullptr;
    if (!acrokit::PdflTwxConverter::readAnnotProperties(*markup, mapframe, nullptr, nullptr, target.annotation)) {
        delete markup;
        return;
    }
    // Set after the annotation was read, so that the reading cannot replace the author.
    libacro::fillAuthorFromIdentity(*markup);
    collection->append(markup);
    const host::CosObj info = pdflkit::getInfoDict(target.cosDoc, annotation, true);
    // The identifier is recorded only after the markup has joined the collection, so the
    // annotation never names one that was deleted above.
    host::cosDictPut(info, "TWX", pdflkit::newCosString(markup->getId().toText(), target.cosDoc));
}

void refreshPageViewAfterMarkup(host::AVPageView view) {
    // Kept so that the exact value can be restored; doubling the halved zoom could lose its lowest
    // bit.
    const host::Fixed zoom = host::avPageViewGetZoom(view);
    host::avPageViewBeginOperation(view);
    try {
        host::avPageViewZoomTo(view, host::ZoomType::Fixed, host::fixedMul(zoom, kMarkupHalf));
        host::avPageViewZoomTo(view, host::ZoomType::Fixed, zoom);
    } catch (const host::Error&) {
        // The operation is ended on the error path too, so each begin has its end. The rethrown
        // error makes createMeasureAnnotation return false although the annotation is already
        // written.
        host::avPageViewEndOperation(view);
        throw;
    }
    host::avPageViewEndOperation(view);
}

} // namespace vantorel::viewtools
