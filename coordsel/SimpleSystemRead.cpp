#include "coordsel/SimpleSystemRead.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CtEngine.h"
#include "geokit/InferenceEngine.h"

#include <ogr_spatialref.h>
#include <wx/intl.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace vantorel::coordsel {

namespace {

using K = SimpleKind;

// OSGB 1936 / British National Grid.
constexpr int kBritishGridCode = 27700;

// One parameter row: the key it reads and the row (0 for grid row 3).
// GDAL finds a key under its aliases too: central_meridian also reads a
// longitude_of_center, latitude_of_origin a latitude_of_center.
struct ReadRowKey {
    const char* key;
    int row;
};

constexpr const char* kKeyLatitude = SRS_PP_LATITUDE_OF_ORIGIN;
constexpr const char* kKeyMeridian = SRS_PP_CENTRAL_MERIDIAN;
constexpr const char* kKeyEasting = SRS_PP_FALSE_EASTING;
constexpr const char* kKeyNorthing = SRS_PP_FALSE_NORTHING;
constexpr const char* kKeyParallel1 = SRS_PP_STANDARD_PARALLEL_1;
constexpr const char* kKeyParallel2 = SRS_PP_STANDARD_PARALLEL_2;

// The rows of each kind that has a row table, as the kinds' systems are
// built: the origin rows are meridian 3, latitude 4, easting 5, northing 6.
std::vector<ReadRowKey> readRowKeysOf(SimpleKind kind) {
    switch (kind) {
    case K::AlbersConic:
        return {{SRS_PP_LATITUDE_OF_CENTER, 1},
                {SRS_PP_LONGITUDE_OF_CENTER, 0},
                {kKeyParallel1, 4},
                {kKeyParallel2, 5},
                {kKeyEasting, 2},
                {kKeyNorthing, 3}};
    case K::AzimuthalEquidistant:
    case K::CassiniSoldner:
    case K::EquidistantCylindrical:
    case K::Gnomonic:
    case K::Orthographic:
    case K::Polyconic:
    case K::Stereographic:
        return {{kKeyLatitude, 1}, {kKeyMeridian, 0}, {kKeyEasting, 2}, {kKeyNorthing, 3}};
    case K::Bonne:
    case K::CylindricalEqualArea:
    case K::Mercator:
        return {{kKeyParallel1, 1}, {kKeyMeridian, 0}, {kKeyEasting, 2}, {kKeyNorthing, 3}};
    case K::EckertIV:
    case K::EckertVI:
    case K::Mollweide:
    case K::VanDerGrinten:
        return {{kKeyMeridian, 0}, {kKeyEasting, 1}, {kKeyNorthing, 2}};
    case K::MillerCylindrical:
    case K::Sinusoidal:
        // The meridian panel's rows, under the key GDAL writes for these.
        return {{SRS_PP_LONGITUDE_OF_CENTER, 0}, {kKeyEasting, 1}, {kKeyNorthing, 2}};
    case K::LambertConformalConic:
        return {{kKeyParallel1, 4}, {kKeyParallel2, 5}, {kKeyLatitude, 1},
                {kKeyMeridian, 0},  {kKeyEasting, 2},   {kKeyNorthing, 3}};
    case K::PolarStereographic:
    case K::TransverseCylindricalEqualArea:
    case K::TransverseMercator:
        return {{kKeyLatitude, 1}, {kKeyMeridian, 0}, {SRS_PP_SCALE_FACTOR, 4}, {kKeyEasting, 2}, {kKeyNorthing, 3}};
    default:
        return {};
    }
}

// The system read from a text with GDAL's input limitations; an empty
// system when GDAL cannot read it.
void readSystemQuietly(OGRSpatialReference& srs, const wxString& text) {
    const geokit::QuietGdal quiet;
    if (!readSystemText(srs, text.utf8_string()))
        srs.Clear();
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
}

// A node's value as text; empty when the system lacks the node.
wxString srsNodeText(const OGRSpatialReference& srs, const char* node) {
    return wxString::FromUTF8(geokit::attr(srs, node).c_str());
}

// UPS and UTM are recognised in metres. Converting a system drops its
// AUTHORITY codes, which the State Plane test still needs: it converts a
// copy.
std::unique_ptr<OGRSpatialReference> inMetres(const OGRSpatialReference& srs) {
    std::unique_ptr<OGRSpatialReference> metric(srs.Clone());
    metric->SetLinearUnitsAndUpdateParameters(SRS_UL_METER, 1);
    return metric;
}

int srsAuthorityCode(const OGRSpatialReference& srs, const char* node) {
    const char* code = srs.GetAuthorityCode(node);
    return code ? std::atoi(code) : 0;
}

// The EPSG code of a projected system: its PROJCS authority code, else the
// code the catalogue has for its exact name. GDAL drops the code of a State
// Plane zone set in another unit than the zone's own, and keeps its name.
int projectedSystemCode(const OGRSpatialReference& srs) {
    if (const int code = srsAuthorityCode(srs, "PROJCS"))
        return code;
    const char* name = srs.IsProjected() ? srs.GetAttrValue("PROJCS") : nullptr;
    return name ? geokit::CtEngine::crsCodeByExactName(name) : 0;
}

// The State Plane kind of a projected system whose EPSG code the catalogue
// lists as a State Plane zone; nullopt for any other system.
std::optional<SimpleKind> statePlaneKindOf(const OGRSpatialReference& srs) {
    const int code = projectedSystemCode(srs);
    if (code == 0 || geokit::CtEngine::statePlaneDescription(code).isEmpty())
        return std::nullopt;
    const int geographic = srsAuthorityCode(srs, "GEOGCS");
    if (geographic == 0)
        return std::nullopt;
    // NAD83 and NAD83(HARN) zones.
    return geographic == 4269 || geographic == 4152 ? K::StatePlane1983 : K::StatePlane1927;
}

// The entry a projected system's PROJECTION name selects, untranslated
// with blanks for underscores; GDAL's names of a few projections differ
// from the entries'.
wxString entryForProjectionName(const OGRSpatialReference& srs) {
    wxString name = srsNodeText(srs, "PROJECTION");
    name.Replace("_", " ");
    const wxString upper = name.Upper();
    if (upper == "LAMBERT CONFORMAL CONIC 2SP")
        return "Lambert Conformal Conic";
    if (upper == "MERCATOR 2SP")
        return "Mercator";
    if (upper == "ALBERS CONIC EQUAL AREA")
        return "Albers Equal Area Conic";
    if (upper == "EQUIRECTANGULAR")
        return "Equidistant Cylindrical";
    return name;
}

// The untranslated entry a (prefix-free) system text selects; empty when
// it selects none. A text whose entry the mode's list lacks is the
// caller's to drop.
wxString projectionEntryOf(const wxString& prefix, const wxString& text, const OGRSpatialReference& srs) {
    if (text == "PDF")
        return "PDF";
    if (!prefix.empty()) {
        if (prefix == "USNG")
            return "United States National Grid";
        if (prefix == "MGRS")
            return "Military Grid Reference System";
        if (prefix == "GEOREF")
            return "GEOREF";
        if (prefix == "BNG")
            return "British National Grid";
        return wxString();
    }
    if (srs.IsGeographic())
        return "None (Geographic)";
    if (srs.IsLocal())
        return "Local Coordinate System"; // no list has it: the selection stays
    const wxString projection = srsNodeText(srs, "PROJECTION").Upper();
    if (projection == "POLAR_STEREOGRAPHIC" && isUniversalPolarStereographic(srs))
        return "Universal Polar Stereographic (UPS)";
    if (projection == "TRANSVERSE_MERCATOR" && inMetres(srs)->GetUTMZone() != 0)
        return "Universal Transverse Mercator (UTM)";
    // The map list's British grid is EPSG's system; its projection alone
    // would read as Transverse Mercator.
    if (projectedSystemCode(srs) == kBritishGridCode)
        return "British National Grid";
    if (const std::optional<SimpleKind> statePlane = statePlaneKindOf(srs))
        return simpleKindEntry(*statePlane).name;
    return entryForProjectionName(srs);
}

// The mode's list entry of that untranslated name; null when the list
// lacks it.
const SimpleKindEntry* listEntryNamed(const wxString& name, bool userMode) {
    for (std::size_t i = 0; i < kSimpleKindCount; ++i) {
        const SimpleKindEntry& entry = kSimpleKinds[i];
        if ((userMode ? entry.inUserList : entry.inMapList) && name.IsSameAs(entry.name, false))
            return &entry;
    }
    return nullptr;
}

// The mode's list entry a text selects; null when it selects none.
const SimpleKindEntry* selectedEntryOf(const SimpleGridSplit& split, bool userMode) {
    OGRSpatialReference srs;
    if (split.system != "PDF")
        readSystemQuietly(srs, split.system);
    return listEntryNamed(projectionEntryOf(split.prefix, split.system, srs), userMode);
}

int datumEntryPosition(const std::vector<wxString>& entries, const char* untranslated) {
    const wxString text = wxGetTranslation(untranslated);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].IsSameAs(text, false))
            return static_cast<int>(i);
    return -1;
}

// What a row reads when the system lacks its parameter. GDAL writes a polar
// stereographic system given by its latitude of true scale (EPSG:3031,
// EPSG:3413) without a scale factor: the row reads 1, which GDAL's SetPS
// takes for that latitude again. A system GDAL could not read fills every
// row with 0.
double missingParameterValue(const OGRSpatialReference& srs, const char* key) {
    return srs.IsProjected() && std::strcmp(key, SRS_PP_SCALE_FACTOR) == 0 ? 1 : 0;
}

// The State Plane zone, the hemisphere or the rows of the kind.
void fillKindParameters(SimpleKind kind, const OGRSpatialReference& srs, SimpleParameterReading& reading) {
    switch (kind) {
    case K::StatePlane1927:
    case K::StatePlane1983:
        if (const int code = projectedSystemCode(srs))
            reading.zoneDescription = wxString::FromUTF8(geokit::CtEngine::statePlaneDescription(code).c_str());
        return;
    case K::Ups:
        reading.north = !(srs.GetProjParm(SRS_PP_LATITUDE_OF_ORIGIN) < 0);
        return;
    case K::Utm:
        reading.north = !(srs.GetProjParm(SRS_PP_FALSE_NORTHING) > 0);
        reading.rowFilled[0] = true;
        reading.rows[0] = wxString::Format("%d", srs.GetUTMZone());
        return;
    default:
        for (const ReadRowKey& key : readRowKeysOf(kind)) {
            reading.rowFilled[key.row] = true;
            reading.rows[key.row] = formatParameterValue(srs.GetProjParm(key.key, missingParameterValue(srs, key.key)));
        }
    }
}

// The units entry of a projected or local system's unit; -1 for another.
int unitsEntryOfSystem(const wxString& text) {
    const geokit::CoordSys system(geokit::String(text.utf8_string()));
    if (system.error() || !system.def())
        return -1;
    const toolkit::Unit& unit = system.def()->unit;
    if (unit == toolkit::Unit::foot())
        return kUnitsFeet;
    if (unit == toolkit::Unit::usSurveyFoot())
        return kUnitsSurveyFeet;
    if (unit == toolkit::Unit::meter())
        return kUnitsMeters;
    return -1;
}

} // namespace

SimpleGridSplit splitSimpleGridPrefix(const wxString& text) {
    const int colon = text.Find(':');
    if (colon == wxNOT_FOUND || text.Contains("EPSG:") || text.Contains("ESRI::"))
        return {wxString(), text};
    const wxString head = text.Left(colon);
    // A colon inside a WKT name is no prefix's.
    if (head.Contains("["))
        return {wxString(), text};
    return {head, text.Mid(colon + 1)};
}

int simpleDatumPosition(const wxString& systemText, const std::vector<wxString>& entries) {
    OGRSpatialReference srs;
    readSystemQuietly(srs, systemText);
    // GDAL writes the WGS 72 datum's name in full, with underscores.
    wxString name = srsNodeText(srs, "DATUM").Upper();
    name.Replace("_", " ");
    if (name.empty())
        return -1;
    if (name == "WGS 1972" || name == "WORLD GEODETIC SYSTEM 1972")
        return datumEntryPosition(entries, "World Geodetic System of 1972 (WGS72)");
    if (name == "WGS 1984" || name == "WORLD GEODETIC SYSTEM 1984")
        return datumEntryPosition(entries, "World Geodetic System of 1984 (WGS84)");
    const wxString code =
        wxString::FromUTF8(geokit::InferenceEngine().datumCode(geokit::String(systemText.utf8_string())).c_str());
    if (code.empty())
        return -1;
    if (readsAsFixedNad83(code))
        return datumEntryPosition(entries, kSimpleFixedDatums[kDatumNad83].name);
    int last = -1;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Left(code.length()).IsSameAs(code, false))
            last = static_cast<int>(i);
    return last;
}

wxString simpleProjectionEntry(const SimpleGridSplit& split, bool userMode) {
    const SimpleKindEntry* entry = selectedEntryOf(split, userMode);
    return entry ? wxGetTranslation(entry->name) : wxString();
}

SimpleParameterReading readSimpleParameters(SimpleKind kind, const wxString& systemText) {
    SimpleParameterReading reading;
    OGRSpatialReference srs;
    if (systemText != "PDF")
        readSystemQuietly(srs, systemText);
    fillKindParameters(kind, srs, reading);
    if (!srs.IsGeographic())
        reading.unitsPosition = unitsEntryOfSystem(systemText);
    return reading;
}

bool simpleKindReadsDatum(SimpleKind kind) {
    return simpleKindEntry(kind).datum == SimpleDatumState::Enabled;
}

SimpleSystemReading readSimpleSystem(const wxString& text, const SimpleReadOpts& opts) {
    SimpleSystemReading reading;
    reading.split = splitSimpleGridPrefix(text);
    const SimpleKindEntry* entry = selectedEntryOf(reading.split, opts.userMode);
    reading.projectionEntry = entry ? wxGetTranslation(entry->name) : wxString();
    reading.kind = entry ? entry->kind : opts.currentKind;
    reading.readsDatum = simpleKindReadsDatum(reading.kind);
    if (reading.readsDatum)
        reading.datumPosition = simpleDatumPosition(reading.split.system, opts.datumEntries);
    reading.parameters = readSimpleParameters(reading.kind, reading.split.system);
    return reading;
}

} // namespace vantorel::coordsel
