#pragma once
// British National Grid references of grid eastings and northings (metres
// of the British grid's own projection), both ways: two letters for the
// 500 km and 100 km squares, then the easting and northing digits.

#include "toolkit/String.h"

namespace vantorel::geokit {

// The 1 m reference ("TQ3003980421"), digits truncated toward the
// south-west, except that an easting or northing within a micrometre of a
// whole metre counts as that metre (see WholeUnits.h). False, text unchanged, for a point the letters cannot name
// (easting outside -1000 to 1500 km, northing outside -500 to 2000 km).
bool nationalGridToText(double easting, double northing, toolkit::String& text);

// The south-west corner of the square a reference names: two letters of
// either case (no I) and an even number of digits, spaces anywhere ignored.
// False, values unchanged, for any other text.
bool textToNationalGrid(const char* text, double& easting, double& northing);

} // namespace vantorel::geokit
