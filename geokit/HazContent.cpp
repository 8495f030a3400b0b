#include "geokit/HazContent.h"

namespace vantorel::geokit {

GeoContent::~GeoContent() = default;
HazContent::~HazContent() = default;

} // namespace vantorel::geokit
