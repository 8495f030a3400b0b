#include "geokit/InferenceEngine.h"

#include "geokit/CoordSys.h"
#include "geokit/CtEngine.h"
#include "geokit/SystemTextReader.h"
#include "toolkit/NumberText.h"
#include "toolkit/yanal/Polygon.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vantorel::geokit {

namespace {

using Srs = OGRSpatialReference;

// Silences GDAL's error output while systems are read and rebuilt.
class QuietGdal {
public:
    QuietGdal() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietGdal() { CPLPopErrorHandler(); }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;
};

// The map's extent in degrees.
struct Extent {
    double left, top, right, bottom;
};

// How a completion used the map's extent. The text alone decides which
// way it goes: a geographic system found by its names takes the extent
// only to choose among the areas of its WGS 84 transformations, one found
// by its ellipsoid takes the extent as it is, and a system with a shift of
// its own, or without a geographic code, does not look at it.
struct ExtentUse {
    enum Kind { kIgnored, kAreaChoice, kWhole };
    Kind kind = kIgnored;
    // kAreaChoice: the areas of use the extent chooses among.
    std::vector<yanal::Polygon> areas;
};

// Projections whose EPSG system can be identified by its parameters, with
// the EPSG method name where it is not the projection name with blanks for
// underscores. GDAL writes the Tunisia mining grid as Tunisia_Mapping_Grid.
struct Projection {
    const char* name;
    const char* methodName;
};
const Projection kProjections[] = {
    {"Lambert_Conformal_Conic_1SP", nullptr},
    {"Lambert_Conformal_Conic_2SP", nullptr},
    {"Lambert_Conformal_Conic_2SP_Belgium", nullptr},
    {"Mercator_1SP", nullptr},
    {"Mercator_2SP", nullptr},
    {"Cassini_Soldner", nullptr},
    {"Transverse_Mercator", nullptr},
    {"Transverse_Mercator_South_Orientated", nullptr},
    {"Oblique_Stereographic", nullptr},
    {"Double_Stereographic", nullptr},
    {"Polar_Stereographic", nullptr},
    {"New_Zealand_Map_Grid", nullptr},
    {"Hotine_Oblique_Mercator", nullptr},
    {"Swiss_Oblique_Cylindrical", nullptr},
    {"Tunisia_Mining_Grid", nullptr},
    {"Tunisia_Mapping_Grid", "Tunisia Mining Grid"},
    {"Polyconic", nullptr},
    {"Krovak", nullptr},
    {"Lambert_Azimuthal_Equal_Area", nullptr},
    {"Albers_Conic_Equal_Area", nullptr},
    {"Equirectangular", nullptr},
    {"Bonne", nullptr},
    {"Orthographic", nullptr},
};

// EPSG projection parameters and the GDAL parameter names that hold them.
// Where GDAL's well-known text names a parameter differently for some
// projections (Lambert 2SP's origin longitude is central_meridian, Albers'
// and the azimuthal projections' origin is latitude/longitude_of_center,
// Krovak's cone axis is azimuth), the first name the system has is read.
struct ParameterNames {
    int code;
    const char* names[3]; // unused entries are null
};
const ParameterNames kParameterNames[] = {
    {8801, {"latitude_of_origin", "latitude_of_center"}},
    {8802, {"central_meridian", "longitude_of_center"}},
    {8805, {"scale_factor"}},
    {8806, {"false_easting"}},
    {8807, {"false_northing"}},
    {8811, {"latitude_of_center"}},
    {8812, {"longitude_of_center"}},
    {8813, {"azimuth"}},
    {8814, {"rectified_grid_angle"}},
    {8815, {"scale_factor"}},
    {8818, {"pseudo_standard_parallel_1"}},
    {8819, {"scale_factor"}},
    {8821, {"latitude_of_origin", "latitude_of_center"}},
    {8822, {"longitude_of_origin", "central_meridian", "longitude_of_center"}},
    {8823, {"standard_parallel_1"}},
    {8824, {"standard_parallel_2"}},
    {8826, {"false_easting"}},
    {8827, {"false_northing"}},
    {8833, {"longitude_of_center"}},
    {1036, {"azimuth"}},
};

String attribute(const Srs& srs, const char* path) {
    const char* value = srs.GetAttrValue(path);
    return value ? String(value) : String();
}

// The EPSG code of a node that carries an EPSG authority; 0 otherwise.
int epsgCode(const Srs& srs, const char* node) {
    const char* authority = srs.GetAuthorityName(node);
    const char* code = srs.GetAuthorityCode(node);
    return authority && code && EQUAL(authority, "EPSG") ? std::atoi(code) : 0;
}

std::unique_ptr<Srs> newSrs() {
    auto srs = std::make_unique<Srs>();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

// The system of a text without reading files or URLs, read by its form; null
// when it does not parse.
std::unique_ptr<Srs> parse(const String& text) {
    auto srs = newSrs();
    if (readSystemTextByForm(*srs, text.toStdString()) != OGRERR_NONE)
        return nullptr;
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

bool importEpsg(Srs& srs, int code) {
    const bool done = srs.importFromEPSG(code) == OGRERR_NONE;
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return done;
}

String exportWkt(const Srs& srs) {
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    String out(wkt ? wkt : "");
    CPLFree(wkt);
    return out;
}

String blanksForUnderscores(String text) {
    text.replaceChar(' ', '_');
    return text;
}

String withoutPrefix(const String& text, const char* prefix) {
    return text.startsWith(prefix, true) ? text.substring(unsigned(std::strlen(prefix))) : text;
}

// ---- The geographic code by names -------------------------------------

// The GEOGCS name in the spelling of the catalogue's system names.
String catalogueSystemName(const String& geogcsName) {
    String name = blanksForUnderscores(withoutPrefix(geogcsName, "GCS_"));
    if (name.startsWith("WGS"))
        return name.removeAll('1').removeAll('9');
    const String upper = name.toUpper();
    if (upper == "NORTH AMERICAN 1983")
        return "NAD83";
    if (upper == "NORTH AMERICAN 1983 HARN")
        return "NAD83(HARN)";
    if (upper == "NORTH AMERICAN 1927")
        return "NAD27";
    if (upper == "NAD 1983 2011")
        return "NAD83(2011)";
    return name;
}

// The WGS datums' full names; empty for other datums.
String worldGeodeticName(const String& datumName) {
    if (datumName == "WGS 1966" || datumName == "WGS 66")
        return "World Geodetic System 1966";
    if (datumName == "WGS 1972" || datumName == "WGS 72")
        return "World Geodetic System 1972";
    if (datumName == "WGS 1984" || datumName == "WGS 84")
        return "World Geodetic System 1984";
    return String();
}

// Whether GDAL's definition of the EPSG geographic system has the system's
// prime meridian.
bool onSameMeridian(const Srs& geographic, int code) {
    auto candidate = newSrs();
    return importEpsg(*candidate, code) &&
           std::fabs(candidate->GetPrimeMeridian() - geographic.GetPrimeMeridian()) < 1e-8;
}

int geographicCodeByNames(Srs& geographic) {
    if (const int code = epsgCode(geographic, "GEOGCS"))
        return code;
    // GDAL reads an ESRI datum that serves several prime meridians (D_NTF of
    // "NTF (Paris)") with the code of the Greenwich one; taking that datum's
    // system would move every longitude by the meridians' difference, so
    // the names decide then.
    if (const int datum = epsgCode(geographic, "DATUM")) {
        const int code = CtEngine::geographic2DCrsForDatumCode(datum);
        if (!code || onSameMeridian(geographic, code))
            return code;
    }
    if (const int code = CtEngine::crsCodeByExactName(catalogueSystemName(attribute(geographic, "GEOGCS"))))
        return code;
    String datumName = blanksForUnderscores(withoutPrefix(attribute(geographic, "DATUM"), "D_"));
    const String fullName = worldGeodeticName(datumName);
    if (!fullName.isEmpty()) {
        datumName = fullName;
        if (OGR_SRSNode* node = geographic.GetAttrNode("GEOGCS|DATUM"))
            node->SetValue(fullName.c_str());
    }
    const String meridian = attribute(geographic, "PRIMEM");
    if (meridian.isEmpty() || EQUAL(meridian.c_str(), "GREENWICH"))
        return CtEngine::geographic2DCrsForDatumName(datumName);
    return CtEngine::geographic2DCrsForDatumAndMeridian(datumName, meridian);
}

// ---- The best area of use ---------------------------------------------

// An area box's bounds. An area that crosses the antimeridian (west > east)
// is read with its east bound moved past 180, and longitudes west of it are
// moved the same way, so that such an area covers what it names.
struct Box {
    double west, north, east, south;

    explicit Box(const yanal::Polygon& box)
        : west(box[0].x), north(box[0].y), east(box[1].x), south(box[1].y) {}
    double unwrappedEast() const { return east < west ? east + 360 : east; }
    double longitude(double x) const { return east < west && x < west ? x + 360 : x; }
    double width() const { return unwrappedEast() - west; }
    double height() const { return north - south; }
    bool holds(double x, double y) const {
        const double lon = longitude(x);
        return west <= lon && lon < unwrappedEast() && south <= y && y < north;
    }
};

// The box that best fits the extent: among the boxes that hold both of its
// corners, the one whose centre is nearest, weighted by its size; failing
// that, the largest box. Ties go to the first.
int bestArea(const std::vector<yanal::Polygon>& boxes, const Extent& extent) {
    int best = -1;
    double bestScore = 1e9;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box box(boxes[i]);
        if (!box.holds(extent.left, extent.top) || !box.holds(extent.right, extent.bottom))
            continue;
        const double dLon = (box.longitude(extent.left) + box.longitude(extent.right)) / 2 -
                            (box.west + box.unwrappedEast()) / 2;
        const double dLat = (extent.top + extent.bottom) / 2 - (box.north + box.south) / 2;
        const double score = (dLon * dLon + dLat * dLat + 1) * (box.width() * box.height());
        if (score < bestScore) {
            bestScore = score;
            best = int(i);
        }
    }
    if (best >= 0)
        return best;
    double largest = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box box(boxes[i]);
        if (box.width() * box.height() > largest) {
            largest = box.width() * box.height();
            best = int(i);
        }
    }
    return best;
}

// ---- The geographic part ----------------------------------------------

bool hasShift(const Srs& srs) {
    double shift[7];
    return srs.GetTOWGS84(shift, 7) == OGRERR_NONE;
}

void removeShift(Srs& srs) {
    OGR_SRSNode* datum = srs.GetAttrNode("DATUM");
    const int index = datum ? datum->FindChild("TOWGS84") : -1;
    if (index >= 0)
        datum->DestroyChild(index);
}

// The shift of the system's WGS 84 transformation whose area best fits
// the extent.
void addWgs84Shift(Srs& geographic, int code, const std::vector<yanal::Polygon>& boxes, const Extent& extent) {
    const int best = bestArea(boxes, extent);
    if (best < 0)
        return;
    const Box box(boxes[size_t(best)]);
    const int operation = CtEngine::operationCodeForArea(code, box.east, box.west, box.north, box.south);
    const toolkit::StringVec values = CtEngine::operationParameters(operation);
    double shift[7] = {0, 0, 0, 0, 0, 0, 0};
    if (values.count() != 3 && values.count() != 7)
        return;
    for (uint32_t i = 0; i < values.count(); ++i)
        shift[i] = toolkit::strtodLocale(values[i].c_str(), nullptr);
    geographic.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
}

void inferGeographic(Srs& geographic, const Extent& extent, ExtentUse& use) {
    if (hasShift(geographic))
        return;
    int code = geographicCodeByNames(geographic);
    if (!code) {
        use.kind = ExtentUse::kWhole;
        OGRErr error = OGRERR_NONE;
        const double semiMajor = geographic.GetSemiMajor(&error);
        const double semiMinor = geographic.GetSemiMinor(&error);
        const double inverseFlattening = geographic.GetInvFlattening(&error);
        code = CtEngine::geographicCrsForEllipsoidAndArea(semiMajor, semiMinor, inverseFlattening, extent.left,
                                                          extent.right, extent.top, extent.bottom);
    }
    if (!code)
        return;
    const std::string name = "EPSG:" + std::to_string(code);
    if (geographic.SetWellKnownGeogCS(name.c_str()) != OGRERR_NONE)
        return;
    geographic.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::vector<yanal::Polygon> areas = CtEngine::wgs84AreaBoxes(code);
    addWgs84Shift(geographic, code, areas, extent);
    if (use.kind == ExtentUse::kIgnored) {
        use.kind = ExtentUse::kAreaChoice;
        use.areas = std::move(areas);
    }
}

// ---- The projected part -----------------------------------------------

// Puts the geographic part, with its shift, into the projected system. GDAL
// drops the projected system's own identifier when its base changes; the
// projection is unchanged, so the identifier is kept.
void replaceGeographic(Srs& srs, const Srs& geographic) {
    const int code = epsgCode(srs, "PROJCS");
    // GDAL replaces a projected system that carries a shift by the bare
    // geographic system: the shift comes off first and goes back after.
    double own[7];
    const bool ownShift = srs.GetTOWGS84(own, 7) == OGRERR_NONE;
    if (ownShift)
        removeShift(srs);
    srs.CopyGeogCSFrom(&geographic);
    double shift[7];
    if (ownShift)
        srs.SetTOWGS84(own[0], own[1], own[2], own[3], own[4], own[5], own[6]);
    else if (geographic.GetTOWGS84(shift, 7) == OGRERR_NONE)
        srs.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
    if (code && !epsgCode(srs, "PROJCS"))
        srs.SetAuthority("PROJCS", "EPSG", code);
}

// The EPSG method name of a projection the inference knows; empty otherwise.
String methodName(const String& projection) {
    for (const Projection& known : kProjections) {
        if (projection == known.name)
            return known.methodName ? String(known.methodName) : blanksForUnderscores(projection);
    }
    return String();
}

// The system's value of an EPSG parameter: the first of its GDAL names the
// system has, else 0. The catalogue holds angles in degrees, so angles of a
// system in another angular unit (grads for "NTF (Paris)") are read in
// degrees; lengths stay in the system's own unit, as the catalogue has them.
double parameterValue(const Srs& srs, const ParameterNames& parameter) {
    for (const char* name : parameter.names) {
        if (!name)
            break;
        OGRErr error = OGRERR_NONE;
        const double value = Srs::IsAngularParameter(name) ? srs.GetNormProjParm(name, 0.0, &error)
                                                           : srs.GetProjParm(name, 0.0, &error);
        if (error == OGRERR_NONE)
            return value;
    }
    return 0;
}

// The system's values of the EPSG parameters the inference knows, each read
// once, when first asked for: a GDAL look-up walks the system's definition
// (and, for a system with a shift, first takes the shift apart), while the
// candidates to compare are many. Parameters it does not know read as 0.
class ParameterValues {
public:
    explicit ParameterValues(const Srs& srs) : srs_(srs) {}
    double operator[](int code) {
        for (size_t i = 0; i < std::size(kParameterNames); ++i) {
            if (kParameterNames[i].code != code)
                continue;
            if (!read_[i]) {
                values_[i] = parameterValue(srs_, kParameterNames[i]);
                read_[i] = true;
            }
            return values_[i];
        }
        return 0;
    }

private:
    const Srs& srs_;
    double values_[std::size(kParameterNames)] = {};
    bool read_[std::size(kParameterNames)] = {};
};

// Whether the system has the catalogue's stored parameter values.
bool hasParameters(ParameterValues& system, const std::map<int, double>& parameters) {
    for (const auto& [code, value] : parameters) {
        if (std::fabs(system[code] - value) > 1e-7)
            return false;
    }
    return true;
}

// GDAL's definition of the candidate when it is in the system's linear
// unit; null otherwise.
std::unique_ptr<Srs> definitionInSameUnit(const Srs& system, int candidate) {
    auto definition = newSrs();
    if (!importEpsg(*definition, candidate) ||
        std::fabs(definition->GetLinearUnits() - system.GetLinearUnits()) > 1e-8)
        return nullptr;
    return definition;
}

// The catalogue's projected systems on a geographic system by one projection
// method, in catalogue order, with their stored parameters.
using Candidates = std::vector<std::pair<int, std::map<int, double>>>;

// The candidates, read from the catalogue once per process for each
// geographic system and method: the catalogue is read-only, and maps of one
// series bring the same kind of system again and again. Entries are never
// removed, so a reference stays valid.
const Candidates& candidatesFor(int geographicCode, const String& method) {
    static std::mutex lock;
    static std::map<std::pair<int, std::string>, Candidates> table;
    const std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(geographicCode, std::string(method.c_str()));
    auto found = table.find(key);
    if (found == table.end())
        found = table.emplace(key, CtEngine::projectedCrsParametersForMethod(geographicCode, method)).first;
    return found->second;
}

// The first candidate, in catalogue order, with the system's parameters and
// linear unit. The stored parameters are compared first: reading a
// candidate's definition from GDAL costs far more, so only candidates whose
// parameters match are read.
void identifyProjected(Srs& srs, const Srs& geographic) {
    if (epsgCode(srs, "PROJCS"))
        return;
    const int geographicCode = epsgCode(srs, "GEOGCS");
    if (!geographicCode)
        return;
    const String method = methodName(attribute(srs, "PROJECTION"));
    if (method.isEmpty())
        return;
    ParameterValues values(srs);
    for (const auto& [candidate, parameters] : candidatesFor(geographicCode, method)) {
        if (!hasParameters(values, parameters))
            continue;
        if (!definitionInSameUnit(srs, candidate))
            continue;
        if (importEpsg(srs, candidate))
            replaceGeographic(srs, geographic);
        return;
    }
}

// ---- The whole system -------------------------------------------------

std::unique_ptr<Srs> infer(const String& text, const Extent& extent, ExtentUse& use) {
    std::unique_ptr<Srs> srs = parse(text);
    if (!srs || srs->IsLocal())
        return srs;
    double saved[7];
    const bool hadShift = srs->GetTOWGS84(saved, 7) == OGRERR_NONE;
    if (const int code = epsgCode(*srs, srs->IsProjected() ? "PROJCS" : "GEOGCS")) {
        auto fromCode = newSrs();
        if (importEpsg(*fromCode, code))
            srs = std::move(fromCode);
    }
    srs->morphFromESRI();
    srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    if (srs->IsProjected()) {
        std::unique_ptr<Srs> geographic(srs->CloneGeogCS());
        geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        inferGeographic(*geographic, extent, use);
        replaceGeographic(*srs, *geographic);
        identifyProjected(*srs, *geographic);
    } else if (srs->IsGeographic()) {
        inferGeographic(*srs, extent, use);
    }
    // The document's own shift always wins.
    if (hadShift)
        srs->SetTOWGS84(saved[0], saved[1], saved[2], saved[3], saved[4], saved[5], saved[6]);
    return srs;
}

// A Mercator (1SP) system without a scale factor is read as Mercator (2SP)
// with its latitude of origin as standard parallel.
void repairMercator(Srs& srs) {
    if (!srs.IsProjected() || attribute(srs, "PROJECTION").toUpper() != "MERCATOR_1SP")
        return;
    if (std::fabs(srs.GetProjParm("SCALE_FACTOR", 1234) - 1234) >= 1e-4)
        return;
    const double latitude = srs.GetProjParm("latitude_of_origin", 0);
    if (OGR_SRSNode* projection = srs.GetAttrNode("PROJCS|PROJECTION"); projection && projection->GetChildCount())
        projection->GetChild(0)->SetValue("Mercator_2SP");
    srs.SetProjParm("standard_parallel_1", latitude);
}

bool nearly(double a, double b) { return std::fabs(a - b) <= 1e-7; }

// What a completion of a text with this extent depends on besides the
// text: nothing, the area of use the extent chooses, or the extent itself.
std::string extentKey(const ExtentUse& use, const Extent& extent) {
    if (use.kind == ExtentUse::kIgnored)
        return std::string();
    if (use.kind == ExtentUse::kAreaChoice)
        return "area " + std::to_string(bestArea(use.areas, extent));
    char text[128];
    std::snprintf(text, sizeof text, "extent %a %a %a %a", extent.left, extent.top, extent.right, extent.bottom);
    return text;
}

// The completions computed so far, by text and then by what of the extent
// they depend on. The sheets of a map series, and the map frames of a
// document read again, bring one text over and over, each sheet with its
// own extent; the areas of use are few. Completions depend on nothing else
// but the read-only catalogues. Shared by every thread; emptied when it
// grows large.
class InferredSystems {
public:
    // The completion when one is known.
    bool find(const String& text, const Extent& extent, String& completion) {
        const std::lock_guard<std::mutex> guard(lock_);
        const auto entry = entries_.find(text.c_str());
        if (entry == entries_.end())
            return false;
        const auto known = entry->second.completions.find(extentKey(entry->second.use, extent));
        if (known == entry->second.completions.end())
            return false;
        completion = known->second;
        return true;
    }

    void add(const String& text, const ExtentUse& use, const Extent& extent, const String& completion) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (count_ >= kMaxCompletions) {
            entries_.clear();
            count_ = 0;
        }
        Entry& entry = entries_[text.c_str()];
        entry.use = use;
        if (entry.completions.emplace(extentKey(use, extent), completion).second)
            ++count_;
    }

private:
    struct Entry {
        ExtentUse use;
        std::map<std::string, String> completions;
    };
    static constexpr size_t kMaxCompletions = 256;
    std::mutex lock_;
    std::map<std::string, Entry> entries_;
    size_t count_ = 0;
};

InferredSystems& inferredSystems() {
    // Never destroyed: maps may be read while statics are destroyed.
    static InferredSystems* table = new InferredSystems();
    return *table;
}

} // namespace

InferenceEngine::InferenceEngine() : database_(CtEngine::database()) {}

InferenceEngine::~InferenceEngine() = default;

String InferenceEngine::resolve(const String& text, const yanal::Polygon& geographicPoints) {
    if (!CoordSys::supportFilesPresent())
        return text;
    const Extent extent{geographicPoints.left(), geographicPoints.top(), geographicPoints.right(),
                        geographicPoints.bottom()};
    String completion;
    if (inferredSystems().find(text, extent, completion))
        return completion;
    QuietGdal quiet;
    ExtentUse use;
    std::unique_ptr<Srs> srs = infer(text, extent, use);
    if (srs) {
        repairMercator(*srs);
        completion = exportWkt(*srs);
    } else {
        completion = text;
    }
    inferredSystems().add(text, use, extent, completion);
    return completion;
}

String InferenceEngine::datumCode(const String& text) {
    if (!CoordSys::supportFilesPresent())
        return String();
    QuietGdal quiet;
    std::unique_ptr<Srs> srs = parse(text);
    if (!srs)
        return String();
    const char* projcsCode = srs->GetAuthorityCode("PROJCS");
    if (projcsCode && std::strcmp(projcsCode, "3857") == 0)
        return String();
    OGRErr error = OGRERR_NONE;
    if (srs->GetInvFlattening(&error) == 0)
        return String();
    srs->morphFromESRI();
    DatumShift shift;
    double values[7] = {0, 0, 0, 0, 0, 0, 0};
    const bool withShift = srs->GetTOWGS84(values, 7) == OGRERR_NONE;
    shift.dx = values[0], shift.dy = values[1], shift.dz = values[2];
    shift.rx = values[3], shift.ry = values[4], shift.rz = values[5], shift.scale = values[6];
    shift.count = 7;
    String name = blanksForUnderscores(attribute(*srs, "DATUM"));
    if (name.isEmpty())
        return String();
    // GDAL names the WGS 72 datum in full.
    if (name == "WGS 1984" || name == "WGS 84" || name == "World Geodetic System 1984")
        return "WGE";
    if ((name == "WGS 1972" || name == "WGS 72" || name == "World Geodetic System 1972") && !withShift)
        return "WGC";
    if ((name == "North American Datum 1983" || name == "NAD83") && withShift) {
        if (nearly(shift.dx, 1) && nearly(shift.dy, 1) && nearly(shift.dz, -1))
            return "NAR-H";
        if (nearly(shift.dx, -2) && nearly(shift.dy, 0) && nearly(shift.dz, 4))
            return "NAR-E";
    }
    if (name == "Kertau RSO")
        name = "Kertau (RSO)";
    return CtEngine::gtDatumCodeForShift(name, shift);
}

} // namespace vantorel::geokit
