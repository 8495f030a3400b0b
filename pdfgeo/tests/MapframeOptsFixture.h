#pragma once
// Registrations of new map frames for the tests of what a save writes: the
// point lists as polygons, and a 3-D model's matrix with the model points
// and where the matrix takes them.

#include "toolkit/yanal/Polygon.h"
#include "toolkit/yanal/Transform.h"

#include <vector>

namespace pdfgeo_test {

inline yanal::Polygon polygonOf(const std::vector<yanal::Point>& points) {
    yanal::Polygon polygon;
    for (const yanal::Point& point : points)
        polygon.add(point);
    return polygon;
}

// The model-to-world matrix: scale s on every axis, then the shift.
inline yanal::Transform modelMatrix(double s, double east, double north, double up) {
    yanal::Transform matrix;
    matrix.a = s;
    matrix.d = s;
    matrix.k = s;
    matrix.e = east;
    matrix.f = north;
    matrix.l = up;
    return matrix;
}

// Four model corners and where the matrix takes them.
inline void registrationOf(const yanal::Transform& matrix, yanal::Polygon& model, yanal::Polygon& world) {
    for (const yanal::Point& p : {yanal::Point(0, 0, 0), yanal::Point(10, 0, 0), yanal::Point(10, 10, 0),
                                  yanal::Point(0, 0, 5)}) {
        model.add(p);
        world.add(yanal::Point(matrix.a * p.x + matrix.e, matrix.d * p.y + matrix.f, matrix.k * p.z + matrix.l));
    }
}

} // namespace pdfgeo_test
