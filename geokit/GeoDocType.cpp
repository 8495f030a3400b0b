#include "geokit/GeoDocType.h"

namespace vantorel::geokit {

// Out of line, so that one unit holds the class's virtual table.
GeoDocType::~GeoDocType() = default;

} // namespace vantorel::geokit
