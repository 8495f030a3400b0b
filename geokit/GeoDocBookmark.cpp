#include "geokit/GeoDocBookmark.h"

namespace vantorel::geokit {

GeoDocBookmark::GeoDocBookmark() = default;

GeoDocBookmark::~GeoDocBookmark() { delete action_; }

bool GeoDocBookmark::addChild(GeoDocBookmark* child) { return TypedTree<GeoDocBookmark>::addChild(child); }

} // namespace vantorel::geokit
