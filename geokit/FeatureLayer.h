#pragma once
// One table of a data source shown as a layer of a document, with the
// column that labels its features.

#include "geokit/DataSource.h"
#include "toolkit/String.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class OGRGeometry;

namespace vantorel::geokit {

using toolkit::String;

class Mapframe;

// Two words by which the document class finds the layer's entry in the
// document.
struct FeatureLayerRecord {
    uint32_t first = 0;
    uint32_t second = 0;
};

class FeatureLayer {
public:
    // Empty texts, no data source, a default table.
    FeatureLayer();
    // Reads the table's description from the data source (not owned).
    FeatureLayer(const String& tableName, const FeatureLayerRecord& record, const String& title,
                 const String& displayField, DataSource* dataSource);
    FeatureLayer(const FeatureLayer&) = default;
    FeatureLayer& operator=(const FeatureLayer&) = default;
    virtual ~FeatureLayer();

    // Stores the name and reads the table's description again.
    void setTableName(const String& tableName);
    // The source the layer's rows come from (not owned); null for none. The
    // table's description is kept until setTableName reads it again.
    void setDataSource(DataSource* dataSource) { dataSource_ = dataSource; }
    // The map frame whose area the layer's features lie in (not owned); null
    // when the layer belongs to no particular frame.
    void setMapframe(Mapframe* mapframe) { mapframe_ = mapframe; }
    Mapframe* mapframe() const { return mapframe_; }

    const String& title() const { return title_; }
    DataSource* dataSource() const { return dataSource_; }
    const String& tableName() const { return tableName_; }
    const DsTable& table() const { return table_; }
    DsTable& table() { return table_; }
    const FeatureLayerRecord& record() const { return record_; }
    const String& displayField() const { return displayField_; }

    // The data source's rows of the layer's table for the text in the mode
    // (DsSearchMode); null without a data source.
    DsQueryResultsRef search(const String& text, int geometryFlag, int mode) const;

    // A geometry read from OGC WKB bytes; null when they hold none.
    static std::shared_ptr<OGRGeometry> geometryFromWkb(const unsigned char* bytes, size_t length);

private:
    void readTable();

    String title_;
    DataSource* dataSource_ = nullptr;
    String tableName_;
    DsTable table_;
    FeatureLayerRecord record_;
    String displayField_;
    Mapframe* mapframe_ = nullptr;
};

} // namespace vantorel::geokit
