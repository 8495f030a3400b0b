#pragma once
// The arithmetic of the measure mode: ground lengths, areas and azimuths of
// points located on map frames. Points are cursor records as the cursor
// helpers fill them (libacro/CursorLocation.h): the map frame under the point
// and the point in that map frame's own system
// (mapframePoint). A map frame's system is the system of the first point's
// map frame; a second point's map frame is only tested for presence. A
// third coordinate that is not finite (no elevation) leaves the height out.
//
// On a geographic map the points go into a local equal-area projection (a
// cylindrical one whose standard parallel and central meridian are the
// middle of the points) and are measured there, in metres. Projected and
// local maps are measured in their own plane and converted by their linear
// unit.
//
// Results: lengths in metres, areas in square metres, angles in degrees;
// -1 for a length or an area that cannot be worked out (a transformation
// failed). A point on no map frame gives "no value": distances leave their
// output alone, azimuths return false, areas return 0. Nothing throws and
// nothing is logged.
// The magnetic declination that turns an azimuth into a magnetic bearing is
// magneticDeclinationAt (viewtools/WorldMagneticModel.h).
// Thread: the host's user-interface thread; the transformations come from
// geokit's shared caches.

#include <cstddef>

namespace yanal {
struct Point;
}
namespace vantorel::toolkit {
class Unit;
}
namespace vantorel::geokit {
class CoordSys;
}
namespace vantorel::libacro {
struct CursorLocation;
}

namespace vantorel::viewtools {

// The distance from a point to the meridian points either side of it,
// degrees of latitude (0.1 arc-second).
constexpr double kMeridianDelta = 1.0 / 36000.0;
// A segment within this many degrees of north has azimuth 0 exactly.
constexpr double kNorthTolerance = 0.005;

// For a geographic system: the cylindrical equal-area projection on that
// system's datum whose standard parallel and central meridian are the mean
// latitude and mean longitude of a and b (x longitude, y latitude; no
// wrapping at the antimeridian), set into local. Other systems leave local
// untouched. True in both cases.
bool makeLocalEqualAreaCoordSys(const yanal::Point& a, const yanal::Point& b, const geokit::CoordSys& geographicSystem,
                                geokit::CoordSys& local);

// The length of a→b in metres, -1 when it cannot be worked out; length is
// left as it was when either point has no map frame.
void geoMeasureDistance(double& length, const libacro::CursorLocation& a, const libacro::CursorLocation& b);

// The length of the chain points[start] … points[end] in metres: 0 when
// start >= end; -1 when any of its segments cannot be worked out (a chain
// with an unknown segment has an unknown length).
double sumSegmentLengths(const libacro::CursorLocation* points, std::size_t start, std::size_t end);

// The area in square metres of the ring points[0 … count-1], whose last
// point repeats the first, whatever its orientation: 0 when the first point
// has no map frame, -1 when it cannot be worked out.
double geoMeasureArea(const libacro::CursorLocation* points, std::size_t count);

// The azimuth of a→b in degrees clockwise from geographic north, in
// [0, 360); false when a point has no map frame or a transformation fails.
bool geoMeasureAzimuth(double& azimuth, const libacro::CursorLocation& a, const libacro::CursorLocation& b);

// The azimuth of a→b, both in system's coordinates, against the grid
// bearing of the meridian through a (its points delta degrees north and
// south of a). Within kNorthTolerance of north it is 0. True once the
// meridian points were formed.
bool bearingFromMeridian(double& azimuth, const yanal::Point& a, const yanal::Point& b, double delta,
                         const geokit::CoordSys& system);

// The points delta degrees of latitude north and south of a on its
// meridian, in system's coordinates (clamped to the poles). For a local
// system the meridian is the +y axis: (0, 0) south and (0, 1) north.
void localMeridianPoints(const yanal::Point& a, double delta, const geokit::CoordSys& system, yanal::Point& north,
                         yanal::Point& south);

// A mathematical angle in radians (counter-clockwise from +x, as atan2
// gives it) as a compass bearing in degrees, in [0, 360).
double compassBearing(double theta);

// point from system into the geographic system of its datum (longitude,
// latitude); false when it does not convert.
bool toGeographicBase(const geokit::CoordSys& system, yanal::Point& point);

// point from one system into another (longitude first for geographic
// systems); false when it does not convert.
bool transformOnePoint(const geokit::CoordSys& from, const geokit::CoordSys& to, yanal::Point& point);

// The length unit the user chose for measurements (the measure_units
// preference): 0 Foot, 1 Mile, 2 Nautical Mile, 4 Kilometer, 5 US Survey
// Foot, 6 Statute Mile, any other value Meter.
const toolkit::Unit& measureLengthUnit();

} // namespace vantorel::viewtools
