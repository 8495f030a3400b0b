/*
 * Fills the document's data sources and feature layers from two arrays in the PDF, and adds or
 * removes them later on request. Both loaders share one walk over an array, which hands each
 * dictionary of the wanted type to a builder; the result is then appended to the document's list.
 * Sources have to be loaded before layers, since a layer looks up its source among those the
 * document already has.
 */
#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflFeatureData.h"
#include "toolkit/logging/Logger.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace vantorel::acrokit {

namespace {

constexpr const char* kDataSourcesPath = "PXRW:Info/GeoData/DataSources";
constexpr const char* kFeatureLayersPath = "PXRW:Info/GeoData/Layers";

// The kind is checked before each access, so an entry is looked up only in a dictionary and a name
// value taken only from a name. A "Type" stored as a string does not match, even with the same
// letters.
bool isDictOfType(host::CosObj obj, const char* type) {
    if (host::cosType(obj) != host::CosType::Dict)
        return false;
    const host::CosObj value = host::cosDictGet(obj, "Type");
    return host::cosType(value) == host::CosType::Name && host::atomToString(host::cosNameValue(value)) == type;
}

// Calls back for every dictionary of that type in the array at the path
// from the catalog. A damaged element is skipped without a message, so one
// bad entry costs only itself.
void forEachDictAt(host::PDDoc doc, const char* path, const char* type,
                   const std::function<void(host::CosObj)>& callback) {
    host::CosObj array;
    // A PDF without feature data ends here quietly: a result that is no array and a host error
    // both mean that no callback runs.
    try {
        array = pdflkit::findCosPath(path, host::cosDocRoot(host::pdDocCosDoc(doc)));
        if (host::cosType(array) != host::CosType::Array)
            return;
    } catch (const host::Error&) {
        return;
    }
    const std::size_t count = host::cosArrayLength(array);
    for (std::size_t index = 0; index < count; ++index) {
        // The guard sits inside the loop and covers the callback too, so a host error while
        // building the second of three entries still lets the third load. Exceptions of other
        // types pass through to the caller.
        try {
            const host::CosObj element = host::cosArrayGet(array, index);
            if (isDictOfType(element, type))
                callback(element);
        } catch (const host::Error&) {
        }
    }
}

void logUngeoregistered(const char* message, const char* where) {
    toolkit::Logger::root()->error(message, where, __LINE__);
}

} // namespace

void PdflGeoDoc::loadDataSources() {
    forEachDictAt(hostDocument_, kDataSourcesPath, "DataSource", [this](host::CosObj dict) {
        // A dropped source comes back null.
        if (std::unique_ptr<geokit::DataSource> source = pdflkit::dataSourceFromDict(dict, *this)) {
            // Append first, release second: if appending throws, the unique_ptr still frees the
            // source. After the release the source lives until the document removes it.
            appendDataSource(source.get());
            source.release();
        }
    });
}

// Runs after the pages, whose map frames the layers bind to.
void PdflGeoDoc::loadFeatureLayers() {
    forEachDictAt(hostDocument_, kFeatureLayersPath, "FeatureLayer", [this](host::CosObj dict) {
        std::unique_ptr<pdflkit::PdflFeatureLayer> layer = pdflkit::featureLayerFromDict(dict, *this);
        appendFeatureLayer(layer.get());
        layer.release();
    });
}

// The PDF is not written here; the document's save does that.
geokit::DataSource* PdflGeoDoc::doAddDataSource(const String& path, const String& type, const String& name) {
    // The missing map frames are only logged; the source is still made, listed and returned, so a
    // caller cannot tell from the result.
    if (!hasMapframes())
        logUngeoregistered("Unable to add a data source to a non-geo-registered document.",
                           "PdflGeoDoc::addDataSource");
    auto source = std::make_unique<pdflkit::PdflDataSource>(path, type, name);
    appendDataSource(source.get());
    return source.release();
}

// Feature layers refer to their source, so those using it should be removed first, the order the
// document's destructor follows.
void PdflGeoDoc::doRemoveDataSource(geokit::DataSource* dataSource) { deleteDataSource(dataSource); }

geokit::FeatureLayer* PdflGeoDoc::doAddFeatureLayer(const String& tableName, const geokit::FeatureLayerRecord& record,
                                                    const String& title, const String& displayField,
                                                    geokit::DataSource* dataSource) {
    if (!hasMapframes())
        logUngeoregistered("Unable to add a feature layer to a non-geo-registered document.",
                           "PdflGeoDoc::addFeatureLayer");
    // The data source is passed on without a check that this document lists it. No optional
    // content is set, so the new layer counts as shown.
    auto layer = std::make_unique<pdflkit::PdflFeatureLayer>(tableName, record, title, displayField, dataSource);
    appendFeatureLayer(layer.get());
    return layer.release();
}

void PdflGeoDoc::doRemoveFeatureLayer(geokit::FeatureLayer* layer) { deleteFeatureLayer(layer); }

} // namespace vantorel::acrokit
