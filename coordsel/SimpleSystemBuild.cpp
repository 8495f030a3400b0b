#include "coordsel/SimpleSystemBuild.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"
#include "toolkit/Unit.h"

#include <ogr_spatialref.h>
#include <wx/intl.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantorel::coordsel {

namespace {

// The units list's positions as the spatial reference names them.
struct SimpleUnit {
    const char* srsName;
    double meters;
    const toolkit::Unit& (*unit)();
};
const SimpleUnit kSimpleUnits[] = {
    {"Foot (International)", 0.3048, &toolkit::Unit::foot},
    {"Meter", 1.0, &toolkit::Unit::meter},
    {"Foot_US", 1200.0 / 3937.0, &toolkit::Unit::usSurveyFoot},
};

const SimpleUnit* simpleUnitAt(int position) {
    if (position < 0 || position >= static_cast<int>(std::size(kSimpleUnits)))
        return nullptr;
    return &kSimpleUnits[position];
}

const char* const kLocalSystemName = "Local Coordinate System";
constexpr int kBritishGridEpsg = 27700;
constexpr int kBritishGeographicEpsg = 4277;
constexpr int kNewZealandGridEpsg = 27200;
const char* const kBritishShiftCode = "OGB-7";

// The shift stored for a datum code as TOWGS84: count 3 keeps the
// translations only. A code without a stored shift leaves the system alone.
void applyShift(const char* code, int count, OGRSpatialReference& srs) {
    if (const std::optional<geokit::DatumShift> shift = geokit::CtEngine::datumShiftByCode(code))
        shift->applyTo(srs, count);
}

wxString invalidZoneText(const wxString& zoneDescription) {
    const wxString format =
        wxGetTranslation("Invalid State Plane Zone \"%s\".  It has no coordinate system definition.\n");
    return wxString::Format(format, zoneDescription);
}

wxString invalidDatumText(const wxString& datumEntry) {
    return wxString::Format(wxGetTranslation("Invalid Datum \"%s\".  It has no coordinate system definition.\n"),
                            datumEntry);
}

bool hasFixedFalseOrigin(SimpleKind kind) {
    return kind == SimpleKind::Utm || kind == SimpleKind::Ups || kind == SimpleKind::BritishGrid ||
           kind == SimpleKind::NewZealandGrid;
}

// The part of a datum-list entry ("code: description") before its first ':'.
wxString entryCode(const wxString& entry) {
    return entry.BeforeFirst(':');
}

// The EPSG code of a catalogue datum code's geographic system, read as C
// reads an unsigned number (decimal, "0x" hexadecimal, leading-0 octal);
// 0 when there is none.
int epsgCodeOfDatum(const wxString& code) {
    const geokit::String epsg = geokit::datumEpsgCode(geokit::String(code.BeforeFirst('-').utf8_string().c_str()));
    if (epsg.isEmpty())
        return 0;
    const unsigned long value = std::strtoul(epsg.c_str(), nullptr, 0);
    return value > static_cast<unsigned long>(INT_MAX) ? 0 : static_cast<int>(value);
}

} // namespace

SimpleSystemBuilder::SimpleSystemBuilder(const SimpleChoices& choices) : choices_(choices) {}

// ---- Reading the rows: numbered as in the dialog's grid, row 3 is rows[0].

std::string SimpleSystemBuilder::rowText(int row) const {
    return choices_.rows[row - 3].utf8_string();
}

// Row 3 (central meridian) and row 4 (origin latitude) read as one pair.
void SimpleSystemBuilder::originRows(double& meridian, double& latitude) const {
    geokit::parseAngle(rowText(3).c_str(), rowText(4).c_str(), meridian, latitude, true);
}

// The meridian panel's row 3, paired with a latitude of its own.
double SimpleSystemBuilder::meridianRow() const {
    double meridian = 0, latitude = 0;
    geokit::parseAngle(rowText(3).c_str(), "0.0", meridian, latitude, true);
    return meridian;
}

// Row 7 or 8 as the latitude of a pair without a longitude.
double SimpleSystemBuilder::parallelRow(int row) const {
    double longitude = 0, latitude = 0;
    geokit::parseAngle("", rowText(row).c_str(), longitude, latitude, true);
    return latitude;
}

double SimpleSystemBuilder::numberRow(int row) const {
    double value = 0;
    geokit::parseNumber(rowText(row).c_str(), value);
    return value;
}

// ---- The projection part

void SimpleSystemBuilder::buildSpatialReference(OGRSpatialReference& srs) {
    gridPrefix_.clear();
    pdf_ = false;
    const geokit::QuietGdal quiet;
    switch (choices_.kind) {
    case SimpleKind::Pdf:
        pdf_ = true;
        return;
    case SimpleKind::Geographic:
        return;
    case SimpleKind::Georef:
    case SimpleKind::Mgrs:
    case SimpleKind::Usng:
    case SimpleKind::BritishGrid:
        buildGrid(srs);
        return;
    case SimpleKind::LocalCartesian:
        srs.SetLocalCS(kLocalSystemName);
        return;
    case SimpleKind::NewZealandGrid:
        srs.importFromEPSG(kNewZealandGridEpsg);
        return;
    case SimpleKind::StatePlane1927:
        buildStatePlane("NAD27", srs);
        return;
    case SimpleKind::StatePlane1983:
        buildStatePlane("NAD83", srs);
        return;
    case SimpleKind::Ups:
        setUniversalPolarStereographic(srs, choices_.north);
        return;
    case SimpleKind::Utm:
        buildUtm(srs);
        return;
    default:
        buildProjection(srs);
    }
}

void SimpleSystemBuilder::buildGrid(OGRSpatialReference& srs) {
    switch (choices_.kind) {
    case SimpleKind::Georef:
        gridPrefix_ = "GEOREF:";
        break;
    case SimpleKind::Mgrs:
        gridPrefix_ = "MGRS:";
        break;
    case SimpleKind::Usng:
        gridPrefix_ = "USNG:";
        break;
    default: // British National Grid: the projected grid, or its geographic part
             // behind "BNG:"
        if (choices_.userMode) {
            srs.importFromEPSG(kBritishGeographicEpsg);
            gridPrefix_ = "BNG:";
        } else {
            srs.importFromEPSG(kBritishGridEpsg);
        }
        applyShift(kBritishShiftCode, 7, srs);
    }
}

// The zone is row 3 read as a decimal integer. GDAL leaves the system
// "unnamed" where it once named the zone; the zone's name is kept so that
// the result is not renamed after its datum and projection.
void SimpleSystemBuilder::buildUtm(OGRSpatialReference& srs) {
    const int zone = static_cast<int>(std::strtol(rowText(3).c_str(), nullptr, 10));
    if (srs.SetUTM(zone, choices_.north ? TRUE : FALSE) != OGRERR_NONE)
        return;
    const char* name = srs.GetAttrValue("PROJCS");
    if (name && std::string(name) == "unnamed")
        srs.SetProjCS(
            toolkit::String::format("UTM Zone %d, %s Hemisphere", zone, choices_.north ? "Northern" : "Southern")
                .c_str());
}

// The projections whose values come from the parameter rows.
void SimpleSystemBuilder::buildProjection(OGRSpatialReference& srs) {
    double r3 = 0, r4 = 0;
    originRows(r3, r4);
    const double e5 = numberRow(5), n6 = numberRow(6);
    switch (choices_.kind) {
    case SimpleKind::AlbersConic:
        srs.SetACEA(parallelRow(7), parallelRow(8), r4, r3, e5, n6);
        break;
    case SimpleKind::LambertConformalConic:
        srs.SetLCC(parallelRow(7), parallelRow(8), r4, r3, e5, n6);
        break;
    case SimpleKind::AzimuthalEquidistant:
        srs.SetAE(r4, r3, e5, n6);
        break;
    case SimpleKind::Bonne:
        srs.SetBonne(r4, r3, e5, n6);
        break;
    case SimpleKind::CassiniSoldner:
        srs.SetCS(r4, r3, e5, n6);
        break;
    case SimpleKind::CylindricalEqualArea:
        srs.SetCEA(r4, r3, e5, n6);
        break;
    case SimpleKind::EquidistantCylindrical:
        srs.SetEquirectangular(r4, r3, e5, n6);
        break;
    case SimpleKind::Gnomonic:
        srs.SetGnomonic(r4, r3, e5, n6);
        break;
    case SimpleKind::Mercator:
        srs.SetMercator2SP(r4, 0, r3, e5, n6);
        break;
    case SimpleKind::Orthographic:
        srs.SetOrthographic(r4, r3, e5, n6);
        break;
    case SimpleKind::Polyconic:
        srs.SetPolyconic(r4, r3, e5, n6);
        break;
    case SimpleKind::Stereographic:
        srs.SetStereographic(r4, r3, 1, e5, n6);
        break;
    case SimpleKind::PolarStereographic:
        srs.SetPS(r4, r3, numberRow(7), e5, n6);
        break;
    case SimpleKind::TransverseMercator:
        srs.SetTM(r4, r3, numberRow(7), e5, n6);
        break;
    case SimpleKind::TransverseCylindricalEqualArea:
        // GDAL has no setter of its own for this projection.
        srs.SetProjection("Transverse_Cylindrical_Equal_Area");
        srs.SetNormProjParm(SRS_PP_LATITUDE_OF_ORIGIN, r4);
        srs.SetNormProjParm(SRS_PP_CENTRAL_MERIDIAN, r3);
        srs.SetNormProjParm(SRS_PP_SCALE_FACTOR, numberRow(7));
        srs.SetNormProjParm(SRS_PP_FALSE_EASTING, e5);
        srs.SetNormProjParm(SRS_PP_FALSE_NORTHING, n6);
        break;
    default:
        // The meridian panel: central meridian, false easting, false northing.
        {
            const double meridian = meridianRow(), easting = numberRow(4), northing = numberRow(5);
            switch (choices_.kind) {
            case SimpleKind::EckertIV:
                srs.SetEckertIV(meridian, easting, northing);
                break;
            case SimpleKind::EckertVI:
                srs.SetEckertVI(meridian, easting, northing);
                break;
            case SimpleKind::MillerCylindrical:
                srs.SetMC(0, meridian, easting, northing);
                break;
            case SimpleKind::Mollweide:
                srs.SetMollweide(meridian, easting, northing);
                break;
            case SimpleKind::Sinusoidal:
                srs.SetSinusoidal(meridian, easting, northing);
                break;
            case SimpleKind::VanDerGrinten:
                srs.SetVDG(meridian, easting, northing);
                break;
            default:
                break;
            }
        }
    }
}

// ---- State Plane

void SimpleSystemBuilder::buildStatePlane(const char* datum, OGRSpatialReference& srs) {
    if (!setStatePlaneZone(choices_.zoneDescription, datum, choices_.unitsPosition, srs))
        error_ += invalidZoneText(choices_.zoneDescription);
}

bool SimpleSystemBuilder::setStatePlaneZone(const wxString& zoneDescription, const char* datum, int unitsPosition,
                                            OGRSpatialReference& srs) {
    std::vector<int> fipsCodes, epsgCodes;
    if (!geokit::CtEngine::statePlaneCodes(geokit::String(zoneDescription.utf8_string().c_str()), datum, fipsCodes,
                                           epsgCodes))
        return false;
    const int zone = fipsCodes.front();
    const bool nad83 = std::string(datum) == "NAD83";
    const SimpleUnit& chosen = unitsPosition == kUnitsFeet         ? kSimpleUnits[kUnitsFeet]
                               : unitsPosition == kUnitsSurveyFeet ? kSimpleUnits[kUnitsSurveyFeet]
                                                                   : kSimpleUnits[kUnitsMeters];
    const geokit::CoordSys zoneSystem(toolkit::String::format("EPSG:%d", epsgCodes.front()));
    const toolkit::Unit& zoneUnit = zoneSystem.def() ? zoneSystem.def()->unit : toolkit::Unit::none();
    const toolkit::Unit& nativeUnit = zoneUnit == toolkit::Unit::none() ? toolkit::Unit::meter() : zoneUnit;
    const geokit::QuietGdal quiet;
    if (chosen.unit() == nativeUnit)
        return srs.SetStatePlane(zone, nad83 ? TRUE : FALSE) == OGRERR_NONE;
    return srs.SetStatePlane(zone, nad83 ? TRUE : FALSE, chosen.srsName, chosen.unit().factor()) == OGRERR_NONE;
}

// ---- The datum

bool SimpleSystemBuilder::fixedDatum(int position, OGRSpatialReference& datum) {
    const SimpleFixedDatum& fixed = kSimpleFixedDatums[static_cast<std::size_t>(position)];
    OGRErr made = OGRERR_FAILURE;
    if (fixed.userInput)
        made = datum.SetFromUserInput(fixed.userInput, OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get());
    else if (fixed.wellKnownName)
        made = datum.SetWellKnownGeogCS(fixed.wellKnownName);
    else
        made = datum.importFromEPSG(fixed.epsgCode);
    if (made != OGRERR_NONE)
        return false;
    if (fixed.zeroShift)
        datum.SetTOWGS84(0, 0, 0);
    else if (fixed.shiftCode)
        applyShift(fixed.shiftCode, fixed.shiftCount, datum);
    return true;
}

// A catalogue entry: the EPSG system of the code's part before its first
// '-', shifted by all seven values stored for the whole code.
bool SimpleSystemBuilder::catalogueDatum(OGRSpatialReference& datum) {
    const wxString code = entryCode(choices_.datumEntry);
    const int epsg = epsgCodeOfDatum(code);
    if (epsg <= 0 || datum.importFromEPSG(epsg) != OGRERR_NONE || !datum.IsGeographic())
        return false;
    applyShift(code.utf8_string().c_str(), 7, datum);
    return true;
}

void SimpleSystemBuilder::setDatum(OGRSpatialReference& srs) {
    const geokit::QuietGdal quiet;
    const std::unique_ptr<OGRSpatialReference> datum = geokit::newSrs();
    const int position = choices_.datumPosition;
    const bool made = position < 0                                          ? false
                      : position < static_cast<int>(kSimpleFixedDatumCount) ? fixedDatum(position, *datum)
                                                                            : catalogueDatum(*datum);
    if (!made) {
        error_ += invalidDatumText(choices_.datumEntry);
        return;
    }
    if (srs.IsProjected()) {
        // GDAL turns a projected system that carries a shift into the copied
        // geographic one: the old shift goes first (the datum brings its own).
        geokit::dropTowgs84(srs);
        srs.CopyGeogCSFrom(datum.get());
    } else {
        srs = *datum; // the datum alone makes the system
    }
}

// ---- Units and name

// The rows' false easting and northing are taken in the chosen unit. The
// grids whose false origin is fixed in metres (UTM, UPS and the two national
// grids) keep their origin: their parameters are converted into the unit, so
// that a UTM zone in feet is still that zone.
void SimpleSystemBuilder::applyUnits(OGRSpatialReference& srs) {
    const SimpleUnit* unit = simpleUnitAt(choices_.unitsPosition);
    if (!unit)
        return;
    const geokit::QuietGdal quiet;
    if (hasFixedFalseOrigin(choices_.kind))
        srs.SetLinearUnitsAndUpdateParameters(unit->srsName, unit->meters);
    else
        srs.SetLinearUnits(unit->srsName, unit->meters);
}

void SimpleSystemBuilder::nameUnnamedProjection(OGRSpatialReference& srs) {
    if (!srs.IsProjected())
        return;
    const char* name = srs.GetAttrValue("PROJCS");
    if (!name || std::string(name) != "unnamed")
        return;
    const geokit::QuietGdal quiet;
    const geokit::String datum = geokit::attr(srs, "DATUM");
    const geokit::String projection = geokit::attr(srs, "PROJECTION");
    const std::string newName = std::string(datum.c_str()) + " / " + projection.c_str();
    setProjectedName(srs, newName.c_str());
}

// ---- All steps

SimpleBuildResult SimpleSystemBuilder::build() {
    error_.clear();
    const std::unique_ptr<OGRSpatialReference> srs = geokit::newSrs();
    buildSpatialReference(*srs);
    if (!pdf_ && !srs->IsLocal())
        setDatum(*srs);
    nameUnnamedProjection(*srs);
    if (!srs->IsGeographic())
        applyUnits(*srs);
    if (!error_.empty())
        return {wxString(), error_};
    if (pdf_)
        return {"PDF", wxString()};
    const geokit::QuietGdal quiet;
    return {gridPrefix_ + toWkt(*srs), wxString()};
}

SimpleBuildResult buildSimpleSystem(const SimpleChoices& choices) {
    return SimpleSystemBuilder(choices).build();
}

} // namespace vantorel::coordsel
