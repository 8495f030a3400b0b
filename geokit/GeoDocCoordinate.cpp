#include "geokit/GeoDocCoordinate.h"

#include <memory>
#include <new>

namespace vantorel::geokit {

GeoDocCoordinate::~GeoDocCoordinate() = default;

void GeoDocCoordinateList::add(double x, double y, double z, Mapframe* mapframe) {
    auto coordinate = std::make_unique<GeoDocCoordinate>(x, y, z, mapframe);
    if (!append(coordinate.get()))
        throw std::bad_alloc();
    coordinate.release();
}

} // namespace vantorel::geokit
