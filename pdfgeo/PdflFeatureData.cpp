/*
 * Rebuilds data sources and feature layers from the dictionaries that describe them in a document,
 * and answers whether such a layer is shown. The layer and source readers check the dictionary's
 * "Type" first, so an object of another kind gives empty texts, a null reference or the null
 * identifier instead of an error. A layer is tied to a source and a map frame that the GeoDoc
 * already lists, so both must be there before featureLayerFromDict runs. The layer is handed raw
 * pointers to them, while the new layer or source itself belongs to the caller.
 */
#include "pdfgeo/PdflFeatureData.h"

#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"
#include "geokit/GpkgDataSource.h"
#include "geokit/Mapframe.h"
#include "host/Atom.h"
#include "host/PDOptionalContent.h"

#include <string>

namespace vantorel::pdflkit {

namespace {

bool isDictOfType(host::CosObj obj, const char* type) {
    if (host::cosType(obj) != host::CosType::Dict)
        return false;
    const host::CosObj value = host::cosDictGet(obj, "Type");
    return host::cosType(value) == host::CosType::Name && host::atomToString(host::cosNameValue(value)) == type;
}

// A string entry up to its first zero byte; empty for anything else.
String stringEntry(host::CosObj dict, const char* key) {
    const host::CosObj value = host::cosDictGet(dict, key);
    if (host::cosType(value) != host::CosType::String)
        return String();
    const std::string bytes = host::cosStringValue(value);
    // Without a zero byte, find gives npos and substr keeps the whole string; the bytes
    // "Roads\0\0" give "Roads".
    return String(bytes.substr(0, bytes.find('\0')).c_str());
}

String nameEntry(host::CosObj dict, const char* key) {
    const host::CosObj value = host::cosDictGet(dict, key);
    if (host::cosType(value) != host::CosType::Name)
        return String();
    return String(host::atomToString(host::cosNameValue(value)).c_str());
}

host::CosObj layerEntry(host::CosObj obj, const char* key) {
    return isFeatureLayerDict(obj) ? host::cosDictGet(obj, key) : host::CosObj();
}

// The last listed source with the same file and title as the dictionary
// describes, or null.
geokit::DataSource* sourceLike(const geokit::GeoDoc& doc, host::CosObj dict) {
    // A temporary source built from the dictionary serves only as the key for isSameSource.
    const PdflDataSource wanted(dict);
    geokit::DataSource* found = nullptr;
    for (geokit::DataSource* candidate : doc.dataSources()) {
        // The loop does not stop at a match, so if the second and fourth sources both match, the
        // fourth is returned.
        if (candidate && candidate->isSameSource(wanted))
            found = candidate;
    }
    return found;
}

// The type check sits here because the layer's constructor calls this in its base initialiser,
// before its body could test anything.
String layerText(host::CosObj obj, const char* key) {
    return isFeatureLayerDict(obj) ? stringEntry(obj, key) : String();
}

} // namespace

// --- Data source -----------------------------------------------------------------

PdflDataSource::PdflDataSource(host::CosObj dict) : DataSource(String(), String(), String()) {
    // With another type the three texts stay empty, so dataSourceFromDict hands back an empty
    // source, not null.
    if (!isDictOfType(dict, "DataSource"))
        return;
    type_ = nameEntry(dict, "DSType");
    name_ = stringEntry(dict, "Title");
    path_ = stringEntry(dict, "URL");
}

PdflDataSource::PdflDataSource(const String& path, const String& type, const String& name)
    : DataSource(path, type, name) {}

PdflDataSource::~PdflDataSource() = default;

// --- Feature layer -----------------------------------------------------------------

// Without a data source the base reads no table description, so this is
// the empty layer with the dictionary's texts.
PdflFeatureLayer::PdflFeatureLayer(host::CosObj dict)
    : FeatureLayer(layerText(dict, "Table"), geokit::FeatureLayerRecord(), layerText(dict, "Title"),
                   layerText(dict, "DisplayField"), nullptr) {}

PdflFeatureLayer::PdflFeatureLayer(const String& tableName, const geokit::FeatureLayerRecord& record,
                                   const String& title, const String& displayField, geokit::DataSource* dataSource)
    : FeatureLayer(tableName, record, title, displayField, dataSource) {}

PdflFeatureLayer::~PdflFeatureLayer() = default;

// --- Dictionary readers --------------------------------------------------------

bool isFeatureLayerDict(host::CosObj obj) { return isDictOfType(obj, "FeatureLayer"); }

host::CosObj featureLayerDataSourceRef(host::CosObj obj) { return layerEntry(obj, "DataSource"); }

host::CosObj featureLayerOcgRef(host::CosObj obj) { return layerEntry(obj, "OCG"); }

toolkit::Uuid featureLayerMapframeId(host::CosObj obj) {
    if (!isFeatureLayerDict(obj))
        return toolkit::Uuid::null();
    const String text = stringEntry(obj, "MF");
    // A missing, non-string or empty "MF" counts as no map frame, and bindFeatureLayerToMapframe
    // then leaves the layer alone.
    if (text.isEmpty())
        return toolkit::Uuid::null();
    return toolkit::Uuid(text, true);
}

void bindFeatureLayerToMapframe(geokit::FeatureLayer& layer, const toolkit::Uuid& id, const geokit::GeoDoc& doc) {
    if (id == toolkit::Uuid::null())
        return;
    // The first page that holds the identifier wins and null pages are skipped; without a match
    // the layer's map frame is not touched.
    for (geokit::GeoPage* page : doc.pages()) {
        if (geokit::Mapframe* mapframe = page ? page->mapframeById(id) : nullptr) {
            layer.setMapframe(mapframe);
            return;
        }
    }
}

// Tries the object as a group first, then as a membership dictionary. A layer without optional
// content is visible, but one whose object is neither kind is hidden.
bool isFeatureLayerVisible(const PdflFeatureLayer& layer, host::PDDoc doc) {
    const host::PDOCContext context = host::pdDocOCContext(doc);
    const host::CosObj object = layer.optionalContent();
    if (host::cosIsNull(object))
        return true;
    const host::PDOCG group = host::pdOCGFromCosObj(doc, object);
    if (host::pdOCGIsValid(group))
        return host::pdOCGGetState(group, context);
    const host::PDOCMD membership = host::pdOCMDFromCosObj(doc, object);
    if (host::pdOCMDIsValid(membership))
        return host::pdOCContextIsVisible(context, host::pdOCMDCosObj(membership));
    return false;
}

// --- Records of a document ---------------------------------------------------------

std::unique_ptr<geokit::DataSource> dataSourceFromDict(host::CosObj dict, const geokit::GeoDoc& doc) {
    // Built first for every type, since its type and path decide what follows; for a GeoPackage it
    // is then dropped in favour of the package source.
    auto source = std::make_unique<PdflDataSource>(dict);
    if (source->type() != "GeoPackage")
        return source;
    // For a GeoPackage the path is the name of an attachment. When the document has none of that
    // name the result is null, so callers must test for it.
    geokit::GeoDocAttachment* attachment = doc.attachmentByName(source->path());
    if (!attachment)
        return nullptr;
    auto package = std::make_unique<geokit::GpkgDataSource>(attachment, source->name());
    package->readTables();
    return package;
}

std::unique_ptr<PdflFeatureLayer> featureLayerFromDict(host::CosObj dict, const geokit::GeoDoc& doc) {
    // The constructor passes the base no data source, so the layer has only its texts until a
    // source is attached below.
    auto layer = std::make_unique<PdflFeatureLayer>(dict);
    layer->setOptionalContent(featureLayerOcgRef(dict));
    bindFeatureLayerToMapframe(*layer, featureLayerMapframeId(dict), doc);
    if (geokit::DataSource* source = sourceLike(doc, featureLayerDataSourceRef(dict))) {
        layer->setDataSource(source);
        // Reads the table's description from the source.
        layer->setTableName(layer->tableName());
        // A source that yields no columns for the table is detached again, and the layer is still
        // returned with its texts. The display column can be selected only after the table has
        // been read.
        if (layer->table().columns.empty())
            layer->setDataSource(nullptr);
        else
            layer->table().selectDisplayColumn(layer->displayField());
    }
    return layer;
}

} // namespace vantorel::pdflkit
