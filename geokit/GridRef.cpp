#include "geokit/GridRef.h"

#include "geokit/BngText.h"
#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GeorefText.h"
#include "geokit/MgrsText.h"
#include "toolkit/yanal/Point.h"

#include <GeographicLib/UTMUPS.hpp>
#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vantorel::geokit {

namespace {

enum class Grid { unknown, mgrs, usng, britishNational, georef };

Grid gridOf(const char* name) {
    if (!name)
        return Grid::unknown;
    switch (*name) {
    case 'M':
    case 'm':
        return Grid::mgrs;
    case 'U':
    case 'u':
        return Grid::usng;
    case 'B':
    case 'b':
        return Grid::britishNational;
    case 'G':
    case 'g':
        return Grid::georef;
    default:
        return Grid::unknown;
    }
}

bool equalsUpper(const char* name, const char* upper) {
    for (; *name && *upper; ++name, ++upper)
        if ((*name >= 'a' && *name <= 'z' ? *name - 'a' + 'A' : *name) != *upper)
            return false;
    return !*name && !*upper;
}

// Only these two full names are written with spaces between the parts.
bool isSpacedName(const char* name) { return equalsUpper(name, "MGRS") || equalsUpper(name, "USNG"); }

const char* const kBritishGrid = "EPSG:27700";

// Silences GDAL's error output while a scratch system is built.
class QuietGdal {
public:
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
};

// A geographic system as GDAL reads it: its prime meridian, and the UTM
// and UPS systems on its datum.
class GeographicBase {
public:
    explicit GeographicBase(const CoordSys& geographic) : wkt_(geographic.toWkt()) {
        QuietGdal quiet;
        OGRSpatialReference srs;
        valid_ = srs.importFromWkt(wkt_.c_str()) == OGRERR_NONE;
        if (valid_)
            primeMeridian_ = srs.GetPrimeMeridian();
    }

    bool valid() const { return valid_; }
    // Degrees east of Greenwich.
    double primeMeridian() const { return primeMeridian_; }

    // UTM zone 1-60 as WKT, or UPS (zone 0) as a proj.4 definition of the
    // polar stereographic projection with the UPS scale and false origin.
    // The grids' meridians are Greenwich longitudes; a system counting from
    // another prime meridian gets them moved by its offset. Empty when GDAL
    // cannot make the system.
    String gridSystemText(int zone, bool north) const {
        if (!valid_)
            return String();
        QuietGdal quiet;
        OGRSpatialReference srs;
        if (srs.importFromWkt(wkt_.c_str()) != OGRERR_NONE)
            return String();
        char* text = nullptr;
        OGRErr made;
        if (zone > 0) {
            made = srs.SetUTM(zone, north ? TRUE : FALSE);
            if (made == OGRERR_NONE && primeMeridian_ != 0)
                made = srs.SetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, zone * 6 - 183 - primeMeridian_);
            if (made == OGRERR_NONE)
                made = srs.exportToWkt(&text);
        } else {
            made = srs.SetPS(north ? 90 : -90, -primeMeridian_, 0.994, 2000000, 2000000);
            if (made == OGRERR_NONE)
                made = srs.exportToProj4(&text);
        }
        String out(made == OGRERR_NONE && text ? text : "");
        CPLFree(text);
        return out;
    }

    // The UTM (zone 1-60) or UPS (zone 0) system on this datum, built once
    // per zone and hemisphere: building one goes through GDAL and PROJ's
    // database and costs milliseconds, far more than the conversion.
    CoordSys gridSystem(int zone, bool north) const {
        const int key = zone * 2 + (north ? 1 : 0);
        std::lock_guard<std::mutex> lock(gridMutex_);
        auto found = grids_.find(key);
        if (found == grids_.end())
            found = grids_.emplace(key, CoordSys(gridSystemText(zone, north))).first;
        return found->second;
    }

private:
    String wkt_;
    bool valid_ = false;
    double primeMeridian_ = 0;
    mutable std::mutex gridMutex_;
    mutable std::map<int, CoordSys> grids_;
};

// The base of a geographic system, shared by every conversion that uses an
// equal system (same defining text). Bounded: the table starts afresh when
// it holds many systems.
std::shared_ptr<const GeographicBase> geographicBase(const CoordSys& geographic) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const GeographicBase>> bases;
    constexpr size_t kMaxBases = 64;
    const std::string key = geographic.text().toStdString();
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = bases.find(key);
        if (found != bases.end())
            return found->second;
    }
    auto base = std::make_shared<const GeographicBase>(geographic);
    std::lock_guard<std::mutex> lock(mutex);
    if (bases.size() >= kMaxBases)
        bases.clear();
    return bases.emplace(key, base).first->second;
}

// The grid point converted between the two systems by an engine of the
// shared pool, which keeps the PROJ transformations of recent pairs alive:
// making one costs milliseconds, converting a point microseconds.
bool convert(const CoordSys& from, const CoordSys& to, const yanal::Point& in, yanal::Point& out) {
    if (from.error() || to.error())
        return false;
    const CtEnginePool::Lease lease = CtEnginePool::shared().acquire(from, to);
    return CtEngine::transformPoint(lease.engine(), in, out);
}

// Degrees per unit of a geographic system, from an engine's factors. A
// degree unit whose factor was rounded counts as exactly 1, so that 90,
// -80 or -180 degrees do not turn into their neighbours.
double snappedToOne(double factor) { return std::fabs(factor - 1) < 1e-12 ? 1 : factor; }
double degreesPerTargetUnit(const CtEngine& engine) { return snappedToOne(1 / engine.cte()->outFactor); }
double degreesPerSourceUnit(const CtEngine& engine) { return snappedToOne(engine.cte()->inFactor); }

// The UTM zone of the point (1-60, the Norway and Svalbard exceptions
// applied, the meridian 180 in zone 1 with -180) or 0 for UPS (latitudes
// from 84 and below -80).
bool standardZone(double longitude, double latitude, int& zone) {
    if (!(latitude >= -90 && latitude <= 90) || !std::isfinite(longitude))
        return false;
    try {
        zone = GeographicLib::UTMUPS::StandardZone(latitude, longitude);
        return zone >= 0 && zone <= 60;
    } catch (const std::exception&) {
        return false;
    }
}

// A point of a geographic system: in the system's own units and
// counted from its prime meridian, and in degrees east of Greenwich.
struct GeographicPoint {
    yanal::Point own;
    double longitude = 0;
    double latitude = 0;
};

bool mgrsText(const CoordSys& system, const GeographicBase& base, const GeographicPoint& point, String& text) {
    int zone;
    if (!standardZone(point.longitude, point.latitude, zone))
        return false;
    // The equator belongs to the north.
    const bool north = point.latitude >= 0;
    const CoordSys grid = base.gridSystem(zone, north);
    yanal::Point projected;
    if (!convert(system, grid, point.own, projected))
        return false;
    return utmUpsToMgrs(zone, north, projected.x, projected.y, point.latitude, text);
}

bool britishText(const CoordSys& system, const GeographicPoint& point, String& text) {
    if (!(point.longitude >= -10 && point.longitude <= 3.5 && point.latitude >= 49.5 && point.latitude <= 61.5))
        return false;
    yanal::Point projected;
    if (!convert(system, CoordSys(kBritishGrid), point.own, projected))
        return false;
    return nationalGridToText(projected.x, projected.y, text);
}

// The square's corner in the geographic system's own units.
bool mgrsCorner(const char* gridText, const CoordSys& system, const GeographicBase& base, yanal::Point& own) {
    int zone;
    bool north;
    double easting, northing;
    if (!mgrsToUtmUps(gridText, zone, north, easting, northing))
        return false;
    const CoordSys grid = base.gridSystem(zone, north);
    return convert(grid, system, yanal::Point(easting, northing), own);
}

bool britishCorner(const char* gridText, const CoordSys& system, yanal::Point& own) {
    double easting, northing;
    if (!textToNationalGrid(gridText, easting, northing))
        return false;
    return convert(CoordSys(kBritishGrid), system, yanal::Point(easting, northing), own);
}

bool georefCorner(const char* gridText, const GeographicBase& base, double degreesPerUnit, yanal::Point& own) {
    double longitude, latitude;
    if (!georefToGeographic(gridText, longitude, latitude))
        return false;
    own = yanal::Point((longitude - base.primeMeridian()) / degreesPerUnit, latitude / degreesPerUnit);
    return true;
}

} // namespace

bool toGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                     toolkit::String& text) {
    const Grid grid = gridOf(gridName);
    const CoordSys& system = toGeographic.target();
    if (grid == Grid::unknown || !system.isGeographic())
        return false;
    yanal::Point converted;
    if (!CtEngine::transformPoint(toGeographic, point, converted))
        return false;
    const std::shared_ptr<const GeographicBase> shared = geographicBase(system);
    const GeographicBase& base = *shared;
    if (!base.valid())
        return false;
    GeographicPoint geographic;
    // Heights play no part in the grids.
    geographic.own = yanal::Point(converted.x, converted.y);
    const double degreesPerUnit = degreesPerTargetUnit(toGeographic);
    geographic.longitude = converted.x * degreesPerUnit + base.primeMeridian();
    geographic.latitude = converted.y * degreesPerUnit;

    String reference;
    bool made = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        made = mgrsText(system, base, geographic, reference);
        if (made && isSpacedName(gridName))
            reference = spacedMgrs(reference);
        break;
    case Grid::britishNational:
        made = britishText(system, geographic, reference);
        break;
    case Grid::georef:
        made = geographicToGeoref(geographic.longitude, geographic.latitude, reference);
        break;
    case Grid::unknown:
        break;
    }
    if (!made || reference.isEmpty())
        return false;
    text = reference;
    return true;
}

bool fromGridReference(const char* gridText, const CtEngine& fromGeographic, double height, const char* gridName,
                       yanal::Point& point) {
    const Grid grid = gridOf(gridName);
    const CoordSys& system = fromGeographic.source();
    if (grid == Grid::unknown || !gridText || !system.isGeographic())
        return false;
    const std::shared_ptr<const GeographicBase> shared = geographicBase(system);
    const GeographicBase& base = *shared;
    if (!base.valid())
        return false;
    yanal::Point geographic;
    bool read = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        read = mgrsCorner(gridText, system, base, geographic);
        break;
    case Grid::britishNational:
        read = britishCorner(gridText, system, geographic);
        break;
    case Grid::georef:
        read = georefCorner(gridText, base, degreesPerSourceUnit(fromGeographic), geographic);
        break;
    case Grid::unknown:
        break;
    }
    if (!read)
        return false;
    geographic.z = height;
    return CtEngine::transformPoint(fromGeographic, geographic, point);
}

} // namespace vantorel::geokit
