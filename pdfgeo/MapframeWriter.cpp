#include "pdfgeo/MapframeWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxMapframe.h"
#include "pdfgeo/HyxWriter.h"
#include "pdfgeo/IsoMapframe.h"
#include "pdfgeo/MapframeUuid.h"
#include "pdfgeo/OwnGeoWriter.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflGeoMapframe.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/PdflMapframe.h"
#include "toolkit/logging/Logger.h"
#include "toolkit/yanal/Point.h"

#include <cmath>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosDoc;
using host::CosObj;
using host::CosType;

constexpr const char* kPassName = "acrokit::writeGeoregisteredMapframes";
// The page's array of 3-D map frame entries.
constexpr const char* kOwnGeoKey = "PXRW:GEO";

// The neatline's bounding box in page space.
struct PageBox {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;

    double width() const { return right - left; }
    double height() const { return top - bottom; }
    // A page point in the box's unit square.
    yanal::Point unit(const yanal::Point& page) const {
        return yanal::Point((page.x - left) / width(), (page.y - bottom) / height());
    }
};

// What a GEO measure holds, computed before anything is written so that a
// failure leaves the dictionary untouched.
struct IsoViewport {
    PageBox box;
    std::vector<yanal::Point> boundsRing;   // unit square
    std::vector<yanal::Point> localPoints;  // unit square
    std::vector<yanal::Point> geoPoints;    // x longitude, y latitude
};

bool finitePoint(const yanal::Point& point) { return std::isfinite(point.x) && std::isfinite(point.y); }

// Longitude and latitude that a GPTS array can hold.
bool geographicPosition(const yanal::Point& point) {
    return finitePoint(point) && std::fabs(point.x) <= 360.0 && std::fabs(point.y) <= 90.0;
}

// The neatline's vertices without a closing repeat of the first one.
std::vector<yanal::Point> openRing(const yanal::Polygon& neatline) {
    std::vector<yanal::Point> ring(neatline.points());
    if (ring.size() > 1 && yanal::nearlyEqual(ring.front().x, ring.back().x) &&
        yanal::nearlyEqual(ring.front().y, ring.back().y))
        ring.pop_back();
    return ring;
}

bool boxOf(const std::vector<yanal::Point>& ring, PageBox& box) {
    if (ring.size() < 3)
        return false;
    box.left = box.right = ring.front().x;
    box.bottom = box.top = ring.front().y;
    for (const yanal::Point& point : ring) {
        if (!finitePoint(point))
            return false;
        box.left = std::min(box.left, point.x);
        box.right = std::max(box.right, point.x);
        box.bottom = std::min(box.bottom, point.y);
        box.top = std::max(box.top, point.y);
    }
    return box.width() > 0 && box.height() > 0;
}

// The world points as longitude and latitude of the system's own
// geographic system; false when any of them does not convert.
bool toGeographic(const geokit::Mapframe& mapframe, std::vector<yanal::Point>& points) {
    if (points.empty() || !mapframe.worldToGeographic(points.data(), static_cast<int>(points.size())))
        return false;
    for (const yanal::Point& point : points) {
        if (!geographicPosition(point))
            return false;
    }
    return true;
}

// The map frame's own registration points, when at least three pairs are
// there and all of them convert.
bool ownRegistration(const geokit::Mapframe& mapframe, std::vector<yanal::Point>& page,
                     std::vector<yanal::Point>& geographic) {
    const size_t count = std::min(mapframe.pagePoints().count(), mapframe.worldPoints().count());
    page.clear();
    geographic.clear();
    for (size_t i = 0; i < count; ++i) {
        if (!finitePoint(mapframe.pagePoints()[i]) || !finitePoint(mapframe.worldPoints()[i]))
            continue;
        page.push_back(mapframe.pagePoints()[i]);
        geographic.push_back(mapframe.worldPoints()[i]);
    }
    return page.size() >= 3 && toGeographic(mapframe, geographic);
}

// The corners of the box taken to the world through the page-to-world
// matrix and on to the system's geographic system: readers that fit a
// matrix need three pairs, better four.
bool cornerRegistration(const geokit::Mapframe& mapframe, const PageBox& box, std::vector<yanal::Point>& page,
                        std::vector<yanal::Point>& geographic) {
    page = {{box.left, box.bottom}, {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}};
    geographic.clear();
    const bool projected = mapframe.coordSys().isProjected();
    const geokit::CoordSys lonLat = projected ? mapframe.coordSys().geographic() : mapframe.coordSys();
    for (const yanal::Point& corner : page) {
        yanal::Point point = mapframe.pageToMapframe(corner.x, corner.y, 0);
        if (projected && !mapframe.pageToWorld(lonLat, point, corner.x, corner.y, 0))
            return false;
        if (!geographicPosition(point))
            return false;
        geographic.push_back(point);
    }
    return true;
}

String describeViewport(const geokit::Mapframe& mapframe, IsoViewport& viewport) {
    if (!mapframe.isValid())
        return String("the map frame is not valid: ") + mapframe.errorText();
    const geokit::CoordSys& system = mapframe.coordSys();
    if (!system.isProjected() && !system.isGeographic())
        return "its system is neither projected nor geographic";
    const std::vector<yanal::Point> ring = openRing(mapframe.neatline());
    if (!boxOf(ring, viewport.box))
        return "its neatline encloses no area";
    for (const yanal::Point& vertex : ring)
        viewport.boundsRing.push_back(viewport.box.unit(vertex));
    std::vector<yanal::Point> page;
    if (!ownRegistration(mapframe, page, viewport.geoPoints) &&
        !cornerRegistration(mapframe, viewport.box, page, viewport.geoPoints))
        return "its registration points have no geographic position";
    for (const yanal::Point& point : page)
        viewport.localPoints.push_back(viewport.box.unit(point));
    return String();
}

CosObj pairArray(CosDoc doc, const std::vector<yanal::Point>& points) {
    std::vector<double> numbers;
    for (const yanal::Point& point : points) {
        numbers.push_back(point.x);
        numbers.push_back(point.y);
    }
    return pdflkit::newCosRealArray(doc, numbers);
}

// A "GCS"-style dictionary: the system's kind as its type, and its WKT.
CosObj systemDictionary(CosDoc doc, const geokit::CoordSys& system, const String& wkt) {
    const CosObj dictionary = host::cosNewDict(doc, false, 2);
    host::cosDictPut(dictionary, "Type", pdflkit::newCosName(system.isProjected() ? "PROJCS" : "GEOGCS", doc));
    host::cosDictPut(dictionary, "WKT", pdflkit::newCosString(wkt, doc));
    return dictionary;
}

// The area unit that goes with a linear unit code in a "PDU" array.
const char* areaCodeOf(const String& linearCode) {
    if (linearCode == "M")
        return "SQM";
    if (linearCode == "KM")
        return "SQKM";
    if (linearCode == "FT" || linearCode == "USSF")
        return "SQFT";
    return "SQMI";
}

// The unit code readers map back to the display unit; empty for a unit
// without one.
String displayUnitCode(const toolkit::Unit& unit) {
    for (const char* code : {"M", "KM", "FT", "USSF", "MI", "NM"}) {
        const toolkit::Unit& coded = unitOfCode(code);
        if (unit.factor() != 0 && unit == coded)
            return code;
    }
    return String();
}

CosObj measureDictionary(CosDoc doc, const geokit::Mapframe& mapframe, const IsoViewport& viewport) {
    const CosObj measure = host::cosNewDict(doc, false, 8);
    host::cosDictPut(measure, "Type", pdflkit::newCosName("Measure", doc));
    host::cosDictPut(measure, "Subtype", pdflkit::newCosName("GEO", doc));
    host::cosDictPut(measure, "Bounds", pairArray(doc, viewport.boundsRing));
    std::vector<double> latitudeLongitude;
    for (const yanal::Point& point : viewport.geoPoints) {
        latitudeLongitude.push_back(point.y);
        latitudeLongitude.push_back(point.x);
    }
    host::cosDictPut(measure, "GPTS", pdflkit::newCosRealArray(doc, latitudeLongitude));
    host::cosDictPut(measure, "LPTS", pairArray(doc, viewport.localPoints));
    // ESRI's WKT, which the reader parses with ESRI's names.
    host::cosDictPut(measure, "GCS", systemDictionary(doc, mapframe.coordSys(), mapframe.coordSys().toEsriWkt(false)));
    const geokit::CoordSys* display = mapframe.displayCoordSys();
    if (display && !display->error() && display->toWkt(false) != "PDF")
        host::cosDictPut(measure, "DCS", systemDictionary(doc, *display, display->toWkt(false)));
    const String unit = displayUnitCode(mapframe.displayUnit());
    if (!unit.isEmpty()) {
        const CosObj units = host::cosNewArray(doc, false, 3);
        host::cosArrayAppend(units, pdflkit::newCosName(unit, doc));
        host::cosArrayAppend(units, pdflkit::newCosName(areaCodeOf(unit), doc));
        host::cosArrayAppend(units, pdflkit::newCosName("DEG", doc));
        host::cosDictPut(measure, "PDU", units);
    }
    return measure;
}

// The grid name, or "PDF" for page coordinates, in the identifier record's
// "DCS" entry; the record loses an entry the map frame no longer has.
void writeDisplayRecord(CosDoc doc, CosObj viewport, const geokit::Mapframe& mapframe) {
    const CosObj info = pdflkit::getInfoDict(doc, viewport, false);
    if (!pdflkit::isCosDict(info))
        return;
    const geokit::CoordSys* display = mapframe.displayCoordSys();
    String text;
    if (display && display->toWkt(false) == "PDF")
        text = "PDF";
    else if (display)
        text = mapframe.gridName();
    if (text.isEmpty()) {
        if (host::cosDictKnown(info, "DCS"))
            host::cosDictRemove(info, "DCS");
        return;
    }
    const CosObj record = host::cosNewDict(doc, false, 1);
    host::cosDictPut(record, "DS", pdflkit::newCosString(text, doc));
    host::cosDictPut(info, "DCS", record);
}

void logLine(const String& message, int line) { toolkit::Logger::root()->info(message, kPassName, line); }

void logFailure(const geokit::Mapframe& mapframe, const String& reason, int line) {
    toolkit::Logger::root()->error(
        String::format("Map frame %s not written: %s", mapframe.uuid().text(1).c_str(), reason.c_str()), kPassName,
        line);
}

// --- Where dictionaries live on the page -----------------------------------------------

// Adds the value to the array under key, making the array when the key is
// absent; a single value there becomes the first item of the array.
void appendToArrayEntry(CosDoc doc, CosObj pageDict, const char* key, CosObj value) {
    CosObj array = host::cosDictGet(pageDict, key);
    if (host::cosType(array) != CosType::Array) {
        const CosObj single = array;
        array = host::cosNewArray(doc, false, 2);
        if (pdflkit::isCosDict(single))
            host::cosArrayAppend(array, single);
        host::cosDictPut(pageDict, key, array);
    }
    host::cosArrayAppend(array, value);
}

// Takes the dictionary out of the array (or single value) under key; an
// array left empty goes with its key. True when it was there.
bool removeFromEntry(CosObj pageDict, const char* key, CosObj dictionary) {
    const CosObj entry = host::cosDictGet(pageDict, key);
    if (host::cosType(entry) == CosType::Array) {
        if (!host::cosArrayRemove(entry, dictionary))
            return false;
        if (host::cosArrayLength(entry) == 0)
            host::cosDictRemove(pageDict, key);
        return true;
    }
    if (!host::cosIsNull(entry) && entry == dictionary) {
        host::cosDictRemove(pageDict, key);
        return true;
    }
    return false;
}

// Takes a map frame's dictionary off the page wherever it is: a viewport,
// a HYX dictionary, a 3-D entry, or the GEO measure of a form XObject (the
// form itself stays: it is drawn content).
bool removeDictionary(CosObj pageDict, CosObj dictionary) {
    if (host::cosType(dictionary) == CosType::Stream) {
        if (!hasGeoMeasure(dictionary))
            return false;
        host::cosDictRemove(host::cosStreamDict(dictionary), "Measure");
        return true;
    }
    const bool inViewports = removeFromEntry(pageDict, "VP", dictionary);
    const bool inHyx = removeFromEntry(pageDict, "HYXDict", dictionary);
    const bool inOwn = removeFromEntry(pageDict, kOwnGeoKey, dictionary);
    return inViewports || inHyx || inOwn;
}

// A page that stores its display order lists the new map frame at its end;
// otherwise the order the page reads would leave it out.
void addToStoredOrder(CosDoc doc, CosObj pageDict, const geokit::Mapframe& mapframe) {
    const CosObj info = pdflkit::getInfoDict(doc, pageDict, false);
    const CosObj stored = pdflkit::isCosDict(info) ? host::cosDictGet(info, "SO") : CosObj();
    if (host::cosType(stored) == CosType::Array)
        host::cosArrayAppend(stored, pdflkit::newCosString(mapframe.uuid().text(1), doc));
}

// --- The pass --------------------------------------------------------------------------

class PageWriter {
public:
    PageWriter(CosDoc doc, CosObj pageDict) : doc_(doc), pageDict_(pageDict) {}

    // A new map frame, in its kind's encoding. True when written.
    bool writeNew(PdflMapframe& mapframe) {
        bool written = false;
        if (mapframe.kind() == kOwnGeoKind)
            written = writeNewOwnGeo(mapframe);
        else
            written = mapframe.kind() == kHyxKind ? writeNewHyx(mapframe) : writeNewViewport(mapframe);
        if (written)
            addToStoredOrder(doc_, pageDict_, mapframe);
        return written;
    }

    // A map frame read from the page and georegistered since.
    bool rewrite(PdflMapframe& mapframe) {
        const CosObj dictionary = mapframe.dictionary();
        if (mapframe.kind() == kHyxKind)
            return rewriteHyx(mapframe, dictionary);
        if (mapframe.kind() == kOwnGeoKind)
            return rewriteOwnGeo(mapframe, dictionary);
        if (host::cosType(dictionary) == CosType::Stream) {
            // A form XObject's measure is written in the form's space and
            // read through the form's placement in the page's content. The
            // new georeference goes into a viewport, in page space like
            // every other one written here, and the form loses its measure
            // (the form itself stays as drawn), so that the page reads the
            // map frame once, in the new georeference.
            if (!writeNewViewport(mapframe))
                return false;
            host::cosDictRemove(host::cosStreamDict(dictionary), "Measure");
            return true;
        }
        const String reason = writeIsoViewport(doc_, dictionary, mapframe);
        if (!reason.isEmpty())
            logFailure(mapframe, reason, __LINE__);
        return reason.isEmpty();
    }

    // A map frame the page dropped. True when its dictionary was found.
    bool remove(PdflMapframe& mapframe) {
        const bool removed = removeDictionary(pageDict_, mapframe.dictionary());
        mapframe.setDictionary(CosObj());
        return removed;
    }

private:
    bool writeNewViewport(PdflMapframe& mapframe) {
        const CosObj viewport = host::cosNewDict(doc_, true, 5);
        const String reason = writeIsoViewport(doc_, viewport, mapframe);
        if (!reason.isEmpty()) {
            logFailure(mapframe, reason, __LINE__);
            return false;
        }
        appendToArrayEntry(doc_, pageDict_, "VP", viewport);
        mapframe.setDictionary(viewport);
        return true;
    }

    bool writeNewHyx(PdflMapframe& mapframe) {
        const CosObj dictionary = host::cosNewDict(doc_, true, 8);
        const String reason = writeHyxDictionary(doc_, dictionary, mapframe);
        if (!reason.isEmpty()) {
            logLine(String::format("Map frame %s written as an ISO 32000 viewport: %s",
                                   mapframe.uuid().text(1).c_str(), reason.c_str()),
                    __LINE__);
            return writeNewViewport(mapframe);
        }
        // The HYX reader reads the entry's array from its end, and the page
        // lists map frames in the reverse of reading order: appending keeps
        // the new map frame after the others, as the page holds it now.
        appendToArrayEntry(doc_, pageDict_, "HYXDict", dictionary);
        mapframe.setDictionary(dictionary);
        return true;
    }

    // A new 3-D map frame: an entry of the page's "PXRW:GEO" array, linked
    // to the 3-D annotation that names it.
    bool writeNewOwnGeo(PdflMapframe& mapframe) {
        auto* own = dynamic_cast<PdflGeoMapframe*>(&mapframe);
        if (!own)
            return false;
        const CosObj annotation = threeDAnnotationNaming(pageDict_, own->uuid());
        // Nothing is made for a map frame that no annotation of the page
        // names: the entry could not be read back.
        if (host::cosIsNull(annotation)) {
            logFailure(mapframe, "no 3-D annotation of the page names it", __LINE__);
            return false;
        }
        const CosObj entry = host::cosNewDict(doc_, true, 10);
        const String reason = writeOwnGeoEntry(doc_, entry, *own, annotation);
        if (!reason.isEmpty()) {
            logFailure(mapframe, reason, __LINE__);
            return false;
        }
        appendToArrayEntry(doc_, pageDict_, kOwnGeoKey, entry);
        mapframe.setDictionary(entry);
        return true;
    }

    // A 3-D entry rewritten in place. The annotation that names the map
    // frame now (the georegistration may have chosen another model) wins
    // over the one the entry linked before.
    bool rewriteOwnGeo(PdflMapframe& mapframe, CosObj entry) {
        auto* own = dynamic_cast<PdflGeoMapframe*>(&mapframe);
        if (!own)
            return false;
        CosObj annotation = threeDAnnotationNaming(pageDict_, own->uuid());
        if (host::cosIsNull(annotation)) {
            const CosObj info = pdflkit::getInfoDict(doc_, entry, false);
            annotation = pdflkit::isCosDict(info) ? host::cosDictGet(info, "Annot") : CosObj();
        }
        const String reason = writeOwnGeoEntry(doc_, entry, *own, annotation);
        if (!reason.isEmpty())
            logFailure(mapframe, reason, __LINE__);
        return reason.isEmpty();
    }

    bool rewriteHyx(PdflMapframe& mapframe, CosObj dictionary) {
        const bool written = writeHyxInPlaceOrViewport(mapframe, dictionary);
        // The identifier is written with the map frame now: no bookkeeping
        // of the reader's for the save to take out again.
        if (auto* hyx = dynamic_cast<HyxMapframe*>(&mapframe); hyx && written)
            hyx->keepWrittenIdentifier();
        return written;
    }

    bool writeHyxInPlaceOrViewport(PdflMapframe& mapframe, CosObj dictionary) {
        const String reason = writeHyxDictionary(doc_, dictionary, mapframe);
        if (reason.isEmpty())
            return true;
        // The new georeference has no HYX description: it moves to a
        // viewport rather than being lost, and the old dictionary goes.
        logLine(String::format("Map frame %s moves to an ISO 32000 viewport: %s", mapframe.uuid().text(1).c_str(),
                               reason.c_str()),
                __LINE__);
        if (!writeNewViewport(mapframe))
            return false;
        removeFromEntry(pageDict_, "HYXDict", dictionary);
        return true;
    }

    CosDoc doc_;
    CosObj pageDict_;
};

// Runs one step for one map frame; a host error drops that map frame only.
template <class Step>
bool guarded(const geokit::Mapframe& mapframe, Step step) {
    try {
        return step();
    } catch (const host::Error& error) {
        logFailure(mapframe, error.what(), __LINE__);
        return false;
    }
}

int writePage(CosDoc doc, PdflGeoPage& page) {
    PageWriter writer(doc, host::pdPageCosObj(page.hostPage()));
    int count = 0;
    for (geokit::Mapframe* removed : page.removedMapframes()) {
        auto* mapframe = dynamic_cast<PdflMapframe*>(removed);
        // A map frame that left the page because its georegistration failed
        // keeps its dictionary: the PDF still holds its last good state.
        if (!mapframe || host::cosIsNull(mapframe->dictionary()) || !mapframe->isValid())
            continue;
        count += guarded(*mapframe, [&] { return writer.remove(*mapframe); }) ? 1 : 0;
    }
    for (uint32_t i = 0; i < page.mapframeCount(); ++i) {
        auto* mapframe = dynamic_cast<PdflMapframe*>(&page.mapframe(i));
        if (!mapframe || !mapframe->isValid())
            continue;
        const bool isNew = host::cosIsNull(mapframe->dictionary());
        if (!isNew && !mapframe->georegistered())
            continue;
        const bool written = guarded(
            *mapframe, [&] { return isNew ? writer.writeNew(*mapframe) : writer.rewrite(*mapframe); });
        if (written) {
            mapframe->setGeoregistered(false);
            ++count;
        }
    }
    return count;
}

} // namespace

String writeIsoViewport(CosDoc doc, CosObj viewport, const geokit::Mapframe& mapframe) {
    IsoViewport values;
    const String reason = describeViewport(mapframe, values);
    if (!reason.isEmpty())
        return reason;
    const PageBox& box = values.box;
    host::cosDictPut(viewport, "Type", pdflkit::newCosName("Viewport", doc));
    host::cosDictPut(viewport, "BBox", pdflkit::newCosRealArray(doc, {box.left, box.bottom, box.right, box.top}));
    host::cosDictPut(viewport, "Name", pdflkit::newCosString(mapframe.name(), doc));
    host::cosDictPut(viewport, "Measure", measureDictionary(doc, mapframe, values));
    writeMapframeUuid(mapframe, doc, viewport);
    writeDisplayRecord(doc, viewport, mapframe);
    return String();
}

int writeGeoregisteredMapframes(PdflGeoDoc& document) {
    const host::PDDoc hostDocument = document.hostDocument();
    if (!hostDocument)
        return 0;
    const CosDoc doc = host::pdDocCosDoc(hostDocument);
    int count = 0;
    for (uint32_t p = 0; p < document.pageCount(); ++p) {
        auto* page = dynamic_cast<PdflGeoPage*>(document.page(p));
        if (page && page->hostPage())
            count += writePage(doc, *page);
    }
    // Every change above went through the host's objects, which mark the
    // document as needing a save; the save that runs anyway is left to the
    // host's flags.
    return count;
}

} // namespace vantorel::acrokit
