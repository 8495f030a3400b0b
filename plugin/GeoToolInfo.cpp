/*
 * Finds a document's geo tool record in its property map, never creating one.
 */
#include "plugin/GeoToolInfo.h"

#include "geokit/GeoDoc.h"
#include "geokit/GeoPage.h"

namespace vantorel::plugin {

GeoToolInfo* geoToolInfoOf(geokit::GeoDoc* document) {
    return document ? static_cast<GeoToolInfo*>(document->properties().find(kGeoToolInfoKey)) : nullptr;
}

} // namespace vantorel::plugin
