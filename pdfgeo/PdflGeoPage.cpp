/*
 * Acquires a PDF page, gathers its map frames from the registered providers and settles their
 * order. A page opened by index runs the providers chosen by the mask, drops repeats and invalid
 * map frames, and then lets an order stored in the page's info record replace the order of
 * loading. A page made from options gets only a box and no host page, so its number is -1 and its
 * boxes come from the model. New map frames are made by encoding kind, and an annotation can be
 * linked to one by its identifier. Host errors of acquiring, releasing and linking are caught
 * here.
 */
#include "pdfgeo/PdflGeoPage.h"

#include "geokit/GeoDoc.h"
#include "host/Error.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/MapframeProviders.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>
#include <cstring>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;
using toolkit::String;
using toolkit::Uuid;

bool sameNames(const geokit::CoordSys& a, const geokit::CoordSys& b) {
    const geokit::CoordSys::Cs* left = a.def();
    const geokit::CoordSys::Cs* right = b.def();
    // Two systems without a definition count as equal; with one definition missing the comparison
    // of the pointers gives false.
    if (!left || !right)
        return left == right;
    return left->datumName == right->datumName && left->projectionName == right->projectionName &&
           left->spheroidName == right->spheroidName;
}

} // namespace

PdflMapframeOpts::~PdflMapframeOpts() = default;

// --- PdPageHolder -------------------------------------------------------------------

PdPageHolder::~PdPageHolder() { release(); }

void PdPageHolder::release() {
    const host::PDPage page = page_;
    // Cleared before the host call, so the holder is already empty if that call throws and the
    // same page is not released twice.
    page_ = host::PDPage();
    try {
        host::pdPageRelease(page);
    } catch (const host::Error&) {
        // The document closed first and took its pages with it.
    }
}

void PdPageHolder::acquire(host::PDDoc doc, int index) {
    // The old page goes first; if acquiring then throws, the holder stays empty.
    release();
    page_ = host::pdDocAcquirePage(doc, index);
}

// --- Construction -------------------------------------------------------------------

PdflGeoPage::PdflGeoPage(PdflGeoDoc* document, int index) : GeoPage(document), pdfDocument_(document) {
    const host::PDDoc doc = hostDocument();
    // Without a host document the page stays empty: no map frames are read and no box is assigned.
    if (!doc)
        return;
    try {
        // Everything below reads through the host page, so a failure here ends construction with
        // an empty page and a log entry, not an exception.
        hostPage_.acquire(doc, index);
    } catch (const host::Error& error) {
        toolkit::Logger::root()->error(String::format("Page %d could not be read: %s", index, error.what()),
                                       "PdflGeoPage::PdflGeoPage", __LINE__);
        return;
    }
    geokit::UuidList loadOrder;
    loadMapframes(loadOrder, document->opts().encodingsMask);
    // Set before readPageInfo, which may clear the same list and refill it with the stored order.
    setLoadOrder(loadOrder);
    readPageInfo(loadOrder);
    const pdflkit::DoubleRect box = cropBox();
    assignPageBox(box.left, box.top, box.right, box.bottom);
}

PdflGeoPage::PdflGeoPage(PdflGeoDoc* document, const geokit::GeoPageOpts& opts)
    : GeoPage(document), pdfDocument_(document) {
    const host::PDDoc doc = hostDocument();
    const int count = doc ? host::pdDocPageCount(doc) : 0;
    // The number counts from one and -1 means the last page. In a document of five pages, number 3
    // selects index 2 and -1 selects index 4, while number 6 gives index 5 and is refused.
    const int selected = opts.number == -1 ? count - 1 : opts.number - 1;
    if (selected < -1 || selected > count - 1) {
        toolkit::Logger::root()->error("The page number is out of range.", "PdflGeoPage::PdflGeoPage", __LINE__);
        return;
    }
    assignPageBox(opts.pageBox[0], opts.pageBox[1], opts.pageBox[2], opts.pageBox[3]);
}

PdflGeoPage::~PdflGeoPage() = default;

host::PDDoc PdflGeoPage::hostDocument() const {
    return pdfDocument_ ? pdfDocument_->hostDocument() : host::PDDoc();
}

// --- Reading ------------------------------------------------------------------------

void PdflGeoPage::loadMapframes(geokit::UuidList& loadOrder, int mask) {
    const auto& providers = PdflMapframeProvider::registry();
    const uint32_t count = providers.count();
    // Borrowed pointers to the map frames filed during this load; the comparison for repeats runs
    // against these alone.
    std::vector<const PdflMapframe*> filed;
    for (uint32_t i = 0; i < count; ++i) {
        const PdflMapframeProvider* provider = providers.at(i);
        // A bitwise AND, not a bit number: kind 3 runs with bit 0 or bit 1.
        if ((provider->kind() & mask) == 0)
            continue;
        for (auto& mapframe : provider->mapframesFor(*this))
            addLoadedMapframe(loadOrder, filed, std::move(mapframe));
    }
    // Map frames read later come first, so that they win where outlines
    // overlap.
    std::vector<Uuid*> ids;
    for (Uuid* id : loadOrder)
        ids.push_back(id);
    std::reverse(ids.begin(), ids.end());
    // Ownership is off while the list is emptied, so that clear drops the pointers without
    // deleting the identifiers, which ids still refers to. It is on again before they are put
    // back. Identifiers filed as A, B, C end up as C, B, A.
    loadOrder.setOwns(false);
    loadOrder.clear();
    loadOrder.setOwns(true);
    for (Uuid* id : ids)
        loadOrder.append(id);
}

void PdflGeoPage::addLoadedMapframe(geokit::UuidList& loadOrder, std::vector<const PdflMapframe*>& filed,
                                    std::unique_ptr<PdflMapframe> mapframe) {
    for (const PdflMapframe* existing : filed) {
        // On each early return the unique pointer destroys the rejected map frame. Repeats are
        // looked for first, so a repeat is dropped whether it is valid or not.
        if (!isDistinctFrom(*mapframe, *existing))
            return;
    }
    if (!mapframe->isValid())
        return;
    // After a successful filing the map frame belongs to the page, hence the release below;
    // releasing before the result is known would leak a refused one.
    if (!fileReadMapframe(mapframe.get()))
        return;
    const PdflMapframe* added = mapframe.release();
    loadOrder.add(added->uuid());
    filed.push_back(added);
}

bool PdflGeoPage::isDistinctFrom(const PdflMapframe& added, const PdflMapframe& existing) {
    // Only a kHyxKind map frame that meets an already filed kIsoKind one can be a repeat. In the
    // opposite order both are kept, so the result depends on the order of the providers.
    if (added.kind() != kHyxKind || existing.kind() != kIsoKind)
        return true;
    const yanal::Polygon& a = added.neatline();
    const yanal::Polygon& b = existing.neatline();
    // Only the vertices both outlines have are compared, exactly and without z. A ring of four
    // points matches one of five that merely adds a closing point, and if either outline is empty
    // the names alone decide.
    const size_t shared = std::min(a.count(), b.count());
    for (size_t i = 0; i < shared; ++i) {
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return true;
    }
    return !sameNames(added.coordSys(), existing.coordSys());
}

void PdflGeoPage::readPageInfo(geokit::UuidList& loadOrder) {
    const CosObj info = pdflkit::getInfoDict(host::CosDoc(), host::pdPageCosObj(hostPage()), false);
    if (host::cosType(info) == CosType::Dict) {
        const CosObj typeData = host::cosDictGet(info, "TypeData");
        if (host::cosType(typeData) == CosType::Dict)
            readProducerTexts(typeData, type().vendorName, type().creatorName, type().producerName);
        const CosObj stored = host::cosDictGet(info, "SO");
        if (host::cosType(stored) == CosType::Array) {
            // A stored order replaces the order of loading entirely. The return below then skips
            // both the reset and clearModified.
            loadOrder.clear();
            for (size_t i = 0, n = host::cosArrayLength(stored); i < n; ++i)
                loadOrder.add(Uuid(pdflkit::cosValueToString(host::cosArrayGet(stored, i)), true));
            setMapframeOrder(loadOrder);
            return;
        }
    }
    resetMapframeOrder();
    clearModified();
}

// --- Queries ------------------------------------------------------------------------

int PdflGeoPage::pageNumber() const { return hostPage() ? host::pdPageNumber(hostPage()) : -1; }

// Validity also depends on the document: an error text there makes the page invalid, even when the
// page itself was read.
bool PdflGeoPage::isValid() const { return document() && !document()->errorText() && isInDocument(); }

pdflkit::DoubleRect PdflGeoPage::hostBox(bool crop) const {
    // Without a host page the crop and media boxes are both the box kept by the model.
    if (!hostPage()) {
        double box[4];
        GeoPage::pageBox(box);
        return pdflkit::DoubleRect{box[0], box[1], box[2], box[3]};
    }
    return pdflkit::fixedRectToRect(crop ? host::pdPageCropBox(hostPage()) : host::pdPageMediaBox(hostPage()));
}

pdflkit::DoubleRect PdflGeoPage::cropBox() const { return hostBox(true); }

pdflkit::DoubleRect PdflGeoPage::mediaBox() const { return hostBox(false); }

void PdflGeoPage::setBoxAndReset(double left, double top, double right, double bottom) {
    assignPageBox(left, top, right, bottom);
}

// Map frames of other classes are refused, and the cast tests the real type of the object.
bool PdflGeoPage::acceptsMapframe(const geokit::Mapframe& mapframe) const {
    return dynamic_cast<const PdflMapframe*>(&mapframe) != nullptr;
}

geokit::Mapframe* PdflGeoPage::createMapframe(const geokit::MapframeOpts& opts) {
    std::unique_ptr<geokit::Mapframe> created;
    switch (opts.encodingKind) {
    case kIsoKind:
        created = std::make_unique<IsoMapframe>(this, opts);
        break;
    case kHyxKind:
        created = std::make_unique<HyxMapframe>(this, opts);
        break;
    case kOwnGeoKind:
        created = std::make_unique<PdflGeoMapframe>(this, opts);
        break;
    default:
        return nullptr;
    }
    // Applied to all three kinds, even if the constructor left an error text. The caller owns the
    // result, which this method does not add to the page.
    created->setExportSettings(opts.exportSettings());
    return created.release();
}

int PdflGeoPage::holderKind(const toolkit::String& text) const { return static_cast<int>(std::strlen(text.c_str())) + 1; }

namespace {

bool isThreeDAnnotation(CosObj annotation) {
    return pdflkit::cosValueToString(host::cosDictGet(annotation, "Subtype")).toUpper() == "3D";
}

// The identifier of the map frame the 3-D annotation names through its info
// record's "MF"; the null identifier when it names none.
Uuid annotationMapframeId(CosObj annotation) {
    const CosObj info = pdflkit::getInfoDict(host::CosDoc(), annotation, false);
    // A missing info record, or an "MF" that is no string, gives the null identifier, which the
    // caller reads as an annotation not yet taken.
    if (host::cosType(info) != CosType::Dict)
        return Uuid::null();
    const CosObj stored = host::cosDictGet(info, "MF");
    if (host::cosType(stored) != CosType::String)
        return Uuid::null();
    return Uuid(pdflkit::cosValueToString(stored), true);
}

} // namespace

bool PdflGeoPage::find3dAnnotation(int index, const Uuid& mapframeId) {
    const host::PDPage page = hostPage();
    if (!page || index < 0)
        return false;
    try {
        const int count = host::pdPageAnnotCount(page);
        if (count == 0 || index > count)
            return false;
        // Counts only the 3-D annotations that are free. If the first of three is held by a valid
        // map frame, index 0 links the second and index 1 the third.
        int found = 0;
        for (int n = 0; n < count; ++n) {
            const host::PDAnnot annot = host::pdPageAnnot(page, n);
            if (!host::pdAnnotIsValid(annot))
                continue;
            const CosObj annotation = host::pdAnnotCosObj(annot);
            if (!isThreeDAnnotation(annotation))
                continue;
            const Uuid named = annotationMapframeId(annotation);
            if (named != Uuid::null()) {
                if (const geokit::Mapframe* represented = mapframeById(named)) {
                    // A valid map frame already georeferences it; an invalid
                    // one gives the annotation up to the new map frame.
                    if (represented->isValid())
                        continue;
                    // Happens during the count, before the index is compared, so invalid map
                    // frames of annotations that are passed over are removed as well. The
                    // annotation then counts as free.
                    removeMapframe(named);
                }
            }
            // An annotation that names an identifier unknown to the page also reaches this point
            // and counts as free.
            if (found == index)
                return linkAnnotToMapframe(mapframeId, host::pdPageDoc(page), annotation);
            ++found;
        }
    } catch (const host::Error& error) {
        // A host error ends the search with false; map frames removed before it are not restored.
        toolkit::Logger::root()->error(String::format("The 3-D annotation could not be linked: %s", error.what()),
                                       "PdflGeoPage::find3dAnnotation", __LINE__);
    }
    return false;
}

} // namespace vantorel::acrokit
