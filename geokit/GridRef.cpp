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

// UTM zone 1-60 or UPS (zone 0) on the geographic system's datum: UTM as
// WKT, UPS as a proj.4 definition of the polar stereographic projection
// with the UPS scale and false origin. Empty when GDAL cannot make it.
String gridSystemText(const CoordSys& geographic, int zone, bool north) {
    QuietGdal quiet;
    OGRSpatialReference srs;
    if (srs.importFromWkt(geographic.toWkt().c_str()) != OGRERR_NONE)
        return String();
    char* text = nullptr;
    OGRErr made;
    if (zone > 0) {
        made = srs.SetUTM(zone, north ? TRUE : FALSE);
        if (made == OGRERR_NONE)
            made = srs.exportToWkt(&text);
    } else {
        made = srs.SetPS(north ? 90 : -90, 0, 0.994, 2000000, 2000000);
        if (made == OGRERR_NONE)
            made = srs.exportToProj4(&text);
    }
    String out(made == OGRERR_NONE && text ? text : "");
    CPLFree(text);
    return out;
}

// The grid point converted by a fresh engine between the two systems.
bool convert(const CoordSys& from, const CoordSys& to, const yanal::Point& in, yanal::Point& out) {
    if (from.error() || to.error())
        return false;
    CtEngine engine(from, to);
    return CtEngine::transformPoint(engine, in, out);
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

// `geographic` holds the point in the system's own units, longitude and
// latitude also in degrees.
bool mgrsText(const CoordSys& system, const yanal::Point& geographic, double longitude, double latitude,
              String& text) {
    int zone;
    if (!standardZone(longitude, latitude, zone))
        return false;
    // The equator belongs to the north.
    const bool north = latitude >= 0;
    const CoordSys grid(gridSystemText(system, zone, north));
    yanal::Point projected;
    if (!convert(system, grid, geographic, projected))
        return false;
    return utmUpsToMgrs(zone, north, projected.x, projected.y, latitude, text);
}

bool britishText(const CoordSys& system, const yanal::Point& geographic, double longitude, double latitude,
                 String& text) {
    if (!(longitude >= -10 && longitude <= 3.5 && latitude >= 49.5 && latitude <= 61.5))
        return false;
    yanal::Point projected;
    if (!convert(system, CoordSys(kBritishGrid), geographic, projected))
        return false;
    return nationalGridToText(projected.x, projected.y, text);
}

// The square's corner in the geographic system's own units.
bool mgrsCorner(const char* gridText, const CoordSys& system, yanal::Point& geographic) {
    int zone;
    bool north;
    double easting, northing;
    if (!mgrsToUtmUps(gridText, zone, north, easting, northing))
        return false;
    const CoordSys grid(gridSystemText(system, zone, north));
    return convert(grid, system, yanal::Point(easting, northing), geographic);
}

bool britishCorner(const char* gridText, const CoordSys& system, yanal::Point& geographic) {
    double easting, northing;
    if (!textToNationalGrid(gridText, easting, northing))
        return false;
    return convert(CoordSys(kBritishGrid), system, yanal::Point(easting, northing), geographic);
}

bool georefCorner(const char* gridText, double unitsPerDegree, yanal::Point& geographic) {
    double longitude, latitude;
    if (!georefToGeographic(gridText, longitude, latitude))
        return false;
    geographic = yanal::Point(longitude * unitsPerDegree, latitude * unitsPerDegree);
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
    // Heights play no part in the grids.
    const yanal::Point geographic(converted.x, converted.y);
    const double longitude = geographic.x * degreesPerTargetUnit(toGeographic);
    const double latitude = geographic.y * degreesPerTargetUnit(toGeographic);

    String reference;
    bool made = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        made = mgrsText(system, geographic, longitude, latitude, reference);
        if (made && isSpacedName(gridName))
            reference = spacedMgrs(reference);
        break;
    case Grid::britishNational:
        made = britishText(system, geographic, longitude, latitude, reference);
        break;
    case Grid::georef:
        made = geographicToGeoref(longitude, latitude, reference);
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
    yanal::Point geographic;
    bool read = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        read = mgrsCorner(gridText, system, geographic);
        break;
    case Grid::britishNational:
        read = britishCorner(gridText, system, geographic);
        break;
    case Grid::georef:
        read = georefCorner(gridText, 1 / degreesPerSourceUnit(fromGeographic), geographic);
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
