#pragma once
// Conversions of point arrays between two coordinate systems through PROJ.
// A CtEngine is a handle on a shared, reference-counted CtEngine::Cte kept in
// a process-wide cache keyed by the two systems' PROJ definitions; a
// CtEnginePool keeps up to ten ready engines behind ten units.
//
// Points are yanal::Points: x, y and z (z = HUGE_VAL when there is no
// height); geographic points carry longitude in x and latitude in y, in the
// system's angular unit (degrees unless it says otherwise). Web Mercator-like
// systems convert through WGS 84 latitude and longitude taken equal to their
// own, without a datum shift. Conversions never throw for bad input: a point
// that cannot be converted (one without a finite x and y among them) comes
// back without a finite x and y (HUGE_VAL where a conversion failed it) and
// is not counted, whatever step of a route through WGS 84 failed it.
//
// Engines convert on any number of threads at once, without a process-wide
// lock and without allocating: a transformation keeps copies of its PROJ
// object, and a conversion borrows one, assigned to the calling thread's
// PROJ context (see ProjContext.h), for the length of the call. A copy is
// made, under the PROJ lock, only when every copy is in use.
//
// Lock order, outermost first: a pool's units, the transformation-cache
// lock, the PROJ lock (held to make or destroy PROJ objects, never to
// convert).

#include "geokit/CoordSys.h"
#include "geokit/DatumShift.h"
#include "geokit/SphericalMercatorInverse.h"
#include "toolkit/RefCounted.h"
#include "toolkit/Semaphore.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "toolkit/yanal/Polygon.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct PJconsts;
struct sqlite3;

namespace yanal {
struct Point;
}

namespace vantorel::geokit {

class CtEngine {
public:
    // One transformation between two systems, shared by every engine of an
    // equal pair. Its final release removes it from the cache and deletes it.
    class Cte : public toolkit::RefCounted {
    public:
        Cte(const CoordSys& source, const CoordSys& target);
        ~Cte() override;
        Cte(const Cte&) = delete;
        Cte& operator=(const Cte&) = delete;

        CoordSys target;
        CoordSys source;
        // Multiplies geographic results: degrees to the target's angular unit.
        double outFactor = 1;
        // Multiplies geographic inputs: the source's angular unit to degrees.
        double inFactor = 1;
        // The PROJ transformation between the two definitions, or null when
        // either has none or PROJ could not make one (failure says why).
        // Lives on the PROJ creation context: conversions use copies of it.
        PJconsts* transformation = nullptr;
        String failure;

        // Made once, on the first conversion: whether the two systems are
        // the same, the legs of a conversion through WGS 84, and the route
        // every conversion then takes.
        void prepare();
        bool sameSystems = false;
        std::unique_ptr<CtEngine> sourceToGeographic; // pivot source, projected
        std::unique_ptr<CtEngine> fromWgs84;          // pivot source: WGS 84 to target (none
                                                      // into WGS 84 itself after a first leg)
        std::unique_ptr<CtEngine> toWgs84;            // pivot target: source to WGS 84
        std::unique_ptr<CtEngine> geographicToTarget; // pivot target, projected
        bool targetPivot = false;
        enum class Route {
            AsIs,        // the same system, or a local one: nothing to do
            None,        // a system without a definition: nothing converts
            PivotSource, // through sourceToGeographic and fromWgs84
            PivotTarget, // through toWgs84 and geographicToTarget
            Direct,      // through transformation
            // transformation worked out by sphericalMercator, bit for bit
            // as PROJ gives it, where it answers
            SphericalMercator,
        };
        Route route = Route::None;
        // Whether source and target are geographic, read once.
        bool sourceGeographic = false;
        bool targetGeographic = false;
        // Set when transformation is PROJ's inverse of a spherical Mercator
        // into degrees: Web Mercator map frames convert every cursor
        // position through it.
        std::optional<SphericalMercatorInverse> sphericalMercator;

    protected:
        void destroy() override;

    private:
        friend class CteCache;
        friend class CtEngine;
        class Copies;
        // Runs prepare() once; after that, conversions only read prepared_.
        void prepareOnce();
        std::once_flag prepareCalled_;
        std::atomic<bool> prepared_{false};
        // Copies of transformation for the threads converting; made with it.
        std::unique_ptr<Copies> copies_;
    };

    CtEngine(const CoordSys& source, const CoordSys& target);
    ~CtEngine();
    CtEngine(const CtEngine&) = delete;
    CtEngine& operator=(const CtEngine&) = delete;

    // Converts the points in place and returns how many were converted.
    int transform(yanal::Point* points, int count) const;

    // Converts a copy of in; writes out only when it was converted.
    static bool transformPoint(const CtEngine& engine, const yanal::Point& in, yanal::Point& out);
    // transform, or 0 for no points.
    static int transformPoints(const CtEngine& engine, yanal::Point* points, int count);
    // Whether every conversion leaves the points as they are and counts the
    // finite ones (the same system, or a local one): a caller may then take
    // a point with a finite x and y as converted without converting it.
    bool leavesPointsAsTheyAre() const;

    const CoordSys& source() const { return cte_->source; }
    const CoordSys& target() const { return cte_->target; }
    const Cte* cte() const { return cte_; }
    // Why conversions fail: the target's error, else the source's, else
    // PROJ's refusal of the pair; null when the engine can convert.
    const char* error() const { return error_; }

    // ---- The EPSG catalogue ----------------------------------------------
    // Look-ups in the geodetic database "epsgdb-6.17/geodb.db3" of the common
    // data folder, over one process-wide read-only connection. None throws
    // for database trouble: a missing file, a failed query or no row gives
    // the empty answer (empty list or text, 0, nothing). Every value goes
    // into its query as a bound parameter. Written in EpsgCatalog.cpp.

    // The shared connection, opened on the first call and closed at exit;
    // null when the database cannot be opened (logged once).
    static sqlite3* database();

    // Names of the shown State Plane systems (by their EPSG code ranges)
    // that contain text, or whose code is code (0: none), ordered by name.
    static toolkit::StringVec findStatePlaneSystems(const String& text, int code = 0);
    // Names of the shown projected and geographic 2D systems that contain
    // text1 (or whose code is code; 0: none) and text2 and whose kind
    // contains kind, leaving out 3D, geocentric, example, ITRF, "(deg)" and
    // UTM grid systems and a few projection methods the system cannot draw;
    // ordered by name.
    static toolkit::StringVec findProjectedSystems(const String& text1, const String& kind, const String& text2,
                                                   int code = 0);
    // Names of geodetic datums that contain text (leaving out ITRF and
    // "Not Specified" datums) and the aliases of such datums that contain
    // it, together in UTF-8 byte order, duplicates kept.
    static toolkit::StringVec findDatumNames(const String& text);
    // "code: description" of every gt_datums row whose description contains
    // text, in table order.
    static toolkit::StringVec findDatumShifts(const String& text);
    // The distinct State Plane zone descriptions of a datum ("NAD27" or
    // "NAD83"), ordered.
    static toolkit::StringVec statePlaneZones(const String& datum);
    // Distinct names of the system's geocentric-translation and Helmert
    // transformations to WGS 84 (EPSG:4326).
    static toolkit::StringVec wgs84TransformationNames(int crsCode);
    // The operation's parameter values as stored, in parameter-code order;
    // a coordinate-frame rotation operation (method 9607) has its rotations
    // negated, giving position-vector rotations.
    static toolkit::StringVec operationParameters(int operationCode);

    // First match, 0 when none.
    static int operationCodeByName(const String& name);
    static int crsCodeByName(const String& name);
    static int crsCodeByExactName(const String& name);
    // By exact datum name, else by an alias of the "Datum" table.
    static int datumCodeByName(const String& datumName);
    static int objectCodeByAlias(const String& alias, const String& tableName);
    // The code of the one system on the named datum; when there are none or
    // several, the datum code minus 2000 (EPSG's numbering of a datum's
    // geographic system), so kUnknownDatum for a datum that is not found.
    static int geographicCrsForDatumName(const String& datumName);
    static constexpr int kUnknownDatum = -2000;
    // The same look-up under the name the coordinate-system dialogs use.
    static int crsCodesForDatum(const String& datumName) { return geographicCrsForDatumName(datumName); }
    // A geographic 2D system of the datum.
    static int geographic2DCrsForDatumCode(int datumCode);
    static int geographic2DCrsForDatumName(const String& datumName);
    // A geographic 2D system on a datum whose name contains datumText and
    // whose prime meridian has exactly that name.
    static int geographic2DCrsForDatumAndMeridian(const String& datumText, const String& meridianName);
    static int areaOfUseCode(int operationCode);
    // The system's transformation to WGS 84 whose area of use has exactly
    // these bounds (degrees). Bounds of an area that crosses the
    // antimeridian may come with east and west exchanged.
    static int operationCodeForArea(int crsCode, double east, double west, double north, double south);
    // The State Plane zone description of an EPSG code; empty when none.
    static String statePlaneDescription(int epsgCode);
    // The gt_datums shift of a datum code (count 7); nothing when none.
    static std::optional<DatumShift> datumShiftByCode(const String& gtCode);

    // Codes of the system's transformations to WGS 84 (as above).
    static std::vector<int> wgs84OperationCodes(int crsCode);
    // The area as two points: (west, north) then (east, south); empty when
    // there is no such area.
    static yanal::Polygon areaBox(int areaCode);
    // The area boxes of the system's transformations to WGS 84.
    static std::vector<yanal::Polygon> wgs84AreaBoxes(int crsCode);
    // Projected systems on the geographic system whose projection method
    // has exactly that name.
    static std::vector<int> projectedCrsCodesForMethod(int geographicCode, const String& methodName);
    // The projection parameters of a projected system by EPSG parameter code.
    static std::map<int, double> projectionParameters(int crsCode);
    // The projected systems of projectedCrsCodesForMethod, in the same
    // order, each with its projection parameters by EPSG parameter code (as
    // projectionParameters gives them), all from one query.
    static std::vector<std::pair<int, std::map<int, double>>> projectedCrsParametersForMethod(
        int geographicCode, const String& methodName);
    // The one geographic 2D system on an ellipsoid of these axes whose area
    // of use holds both longitudes and both latitudes; 0 unless exactly one.
    static int geographicCrsForEllipsoidAndArea(double semiMajor, double semiMinor, double inverseFlattening,
                                                double longitude1, double longitude2, double latitude1,
                                                double latitude2);
    // The gt_datums code of the named datum (underscores read as blanks)
    // whose shift lies within 1 of every value of shift; empty when none or
    // when datums.csv has no code for the datum's geographic system.
    static String gtDatumCodeForShift(const String& datumName, const DatumShift& shift);
    // FIPS and EPSG codes of a zone, ordered by EPSG code, appended to the
    // lists; true when both lists are non-empty.
    static bool statePlaneCodes(const String& description, const String& datum, std::vector<int>& fipsCodes,
                                std::vector<int>& epsgCodes);

    // datums.csv, through GDAL's CSV look-up: the datum code of an EPSG
    // geographic system, and the EPSG system of a datum code; empty when none.
    static String gtCodeForCrs(const String& crsCode);
    static String datumEpsgCode(const String& gtCode);

private:
    int directTransform(yanal::Point* points, int count) const;
    int sphericalMercatorTransform(yanal::Point* points, int count) const;
    int convert(PJconsts* transformation, yanal::Point* points, int count) const;

    Cte* cte_;
    const char* error_ = nullptr;
};

// The EPSG geographic system of a datum code of datums.csv; empty when none.
inline String datumEpsgCode(const String& gtCode) { return CtEngine::datumEpsgCode(gtCode); }

// Up to ten engines for repeated conversions between the same systems, for
// one map frame or, through shared(), for conversions that belong to none.
// Ten units bound the conversions in progress: a conversion holds one, and
// changing the pool takes all ten at once. Each unit has a cache line of its
// own and a thread starts from a unit of its own, so that conversions on
// several threads take and give back units without contending.
class CtEnginePool : toolkit::NonCopyable {
    class Units;

public:
    static constexpr uint32_t capacity = 10;

    // An engine of the pool with the one unit the conversion holds; the
    // unit goes back when the lease goes (or on release()).
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }

        CtEngine& engine() const { return *engine_; }
        CtEngine* operator->() const { return engine_; }
        int transform(yanal::Point* points, int count) const { return engine_->transform(points, count); }
        // Gives the unit back; the engine must not be used afterwards.
        void release();

    private:
        friend class CtEnginePool;
        Lease(CtEngine* engine, Units* units, uint32_t unit) : engine_(engine), units_(units), unit_(unit) {}

        CtEngine* engine_;
        Units* units_; // null once the unit went back
        uint32_t unit_;
    };

    CtEnginePool();
    // Deletes the pooled engines and frees PROJ's loaded grids.
    ~CtEnginePool();

    // Waits for a unit, then answers from the engine used last, then from
    // the pool; a new pair waits until no conversion of the pool runs, joins
    // the pool (pushing out the oldest of ten) and keeps one unit.
    // An engine answers for systems with the same shared definitions
    // (CoordSys::def()): equal texts share one definition through the
    // definition cache, so this is exact; two texts of one system that
    // parse to different definitions get engines of their own. A system
    // without a definition matches nothing.
    Lease acquire(const CoordSys& source, const CoordSys& target);

    // The process-wide pool, made on first use and destroyed at exit.
    static CtEnginePool& shared();

    uint32_t count() const;
    uint32_t lastUsed() const { return lastUsed_.load(); }
    // Units free now: capacity minus the conversions in progress.
    uint32_t availableUnits() const;
    // Callers of acquire() blocked now: waiting for a unit, or, to add a
    // pair, for every conversion of the pool to end.
    uint32_t waitingCallers() const;

private:
    class Engines;
    CtEngine* find(const CoordSys& source, const CoordSys& target);
    CtEngine* add(const CoordSys& source, const CoordSys& target);

    std::atomic<uint32_t> lastUsed_{0};
    std::unique_ptr<Engines> engines_;
    std::unique_ptr<Units> units_;
};

} // namespace vantorel::geokit
