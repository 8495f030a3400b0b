#include "geokit/FeatureLayer.h"

#include <ogr_geometry.h>

namespace vantorel::geokit {

FeatureLayer::FeatureLayer() = default;

FeatureLayer::FeatureLayer(const String& tableName, const FeatureLayerRecord& record, const String& title,
                           const String& displayField, DataSource* dataSource)
    : title_(title), dataSource_(dataSource), tableName_(tableName), record_(record), displayField_(displayField) {
    readTable();
}

FeatureLayer::~FeatureLayer() = default;

void FeatureLayer::setTableName(const String& tableName) {
    tableName_ = tableName;
    readTable();
}

// A table the source does not list leaves the description at its defaults.
void FeatureLayer::readTable() {
    table_ = DsTable();
    if (dataSource_)
        dataSource_->tableDescription(tableName_, table_);
}

DsQueryResultsRef FeatureLayer::search(const String& text, int geometryFlag, int mode) const {
    if (!dataSource_)
        return nullptr;
    return dataSource_->query(table_, text, geometryFlag, mode);
}

std::shared_ptr<OGRGeometry> FeatureLayer::geometryFromWkb(const unsigned char* bytes, size_t length) {
    OGRGeometry* geometry = nullptr;
    if (!bytes || OGRGeometryFactory::createFromWkb(bytes, nullptr, &geometry, length) != OGRERR_NONE)
        return nullptr;
    return std::shared_ptr<OGRGeometry>(geometry, [](OGRGeometry* g) { OGRGeometryFactory::destroyGeometry(g); });
}

} // namespace vantorel::geokit
