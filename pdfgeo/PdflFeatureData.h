#pragma once
// The feature data a PDF map carries under "PXRW:Info/GeoData": records of
// its data-source and feature-layer dictionaries, the readers of a layer
// dictionary's references, and whether a layer is shown.
//
// Dictionaries of the wrong kind, absent keys and values of the wrong kind
// leave empty texts and null objects; nothing here reports them. Strings
// are read byte for byte up to their first zero byte as UTF-8 text. Host
// errors of the calls themselves (a closed document) pass through. Host
// user-interface thread only.

#include "geokit/DataSource.h"
#include "geokit/FeatureLayer.h"
#include "host/Cos.h"
#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "toolkit/Uuid.h"

#include <memory>

namespace vantorel::geokit {
class GeoDoc;
}

namespace vantorel::pdflkit {

using toolkit::String;

// A data source described by a PDF dictionary: its title is the base's
// name, its location ("URL") the base's path, its "DSType" the base's type.
class PdflDataSource : public geokit::DataSource {
public:
    // Reads "DSType", "Title" and "URL" when the object is a dictionary of
    // type /DataSource; otherwise all three stay empty.
    explicit PdflDataSource(host::CosObj dict);
    // A source added to the document, with the base's arguments.
    PdflDataSource(const String& path, const String& type, const String& name);
    ~PdflDataSource() override;
};

// A feature layer described by a PDF dictionary, with the optional-content
// object (a group or a membership dictionary) that shows it.
class PdflFeatureLayer : public geokit::FeatureLayer {
public:
    // Reads "Table", "Title" and "DisplayField" when isFeatureLayerDict
    // holds; data source, map frame and optional content stay empty.
    explicit PdflFeatureLayer(host::CosObj dict);
    // A layer added to the document: the base's arguments, always shown.
    PdflFeatureLayer(const String& tableName, const geokit::FeatureLayerRecord& record, const String& title,
                     const String& displayField, geokit::DataSource* dataSource);
    ~PdflFeatureLayer() override;

    // The null object when the layer is always shown.
    host::CosObj optionalContent() const { return optionalContent_; }
    void setOptionalContent(host::CosObj object) { optionalContent_ = object; }

private:
    host::CosObj optionalContent_;
};

// A dictionary whose "Type" is the name /FeatureLayer.
bool isFeatureLayerDict(host::CosObj obj);
// The "DataSource" and "OCG" entries of a feature-layer dictionary; the
// null object for anything else.
host::CosObj featureLayerDataSourceRef(host::CosObj obj);
host::CosObj featureLayerOcgRef(host::CosObj obj);
// The identifier in the "MF" string of a feature-layer dictionary; the null
// identifier when there is none or the text is no identifier.
toolkit::Uuid featureLayerMapframeId(host::CosObj obj);

// Binds the layer to the first map frame with that identifier, pages in
// order; a null identifier or one no page has leaves the layer as it is.
void bindFeatureLayerToMapframe(geokit::FeatureLayer& layer, const toolkit::Uuid& id, const geokit::GeoDoc& doc);

// Whether the layer is shown in the document's own optional-content
// context: always without optional content, by the state of a group, by
// the host's verdict on a membership dictionary, and never for an object
// that is neither.
bool isFeatureLayerVisible(const PdflFeatureLayer& layer, host::PDDoc doc);

// The source a document keeps for a data-source dictionary: a GeoPackage
// source names the document's attachment that holds its file and becomes a
// GpkgDataSource over it with its tables read, or null (dropped) when the
// document has no attachment of that name; any other source is kept as a
// PdflDataSource. Not listed in the document; the caller owns it.
std::unique_ptr<geokit::DataSource> dataSourceFromDict(host::CosObj dict, const geokit::GeoDoc& doc);

// The layer a document keeps for a feature-layer dictionary: its optional
// content, bound to its map frame, and over the document's last source with
// the file and title of its "DataSource" dictionary, with the display
// column chosen. A source that does not describe the layer's table is not
// kept. Not listed in the document; the caller owns it.
std::unique_ptr<PdflFeatureLayer> featureLayerFromDict(host::CosObj dict, const geokit::GeoDoc& doc);

} // namespace vantorel::pdflkit
