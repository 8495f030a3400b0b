#pragma once
// A datum shift to WGS 84 as the seven values of a TOWGS84 clause.

class OGRSpatialReference;

namespace vantorel::geokit {

class CoordSys;

struct DatumShift {
    double dx = 0, dy = 0, dz = 0; // metres
    double rx = 0, ry = 0, rz = 0; // arc-seconds, position-vector convention
    double scale = 0;              // ppm
    // How many of the values were read (7 for a complete record).
    int count = 0;

    // Writes the shift into the system as its TOWGS84 clause: count 3 the
    // translations with zero rotations and scale, count 7 all seven values.
    // Any other count leaves the system alone and answers false; otherwise
    // the answer is whether the system accepted its new definition.
    bool applyTo(CoordSys& system, int count) const;
    // The same on a GDAL spatial reference: false for another count or
    // when GDAL refuses the clause (the reference is then as GDAL left it).
    bool applyTo(OGRSpatialReference& srs, int count) const;
};

} // namespace vantorel::geokit
