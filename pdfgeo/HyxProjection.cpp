#include "pdfgeo/HyxProjection.h"

#include "geokit/CoordSysSupport.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "host/Error.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/RememberedResults.h"

#include <cpl_conv.h>
#include <cpl_csv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;

String textOf(CosObj dictionary, const char* key) {
    return pdflkit::isCosDict(dictionary) ? pdflkit::cosValueToString(host::cosDictGet(dictionary, key)) : String();
}

// A number or numeric string; 0 when absent, not numeric or not finite.
double numberOf(CosObj dictionary, const char* key) {
    double value = 0;
    if (!pdflkit::isCosDict(dictionary) || !pdflkit::readCosNumber(value, host::cosDictGet(dictionary, key)))
        return 0;
    return std::isfinite(value) ? value : 0;
}

// Decimal degrees, or degrees, minutes and seconds with an optional
// hemisphere letter; 0 when absent or unreadable. Numbers are taken as they
// are: their text form would lose digits.
double angleOf(CosObj dictionary, const char* key) {
    const CosObj value = pdflkit::isCosDict(dictionary) ? host::cosDictGet(dictionary, key) : CosObj();
    const CosType type = host::cosType(value);
    if (type == CosType::Integer || type == CosType::Real)
        return numberOf(dictionary, key);
    if (type != CosType::String)
        return 0;
    const String text = pdflkit::cosValueToString(value);
    double longitude = 0;
    double latitude = 0;
    // Latitudes carry N or S, longitudes E or W.
    if (geokit::parseAngle("0", text.c_str(), longitude, latitude, true))
        return latitude;
    if (geokit::parseAngle(text.c_str(), "0", longitude, latitude, true))
        return longitude;
    return 0;
}

// A whole number for a zone; values beyond any zone give -1, which no
// setter accepts.
int zoneOf(CosObj dictionary) {
    const double zone = std::trunc(numberOf(dictionary, "Zone"));
    if (zone < -1.0 || zone > 100000.0)
        return -1;
    return static_cast<int>(zone);
}

String exportWkt(const OGRSpatialReference& srs) {
    char* text = nullptr;
    if (srs.exportToWkt(&text) != OGRERR_NONE || !text) {
        CPLFree(text);
        return String();
    }
    const String wkt(text);
    CPLFree(text);
    return wkt;
}

// "Datum" / "ToWGS84" (or "TOWGS84") of a datum dictionary; null when none.
CosObj shiftDictionary(CosObj projection) {
    const CosObj datum = host::cosDictGet(projection, "Datum");
    if (!pdflkit::isCosDict(datum))
        return CosObj();
    CosObj shift = host::cosDictGet(datum, "ToWGS84");
    if (host::cosIsNull(shift))
        shift = host::cosDictGet(datum, "TOWGS84");
    return pdflkit::isCosDict(shift) ? shift : CosObj();
}

void applyThreeParameterShift(OGRSpatialReference& srs, CosObj shift) {
    srs.SetTOWGS84(numberOf(shift, "dx"), numberOf(shift, "dy"), numberOf(shift, "dz"), 0, 0, 0, 0);
}

// The datum code as datums.csv lists it: the part before the first '-',
// except for the seven-parameter codes ending in "-7", which keep theirs.
std::string lookupCode(const std::string& code) {
    const size_t length = code.size();
    if (length >= 2 && code.compare(length - 2, 2, "-7") == 0)
        return code;
    return code.substr(0, code.find('-'));
}

// The EPSG geographic system datums.csv gives the code through its datum
// name; 0 when the table has none.
int epsgForDatumCode(const std::string& code) {
    const std::string table = geokit::commonDataFile("datums.csv");
    if (table.empty() || code.empty())
        return 0;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    const char* name = CSVGetField(table.c_str(), "CODE", code.c_str(), CC_ExactString, "NAME");
    if (!name || !*name)
        return 0;
    const std::string datumName = name;
    const char* epsg = CSVGetField(table.c_str(), "NAME", datumName.c_str(), CC_ExactString, "EPSG");
    return epsg ? std::atoi(epsg) : 0;
}

String geographicFromDictionary(CosObj projection) {
    const CosObj datum = host::cosDictGet(projection, "Datum");
    if (!pdflkit::isCosDict(datum))
        return kInvalidDatum;
    const CosObj ellipsoid = host::cosDictGet(datum, "Ellipsoid");
    const String name = textOf(datum, "Description");
    const double semiMajor = numberOf(ellipsoid, "SemiMajorAxis");
    double inverseFlattening = numberOf(ellipsoid, "InvFlattening");
    if (inverseFlattening == 0) {
        const double semiMinor = numberOf(ellipsoid, "SemiMinorAxis");
        // Equal axes stay 0: a sphere.
        if (semiMajor - semiMinor > 1e-9)
            inverseFlattening = semiMajor / (semiMajor - semiMinor);
    }
    OGRSpatialReference srs;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    if (srs.SetGeogCS(name.c_str(), name.c_str(), textOf(ellipsoid, "Description").c_str(), semiMajor,
                      inverseFlattening) != OGRERR_NONE)
        return kInvalidDatum;
    const CosObj shift = shiftDictionary(projection);
    if (!host::cosIsNull(shift))
        applyThreeParameterShift(srs, shift);
    const String wkt = exportWkt(srs);
    return wkt.isEmpty() ? String(kInvalidDatum) : wkt;
}

struct UnitChoice {
    const char* name = nullptr;
    double factor = 0;
    const toolkit::Unit* unit = nullptr;
};

UnitChoice linearUnitFor(const String& units) {
    const String upper = units.toUpper();
    if (upper == "M")
        return {"Meter", 1.0, &toolkit::Unit::meter()};
    if (upper == "USSF")
        return {"Foot_US", kHyxUsSurveyFoot, &toolkit::Unit::usSurveyFoot()};
    if (upper == "FT")
        return {"Foot (International)", kHyxFoot, &toolkit::Unit::foot()};
    return {};
}

String localSystem(CosObj projection) {
    OGRSpatialReference srs;
    srs.SetLocalCS("Local Coordinate System");
    if (pdflkit::isCosDict(projection) && host::cosDictKnown(projection, "Units")) {
        const UnitChoice unit = linearUnitFor(textOf(projection, "Units"));
        if (unit.name)
            srs.SetLinearUnits(unit.name, unit.factor);
    } else {
        srs.SetLinearUnits("Meter", 1.0);
    }
    return exportWkt(srs);
}

// The projection setters of the codes, in the parameter order of each
// projection. A code without a row leaves the system with its name only.
void setProjection(OGRSpatialReference& srs, const std::string& code, CosObj p, const String& datumName) {
    const double fe = numberOf(p, "FalseEasting");
    const double fn = numberOf(p, "FalseNorthing");
    const double lat0 = angleOf(p, "OriginLatitude");
    const double lon0 = angleOf(p, "CentralMeridian");
    const double scale = numberOf(p, "ScaleFactor");
    auto angle = [&](const char* key) { return angleOf(p, key); };
    if (code == "AC")
        srs.SetACEA(angle("StandardParallelOne"), angle("StandardParallelTwo"), lat0, lon0, fe, fn);
    else if (code == "AL")
        srs.SetAE(lat0, lon0, fe, fn);
    else if (code == "BF")
        srs.SetBonne(lat0, lon0, fe, fn);
    else if (code == "CP")
        srs.SetEquirectangular(angle("StandardParallel"), lon0, fe, fn);
    else if (code == "CS")
        srs.SetCS(lat0, lon0, fe, fn);
    else if (code == "ED")
        srs.SetEckertVI(lon0, fe, fn);
    else if (code == "EF")
        srs.SetEckertIV(lon0, fe, fn);
    else if (code == "GN")
        srs.SetGnomonic(lat0, lon0, fe, fn);
    else if (code == "L2" || code == "LE")
        srs.SetLCC(angle("StandardParallelOne"), angle("StandardParallelTwo"), lat0, lon0, fe, fn);
    else if (code == "LI")
        srs.SetCEA(lat0, lon0, fe, fn);
    else if (code == "MC")
        srs.SetMercator2SP(lat0, 0.0, lon0, fe, fn);
    else if (code == "MH")
        srs.SetMC(0.0, lon0, fe, fn);
    else if (code == "MP")
        srs.SetMollweide(lon0, fe, fn);
    else if (code == "NT")
        srs.SetNZMG(-41.0, 173.0, 2510000.0, 6023150.0);
    else if (code == "NY")
        srs.SetLCC(angle("StandardParallelOne"), lat0 > 0 ? 89.99972222 : -89.99972222, lat0, lon0, fe, fn);
    else if (code == "OC")
        srs.SetHOM2PNO(lat0, angle("LatitudeOne"), angle("LongitudeOne"), angle("LatitudeTwo"),
                       angle("LongitudeTwo"), scale, fe, fn);
    else if (code == "OD")
        srs.SetOrthographic(lat0, lon0, fe, fn);
    else if (code == "PG")
        srs.SetPS(angle("LatitudeOfTrueScale"), angle("LongitudeDownFromPole"), 1.0, fe, fn);
    else if (code == "PH")
        srs.SetPolyconic(lat0, lon0, fe, fn);
    else if (code == "SA")
        srs.SetSinusoidal(lon0, fe, fn);
    else if (code == "SD")
        srs.SetStereographic(lat0, lon0, 1.0, fe, fn);
    else if (code == "SP") {
        const bool nad83 = datumName == "North_American_Datum_1983" ||
                           datumName == "NAD83_High_Accuracy_Regional_Network" ||
                           datumName == "NAD83_High_Accuracy_Reference_Network";
        srs.SetStatePlane(zoneOf(p), nad83);
    } else if (code == "TC")
        srs.SetTM(lat0, lon0, scale, fe, fn);
    else if (code == "TX") {
        // GDAL has no setter of its own for this projection.
        srs.SetProjection("Transverse_Cylindrical_Equal_Area");
        srs.SetNormProjParm(SRS_PP_LATITUDE_OF_ORIGIN, lat0);
        srs.SetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, lon0);
        srs.SetNormProjParm(SRS_PP_SCALE_FACTOR, scale);
        srs.SetNormProjParm(SRS_PP_FALSE_EASTING, fe);
        srs.SetNormProjParm(SRS_PP_FALSE_NORTHING, fn);
    } else if (code == "UP") {
        // Universal polar stereographic; GDAL 3 has no setter of its own.
        const bool north = textOf(p, "Hemisphere") != "S";
        srs.SetPS(north ? 90.0 : -90.0, 0.0, 0.994, 2000000.0, 2000000.0);
    } else if (code == "UT")
        srs.SetUTM(zoneOf(p), textOf(p, "Hemisphere") == "N");
    else if (code == "VA")
        srs.SetVDG(lon0, fe, fn);
}

// State-plane extras: a datum dictionary's shift, and the azimuth of the
// Alaska zone 5001, whose rectified grid angle stays equal to it (PROJ
// takes an angle of 0 literally and moves the grid).
void finishStatePlane(OGRSpatialReference& srs, CosObj projection) {
    const CosObj shift = shiftDictionary(projection);
    if (!host::cosIsNull(shift))
        applyThreeParameterShift(srs, shift);
    if (zoneOf(projection) == 5001) {
        srs.SetProjParm(SRS_PP_AZIMUTH, -36.8698764583333);
        srs.SetProjParm(SRS_PP_RECTIFIED_GRID_ANGLE, -36.8698764583333);
    }
}

void dropProjectedAuthority(OGRSpatialReference& srs) {
    OGR_SRSNode* root = srs.GetRoot();
    if (!root || !EQUAL(root->GetValue(), "PROJCS"))
        return;
    const int child = root->FindChild("AUTHORITY");
    if (child >= 0)
        root->DestroyChild(child);
}

// Step "Units" of the conversion: degrees for geographic systems; the
// chosen linear unit for projected and local ones. State plane, UTM and UPS
// systems change only when the unit differs, with their false easting and
// northing converted and their authority code dropped.
void applyUnits(OGRSpatialReference& srs, CosObj projection, const std::string& code, HyxProjection& result) {
    if (!host::cosDictKnown(projection, "Units"))
        return;
    if (srs.IsGeographic()) {
        srs.SetAngularUnits("degree", kHyxDegree);
        return;
    }
    const UnitChoice unit = linearUnitFor(textOf(projection, "Units"));
    if (!unit.name)
        return;
    const bool zoned = code == "SP" || code == "UT" || code == "UP";
    if (!zoned) {
        srs.SetLinearUnits(unit.name, unit.factor);
        result.worldUnit = *unit.unit;
        return;
    }
    if (std::fabs(srs.GetLinearUnits() - unit.factor) < 1e-12)
        return;
    srs.SetLinearUnitsAndUpdateParameters(unit.name, unit.factor);
    dropProjectedAuthority(srs);
    result.worldUnit = *unit.unit;
}

// GDAL makes the base of a new projected system from a geographic system
// that carries a datum shift as plain WGS 84, losing the datum and its
// ellipsoid. The shift comes off here (into shift), to go back once the
// projection is set; true when it did. A shift of zeros matters too: NAD83
// (zeros) on its own ellipsoid is not WGS 84. Only WGS 84's own shift of
// zeros stays, as there is nothing to lose.
bool takeOffShift(OGRSpatialReference& srs, double shift[7]) {
    if (srs.GetTOWGS84(shift, 7) != OGRERR_NONE)
        return false;
    bool moves = false;
    for (int i = 0; i < 7; ++i)
        moves = moves || shift[i] != 0;
    const char* datumName = srs.GetAttrValue("DATUM");
    const bool wgs84 = datumName && EQUAL(datumName, SRS_DN_WGS84);
    OGR_SRSNode* datum = srs.GetAttrNode("DATUM");
    const int child = datum ? datum->FindChild("TOWGS84") : -1;
    if ((!moves && wgs84) || child < 0)
        return false;
    datum->DestroyChild(child);
    return true;
}

const char* gridPrefix(const String& type) {
    if (type == "MG")
        return "MGRS:";
    if (type == "GE")
        return "GEOREF:";
    if (type == "BN")
        return "BNG:";
    if (type == "US")
        return "USNG:";
    return nullptr;
}

} // namespace

String hyxProjectionName(const String& projectionType) {
    static const struct {
        const char* code;
        const char* name;
    } kNames[] = {
        {"AC", "Albers_Conic_Equal_Area"},
        {"AL", "Azimuthal_Equidistant"},
        {"BF", "Bonne"},
        {"CP", "Equirectangular"},
        {"CS", "Cassini_Soldner"},
        {"ED", "Eckert_VI"},
        {"EF", "Eckert_IV"},
        {"GN", "Gnomonic"},
        {"L2", "Lambert_Conformal_Conic_2SP"},
        {"LE", "Lambert_Conformal_Conic_2SP"},
        {"LI", "Cylindrical_Equal_Area"},
        {"MC", "Mercator_2SP"},
        {"MH", "Miller_Cylindrical"},
        {"MP", "Mollweide"},
        {"NT", "New_Zealand_Map_Grid"},
        {"NY", "Ney's_Modified_Lambert_Conformal_Conic"},
        {"OC", "Hotine_Oblique_Mercator_Two_Point_Natural_Origin"},
        {"OD", "Orthographic"},
        {"PG", "Polar_Stereographic"},
        {"PH", "Polyconic"},
        {"SA", "Sinusoidal"},
        {"SD", "Stereographic"},
        {"TC", "Transverse_Mercator"},
        {"TX", "Transverse_Cylindrical_Equal_Area"},
        {"UP", "Polar_Stereographic"},
        {"UT", "Transverse_Mercator"},
        {"VA", "VanDerGrinten"},
    };
    if (projectionType == "BN")
        return "British_National_Grid";
    const std::string code = std::string(projectionType.c_str()).substr(0, 2);
    for (const auto& row : kNames)
        if (code == row.code)
            return row.name;
    return projectionType;
}

String datumToWkt(CosObj projection) {
    if (!pdflkit::isCosDict(projection))
        return kInvalidDatum;
    const std::string code = textOf(projection, "Datum").c_str();
    const int epsg = epsgForDatumCode(lookupCode(code));
    if (epsg == 0)
        return geographicFromDictionary(projection);
    OGRSpatialReference srs;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    if (srs.importFromEPSG(epsg) != OGRERR_NONE)
        return kInvalidDatum;
    if (const auto shift = geokit::CtEngine::datumShiftByCode(code.c_str()))
        srs.SetTOWGS84(shift->dx, shift->dy, shift->dz, shift->rx, shift->ry, shift->rz, shift->scale);
    const String wkt = exportWkt(srs);
    return wkt.isEmpty() ? String(kInvalidDatum) : wkt;
}

namespace {

// The conversion of a "Projection" dictionary, as projectionToWkt answers it.
HyxProjection convertProjection(CosObj projection) {
    HyxProjection result;
    result.text = kInvalidProjection;
    const String type = textOf(projection, "ProjectionType");
    if (type.toUpper() == "NONE") {
        result.text = localSystem(projection);
        const UnitChoice unit = host::cosDictKnown(projection, "Units")
                                    ? linearUnitFor(textOf(projection, "Units"))
                                    : UnitChoice{"Meter", 1.0, &toolkit::Unit::meter()};
        if (unit.unit)
            result.worldUnit = *unit.unit;
        return result;
    }
    if (type.toUpper() == "PDF") {
        result.text = "PDF";
        return result;
    }
    const bool geographic = type == "GEOGRAPHIC" || type == "GEODETIC";
    if (type.isEmpty() && type != "SPCS" && !geographic)
        return result;
    const String datumWkt = datumToWkt(projection);
    if (datumWkt == kInvalidDatum)
        return result;
    OGRSpatialReference srs;
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    if (srs.importFromWkt(datumWkt.c_str()) != OGRERR_NONE)
        return result;
    if (const char* grid = gridPrefix(type)) {
        result.text = String(grid) + datumWkt;
        return result;
    }
    const std::string code = std::string(type.c_str()).substr(0, 2);
    if (!geographic) {
        const char* datum = srs.GetAttrValue("DATUM");
        const String datumName = datum ? datum : "";
        double shift[7];
        const bool shifted = code != "SP" && takeOffShift(srs, shift);
        srs.SetProjCS((datumName + "/" + hyxProjectionName(type)).c_str());
        setProjection(srs, code, projection, datumName);
        if (shifted)
            srs.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
        if (code == "SP") {
            // GDAL answers a zone it does not know with a local system
            // named after the zone: no georeference at all.
            if (srs.IsLocal())
                return result;
            finishStatePlane(srs, projection);
        }
    }
    applyUnits(srs, projection, code, result);
    const String wkt = exportWkt(srs);
    if (!wkt.isEmpty())
        result.text = wkt;
    return result;
}

// The conversion reads the "Projection" dictionary (depth 0), its "Datum"
// dictionary (1) and that one's "Ellipsoid" and shift dictionaries (2),
// each value as a number or a text. Two dictionaries whose content agrees
// down to that depth convert alike: the key holds every entry's type and
// exact value, and of deeper dictionaries and of arrays only the kind.
constexpr int kDeepestReadDictionary = 2;

void appendBytes(std::string& key, char tag, const std::string& bytes) {
    key += tag;
    key += std::to_string(bytes.size());
    key += ':';
    key += bytes;
}

void appendContent(std::string& key, CosObj object, int depth) {
    char number[48];
    switch (host::cosType(object)) {
    case CosType::Integer:
        key += 'i' + std::to_string(host::cosIntegerValue(object)) + ';';
        return;
    case CosType::Real:
        std::snprintf(number, sizeof number, "r%a;", pdflkit::cosRealValue(object));
        key += number;
        return;
    case CosType::Boolean:
        key += host::cosBooleanValue(object) ? "t;" : "f;";
        return;
    case CosType::Name:
        appendBytes(key, 'n', host::atomToString(host::cosNameValue(object)));
        return;
    case CosType::String:
        appendBytes(key, 's', host::cosStringValue(object));
        return;
    case CosType::Dict:
        if (depth > kDeepestReadDictionary) {
            key += "d;";
            return;
        }
        key += '{';
        host::cosDictEnum(object, [&](host::Atom name, CosObj value) {
            appendBytes(key, 'k', host::atomToString(name));
            appendContent(key, value, depth + 1);
            return true;
        });
        key += '}';
        return;
    case CosType::Array:
        key += "a;";
        return;
    case CosType::Stream:
        key += "x;";
        return;
    default:
        key += "z;";
        return;
    }
}

// The conversions made so far, by the dictionary's content and the datum
// table they read. The pages of a map series, and the map frames of a
// document opened again, bring the same dictionaries over and over; each
// conversion goes through GDAL's and PROJ's catalogues, which are
// read-only.
using ConvertedProjections = RememberedResults<HyxProjection>;

ConvertedProjections& convertedProjections() {
    // Never destroyed: documents may be read while statics are destroyed.
    static ConvertedProjections* table = new ConvertedProjections(256);
    return *table;
}

} // namespace

HyxProjection projectionToWkt(CosObj projection) {
    if (!pdflkit::isCosDict(projection)) {
        HyxProjection invalid;
        invalid.text = kInvalidProjection;
        return invalid;
    }
    std::string key = geokit::commonDataFile("datums.csv");
    key += '\n';
    try {
        appendContent(key, projection, 0);
    } catch (const host::Error&) {
        // Content the host cannot enumerate is converted as it is read.
        return convertProjection(projection);
    }
    return convertedProjections().find(key, [&] { return convertProjection(projection); });
}

} // namespace vantorel::acrokit
