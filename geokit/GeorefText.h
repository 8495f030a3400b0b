#pragma once
// GEOREF texts of geographic points, both ways. GEOREF needs no projection:
// it names 15-degree quadrangles, then degrees, then minutes of longitude
// and latitude, so these work on longitude and latitude directly.

#include "toolkit/String.h"

namespace vantorel::geokit {

// The 14-character GEOREF text (four letters, then longitude and latitude
// minutes to 0.001 minute, truncated toward the south-west, except that a
// value within a millionth of that of a whole 0.001 minute counts as it;
// see WholeUnits.h) of a point in degrees. False, text unchanged, when the latitude is outside -90 to 90
// or either value is not a number.
bool geographicToGeoref(double longitude, double latitude, toolkit::String& text);

// The south-west corner, in degrees, of the square a GEOREF text names
// (2 or 4 letters and an even number of digits, letters of either case).
// False, values unchanged, for a text that is no GEOREF reference.
bool georefToGeographic(const char* text, double& longitude, double& latitude);

} // namespace vantorel::geokit
