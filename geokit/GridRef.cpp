#include "geokit/GridRef.h"

#include "geokit/BngText.h"
#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/GeorefText.h"
#include "geokit/MgrsText.h"
#include "geokit/TransverseMercatorSeries.h"
#include "geokit/WholeUnits.h"
#include "toolkit/yanal/Point.h"

#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercator.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vantorel::geokit {

namespace {

enum class Grid { unknown, mgrs, usng, britishNational, georef };

// UTM's scale on the central meridian, false easting, and false northing in
// the south.
constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseEasting = 500000;
constexpr double kUtmSouthFalseNorthing = 10000000;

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

// The British grid, parsed once: building a system costs far more than
// converting a point.
const CoordSys& britishGrid() {
    static const CoordSys system("EPSG:27700");
    return system;
}

} // namespace

// UTM and UPS on the ellipsoid of one geographic system, so that the grid
// keeps that system's datum, with the system's prime meridian. Longitudes
// here are degrees east of Greenwich: the grids' meridians are Greenwich
// longitudes whatever meridian the system counts from. Immutable once made.
class GridProjections {
public:
    explicit GridProjections(const CoordSys& geographic) : system_(geographic) {
        const CoordSys::Cs* def = geographic.def();
        if (!def || !def->hasSrs())
            return;
        {
            std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
            primeMeridian_ = def->srs()->GetPrimeMeridian();
        }
        known_ = std::isfinite(primeMeridian_);
        series_.emplace(def->semiMajor, def->flattening, kUtmScale);
        try {
            utm_.emplace(def->semiMajor, def->flattening, kUtmScale);
            ups_.emplace(def->semiMajor, def->flattening, kUpsScale);
        } catch (const std::exception&) {
            // No ellipsoid GeographicLib accepts: no grid.
            utm_.reset();
            ups_.reset();
        }
    }

    const CoordSys::Cs* definition() const { return system_.def(); }
    // Whether the system's prime meridian is known; the grids need its
    // ellipsoid too.
    bool valid() const { return known_; }
    // Degrees east of Greenwich.
    double primeMeridian() const { return primeMeridian_; }

    // Easting and northing of the point in UTM zone 1-60 or UPS (zone 0),
    // false origins included.
    bool toGrid(int zone, bool north, double longitude, double latitude, double& easting,
                double& northing) const {
        if (!hasGrids())
            return false;
        if (zone > 0) {
            utm_->Forward(centralMeridian(zone), latitude, longitude, easting, northing);
            easting += kUtmFalseEasting;
            if (!north)
                northing += kUtmSouthFalseNorthing;
        } else {
            ups_->Forward(north, latitude, longitude, easting, northing);
            easting += kUpsFalseOrigin;
            northing += kUpsFalseOrigin;
        }
        return std::isfinite(easting) && std::isfinite(northing);
    }

    // The point's UTM easting and northing in a zone (1-60) as
    // TransverseMercatorSeries gives them: within kSeriesAgreement of
    // toGrid's, in far less time. False where the series does not answer.
    bool estimateUtm(const GridZone& zone, double longitude, double latitude, KnownUtmPoint& estimate) const {
        if (!known_ || zone.zone <= 0 || !series_ ||
            !series_->forward(centralMeridian(zone.zone), latitude, longitude, estimate.easting, estimate.northing))
            return false;
        estimate.zone = zone;
        estimate.easting += kUtmFalseEasting;
        if (!zone.north)
            estimate.northing += kUtmSouthFalseNorthing;
        return true;
    }

    // The inverse of toGrid: longitude in [-180, 180].
    bool fromGrid(int zone, bool north, double easting, double northing, double& longitude,
                  double& latitude) const {
        if (!hasGrids())
            return false;
        if (zone > 0)
            utm_->Reverse(centralMeridian(zone), easting - kUtmFalseEasting,
                          north ? northing : northing - kUtmSouthFalseNorthing, latitude, longitude);
        else
            ups_->Reverse(north, easting - kUpsFalseOrigin, northing - kUpsFalseOrigin, latitude, longitude);
        return std::isfinite(longitude) && std::isfinite(latitude);
    }

private:
    static constexpr double kUpsScale = 0.994;
    static constexpr double kUpsFalseOrigin = 2000000;

    static double centralMeridian(int zone) { return zone * 6 - 183; }
    bool hasGrids() const { return known_ && utm_ && ups_; }

    // Keeps the definition alive, so that its address, the key of these
    // projections, is not reused by another while they are cached.
    CoordSys system_;
    bool known_ = false;
    double primeMeridian_ = 0;
    std::optional<TransverseMercatorSeries> series_;
    std::optional<GeographicLib::TransverseMercator> utm_;
    std::optional<GeographicLib::PolarStereographic> ups_;
};

namespace {

// The projections of a geographic system, made once per definition (equal
// texts share one) and shared by every conversion that uses it. Bounded:
// the table starts afresh when it holds many systems.
std::shared_ptr<const GridProjections> madeGridProjections(const CoordSys& geographic) {
    static std::mutex mutex;
    static std::map<const CoordSys::Cs*, std::shared_ptr<const GridProjections>> made;
    constexpr size_t kMaxSystems = 64;
    const CoordSys::Cs* key = geographic.def();
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = made.find(key);
        if (found != made.end())
            return found->second;
    }
    // Made outside the table's lock: reading the definition takes the
    // shared spatial-reference lock.
    auto projections = std::make_shared<const GridProjections>(geographic);
    std::lock_guard<std::mutex> lock(mutex);
    if (made.size() >= kMaxSystems)
        made.clear();
    return made.emplace(key, projections).first->second;
}

// madeGridProjections, each thread keeping its last answer: a readout asks
// for the same system on every cursor move. The projections hold their
// system, so its definition's address names no other system while they are
// kept. The answer is the thread's own and stays until the thread asks for
// another system: callers use it without taking a share of it, and ask for
// no other system meanwhile.
const std::shared_ptr<const GridProjections>& gridProjections(const CoordSys& geographic) {
    thread_local std::shared_ptr<const GridProjections> last;
    if (!last || last->definition() != geographic.def())
        last = madeGridProjections(geographic);
    return last;
}

// The point converted between the British grid and a geographic system by
// an engine of the shared pool, which keeps the PROJ transformations of
// recent pairs alive: making one costs milliseconds, converting a point
// microseconds.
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
// Degrees themselves, the common case, spare the division.
double degreesPerTargetUnit(const CtEngine& engine) {
    const double outFactor = engine.cte()->outFactor;
    return outFactor == 1 ? 1 : snappedToOne(1 / outFactor);
}
double degreesPerSourceUnit(const CtEngine& engine) { return snappedToOne(engine.cte()->inFactor); }

// A value within kGridZoneEdgeTolerance of a whole degree, as that degree.
// One whose fraction of a degree lies beyond twice that on either side
// stays as it is, found from its whole degrees without rounding.
double onWholeDegree(double degrees) {
    if (std::fabs(degrees) < 1e9) {
        const double fraction = std::fabs(degrees - double(static_cast<int64_t>(degrees))); // exact
        if (fraction > 2 * kGridZoneEdgeTolerance && fraction < 1 - 2 * kGridZoneEdgeTolerance)
            return degrees;
    }
    const double whole = roundedToWhole(degrees);
    return std::fabs(degrees - whole) <= kGridZoneEdgeTolerance ? whole : degrees;
}

// The zone of a point in degrees east of Greenwich (see gridZoneOf). The
// hemisphere is the latitude's own: a point south of the equator by
// rounding alone is the MGRS texts' to put north (utmUpsToMgrs).
bool standardZone(double longitude, double latitude, GridZone& zone) {
    if (!(latitude >= -90 && latitude <= 90) || !std::isfinite(longitude))
        return false;
    const double lat = onWholeDegree(latitude), lon = onWholeDegree(longitude);
    // Where no exception applies (UPS, the Norway and Svalbard zones, the
    // meridian 180), the zone is the six-degree strip, worked out here:
    // the readouts ask on every cursor move.
    if (lat >= -80 && lat < 72 && !(lat >= 56 && lat < 64) && lon > -180 && lon < 180) {
        // Whole degrees first, so that no rounding of a sum moves a point
        // across an edge.
        zone.zone = (int(std::floor(lon)) + 186) / 6;
        zone.north = latitude >= 0;
        return true;
    }
    try {
        const int standard = GeographicLib::UTMUPS::StandardZone(lat, lon);
        if (standard < 0 || standard > 60)
            return false;
        zone.zone = standard;
        // The equator belongs to the north.
        zone.north = latitude >= 0;
        return true;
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

// Degrees east of a system's prime meridian and of latitude in the system's
// own units.
yanal::Point ownPoint(double degreesPerUnit, double eastOfPrimeMeridian, double latitude) {
    return yanal::Point(eastOfPrimeMeridian / degreesPerUnit, latitude / degreesPerUnit);
}

// Whether a definition is on the WGS 84 datum with no shift, or a shift
// of nothing, to WGS 84: its points go to WGS 84 without any change of
// datum.
bool onWgs84WithoutShift(const CoordSys::Cs& def) {
    if (!def.hasSrs() || def.pivotViaWgs84 || def.datumName != "WGS_1984")
        return false;
    for (double term : def.towgs84)
        if (def.hasTowgs84 && term != 0)
            return false;
    return true;
}

// The value a coordinate known to within kKnownUtmTolerance gives the
// reference as the exact one would: the whole metre it counts as when every
// value that close is near enough to that metre to count as it
// (WholeUnits.h); else the centre of the metre it truncates to, when every
// value that close truncates to that metre and none counts as a whole
// metre. False when values that close would name different squares.
// Most values lie well inside their metre, and are settled without the
// rounding and the two truncations below: a fraction of the metre beyond
// this on either side is more than either tolerance, and their sum, with
// room for the rounding of the sums below.
constexpr double kInsideMetre = 2e-6;
static_assert(kInsideMetre > kWholeUnitTolerance + kKnownUtmTolerance, "the inside must be clear of both");
// Values below this truncate exactly through a 64-bit integer.
constexpr double kLargestTruncated = 1e15;

bool settledMetre(double known, double& value) {
    if (known >= 0 && known < kLargestTruncated) {
        const double whole = double(static_cast<int64_t>(known));
        const double fraction = known - whole; // exact
        if (fraction > kInsideMetre && fraction < 1 - kInsideMetre) {
            value = whole + 0.5;
            return true;
        }
    }
    if (!std::isfinite(known))
        return false;
    const double nearest = roundedToWhole(known);
    const double off = std::fabs(known - nearest);
    if (off + kKnownUtmTolerance <= kWholeUnitTolerance) {
        value = nearest;
        return true;
    }
    const double low = std::floor(known - kKnownUtmTolerance);
    if (off - kKnownUtmTolerance <= kWholeUnitTolerance || low != std::floor(known + kKnownUtmTolerance))
        return false;
    value = low + 0.5;
    return true;
}

// The known point's easting and northing stand for the projection's
// where it lies in the zone and settles both metres.
bool knownGridPoint(const KnownUtmPoint* known, const GridZone& zone, double& easting, double& northing) {
    return known && known->zone.zone == zone.zone && known->zone.north == zone.north && zone.zone > 0 &&
           settledMetre(known->easting, easting) && settledMetre(known->northing, northing);
}

// The series' estimate is a point known to within kKnownUtmTolerance: where
// it settles both metres the text is the projected one, else the point is
// projected.
static_assert(kSeriesAgreement <= kKnownUtmTolerance, "the series must stand in for the projection");

// The reference, spaced or not, written into text; text unchanged on false.
bool mgrsText(const GridProjections& projections, const GeographicPoint& point, const KnownUtmPoint* known,
              bool spaced, std::string& text) {
    GridZone zone;
    if (!standardZone(point.longitude, point.latitude, zone))
        return false;
    double easting, northing;
    if (!knownGridPoint(known, zone, easting, northing)) {
        KnownUtmPoint estimate;
        const bool settled = projections.estimateUtm(zone, point.longitude, point.latitude, estimate) &&
                             knownGridPoint(&estimate, zone, easting, northing);
        if (!settled &&
            !projections.toGrid(zone.zone, zone.north, point.longitude, point.latitude, easting, northing))
            return false;
    }
    return spaced ? utmUpsToSpacedMgrs(zone.zone, zone.north, easting, northing, point.latitude, text)
                  : utmUpsToMgrs(zone.zone, zone.north, easting, northing, point.latitude, text);
}

bool britishText(const CoordSys& system, const GeographicPoint& point, String& text) {
    if (!(point.longitude >= -10 && point.longitude <= 3.5 && point.latitude >= 49.5 && point.latitude <= 61.5))
        return false;
    yanal::Point projected;
    if (!convert(system, britishGrid(), point.own, projected))
        return false;
    return nationalGridToText(projected.x, projected.y, text);
}

// The square's corner in the geographic system's own units.
bool mgrsCorner(const char* gridText, const GridProjections& projections, double degreesPerUnit,
                yanal::Point& own) {
    int zone;
    bool north;
    double easting, northing, longitude, latitude;
    if (!mgrsToUtmUps(gridText, zone, north, easting, northing) ||
        !projections.fromGrid(zone, north, easting, northing, longitude, latitude))
        return false;
    // Within the half-turn either side of the system's own prime meridian.
    own = ownPoint(degreesPerUnit, std::remainder(longitude - projections.primeMeridian(), 360), latitude);
    return true;
}

bool britishCorner(const char* gridText, const CoordSys& system, yanal::Point& own) {
    double easting, northing;
    if (!textToNationalGrid(gridText, easting, northing))
        return false;
    return convert(britishGrid(), system, yanal::Point(easting, northing), own);
}

bool georefCorner(const char* gridText, const GridProjections& projections, double degreesPerUnit,
                  yanal::Point& own) {
    double longitude, latitude;
    if (!georefToGeographic(gridText, longitude, latitude))
        return false;
    own = ownPoint(degreesPerUnit, longitude - projections.primeMeridian(), latitude);
    return true;
}

// The point converted by toGeographic into its (geographic) target, in the
// target's units and in degrees east of Greenwich.
bool toGeographicPoint(const CtEngine& toGeographic, const GridProjections& projections, const yanal::Point& point,
                       GeographicPoint& geographic) {
    yanal::Point converted;
    if (!projections.valid() || !CtEngine::transformPoint(toGeographic, point, converted))
        return false;
    // Heights play no part in the grids.
    geographic.own = yanal::Point(converted.x, converted.y);
    const double degreesPerUnit = degreesPerTargetUnit(toGeographic);
    geographic.longitude = converted.x * degreesPerUnit + projections.primeMeridian();
    geographic.latitude = converted.y * degreesPerUnit;
    return true;
}

} // namespace

bool gridZoneOf(const CtEngine& toGeographic, const yanal::Point& point, GridZone& zone) {
    const CoordSys& system = toGeographic.target();
    if (!system.isGeographic())
        return false;
    const std::shared_ptr<const GridProjections>& shared = gridProjections(system);
    GeographicPoint geographic;
    GridZone found;
    if (!toGeographicPoint(toGeographic, *shared, point, geographic) ||
        !standardZone(geographic.longitude, geographic.latitude, found))
        return false;
    zone = found;
    return true;
}

bool writeGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                        std::string& text) {
    return writeGridReference(toGeographic, point, gridName, text, nullptr);
}

bool writeGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                        std::string& text, const KnownUtmPoint* known) {
    const Grid grid = gridOf(gridName);
    const CoordSys& system = toGeographic.target();
    if (grid == Grid::unknown || !system.isGeographic())
        return false;
    const std::shared_ptr<const GridProjections>& shared = gridProjections(system);
    const GridProjections& projections = *shared;
    GeographicPoint geographic;
    if (!toGeographicPoint(toGeographic, projections, point, geographic))
        return false;

    std::string reference;
    bool made = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        // Written straight into text, which changes only on success: an
        // MGRS text is never empty.
        return mgrsText(projections, geographic, known, isSpacedName(gridName), text);
    case Grid::britishNational:
    case Grid::georef: {
        String written;
        made = grid == Grid::georef ? geographicToGeoref(geographic.longitude, geographic.latitude, written)
                                    : britishText(system, geographic, written);
        if (made)
            reference = written.toStdString();
        break;
    }
    case Grid::unknown:
        break;
    }
    if (!made || reference.empty())
        return false;
    text.swap(reference);
    return true;
}

GridReferenceWriter::GridReferenceWriter(std::shared_ptr<const CtEngine> toGeographic, const char* gridName)
    : engine_(std::move(toGeographic)), gridName_(gridName ? gridName : "") {
    const Grid grid = gridOf(gridName);
    const CoordSys& system = engine_->target();
    if ((grid != Grid::mgrs && grid != Grid::usng) || !system.isGeographic())
        return;
    projections_ = madeGridProjections(system);
    spaced_ = isSpacedName(gridName);
    unconverted_ = engine_->leavesPointsAsTheyAre();
    degreesPerUnit_ = degreesPerTargetUnit(*engine_);
}

GridReferenceWriter::~GridReferenceWriter() = default;

bool GridReferenceWriter::write(const yanal::Point& point, std::string& text, const KnownUtmPoint* known) const {
    if (!projections_)
        return writeGridReference(*engine_, point, gridName_.c_str(), text, known);
    GeographicPoint geographic;
    if (!unconverted_)
        return toGeographicPoint(*engine_, *projections_, point, geographic) &&
               mgrsText(*projections_, geographic, known, spaced_, text);
    // What the engine, converting nothing, would give: the point itself,
    // refused without a finite position.
    if (!projections_->valid() || !point.hasFiniteXY())
        return false;
    geographic.own = yanal::Point(point.x, point.y);
    geographic.longitude = point.x * degreesPerUnit_ + projections_->primeMeridian();
    geographic.latitude = point.y * degreesPerUnit_;
    return mgrsText(*projections_, geographic, known, spaced_, text);
}

bool utmZoneOn(const CoordSys& projected, const CoordSys& geographic, GridZone& zone) {
    const CoordSys::Cs* def = projected.def();
    const CoordSys::Cs* geographicDef = geographic.def();
    if (projected.error() || geographic.error() || !def || !def->isProjected || !geographicDef ||
        !geographicDef->isGeographic || !onWgs84WithoutShift(*def) || !onWgs84WithoutShift(*geographicDef) ||
        def->semiMajor != geographicDef->semiMajor || def->flattening != geographicDef->flattening)
        return false;
    double centralMeridian, falseNorthing;
    {
        std::lock_guard<std::recursive_mutex> guard(CoordSys::sharedSrsLock());
        const OGRSpatialReference& srs = *def->srs();
        const char* method = srs.GetAttrValue("PROJCS|PROJECTION");
        auto parameter = [&srs](const char* name) { return srs.GetNormProjParm(name, std::nan("")); };
        if (!method || std::strcmp(method, SRS_PT_TRANSVERSE_MERCATOR) != 0 || srs.GetLinearUnits() != 1 ||
            srs.GetPrimeMeridian() != 0 || geographicDef->srs()->GetPrimeMeridian() != 0 ||
            parameter(SRS_PP_LATITUDE_OF_ORIGIN) != 0 || parameter(SRS_PP_SCALE_FACTOR) != kUtmScale ||
            parameter(SRS_PP_FALSE_EASTING) != kUtmFalseEasting)
            return false;
        centralMeridian = parameter(SRS_PP_CENTRAL_MERIDIAN);
        falseNorthing = parameter(SRS_PP_FALSE_NORTHING);
    }
    const double number = (centralMeridian + 183) / 6;
    if (!(number >= 1 && number <= 60) || number != std::floor(number) ||
        (falseNorthing != 0 && falseNorthing != kUtmSouthFalseNorthing))
        return false;
    zone.zone = int(number);
    zone.north = falseNorthing == 0;
    return true;
}

bool toGridReference(const CtEngine& toGeographic, const yanal::Point& point, const char* gridName,
                     toolkit::String& text) {
    std::string reference;
    if (!writeGridReference(toGeographic, point, gridName, reference))
        return false;
    text = String(reference.data(), unsigned(reference.size()));
    return true;
}

bool fromGridReference(const char* gridText, const CtEngine& fromGeographic, double height, const char* gridName,
                       yanal::Point& point) {
    const Grid grid = gridOf(gridName);
    const CoordSys& system = fromGeographic.source();
    if (grid == Grid::unknown || !gridText || !system.isGeographic())
        return false;
    const std::shared_ptr<const GridProjections>& shared = gridProjections(system);
    const GridProjections& projections = *shared;
    if (!projections.valid())
        return false;
    const double degreesPerUnit = degreesPerSourceUnit(fromGeographic);
    yanal::Point geographic;
    bool read = false;
    switch (grid) {
    case Grid::mgrs:
    case Grid::usng:
        read = mgrsCorner(gridText, projections, degreesPerUnit, geographic);
        break;
    case Grid::britishNational:
        read = britishCorner(gridText, system, geographic);
        break;
    case Grid::georef:
        read = georefCorner(gridText, projections, degreesPerUnit, geographic);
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
