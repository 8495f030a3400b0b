#pragma once
// Grid references of points: MGRS, USNG, the British National Grid and
// GEOREF, chosen by the first letter of a grid name (either case): M, U, B
// or G ("MGRS", "USNG", "BNG", "GEOREF").
//
// Both directions go through a geographic system, so that the grid keeps
// that system's datum: MGRS and USNG points are projected to UTM (standard
// zones, with the Norway and Svalbard exceptions) or, north of 84 degrees
// and south of -80, to UPS on the geographic system's ellipsoid; British
// references go through EPSG:27700; GEOREF needs no projection. Nothing
// here throws: every failure is a false result.

#include "toolkit/String.h"

#include <string>

namespace yanal {
struct Point;
}

namespace vantorel::geokit {

class CtEngine;

// The reference of a point of toGeographic's source system. The point is
// converted into toGeographic's target, which must be geographic.
// Resolution is 1 m (MGRS, USNG, British grid) or 0.001 minute (GEOREF),
// truncated toward the south-west. The names "MGRS" and "USNG" (either
// case) get texts spaced by their parts ("18S UJ 23371 06519",
// "Z AB 96454 52981"); other M and U names get them unspaced. British
// references exist from -10 to 3.5 degrees of longitude and 49.5 to 61.5 of
// latitude. False, text unchanged, when the grid name is unknown, the
// target is not geographic, the point does not convert or the grid has no
// reference for it.
bool toGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                     toolkit::String& text);
// The same reference written into text (replaced; unchanged on false), for
// callers that write one reference after another into room they keep.
bool writeGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                        std::string& text);

// The UTM zone (1-60) or UPS (zone 0) of a point, and its hemisphere.
struct GridZone {
    int zone = 0;
    bool north = true;
};

// The zone MGRS and USNG references put a point of toGeographic's source
// in, the point converted into toGeographic's target (which must be
// geographic): GeographicLib's standard zone (the Norway and Svalbard
// exceptions, the meridian 180 in zone 1), UPS from 84 degrees north and
// below 80 south; north from the equator on. For the zone, a longitude or
// latitude within kGridZoneEdgeTolerance of a whole degree counts as that
// degree, so that the rounding of a conversion (units, prime meridians)
// cannot move a point on a zone's edge into the zone beside it. False,
// zone unchanged, when the target is not geographic or the point does not
// convert. Thread-safe.
bool gridZoneOf(const CtEngine& toGeographic, const yanal::Point& point, GridZone& zone);
// Degrees, about 0.1 mm on the ground.
inline constexpr double kGridZoneEdgeTolerance = 1e-9;

// The south-west corner of the square a grid reference names, as a point
// of fromGeographic's target system with height as its z (HUGE_VAL for
// none). The reference is read in fromGeographic's source, which must be
// geographic. MGRS, USNG and British texts may be spaced anywhere; letters
// of any case. False, point unchanged, when the grid name is unknown, the
// source is not geographic, the text is no reference of that grid, or the
// point does not convert.
bool fromGridReference(const char* gridText, const CtEngine& fromGeographic, double height, const char* gridName,
                       yanal::Point& point);

} // namespace vantorel::geokit
