#include "viewtools/MeasureGeometry.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/Mapframe.h"
#include "libacro/CursorLocation.h"
#include "plugin/UserPreferences.h"
#include "toolkit/Unit.h"
#include "toolkit/yanal/Point.h"

#include <cmath>
#include <charconv>
#include <exception>
#include <string>
#include <vector>

namespace vantorel::viewtools {

using geokit::CoordSys;
using geokit::CtEnginePool;
using libacro::CursorLocation;
using yanal::Point;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A number as WKT carries it: the shortest text that reads back as the
// same double, with a point whatever the process's locale.
std::string wktNumber(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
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

// The local equal-area projection of a geographic map in degrees on its own
// ellipsoid, worked out here as PROJ works it out (the same formulas, the
// same domain checks). The measure mode projects every segment into a
// projection of its own on every mouse move; parsing a new system and
// making a new PROJ transformation for each would cost milliseconds a
// segment. Systems it does not fit (another angular unit or prime
// meridian, no PROJ definition) go through CoordSys and CtEngine.
class LocalEqualArea {
public:
    // Whether the closed form stands for the projection of this map system.
    static bool fits(const CoordSys& mapSystem) {
        const CoordSys::Cs* def = mapSystem.def();
        return def && def->isGeographic && def->projection() && def->semiMajor > 0 && def->flattening >= 0 &&
               def->flattening < 1 && def->unit == toolkit::Unit::degree() && def->proj4.startsWith("+proj=longlat") &&
               def->proj4.find("+pm=") < 0;
    }

    // Centred on the middle of a and b (longitude, latitude).
    LocalEqualArea(const CoordSys& mapSystem, const Point& a, const Point& b)
        : semiMajor_(mapSystem.def()->semiMajor),
          centralMeridian_((a.x + b.x) * 0.5 * kRadiansPerDegree) {
        const double flattening = mapSystem.def()->flattening;
        squaredEccentricity_ = flattening * (2 - flattening);
        eccentricity_ = std::sqrt(squaredEccentricity_);
        const double standardParallel = (a.y + b.y) * 0.5 * kRadiansPerDegree;
        scale_ = std::cos(standardParallel);
        if (squaredEccentricity_ != 0) {
            const double sine = std::sin(standardParallel);
            scale_ /= std::sqrt(1 - squaredEccentricity_ * sine * sine);
        }
    }

    // A point (longitude, latitude, height) into the projection in place;
    // false, the point unchanged, where PROJ refuses it.
    bool forward(Point& point) const {
        double longitude = point.x * kRadiansPerDegree;
        double latitude = point.y * kRadiansPerDegree;
        if (scale_ < 0 || !std::isfinite(longitude) || !std::isfinite(latitude))
            return false;
        if (std::fabs(latitude) - kPi / 2 > kLatitudeSlack || std::fabs(longitude) > kLongitudeLimit)
            return false;
        latitude = std::fmax(-kPi / 2, std::fmin(kPi / 2, latitude));
        longitude = aroundZero(longitude - centralMeridian_);
        const double sine = std::sin(latitude);
        const double y = squaredEccentricity_ != 0 ? 0.5 * authalic(sine) / scale_ : sine / scale_;
        if (!std::isfinite(y))
            return false;
        point.x = semiMajor_ * (scale_ * longitude);
        point.y = semiMajor_ * y;
        return true;
    }

    int forward(Point* points, int count) const {
        int converted = 0;
        for (int i = 0; i < count; ++i)
            converted += forward(points[i]) ? 1 : 0;
        return converted;
    }

private:
    static constexpr double kRadiansPerDegree = kPi / 180;
    // PROJ's tolerances: latitudes a hair beyond a pole are taken as the
    // pole, longitudes beyond 10 radians are refused.
    static constexpr double kLatitudeSlack = 1e-12;
    static constexpr double kLongitudeLimit = 10;

    // The longitude brought into [-pi, pi], letting it overshoot a little.
    static double aroundZero(double longitude) {
        if (std::fabs(longitude) < kPi + 1e-12)
            return longitude;
        longitude += kPi;
        longitude -= 2 * kPi * std::floor(longitude / (2 * kPi));
        return longitude - kPi;
    }

    // q of the authalic latitude for the sine of a latitude.
    double authalic(double sine) const {
        const double product = eccentricity_ * sine;
        const double below = 1 - product * product;
        const double above = 1 + product;
        if (below == 0 || above == 0)
            return HUGE_VAL;
        return (1 - squaredEccentricity_) *
               (sine / below - (0.5 / eccentricity_) * std::log((1 - product) / above));
    }

    double semiMajor_;
    double centralMeridian_;
    double squaredEccentricity_ = 0;
    double eccentricity_ = 0;
    double scale_ = 1;
};

// The local equal-area system of a geographic map centred on the middle of
// a and b, through PROJ. When it did not parse it is the map's own system,
// not a projected one: measuring in degrees would be plainly wrong, so the
// callers give up.
CoordSys localEqualAreaSystem(const CoordSys& mapSystem, const Point& a, const Point& b) {
    CoordSys local(mapSystem);
    makeLocalEqualAreaCoordSys(a, b, mapSystem, local);
    return local;
}

// The points of a geographic map into the local equal-area projection
// centred on the middle of a and b. True when every point converted.
bool toLocalEqualArea(const CoordSys& mapSystem, const Point& a, const Point& b, Point* points, int count) {
    if (LocalEqualArea::fits(mapSystem))
        return LocalEqualArea(mapSystem, a, b).forward(points, count) == count;
    const CoordSys local = localEqualAreaSystem(mapSystem, a, b);
    return local.isProjected() && transformInPlace(mapSystem, local, points, count) == count;
}

// A map point's metres per unit of its system: 1 for geographic systems,
// whose lengths come out of the local projection in metres.
double metresPerUnit(const geokit::Mapframe& mapframe) {
    double factor = 1, unused = 0;
    mapframe.toMeters(factor, unused);
    return factor;
}

// The map-frame coordinates of both ends in the first point's system, moved
// into the local projection for a geographic map. False when a
// transformation failed.
bool segmentInPlane(const CursorLocation& a, const CursorLocation& b, Point (&ends)[2]) {
    const CoordSys& mapSystem = a.mapframe->coordSys();
    ends[0] = a.mapframePoint;
    ends[1] = b.mapframePoint;
    if (!mapSystem.isGeographic())
        return true;
    return toLocalEqualArea(mapSystem, a.mapframePoint, b.mapframePoint, ends, 2);
}

// The azimuth of a→b from the grid bearing of the meridian south→north,
// all four in one plane.
double azimuthFromGrid(const Point& a, const Point& b, const Point& north, const Point& south) {
    const double meridian = compassBearing(std::atan2(north.y - south.y, north.x - south.x));
    const double segment = compassBearing(std::atan2(b.y - a.y, b.x - a.x));
    // Bearings either side of 0 are close too: 359.998 is 0.002 from 0.
    const double apart = std::fabs(meridian - segment);
    if (std::fmin(apart, 360 - apart) < kNorthTolerance)
        return 0;
    return segment > meridian ? segment - meridian : segment + 360 - meridian;
}

// The latitudes delta north and south of latitude, clamped to the poles.
double northOf(double latitude, double delta) { return 90 - latitude < delta ? 90 : latitude + delta; }
double southOf(double latitude, double delta) { return latitude + 90 < delta ? -90 : latitude - delta; }

// The azimuth of a segment of a geographic map through the closed-form
// local projection: the meridian points are projected with it too.
bool closedFormAzimuth(double& azimuth, const CoordSys& mapSystem, const Point& a, const Point& b) {
    const LocalEqualArea local(mapSystem, a, b);
    Point ends[2] = {a, b};
    if (local.forward(ends, 2) != 2)
        return false;
    Point north(a.x, northOf(a.y, kMeridianDelta), a.z);
    Point south(a.x, southOf(a.y, kMeridianDelta), a.z);
    local.forward(north);
    local.forward(south);
    azimuth = azimuthFromGrid(ends[0], ends[1], north, south);
    return true;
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
    if (!segmentInPlane(a, b, ends)) {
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
    try {
        ring.reserve(count);
    } catch (const std::exception&) {
        return -1; // a ring too large to copy has no area
    }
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
        if (!toLocalEqualArea(mapSystem, greatest, least, ring.data(), static_cast<int>(count)))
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
    const CoordSys& mapSystem = a.mapframe->coordSys();
    if (!mapSystem.isGeographic())
        return bearingFromMeridian(azimuth, a.mapframePoint, b.mapframePoint, kMeridianDelta, mapSystem);
    if (LocalEqualArea::fits(mapSystem))
        return closedFormAzimuth(azimuth, mapSystem, a.mapframePoint, b.mapframePoint);
    const CoordSys local = localEqualAreaSystem(mapSystem, a.mapframePoint, b.mapframePoint);
    Point ends[2] = {a.mapframePoint, b.mapframePoint};
    if (!local.isProjected() || transformInPlace(mapSystem, local, ends, 2) != 2)
        return false;
    return bearingFromMeridian(azimuth, ends[0], ends[1], kMeridianDelta, local);
}

bool bearingFromMeridian(double& azimuth, const Point& a, const Point& b, double delta, const CoordSys& system) {
    Point north, south;
    localMeridianPoints(a, delta, system, north, south);
    azimuth = azimuthFromGrid(a, b, north, south);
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
    north = Point(base.x, northOf(base.y, delta), base.z);
    south = Point(base.x, southOf(base.y, delta), base.z);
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
