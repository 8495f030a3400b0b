#pragma once
// MGRS texts of UTM and UPS coordinates, both ways. USNG uses the same
// lettering; the two differ only in how the texts are spaced for display.
// Zone 0 stands for UPS. Eastings and northings are metres of the grid's
// own projection; the letters do not depend on the ellipsoid.

#include "toolkit/String.h"

#include <string>

namespace vantorel::geokit {

// The 1 m text ("18SUJ2337106519", "ZAB9645452981") of a UTM or UPS point;
// the digits are truncated toward the south-west, except that an easting
// or northing within a micrometre of a whole metre counts as that metre
// (see WholeUnits.h), and a southern point that thereby lies on the
// equator is northern. latitude (degrees) picks the UTM latitude band
// where the northing alone is ambiguous, and must agree with it. False,
// text unchanged, for a point outside the grid.
bool utmUpsToMgrs(int zone, bool north, double easting, double northing, double latitude,
                  toolkit::String& text);
// The same text as bytes, for callers that go on working on it.
bool utmUpsToMgrs(int zone, bool north, double easting, double northing, double latitude, std::string& text);
// The same text spaced as appendSpacedMgrs spaces it ("18S UJ 23371 06519"),
// written at once: what the readouts show on every cursor move.
bool utmUpsToSpacedMgrs(int zone, bool north, double easting, double northing, double latitude,
                        std::string& text);

// The south-west corner of the square an MGRS text names: zone (0 for
// UPS), hemisphere, easting and northing. Letters of either case; spaces
// anywhere are ignored. False, values unchanged, for a text that names no
// square (a bare grid zone, letters outside their ranges, a band the
// square does not touch, an odd number of digits).
bool mgrsToUtmUps(const char* text, int& zone, bool& north, double& easting, double& northing);

// The text split into its parts by single spaces: grid zone, square
// letters, easting digits, northing digits ("18S UJ 23371 06519",
// "Z AB 96454 52981"). A text that is no unspaced MGRS text comes back
// as it is.
toolkit::String spacedMgrs(const toolkit::String& text);
std::string spacedMgrs(const std::string& text);
// The spaced text appended to out.
void appendSpacedMgrs(const std::string& text, std::string& out);

} // namespace vantorel::geokit
