#pragma once
// The feature attributes of a PDF map, for the Identify tool and dialog:
// one record per cached geo document, kept in a process-wide map keyed by
// the document's host handle, and its two queries over the GeoPackage data
// the map carries: the features under a small square around a page point,
// and the rows whose attributes hold a text.
//
// Host user-interface thread only: the map of records has no lock. A
// record's layers point into its geo document, so the record must be
// dropped (dropFeatureIndex) whenever that document leaves the cache.
// Nothing here throws for damaged data: unreadable sources and missing
// tables are skipped, damaged metadata is logged and ends the query.

#include "geokit/DataSource.h"
#include "geokit/FeatureLayer.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "toolkit/yanal/Point.h"

#include <cstdint>
#include <memory>
#include <vector>

class OGRGeometry;

namespace vantorel::toolkit {
class TempDir;
}

namespace vantorel::geokit {
class CoordSys;
class Mapframe;
} // namespace vantorel::geokit

namespace vantorel::acrokit {

using toolkit::String;

class PdflGeoDoc;

// One outline of a feature on the page. Every point has z = +infinity.
struct FeatureOutlineEntry {
    enum Kind : int32_t { kPoint = 1, kLine = 2, kArea = 3 };

    int32_t kind = kPoint;
    std::vector<yanal::Point> points;
};

// Releases the entry's point list.
void destroyFeatureOutlineEntry(FeatureOutlineEntry& entry);

struct IdentifyFieldValue {
    String name;
    String value;
};

// One feature found by a region query.
struct IdentifyResultGroup {
    // Empty texts and lists, no area.
    IdentifyResultGroup();

    // The feature layer's table name.
    String layerTable;
    // The name of the OGR layer that held the feature.
    String ogrLayerName;
    std::vector<FeatureOutlineEntry> outlines;
    // ("fid", id), ("geom", "garbaage"), then the attributes in column order.
    std::vector<IdentifyFieldValue> fields;
    // The geometry is a polygon or a multipolygon.
    bool isArea = false;
};

// A layer's rows found by a search. The layer is a copy of its own, so the
// reference outlives the record and the document (its data-source pointer
// does not: search through it only while the document is cached).
struct IdentifyFeatureRef {
    std::shared_ptr<geokit::FeatureLayer> layer;
    geokit::DsQueryResultsRef results;
};

// The outlines of an OGR geometry as page points of the map frame, its
// coordinates taken as world coordinates of coordSys. Points, line
// strings, polygons (exterior ring only) and their multi-part forms give
// one entry a part; any other type, 3-D and measured ones included, gives
// none. A point that does not convert is stored as it came.
std::vector<FeatureOutlineEntry> ogrGeometryToRings(const OGRGeometry& geometry, const geokit::Mapframe& mapframe,
                                                    const geokit::CoordSys& coordSys);

class FeatureIndex {
public:
    // An empty record of the document, with a new temporary folder and the
    // next sequence number of the process.
    FeatureIndex(host::PDDoc documentKey, PdflGeoDoc* geoDoc);
    // Removes the temporary folder with everything extracted into it.
    ~FeatureIndex();
    FeatureIndex(const FeatureIndex&) = delete;
    FeatureIndex& operator=(const FeatureIndex&) = delete;

    // Fills the layer list from the geo document (in its order) and
    // extracts the document's attachments into the temporary folder under
    // plain file names.
    void load();

    // The features of the visible layers of the map frame (and of the
    // layers bound to no frame) under the square around the page point
    // (x, y) whose half-size is the world x distance between the page
    // points b and c. Appends to out in the order found. The first feature
    // that a search of its layer by feature id finds becomes the last
    // identify reference. A layer without data source logs a warning and
    // ends the query. Does not load: call load() first when layers() is
    // empty.
    void queryRegion(std::vector<IdentifyResultGroup>& out, double x, double y, host::PDDoc hostDoc,
                     const geokit::Mapframe* mapframe, const yanal::Point& b, const yanal::Point& c);

    // The rows of the layers whose values contain the text. Layers bound to
    // a map frame of another name, and (when layerNames is not empty)
    // layers whose table is not named there, are skipped; useDisplayField
    // restricts the search to a layer's display column when it has one.
    // Loads first when the layer list is empty. An empty text finds nothing.
    void queryLayer(std::vector<IdentifyFeatureRef>& out, const String& text, const String& mapframeText,
                    bool useDisplayField, const std::vector<String>& layerNames);

    const std::vector<geokit::FeatureLayer*>& layers() const { return layers_; }
    // Where load() extracts the attachments (with a trailing '/').
    const String& tempFolder() const;
    host::PDDoc documentKey() const { return documentKey_; }
    PdflGeoDoc* geoDoc() const { return geoDoc_; }
    // The records of the process are numbered 1, 2, ... as they are made;
    // a document's record made again after a drop gets a new number.
    int sequence() const { return sequence_; }
    // Empty until a region query sets it.
    const IdentifyFeatureRef& lastIdentifyRef() const { return lastIdentifyRef_; }

private:
    std::vector<geokit::FeatureLayer*> layers_;
    std::unique_ptr<toolkit::TempDir> tempDir_;
    host::PDDoc documentKey_;
    PdflGeoDoc* geoDoc_ = nullptr;
    int sequence_ = 0;
    IdentifyFeatureRef lastIdentifyRef_;
};

// The document's record, made empty on first use.
FeatureIndex& featureIndexFor(PdflGeoDoc& geoDoc);
// The same record, loaded first when it lists no layer (load() again for a
// document without feature layers).
FeatureIndex& loadedFeatureIndexFor(PdflGeoDoc& geoDoc);
// Frees the document's record; nothing for a null document or one without
// a record.
void dropFeatureIndex(PdflGeoDoc* geoDoc);
// Frees every record.
void clearFeatureIndexes();

} // namespace vantorel::acrokit
