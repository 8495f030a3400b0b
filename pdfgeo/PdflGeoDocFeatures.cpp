#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"

namespace vantorel::acrokit {

// Data sources and feature layers. Placeholders until their PDF classes
// arrive.

void PdflGeoDoc::loadDataSources() {}

void PdflGeoDoc::loadFeatureLayers() {}

geokit::DataSource* PdflGeoDoc::doAddDataSource(const String&, const String&, const String&) { return nullptr; }

void PdflGeoDoc::doRemoveDataSource(geokit::DataSource* dataSource) { deleteDataSource(dataSource); }

geokit::FeatureLayer* PdflGeoDoc::doAddFeatureLayer(const String&, const geokit::FeatureLayerRecord&,
                                                    const String&, const String&, geokit::DataSource*) {
    return nullptr;
}

void PdflGeoDoc::doRemoveFeatureLayer(geokit::FeatureLayer* layer) { deleteFeatureLayer(layer); }

} // namespace vantorel::acrokit
