#pragma once
// The rotation of a 3-D map frame's model, for the tests of the entry that
// turns the 3-D view to it: the rotation from the three angles the 3-D
// plug-in's "orient view" entry takes, and a page-to-world transform that
// holds a rotation with axes of lengths 2, 3 and 4 and a translation.

#include "toolkit/yanal/Transform.h"

#include <cmath>
#include <cstring>

namespace plugin_test {

// Rz(third) * Ry(second) * Rx(first), row by row.
inline void rotationOf(double first, double second, double third, double r[3][3]) {
    const double ca = std::cos(first), sa = std::sin(first);
    const double cb = std::cos(second), sb = std::sin(second);
    const double cc = std::cos(third), sc = std::sin(third);
    const double m[3][3] = {{cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
                            {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
                            {-sb, cb * sa, cb * ca}};
    std::memcpy(r, m, sizeof m);
}

// The model transform of the rotation r: its transpose with axes scaled by
// 2, 3 and 4, translated to (500000, 5000000, 100).
inline yanal::Transform modelTransformOf(const double r[3][3]) {
    yanal::Transform model;
    model.a = 2 * r[0][0], model.c = 3 * r[1][0], model.i = 4 * r[2][0];
    model.b = 2 * r[0][1], model.d = 3 * r[1][1], model.j = 4 * r[2][1];
    model.g = 2 * r[0][2], model.h = 3 * r[1][2], model.k = 4 * r[2][2];
    model.e = 500000, model.f = 5000000, model.l = 100;
    return model;
}

} // namespace plugin_test
