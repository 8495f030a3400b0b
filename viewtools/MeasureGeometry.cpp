#include "viewtools/MeasureGeometry.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/Mapframe.h"
#include "plugin/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vantorel::viewtools {

using geokit::CoordSys;
using geokit::CtEnginePool;
using libacro::CursorLocation;
using yanal::Point;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A number as WKT carries it, exactly enough to read back the same double.
std::string wktNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The cylindrical equal-area system on geographic's datum, centred on
// (longitude, latitude).
std::string localEqualAreaWkt(const CoordSys& geographic, double longitude, double latitude) {
    return "PROJCS[\"Local Cylindrical Equal Area\"," + geographic.toWkt().toStdString() +
           ",PROJECTION[\"Cylindrical_Equal_Area\"],PARAMETER[\"standard_parallel_1\"," + wktNumber(latitude) +
           "],PARAMETER[\"central_meridian\"," + wktNumber(longitude) +
           "],PARAMETER[\"false_easting\",0],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1,AUTHORITY[\"EPSG\","
           "\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH]]";
}

// Converts the points in place from one system into another through the
// shared pool; how many were converted.
int transformInPlace(const CoordSys& from, const CoordSys& to, Point* points, int count) {
    if (count <= 0)
        return 0;
    CtEnginePool::Lease lease = CtEnginePool::shared().acquire(from, to);
    return lease.transform(points, count);
}

// The points of a geographic map into the local equal-area system centred on
// the middle of a and b; local receives that system. True when every point
// converted.
bool toLocalEqualArea(const CoordSys& mapSystem, const Point& a, const Point& b, Point* points, int count,
                      CoordSys& local) {
    makeLocalEqualAreaCoordSys(a, b, mapSystem, local);
    return transformInPlace(mapSystem, local, points, count) == count;
}

// A map point's metres per unit of its system: 1 for geographic systems,
// whose lengths come out of the local projection in metres.
double metresPerUnit(const geokit::Mapframe& mapframe) {
    double factor = 1, unused = 0;
    mapframe.toMeters(factor, unused);
    return factor;
}

// The map-frame coordinates of both ends in the first point's system, moved
// into the local projection for a geographic map. system receives the
// system the points are in afterwards. False when a transformation failed.
bool segmentInPlane(const CursorLocation& a, const CursorLocation& b, Point (&ends)[2], CoordSys& system) {
    const CoordSys& mapSystem = a.mapframe->coordSys();
    ends[0] = a.mapframePoint;
    ends[1] = b.mapframePoint;
    system = mapSystem;
    if (!mapSystem.isGeographic())
        return true;
    const Point first = ends[0], second = ends[1];
    return toLocalEqualArea(mapSystem, first, second, ends, 2, system);
}

} // namespace

bool makeLocalEqualAreaCoordSys(const Point& a, const Point& b, const CoordSys& geographicSystem, CoordSys& local) {
    if (!geographicSystem.isGeographic())
        return true;
    const double longitude = (a.x + b.x) * 0.5;
    const double latitude = (a.y + b.y) * 0.5;
    // A system that does not parse leaves local with its error; the
    // transformation into it then converts nothing.
    local.set(localEqualAreaWkt(geographicSystem, longitude, latitude));
    return true;
}

void geoMeasureDistance(double& length, const CursorLocation& a, const CursorLocation& b) {
    if (!a.mapframe || !b.mapframe)
        return;
    Point ends[2];
    CoordSys system(CoordSys::wgs84());
    if (!segmentInPlane(a, b, ends, system)) {
        length = -1;
        return;
    }
    const double dx = ends[1].x - ends[0].x;
    const double dy = ends[1].y - ends[0].y;
    const double dz = ends[1].z - ends[0].z;
    double plane = dx * dx + dy * dy;
    if (std::isfinite(dz))
        plane += dz * dz;
    length = std::sqrt(plane);
    if (!a.mapframe->coordSys().isGeographic())
        length *= metresPerUnit(*a.mapframe);
}

double sumSegmentLengths(const CursorLocation* points, std::size_t start, std::size_t end) {
    double total = 0;
    for (std::size_t i = start; i < end; ++i) {
        double length = 0;
        geoMeasureDistance(length, points[i], points[i + 1]);
        if (length < 0)
            return -1;
        total += length;
    }
    return total;
}

double geoMeasureArea(const CursorLocation* points, std::size_t count) {
    if (count == 0 || !points[0].mapframe)
        return 0;
    std::vector<Point> ring;
    ring.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        ring.push_back(points[i].mapframePoint);

    const geokit::Mapframe& mapframe = *points[0].mapframe;
    const CoordSys& mapSystem = mapframe.coordSys();
    double factor = 1;
    if (mapSystem.isGeographic()) {
        Point least(360, 180, 100000), greatest(-360, -180, -100000);
        for (std::size_t i = 0; i + 1 < count; ++i) {
            least = Point(std::fmin(least.x, ring[i].x), std::fmin(least.y, ring[i].y), std::fmin(least.z, ring[i].z));
            greatest =
                Point(std::fmax(greatest.x, ring[i].x), std::fmax(greatest.y, ring[i].y), std::fmax(greatest.z, ring[i].z));
        }
        CoordSys local(mapSystem);
        if (!toLocalEqualArea(mapSystem, greatest, least, ring.data(), static_cast<int>(count), local))
            return -1;
    } else {
        factor = metresPerUnit(mapframe);
    }
    double sum = 0;
    for (std::size_t i = 0; i + 1 < count; ++i)
        sum += ring[i].x * ring[i + 1].y - ring[i].y * ring[i + 1].x;
    return std::fabs(sum * 0.5 * factor * factor);
}

bool geoMeasureAzimuth(double& azimuth, const CursorLocation& a, const CursorLocation& b) {
    if (!a.mapframe || !b.mapframe)
        return false;
    Point ends[2];
    CoordSys system(CoordSys::wgs84());
    if (!segmentInPlane(a, b, ends, system))
        return false;
    return bearingFromMeridian(azimuth, ends[0], ends[1], kMeridianDelta, system);
}

bool bearingFromMeridian(double& azimuth, const Point& a, const Point& b, double delta, const CoordSys& system) {
    Point north, south;
    localMeridianPoints(a, delta, system, north, south);
    const double meridian = compassBearing(std::atan2(north.y - south.y, north.x - south.x));
    const double segment = compassBearing(std::atan2(b.y - a.y, b.x - a.x));
    // Bearings either side of 0 are close too: 359.998 is 0.002 from 0.
    const double apart = std::fabs(meridian - segment);
    if (std::fmin(apart, 360 - apart) < kNorthTolerance)
        azimuth = 0;
    else if (segment > meridian)
        azimuth = segment - meridian;
    else
        azimuth = segment + 360 - meridian;
    return true;
}

void localMeridianPoints(const Point& a, double delta, const CoordSys& system, Point& north, Point& south) {
    if (system.isLocal()) {
        north = Point(0, 1);
        south = Point(0, 0);
        return;
    }
    Point base = a;
    toGeographicBase(system, base);
    north = Point(base.x, 90 - base.y < delta ? 90 : base.y + delta, base.z);
    south = Point(base.x, base.y + 90 < delta ? -90 : base.y - delta, base.z);
    // A meridian point that does not convert leaves the bearing to whatever
    // the grid gives; the caller's tolerance test still holds.
    const CoordSys geographic = system.geographic();
    transformOnePoint(geographic, system, north);
    transformOnePoint(geographic, system, south);
}

double compassBearing(double theta) {
    return ((theta > kPi / 2 ? 5 * kPi / 2 : kPi / 2) - theta) * 180 / kPi;
}

bool toGeographicBase(const CoordSys& system, Point& point) {
    return transformOnePoint(system, system.geographic(), point);
}

bool transformOnePoint(const CoordSys& from, const CoordSys& to, Point& point) {
    Point copy = point;
    if (transformInPlace(from, to, &copy, 1) != 1)
        return false;
    point = copy;
    return true;
}

const toolkit::Unit& measureLengthUnit() {
    using toolkit::Unit;
    switch (plugin::UserPreferences::instance().measureUnits) {
    case 0: return Unit::foot();
    case 1: return Unit::mile();
    case 2: return Unit::nauticalMile();
    case 4: return Unit::kilometer();
    case 5: return Unit::usSurveyFoot();
    case 6: return Unit::statuteMile();
    default: return Unit::meter();
    }
}

} // namespace vantorel::viewtools
