/*
 * Passes construction on to the base hyperlink and defines the destructor out of line.
 */
#include "pdfgeo/PdflGeoHyperlink.h"

namespace vantorel::acrokit {

PdflGeoHyperlink::PdflGeoHyperlink(const geokit::GeoHyperlinkRecord& record) : GeoHyperlink(record) {}

PdflGeoHyperlink::~PdflGeoHyperlink() = default;

} // namespace vantorel::acrokit
