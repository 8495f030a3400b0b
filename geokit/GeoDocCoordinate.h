#pragma once
// A position found on a page for a coordinate: the page point and the map
// frame through which it was found.

#include "toolkit/TypedVec.h"

#include <cmath>

namespace vantorel::geokit {

class Mapframe;

class GeoDocCoordinate {
public:
    GeoDocCoordinate(double x, double y, double z, Mapframe* mapframe)
        : x(x), y(y), z(z), mapframe(mapframe) {}
    virtual ~GeoDocCoordinate();

    // The page position; z is HUGE_VAL when absent.
    double x = 0.0;
    double y = 0.0;
    double z = HUGE_VAL;
    // The map frame the position belongs to; not owned.
    Mapframe* mapframe = nullptr;
};

// An owning list of found positions.
class GeoDocCoordinateList : public toolkit::TypedVec<GeoDocCoordinate> {
public:
    GeoDocCoordinateList() : TypedVec(64, 64, true) {}
    // Appends a new coordinate; throws std::bad_alloc when the list cannot
    // grow.
    void add(double x, double y, double z, Mapframe* mapframe);
};

} // namespace vantorel::geokit
