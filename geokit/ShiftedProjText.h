#pragma once
// A WGS 84 shift for a system read as it is from PROJ's database, made
// without GDAL attaching it. GDAL attaches a shift by building a PROJ
// transformation, which PROJ makes executable at once, and again at each
// rebuild of the shifted system: most of the cost of reading such a code.
// What the read needs at once, the shift as GDAL keeps it and the PROJ text
// GDAL writes for the shifted system, is made here; GDAL attaches the shift
// itself when its system is first read (CoordSys::Cs::srs).
//
// Both are GDAL's own for every projected and geographic 2D code of PROJ's
// database with its preferred shift (checked when this was written); the
// tests compare them with GDAL's for the sample codes and every preferred
// shift. Thread-safe; nothing throws but allocation.

#include <string>

namespace vantorel::geokit {

// The shift (dx, dy, dz metres, rx, ry, rz arc-seconds, scale ppm) as GDAL
// reads back one attached with those values.
void shiftAsGdalKeepsIt(const double attached[7], double kept[7]);

// The PROJ text GDAL writes for a two-dimensional system whose PROJ text
// without a shift is unshifted, once the shift (as GDAL keeps it) is
// attached: the ellipsoid (for NAD83 and NAD27, named by their datum
// without a shift) followed by the shift. False when the text has no
// ellipsoid or datum terms in one run, names another datum, a prime
// meridian, a shift or a grid: GDAL attaches the shift then.
bool projTextWithShift(const std::string& unshifted, const double kept[7], std::string& shifted);

} // namespace vantorel::geokit
