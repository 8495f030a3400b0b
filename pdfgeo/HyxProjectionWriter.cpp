/*
 * Builds a "Projection" dictionary from a coordinate system in two stages: collect, then prove.
 * The spatial reference is cloned under the shared lock, its type, numbers and unit are gathered
 * into a ProjectionEntries, and the possible datum values are listed with the code before the
 * dictionary. For each datum value a complete candidate is assembled, passed through
 * projectionToWkt and compared with the source system; the first that matches is returned. Grid
 * displays take the same path with a type and a datum alone, while "PDF" and local systems are
 * written directly, without the comparison. Failures travel upwards as a null object, or false,
 * with the reason text filled in.
 */
#include "pdfgeo/HyxProjectionWriter.h"

#include "geokit/CoordSys.h"
#include "geokit/HyxProjectionCodes.h"
#include "geokit/InferenceEngine.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HyxProjection.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosDoc;
using host::CosObj;

// A WGS 84 rotation or scale this small counts as absent: the datum
// dictionary holds translations only.
constexpr double kHyxNegligibleShift = 1e-7;

// The universal polar stereographic systems the reader builds for "UP".
constexpr double kUpsScale = 0.994;
// In metres, for both easting and northing, so it is compared with values GDAL has normalised to
// metres.
constexpr double kUpsFalseOrigin = 2000000.0;

// GDAL's own destroy call releases the object in the heap of the library that allocated it, which
// can differ from this module's heap on Windows.
struct SrsDeleter {
    void operator()(OGRSpatialReference* srs) const { OGRSpatialReference::DestroySpatialReference(srs); }
};
using SrsPtr = std::unique_ptr<OGRSpatialReference, SrsDeleter>;

// GDAL hands back a null name when the WKT lacks the node, so null and empty both become
// "(unnamed)". A unit named "kilometre" gives "The unit has no HYX description: kilometre".
String noDescription(const char* what, const char* name) {
    return String::format("The %s has no HYX description: %s", what, name && *name ? name : "(unnamed)");
}

// The tolerance is relative, so expected must be positive. For the foot it is about 3e-13, while
// the US survey foot is about 6.1e-7 larger, so the two cannot be mistaken for each other, yet a
// factor rounded in its last digits still matches.
bool sameUnitSize(double factor, double expected) { return std::fabs(factor - expected) <= 1e-12 * expected; }

// A copy of the system's spatial reference, taken under the shared lock:
// the copy is ours to change and read.
SrsPtr spatialReferenceCopy(const geokit::CoordSys& system) {
    // The guard is released after the returned pointer has been built, so the whole Clone runs
    // under the lock. A system without a definition or a spatial reference gives a null pointer,
    // which callers must test before use.
    std::lock_guard<std::recursive_mutex> guard(geokit::CoordSys::sharedSrsLock());
    return SrsPtr(system.def() && system.def()->hasSrs() ? system.def()->srs()->Clone() : nullptr);
}

void putText(CosDoc doc, CosObj dictionary, const char* key, const String& text) {
    host::cosDictPut(dictionary, key, pdflkit::newCosString(text, doc));
}

void putNumber(CosDoc doc, CosObj dictionary, const char* key, double value) {
    host::cosDictPut(dictionary, key, pdflkit::newCosReal(doc, value));
}

// "M", "FT" or "USSF" for a linear unit of that size; empty otherwise.
String linearUnitCode(double metresPerUnit) {
    if (sameUnitSize(metresPerUnit, 1.0))
        return "M";
    if (sameUnitSize(metresPerUnit, kHyxFoot))
        return "FT";
    if (sameUnitSize(metresPerUnit, kHyxUsSurveyFoot))
        return "USSF";
    // A kilometre (1000), for example, ends here; callers treat the empty code as a failure rather
    // than writing a dictionary without its unit.
    return String();
}

// --- Projections --------------------------------------------------------------------

// One entry of a projection's description: the HYX key and the names GDAL
// gives the parameter in its WKT 1 form (the first present one is read).
struct HyxParameterName {
    const char* key;
    // Tried in this order; a null second slot means there is no alternative name.
    const char* names[2];
    // Linear parameters are read in the system's unit, angles in degrees.
    bool linear;
};

// The parameters are written in the order listed. Each code must match what
// HyxProjectionCodes::codeOf returns, because describeProjection finds the row by comparing the
// two.
struct HyxProjectionRow {
    const char* code;
    std::vector<HyxParameterName> parameters;
};

const HyxParameterName kOriginLatitude{"OriginLatitude", {SRS_PP_LATITUDE_OF_ORIGIN, SRS_PP_LATITUDE_OF_CENTER}, false};
// Same HYX key as kOriginLatitude with the search order reversed: which name comes first matters
// when a system carries both. The two longitude constants below differ in the same way.
const HyxParameterName kCentreLatitude{"OriginLatitude", {SRS_PP_LATITUDE_OF_CENTER, SRS_PP_LATITUDE_OF_ORIGIN}, false};
const HyxParameterName kCentralMeridian{
    "CentralMeridian", {SRS_PP_CENTRAL_MERIDIAN, SRS_PP_LONGITUDE_OF_CENTER}, false};
const HyxParameterName kCentreLongitude{
    "CentralMeridian", {SRS_PP_LONGITUDE_OF_CENTER, SRS_PP_CENTRAL_MERIDIAN}, false};
// For the codes BF, LI and MC the first standard parallel is stored under "OriginLatitude", so a
// latitude of origin in the system is not what goes into that entry.
const HyxParameterName kParallelAsOrigin{"OriginLatitude", {SRS_PP_STANDARD_PARALLEL_1, nullptr}, false};
const HyxParameterName kParallelOne{"StandardParallelOne", {SRS_PP_STANDARD_PARALLEL_1, nullptr}, false};
const HyxParameterName kParallelTwo{"StandardParallelTwo", {SRS_PP_STANDARD_PARALLEL_2, nullptr}, false};
// A scale has no unit; the true flag merely selects the raw GetProjParm read, which converts
// nothing.
const HyxParameterName kScaleFactor{"ScaleFactor", {SRS_PP_SCALE_FACTOR, nullptr}, true};
// Read raw, so the number stays in the unit that "Units" names: 500000 m in a US survey foot
// system is written as about 1640416.667, not as 500000.
const HyxParameterName kFalseEasting{"FalseEasting", {SRS_PP_FALSE_EASTING, nullptr}, true};
const HyxParameterName kFalseNorthing{"FalseNorthing", {SRS_PP_FALSE_NORTHING, nullptr}, true};

// The parameters each code's projection is read back from (see
// setProjection of the reader); false easting and northing follow, except
// for the New Zealand grid.
const std::vector<HyxProjectionRow>& projectionRows() {
    // Built once, at the first call, and kept for the process. What a row does not carry, such as
    // the scale factor of a PG system, is left out of the dictionary, and the read-back comparison
    // decides whether the result still describes the system.
    static const std::vector<HyxProjectionRow> rows = {
        {"AC", {kParallelOne, kParallelTwo, kCentreLatitude, kCentreLongitude}},
        {"AL", {kCentreLatitude, kCentreLongitude}},
        {"BF", {kParallelAsOrigin, kCentralMeridian}},
        {"CP", {{"StandardParallel", {SRS_PP_LATITUDE_OF_ORIGIN, nullptr}, false}, kCentralMeridian}},
        {"CS", {kOriginLatitude, kCentralMeridian}},
        {"ED", {kCentralMeridian}},
        {"EF", {kCentralMeridian}},
        {"GN", {kOriginLatitude, kCentralMeridian}},
        {"LE", {kParallelOne, kParallelTwo, kOriginLatitude, kCentralMeridian}},
        {"LI", {kParallelAsOrigin, kCentralMeridian}},
        {"MC", {kParallelAsOrigin, kCentralMeridian}},
        {"MH", {kCentreLongitude}},
        {"MP", {kCentralMeridian}},
        // The reader sets the grid's own constants.
        {"NT", {}},
        {"OC",
         {kCentreLatitude,
          {"LatitudeOne", {SRS_PP_LATITUDE_OF_POINT_1, nullptr}, false},
          {"LongitudeOne", {SRS_PP_LONGITUDE_OF_POINT_1, nullptr}, false},
          {"LatitudeTwo", {SRS_PP_LATITUDE_OF_POINT_2, nullptr}, false},
          {"LongitudeTwo", {SRS_PP_LONGITUDE_OF_POINT_2, nullptr}, false},
          kScaleFactor}},
        {"OD", {kOriginLatitude, kCentralMeridian}},
        {"PG",
         {{"LatitudeOfTrueScale", {SRS_PP_LATITUDE_OF_ORIGIN, nullptr}, false},
          {"LongitudeDownFromPole", {SRS_PP_CENTRAL_MERIDIAN, nullptr}, false}}},
        {"PH", {kOriginLatitude, kCentralMeridian}},
        {"SA", {kCentreLongitude}},
        {"SD", {kOriginLatitude, kCentralMeridian}},
        {"TC", {kOriginLatitude, kCentralMeridian, kScaleFactor}},
        {"TX", {kOriginLatitude, kCentralMeridian, kScaleFactor}},
        {"VA", {kCentralMeridian}},
    };
    return rows;
}

// A parameter as the reader wants it; 0 when the system lacks it, as the
// reader reads an absent entry.
double hyxParameterValue(const OGRSpatialReference& srs, const HyxParameterName& parameter) {
    for (const char* name : parameter.names) {
        if (!name)
            continue;
        // The error code is what tells a missing parameter from a real zero, since the default is
        // also 0.0. A parameter present with the value 0 therefore ends the search, and the second
        // name is not tried.
        OGRErr error = OGRERR_NONE;
        // GetNormProjParm converts angles to degrees even if the system states them in another
        // unit; GetProjParm returns the number as the WKT holds it.
        const double value =
            parameter.linear ? srs.GetProjParm(name, 0.0, &error) : srs.GetNormProjParm(name, 0.0, &error);
        if (error == OGRERR_NONE)
            return value;
    }
    return 0.0;
}

// What describes a projected system besides its datum and unit.
struct ProjectionEntries {
    String type;
    // The keys are string literals of the parameter tables, so keeping bare pointers is enough.
    std::vector<std::pair<const char*, double>> numbers;
    int zone = 0; // written when positive
    String hemisphere;
};

// The projection names the reader has no code for whose systems have an
// equivalent of a projection it has.
const char* twoParallelFormOf(const std::string& projection) {
    // A non-null result is the target name for convertToOtherProjection; null means the system is
    // described as it stands.
    if (projection == SRS_PT_MERCATOR_1SP)
        return SRS_PT_MERCATOR_2SP;
    if (projection == SRS_PT_LAMBERT_CONFORMAL_CONIC_1SP)
        return SRS_PT_LAMBERT_CONFORMAL_CONIC_2SP;
    return nullptr;
}

// Sets north from the sign of the latitude even when the answer is false, so the flag means
// something only after true. A latitude of origin of 90 gives north, -90 south.
bool isUniversalPolar(const OGRSpatialReference& srs, bool& north) {
    const double latitude = srs.GetNormProjParm(SRS_PP_LATITUDE_OF_ORIGIN, 0.0);
    north = latitude > 0;
    // The defaults are chosen to fail: a missing central meridian reads as 1.0 and a missing scale
    // as 0.0, so an incomplete system is not taken for a universal polar one. The false origin is
    // compared in metres whatever the system's unit.
    return std::fabs(std::fabs(latitude) - 90.0) < 1e-9 && srs.GetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, 1.0) == 0.0 &&
           std::fabs(srs.GetProjParm(SRS_PP_SCALE_FACTOR, 0.0) - kUpsScale) < 1e-12 &&
           std::fabs(srs.GetNormProjParm(SRS_PP_FALSE_EASTING, 0.0) - kUpsFalseOrigin) < 1e-6 &&
           std::fabs(srs.GetNormProjParm(SRS_PP_FALSE_NORTHING, 0.0) - kUpsFalseOrigin) < 1e-6;
}

// Tries the forms from most to least specific: UTM zone, universal polar, then the parameter
// table. The first two return without numbers, because zone and hemisphere, or hemisphere alone,
// stand for the parameters. On false the reason is set.
bool describeProjection(const OGRSpatialReference& system, ProjectionEntries& entries, String& reason) {
    const char* name = system.GetAttrValue("PROJECTION");
    const std::string projection = name ? name : "";
    // Owns the converted system and must outlive the srs reference below, which may point into it.
    SrsPtr converted;
    if (const char* form = twoParallelFormOf(projection)) {
        converted.reset(system.convertToOtherProjection(form));
        if (!converted) {
            reason = noDescription("projection", projection.c_str());
            return false;
        }
    }
    const OGRSpatialReference& srs = converted ? *converted : system;
    const char* usedName = srs.GetAttrValue("PROJECTION");
    const String code = geokit::HyxProjectionCodes::codeOf(usedName ? usedName : "");
    int north = 0;
    // UTM is a transverse Mercator with fixed parameters, so the zone is asked for under "TC"
    // alone. Central meridian 9, scale 0.9996, false easting 500000 and false northing 0 give zone
    // 32 with north set, hence "UT", 32, "N"; a zone of 0 leaves the system to the table.
    const int zone = code == "TC" ? srs.GetUTMZone(&north) : 0;
    if (zone > 0) {
        entries.type = "UT";
        entries.zone = zone;
        entries.hemisphere = north ? "N" : "S";
        return true;
    }
    bool polarNorth = false;
    // Has to come before the table: the PG row holds no scale factor, so the 0.994 of a universal
    // polar system would be lost there.
    if (code == "PG" && isUniversalPolar(srs, polarNorth)) {
        entries.type = "UP";
        entries.hemisphere = polarNorth ? "N" : "S";
        return true;
    }
    for (const HyxProjectionRow& row : projectionRows()) {
        if (code != row.code)
            continue;
        entries.type = row.code;
        for (const HyxParameterName& parameter : row.parameters)
            entries.numbers.emplace_back(parameter.key, hyxParameterValue(srs, parameter));
        if (code != "NT") {
            entries.numbers.emplace_back(kFalseEasting.key, hyxParameterValue(srs, kFalseEasting));
            entries.numbers.emplace_back(kFalseNorthing.key, hyxParameterValue(srs, kFalseNorthing));
        }
        return true;
    }
    // Names the projection the caller's system had, not the two-parallel form it may have been
    // converted to.
    reason = noDescription("projection", projection.c_str());
    return false;
}

// --- Datums -------------------------------------------------------------------------

// The system's WGS 84 shift when it has one of translations only.
bool translationShift(const OGRSpatialReference& srs, double shift[7]) {
    // Fills shift for datumDictionary. Elements 0 to 2 are the translations, 3 to 5 the rotations
    // and 6 the scale; (-87, -98, -121, 0, 0, 0, 0) passes, while a scale of 1.2 in the last place
    // fails, as the dictionary would drop it.
    if (srs.GetTOWGS84(shift, 7) != OGRERR_NONE)
        return false;
    for (int i = 3; i < 7; ++i) {
        if (std::fabs(shift[i]) > kHyxNegligibleShift)
            return false;
    }
    return true;
}

// Unlike translationShift this looks at all seven values and demands exact zeros. A missing shift
// and a shift of zeros both give false.
bool movingShift(const OGRSpatialReference& srs, double shift[7]) {
    if (srs.GetTOWGS84(shift, 7) != OGRERR_NONE)
        return false;
    for (int i = 0; i < 7; ++i) {
        if (shift[i] != 0.0)
            return true;
    }
    return false;
}

// The datum dictionary the reader builds a geographic system from.
CosObj datumDictionary(CosDoc doc, const OGRSpatialReference& srs, const double shift[7]) {
    // The reader gets both axes and the inverse flattening as stored numbers; for a sphere GDAL
    // gives an inverse flattening of 0. Missing names become empty descriptions. The caller must
    // have filled shift through translationShift, since only its first three values are written.
    const CosObj ellipsoid = host::cosNewDict(doc, false, 4);
    const char* ellipsoidName = srs.GetAttrValue("SPHEROID");
    putText(doc, ellipsoid, "Description", ellipsoidName ? ellipsoidName : "");
    putNumber(doc, ellipsoid, "SemiMajorAxis", srs.GetSemiMajor());
    putNumber(doc, ellipsoid, "SemiMinorAxis", srs.GetSemiMinor());
    putNumber(doc, ellipsoid, "InvFlattening", srs.GetInvFlattening());
    const CosObj toWgs84 = host::cosNewDict(doc, false, 3);
    putNumber(doc, toWgs84, "dx", shift[0]);
    putNumber(doc, toWgs84, "dy", shift[1]);
    putNumber(doc, toWgs84, "dz", shift[2]);
    const CosObj datum = host::cosNewDict(doc, false, 3);
    const char* datumName = srs.GetAttrValue("DATUM");
    putText(doc, datum, "Description", datumName ? datumName : "");
    host::cosDictPut(datum, "Ellipsoid", ellipsoid);
    host::cosDictPut(datum, "ToWGS84", toWgs84);
    return datum;
}

// The "Datum" values to try, best first: the datum code, then the datum
// dictionary.
std::vector<CosObj> datumValues(CosDoc doc, const geokit::CoordSys& system, const OGRSpatialReference& srs) {
    // Both forms can be present, so that the dictionary is still available when the code does not
    // read back as the same system. An empty list means that no code was found and that the system
    // has no translation-only shift.
    std::vector<CosObj> values;
    const String code = geokit::InferenceEngine().datumCode(system.toWkt(false));
    if (!code.isEmpty())
        values.push_back(pdflkit::newCosString(code, doc));
    double shift[7];
    if (translationShift(srs, shift))
        values.push_back(datumDictionary(doc, srs, shift));
    return values;
}

// --- Reading back -------------------------------------------------------------------

String proj4Of(const OGRSpatialReference& srs) {
    char* text = nullptr;
    String result;
    if (srs.exportToProj4(&text) == OGRERR_NONE && text)
        result = text;
    // GDAL allocates the text, so it is released with CPLFree, also after a failed export; a null
    // pointer is harmless there.
    CPLFree(text);
    return result;
}

// Whether the reader's text is the system: equivalent for GDAL, or the same
// definition for PROJ (which conversions use; a projected system's axis
// order, which GDAL compares, does not enter it).
bool sameSystem(const OGRSpatialReference& srs, const String& text) {
    OGRSpatialReference back;
    if (text.isEmpty() || back.importFromWkt(text.c_str()) != OGRERR_NONE)
        return false;
    // A shift that moves points must come back (a shift of zeros on WGS 84
    // is no shift at all); shifts on both sides are compared below.
    double shift[7];
    // Needed because the comparison below looks at shifts only when both systems have one: without
    // this test, a system with dx = -87 would equal a read-back system that lost its shift. The
    // second call reuses the array, and only its return code counts.
    if (movingShift(srs, shift) && back.GetTOWGS84(shift, 7) != OGRERR_NONE)
        return false;
    const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                                   "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS", "TOWGS84=ONLY_IF_IN_BOTH",
                                   nullptr};
    if (srs.IsSame(&back, options))
        return true;
    const String proj4 = proj4Of(srs);
    // The test for empty text keeps two failed exports from comparing as equal.
    return !proj4.isEmpty() && proj4 == proj4Of(back);
}

bool readsBackAs(CosObj projection, const OGRSpatialReference& srs) {
    const HyxProjection back = projectionToWkt(projection);
    return back.text != kInvalidProjection && sameSystem(srs, back.text);
}

// --- Whole systems ------------------------------------------------------------------

CosObj describeLocalSystem(CosDoc doc, const OGRSpatialReference& srs, String& reason) {
    const char* unitName = nullptr;
    // A local system has no datum or parameters, so its unit is the one thing that can make the
    // description fail.
    const String units = linearUnitCode(srs.GetLinearUnits(&unitName));
    if (units.isEmpty()) {
        reason = noDescription("unit", unitName);
        return CosObj();
    }
    const CosObj projection = host::cosNewDict(doc, false, 2);
    putText(doc, projection, "ProjectionType", "NONE");
    putText(doc, projection, "Units", units);
    return projection;
}

// The entries of a geographic or projected system but its datum; false
// with the reason when it has none.
bool describeEntries(const OGRSpatialReference& srs, ProjectionEntries& entries, String& units, String& reason) {
    // The entries have no place for a prime meridian, so a system counted from Paris (about 2.337
    // degrees) is refused here instead of being written as if it were counted from Greenwich.
    if (srs.GetPrimeMeridian() != 0.0) {
        reason = noDescription("prime meridian", srs.GetAttrValue("PRIMEM"));
        return false;
    }
    if (srs.IsGeographic()) {
        const char* unitName = nullptr;
        // A system in grads (about 0.015708 radians) is refused. For an accepted one units stays
        // empty, which makes projectionDictionary leave out "Units".
        if (!sameUnitSize(srs.GetAngularUnits(&unitName), kHyxDegree)) {
            reason = noDescription("unit", unitName);
            return false;
        }
        entries.type = "GEOGRAPHIC";
        return true;
    }
    if (!srs.IsProjected()) {
        reason = noDescription("coordinate system", srs.GetName());
        return false;
    }
    const char* unitName = nullptr;
    units = linearUnitCode(srs.GetLinearUnits(&unitName));
    if (units.isEmpty()) {
        reason = noDescription("unit", unitName);
        return false;
    }
    return describeProjection(srs, entries, reason);
}

CosObj projectionDictionary(CosDoc doc, const ProjectionEntries& entries, CosObj datum, const String& units) {
    // The size covers the numbers plus the five other possible entries: ProjectionType, Datum,
    // Units, Zone and Hemisphere.
    const CosObj projection = host::cosNewDict(doc, false, entries.numbers.size() + 5);
    putText(doc, projection, "ProjectionType", entries.type);
    host::cosDictPut(projection, "Datum", datum);
    if (!units.isEmpty())
        putText(doc, projection, "Units", units);
    // Zeros are written too, including those standing for parameters the system lacks.
    for (const auto& [key, value] : entries.numbers)
        putNumber(doc, projection, key, value);
    if (entries.zone > 0)
        host::cosDictPut(projection, "Zone", host::cosNewInteger(doc, false, entries.zone));
    if (!entries.hemisphere.isEmpty())
        putText(doc, projection, "Hemisphere", entries.hemisphere);
    return projection;
}

} // namespace

CosObj describeHyxSystem(CosDoc doc, const geokit::CoordSys& system, String& reason) {
    const geokit::CoordSys::Cs* def = system.def();
    if (system.error() || !def) {
        reason = "The coordinate system is not valid.";
        return CosObj();
    }
    // Answered before the spatial reference is asked for, so this form does not depend on there
    // being one.
    if (def->pageText == "PDF") {
        const CosObj projection = host::cosNewDict(doc, false, 1);
        putText(doc, projection, "ProjectionType", "PDF");
        return projection;
    }
    const SrsPtr srs = spatialReferenceCopy(system);
    if (!srs) {
        reason = noDescription("coordinate system", def->pageText.c_str());
        return CosObj();
    }
    // Silences GDAL until the function returns; rejected conversions and candidates are an
    // expected part of the search and show up in the reason instead.
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    if (srs->IsLocal())
        return describeLocalSystem(doc, *srs, reason);
    ProjectionEntries entries;
    String units;
    if (!describeEntries(*srs, entries, units, reason))
        return CosObj();
    const std::vector<CosObj> datums = datumValues(doc, system, *srs);
    // Kept apart from the failure after the loop so that the reason can name the datum: here there
    // was nothing to try, there every candidate read back differently.
    if (datums.empty()) {
        reason = noDescription("datum", srs->GetAttrValue("DATUM"));
        return CosObj();
    }
    // Each candidate is a fresh dictionary with the same entries and another datum. If the datum
    // code leads the reader to a different shift, that candidate fails and the datum dictionary
    // gets its turn.
    for (const CosObj& datum : datums) {
        const CosObj projection = projectionDictionary(doc, entries, datum, units);
        if (readsBackAs(projection, *srs))
            return projection;
    }
    reason = noDescription("coordinate system", srs->GetName());
    return CosObj();
}

// The grid name doubles as the prefix expected in the reader's text, so it must match a table
// entry exactly, including case.
CosObj describeHyxGrid(CosDoc doc, const String& gridName, const geokit::CoordSys& system, String& reason) {
    static const struct {
        const char* grid;
        const char* type;
    } kGrids[] = {{"MGRS", "MG"}, {"GEOREF", "GE"}, {"BNG", "BN"}, {"USNG", "US"}};
    const char* type = nullptr;
    for (const auto& grid : kGrids) {
        if (gridName == grid.grid)
            type = grid.type;
    }
    if (!type) {
        reason = noDescription("grid", gridName.c_str());
        return CosObj();
    }
    // The grid lies over the geographic base, so a projected system can be passed as well; its
    // projection does not enter the description.
    const geokit::CoordSys geographic = system.geographic();
    const SrsPtr srs = geographic.error() ? SrsPtr() : spatialReferenceCopy(geographic);
    if (!srs) {
        reason = "The coordinate system is not valid.";
        return CosObj();
    }
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    const String prefix = gridName + ":";
    for (const CosObj& datum : datumValues(doc, geographic, *srs)) {
        const CosObj projection = host::cosNewDict(doc, false, 2);
        putText(doc, projection, "ProjectionType", type);
        host::cosDictPut(projection, "Datum", datum);
        const std::string text = projectionToWkt(projection).text.toStdString();
        // Searching backwards from position 0 is a plain "starts with" test. For "MGRS" the text
        // must begin with "MGRS:", and the WKT after those five characters must be the geographic
        // system; a failure text such as "INVALID" lacks the prefix and moves on to the next
        // datum.
        if (text.rfind(prefix.toStdString(), 0) == 0 && sameSystem(*srs, text.substr(prefix.toStdString().size())))
            return projection;
    }
    reason = noDescription("datum", srs->GetAttrValue("DATUM"));
    return CosObj();
}

} // namespace vantorel::acrokit
