/*
 * Answers Identify queries over the GeoPackage tables of a PDF map, with one record kept for each
 * host document. A caller takes the record from the map, loads it so that it lists the geo
 * document's layers, and then asks by place or by text. The query by place opens each layer's data
 * source with GDAL, filters by a small square and turns the hits into page outlines and name-value
 * fields. The query by text goes through the layer's own search. The listed layers are borrowed
 * pointers, so a record has to go before its geo document does.
 */
#include "pdfgeo/FeatureIndex.h"

#include "geokit/CoordSys.h"
#include "geokit/GeoDocAttachment.h"
#include "geokit/GeoPage.h"
#include "geokit/Mapframe.h"
#include "pdfgeo/PdflFeatureData.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "toolkit/files/TempDir.h"
#include "toolkit/logging/Logger.h"

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_feature.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace vantorel::acrokit {

namespace {

constexpr const char* kCorruptMetadata =
    "Warning: the GeoPackage feature attribute metadata in this Cartelle document has been corrupted.";

// The records, ordered by the host handle's value as an unsigned number.
std::map<std::uintptr_t, std::unique_ptr<FeatureIndex>>& records() {
    // Made on the first call. The map holds pointers, so a reference to a record stays good while
    // other records come and go, until that record itself is erased.
    static std::map<std::uintptr_t, std::unique_ptr<FeatureIndex>> map;
    return map;
}

// The key is the bare handle value. If a later document got the same value, it would find the old
// record, which is one more reason to drop a record together with its document.
std::uintptr_t keyOf(host::PDDoc doc) { return reinterpret_cast<std::uintptr_t>(doc.impl); }

void logCorruptMetadata(const char* where) { toolkit::Logger::root()->error(kCorruptMetadata, where, __LINE__); }

// A copy of the layer of its own class, so that the optional content of a
// PDF layer comes along.
std::shared_ptr<geokit::FeatureLayer> copyOf(const geokit::FeatureLayer& layer) {
    // The test for the derived class comes first: copying a PDF layer through the base type would
    // cut it down to a plain FeatureLayer, and isVisible would then treat the copy as a layer
    // without optional content.
    if (const auto* pdfLayer = dynamic_cast<const pdflkit::PdflFeatureLayer*>(&layer))
        return std::make_shared<pdflkit::PdflFeatureLayer>(*pdfLayer);
    return std::make_shared<geokit::FeatureLayer>(layer);
}

// A search "returns a result" when it found at least one row.
bool found(const geokit::DsQueryResultsRef& results) { return results && !results->rows.empty(); }

bool isVisible(const geokit::FeatureLayer& layer, host::PDDoc hostDoc) {
    const auto* pdfLayer = dynamic_cast<const pdflkit::PdflFeatureLayer*>(&layer);
    // A layer that did not come from the PDF has no optional content.
    return !pdfLayer || pdflkit::isFeatureLayerVisible(*pdfLayer, hostDoc);
}

struct GdalDatasetCloser {
    // GDAL objects are released through GDAL's own calls, not with delete. In queryRegion the
    // dataset is declared before the features read from it, so the features go first.
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

struct FeatureDeleter {
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};
using FeaturePtr = std::unique_ptr<OGRFeature, FeatureDeleter>;

DatasetPtr openReadOnly(const String& url) {
    // The list allows the GeoPackage driver and no other, so a file of another format is not
    // opened. A failed open gives a null pointer, which the caller has to test.
    const char* const drivers[] = {"GPKG", nullptr};
    return DatasetPtr(GDALDataset::FromHandle(
        GDALOpenEx(url.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr)));
}

// The square of half-size halfSize around the centre, as one closed ring.
OGRPolygon squareAround(const yanal::Point& centre, double halfSize) {
    // The first corner is repeated as the fifth point to close the ring. Centre (10, 20) with
    // half-size 5 gives (5, 15), (15, 15), (15, 25), (5, 25) and (5, 15) again. The polygon takes
    // a copy of the ring, so the local one may go out of scope.
    OGRLinearRing ring;
    ring.addPoint(centre.x - halfSize, centre.y - halfSize);
    ring.addPoint(centre.x + halfSize, centre.y - halfSize);
    ring.addPoint(centre.x + halfSize, centre.y + halfSize);
    ring.addPoint(centre.x - halfSize, centre.y + halfSize);
    ring.addPoint(centre.x - halfSize, centre.y - halfSize);
    OGRPolygon square;
    square.addRing(&ring);
    return square;
}

IdentifyResultGroup groupOf(const OGRFeature& feature, const OGRGeometry& geometry, const geokit::FeatureLayer& layer,
                            OGRLayer& ogrLayer, const geokit::Mapframe& mapframe, const geokit::CoordSys& coordSys) {
    IdentifyResultGroup group;
    group.layerTable = layer.tableName();
    group.ogrLayerName = ogrLayer.GetName();
    group.outlines = ogrGeometryToRings(geometry, mapframe, coordSys);
    const OGRwkbGeometryType type = geometry.getGeometryType();
    // These are the same flat polygon types that ogrGeometryToRings draws. A 3-D polygon therefore
    // has neither the area mark nor an outline.
    group.isArea = type == wkbPolygon || type == wkbMultiPolygon;
    // Feature ids are 64-bit: all their digits are kept.
    group.fields.push_back({"fid", std::to_string(static_cast<long long>(feature.GetFID())).c_str()});
    // This text is the same for every feature. With the id it takes the first two places, so
    // attribute column i stands at fields[i + 2].
    group.fields.push_back({"geom", "garbaage"});
    for (int i = 0; i < feature.GetFieldCount(); ++i)
        group.fields.push_back({feature.GetFieldDefnRef(i)->GetNameRef(), feature.GetFieldAsString(i)});
    return group;
}

// One page point of a world point; left as it came when it does not convert.
yanal::Point pagePointOf(double x, double y, const geokit::Mapframe& mapframe, const geokit::CoordSys& coordSys) {
    // Starting from the world values is what leaves them in place when the conversion fails, since
    // its result is not tested. The z value is set afterwards, so it is infinite in both cases.
    yanal::Point page(x, y);
    mapframe.worldToPage(coordSys, page, x, y, 0);
    page.z = std::numeric_limits<double>::infinity();
    return page;
}

FeatureOutlineEntry entryOf(int32_t kind, const OGRSimpleCurve& curve, const geokit::Mapframe& mapframe,
                            const geokit::CoordSys& coordSys) {
    FeatureOutlineEntry entry;
    entry.kind = kind;
    entry.points.reserve(size_t(curve.getNumPoints()));
    // Points are taken in curve order and none is dropped, so a closed ring keeps its repeated
    // last point: a square gives five points.
    for (int i = 0; i < curve.getNumPoints(); ++i)
        entry.points.push_back(pagePointOf(curve.getX(i), curve.getY(i), mapframe, coordSys));
    return entry;
}

FeatureOutlineEntry pointEntry(const OGRPoint& point, const geokit::Mapframe& mapframe,
                               const geokit::CoordSys& coordSys) {
    FeatureOutlineEntry entry;
    entry.kind = FeatureOutlineEntry::kPoint;
    entry.points.push_back(pagePointOf(point.getX(), point.getY(), mapframe, coordSys));
    return entry;
}

} // namespace

// --- Result records ------------------------------------------------------------

void destroyFeatureOutlineEntry(FeatureOutlineEntry& entry) {
    // Clearing alone would keep the vector's capacity; the second call asks for that memory back
    // as well.
    entry.points.clear();
    entry.points.shrink_to_fit();
}

IdentifyResultGroup::IdentifyResultGroup() = default;

// Only the flat two-dimensional types are drawn: the type codes of 3-D and
// measured geometries differ from these, so they fall to the default.
std::vector<FeatureOutlineEntry> ogrGeometryToRings(const OGRGeometry& geometry, const geokit::Mapframe& mapframe,
                                                    const geokit::CoordSys& coordSys) {
    std::vector<FeatureOutlineEntry> entries;
    // The type code is tested before the matching cast, because the casts rely on the geometry
    // being of that class. A multipolygon of two parts with one hole each gives two area entries,
    // and the holes are left out.
    switch (geometry.getGeometryType()) {
    case wkbPoint:
        entries.push_back(pointEntry(*geometry.toPoint(), mapframe, coordSys));
        break;
    case wkbLineString:
        entries.push_back(entryOf(FeatureOutlineEntry::kLine, *geometry.toLineString(), mapframe, coordSys));
        break;
    case wkbPolygon:
        // An empty polygon has no exterior ring and gives no entry.
        if (const OGRLinearRing* ring = geometry.toPolygon()->getExteriorRing())
            entries.push_back(entryOf(FeatureOutlineEntry::kArea, *ring, mapframe, coordSys));
        break;
    case wkbMultiPoint:
        for (const OGRPoint* point : *geometry.toMultiPoint())
            entries.push_back(pointEntry(*point, mapframe, coordSys));
        break;
    case wkbMultiLineString:
        for (const OGRLineString* line : *geometry.toMultiLineString())
            entries.push_back(entryOf(FeatureOutlineEntry::kLine, *line, mapframe, coordSys));
        break;
    case wkbMultiPolygon:
        for (const OGRPolygon* polygon : *geometry.toMultiPolygon()) {
            if (const OGRLinearRing* ring = polygon->getExteriorRing())
                entries.push_back(entryOf(FeatureOutlineEntry::kArea, *ring, mapframe, coordSys));
        }
        break;
    default:
        break;
    }
    return entries;
}

// --- The record ------------------------------------------------------------------

FeatureIndex::FeatureIndex(host::PDDoc documentKey, PdflGeoDoc* geoDoc)
    : tempDir_(std::make_unique<toolkit::TempDir>()), documentKey_(documentKey), geoDoc_(geoDoc) {
    // User-interface thread only, as the map of records.
    static int lastSequence = 0;
    // Incremented before use, so the first record gets 1 and the initial 0 is never handed out.
    sequence_ = ++lastSequence;
}

// Defined here and not in the header, where TempDir is only declared: the unique_ptr needs the
// complete type to destroy it.
FeatureIndex::~FeatureIndex() = default;

const String& FeatureIndex::tempFolder() const { return tempDir_->path(); }

void FeatureIndex::load() {
    // Emptied first, so that loading again replaces the list instead of doubling it. Without a geo
    // document the list stays empty.
    layers_.clear();
    if (!geoDoc_)
        return;
    for (geokit::FeatureLayer* layer : geoDoc_->featureLayers()) {
        if (layer)
            layers_.push_back(layer);
    }
    // The attachment's extraction reduces its PDF-given name to a plain
    // file name inside the folder.
    for (geokit::GeoDocAttachment* attachment : geoDoc_->attachments()) {
        if (attachment)
            attachment->extract(tempDir_->path(), String());
    }
}

void FeatureIndex::queryRegion(std::vector<IdentifyResultGroup>& out, double x, double y, host::PDDoc hostDoc,
                               const geokit::Mapframe* mapframe, const yanal::Point& b, const yanal::Point& c) {
    // Without a map frame there is no world to search in.
    if (layers_.empty() || !mapframe)
        return;
    RegisterOGRGeoPackage();
    if (!GDALGetDriverByName("GPKG"))
        return;
    // Guards the identify reference within one query. When no search succeeds, the reference of an
    // earlier query stays as it was.
    bool referenceSet = false;
    for (geokit::FeatureLayer* layer : layers_) {
        if (!isVisible(*layer, hostDoc))
            continue;
        // Frames are compared by address here, while queryLayer compares them by name. A layer
        // without a frame passes both tests.
        if (layer->mapframe() && layer->mapframe() != mapframe)
            continue;
        if (!layer->dataSource()) {
            logCorruptMetadata("FeatureIndex::queryRegion");
            // Ends the whole query, not just this layer; the groups already appended by earlier
            // layers stay in out.
            return;
        }
        const DatasetPtr dataset = openReadOnly(layer->dataSource()->path());
        if (!dataset)
            continue;
        OGRLayer* ogrLayer = dataset->GetLayerByName(layer->tableName().c_str());
        if (!ogrLayer)
            continue;

        const geokit::CoordSys coordSys = mapframe->coordSys();
        // Without a relation to WGS 84 the centre stays at the world origin.
        yanal::Point centre(0, 0);
        if (coordSys.hasWgs84Shift())
            mapframe->pageToWorld(coordSys, centre, x, y, 0);
        yanal::Point worldB, worldC;
        mapframe->pageToWorld(coordSys, worldB, b.x, b.y, 0);
        mapframe->pageToWorld(coordSys, worldC, c.x, c.y, 0);
        // Only the x distance counts, and its absolute value makes the order of b and c
        // irrelevant. World x values of 500 and 512 give a half-size of 12, so the square is 24
        // wide.
        OGRPolygon square = squareAround(centre, std::abs(worldC.x - worldB.x));
        // The filter cuts down what is read, but it may let through features that merely have a
        // bounding box touching the square. The Intersects test in the loop makes the final
        // choice.
        ogrLayer->SetSpatialFilter(&square);
        ogrLayer->ResetReading();

        for (FeaturePtr feature(ogrLayer->GetNextFeature()); feature; feature.reset(ogrLayer->GetNextFeature())) {
            const OGRGeometry* geometry = feature->GetGeometryRef();
            if (!geometry || !geometry->Intersects(&square))
                continue;
            out.push_back(groupOf(*feature, *geometry, *layer, *ogrLayer, *mapframe, coordSys));
            // Once the reference is set, later features are still listed but no longer searched
            // for. If a search finds nothing, the next feature gets its try.
            if (referenceSet)
                continue;
            const std::string id = std::to_string(static_cast<long long>(feature->GetFID()));
            geokit::DsQueryResultsRef results = layer->search(id.c_str(), geokit::kWithGeometries,
                                                              geokit::kMatchFeatureId);
            if (found(results)) {
                lastIdentifyRef_ = IdentifyFeatureRef{copyOf(*layer), std::move(results)};
                referenceSet = true;
            }
        }
        ogrLayer->SetSpatialFilter(nullptr);
    }
}

void FeatureIndex::queryLayer(std::vector<IdentifyFeatureRef>& out, const String& text, const String& mapframeText,
                              bool useDisplayField, const std::vector<String>& layerNames) {
    if (text.isEmpty())
        return;
    if (layers_.empty())
        load();
    for (geokit::FeatureLayer* layer : layers_) {
        if (layer->mapframe() && layer->mapframe()->name() != mapframeText)
            continue;
        if (!layerNames.empty() &&
            std::find(layerNames.begin(), layerNames.end(), layer->tableName()) == layerNames.end())
            continue;
        if (!layer->dataSource()) {
            logCorruptMetadata("FeatureIndex::queryLayer");
            return;
        }
        const int displayColumn = layer->table().displayColumn;
        // All three conditions must hold. With a display field and column 3 the search receives 3;
        // with column 0 or an empty display field it receives kWithGeometries in the same argument
        // and is not limited to a column.
        const bool restricted = useDisplayField && !layer->displayField().isEmpty() && displayColumn > 0;
        geokit::DsQueryResultsRef results =
            layer->search(text, restricted ? displayColumn : geokit::kWithGeometries, geokit::kMatchAnyPart);
        if (found(results))
            out.push_back(IdentifyFeatureRef{copyOf(*layer), std::move(results)});
    }
}

// --- The map of records ------------------------------------------------------------

FeatureIndex& featureIndexFor(PdflGeoDoc& geoDoc) {
    // The lookup inserts an empty slot for an unknown document, and the reference lets the code
    // below fill that slot in place. An existing record is returned as it is, still with the geo
    // document it was made for.
    std::unique_ptr<FeatureIndex>& record = records()[keyOf(geoDoc.hostDocument())];
    if (!record)
        record = std::make_unique<FeatureIndex>(geoDoc.hostDocument(), &geoDoc);
    return *record;
}

FeatureIndex& loadedFeatureIndexFor(PdflGeoDoc& geoDoc) {
    FeatureIndex& index = featureIndexFor(geoDoc);
    if (index.layers().empty())
        index.load();
    return index;
}

void dropFeatureIndex(PdflGeoDoc* geoDoc) {
    // The key is read from the geo document, so this has to be called while that object still
    // exists. Erasing the record also removes its temporary folder and ends every reference to it.
    if (geoDoc)
        records().erase(keyOf(geoDoc->hostDocument()));
}

void clearFeatureIndexes() { records().clear(); }

} // namespace vantorel::acrokit
