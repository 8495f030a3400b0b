#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"

namespace vantorel::acrokit {

// Embedded files. Placeholders until their PDF class arrives.

void PdflGeoDoc::loadAttachments() {}

geokit::GeoDocAttachment* PdflGeoDoc::addAttachment(const String&, const String&) { return nullptr; }

void PdflGeoDoc::removeAttachment(geokit::GeoDocAttachment*) {}

} // namespace vantorel::acrokit
