#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"

namespace vantorel::acrokit {

// Optional-content layers. Placeholders until their PDF class arrives.

void PdflGeoDoc::loadLayers() {}

geokit::Layer* PdflGeoDoc::addLayer(const geokit::LayerInfo*, geokit::Layer*) { return nullptr; }

} // namespace vantorel::acrokit
