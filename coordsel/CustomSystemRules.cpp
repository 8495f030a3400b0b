/*
 * Composes and edits coordinate systems for the Custom page without touching a control. Each
 * editing rule takes a system as text, parses it afresh, changes one aspect of it (projection
 * parameters, zone, pole, linear unit or WGS 84 shift) and returns two texts, the changed system
 * and its display form. Nothing is kept between calls, so a caller passes the latest text and
 * stores the one it gets back. Row and zone texts come in by reference and are corrected in place,
 * for the caller to show again. A newly chosen projection works on an object the caller owns
 * instead, which can then be renamed after its projection and datum.
 */
#include "coordsel/CustomSystemRules.h"
#include "coordsel/PerspectiveSystem.h"
#include "coordsel/ProjectionList.h"

#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "geokit/CoordSys.h"
#include "geokit/CoordSysGdal.h"
#include "geokit/CoordText.h"
#include "geokit/DatumShift.h"
#include "guikit/FullWidth.h"
#include "toolkit/NumberText.h"
#include "toolkit/Unit.h"

#include <ogr_spatialref.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace vantorel::coordsel {

namespace {

// The Universal Polar Stereographic definition: polar stereographic at the
// pole, scale 0.994, false easting and northing 2000000 metres.
constexpr double kUpsScale = 0.994;
constexpr double kUpsFalseOrigin = 2000000;

// A system text read as WKT; a text GDAL cannot read leaves an empty system.
void readRuleSystem(const wxString& text, OGRSpatialReference& srs) {
    const std::string utf8 = text.utf8_string();
    // An empty text never reaches GDAL's parser. Clearing after a failed import keeps a partly
    // read system from being edited as if it were whole.
    if (utf8.empty() || srs.importFromWkt(utf8.c_str()) != OGRERR_NONE)
        srs.Clear();
}

// Both texts come from the same object, so they describe the same system: one-line text first,
// indented text second.
RuleResult ruleResultOf(const OGRSpatialReference& srs) {
    return {toWkt(srs), toPrettyWkt(srs)};
}

// The root's own AUTHORITY goes: an edited system is no longer the one the
// code names.
void removeRootAuthority(OGRSpatialReference& srs) {
    OGR_SRSNode* root = srs.GetRoot();
    if (!root)
        return;
    // Removing a child shifts the ones behind it, so the search starts again after each removal
    // and ends when FindChild gives -1. Only direct children of the root are looked at; the codes
    // of the datum, the spheroid and the units stay.
    for (int child = root->FindChild("AUTHORITY"); child >= 0; child = root->FindChild("AUTHORITY"))
        root->DestroyChild(child);
}

// WKT spells projections with underscores and the layout lookup takes blanks:
// "Transverse_Mercator" becomes "Transverse Mercator". A system without a PROJECTION node gives an
// empty name.
std::string projectionName(const OGRSpatialReference& srs) {
    const char* value = srs.GetAttrValue("PROJECTION");
    std::string name = value ? value : "";
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return name;
}

wxString wxTextOf(const toolkit::String& text) {
    return wxString::FromUTF8(text.c_str());
}

// The system's indented WKT: CoordSys's, or where that is GDAL's WKT 2
// of a perspective system, the selector's WKT 1 of it.
wxString selectorPrettyWkt(const geokit::CoordSys& system) {
    const std::string text = system.toWkt(true).c_str();
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    // A text that GDAL cannot read back is passed on as it came, so the caller still has something
    // to show.
    if (isWkt1Text(text) || !readSystemText(srs, text))
        return wxString::FromUTF8(text);
    return toPrettyWkt(srs);
}

bool isBonne(const ParameterLayout& layout) {
    return std::string(layout.listName) == "Bonne";
}

// Bonne's first standard parallel of 0 (to within 2e-9) stands for 60: the
// projection is undefined on the equator.
bool isBonneZero(double value) {
    // The window lies on one side of zero: 0 and 2e-9 are both 1e-9 away from its centre and count
    // as zero, while -1e-9 is 2e-9 away and is kept as a value.
    return std::fabs(value - 1e-9) <= 1e-9;
}

// Runs every latitude and longitude check of the layout's rows.
void correctRows(const ParameterLayout& layout, RowTexts& rows) {
    for (int i = 0; i < layout.rowCount; ++i) {
        if (layout.rows[i].check == RowCheck::Latitude)
            correctLatitudeText(rows[i]);
        else if (layout.rows[i].check == RowCheck::Longitude)
            correctLongitudeText(rows[i]);
    }
}

// Each row with a key, read as a number, given to `set` under its key.
void writeRows(const ParameterLayout& layout, RowTexts& rows, const std::function<void(const char*, double)>& set) {
    for (int i = 0; i < layout.rowCount; ++i) {
        const char* key = layout.rows[i].key;
        // A row without a key has no GDAL parameter of its own and is left out here.
        if (!key)
            continue;
        // A text that is no number counts as 0, so for Bonne an unreadable first row ends as 60
        // too. The row's text is rewritten along with the value, so that the field and the system
        // agree.
        double value = parseParameter(rows[i]);
        if (i == 0 && isBonne(layout) && isBonneZero(value)) {
            value = 60;
            rows[0] = wxTextOf(geokit::formatNumber(16, true, value));
        }
        set(key, value);
    }
}

// The perspective's rows go into its parameters, from which the system is
// written again: GDAL holds no WKT 1 parameters of it to set.
void writePerspectiveRows(PerspectiveSystem& perspective, RowTexts& rows, OGRSpatialReference& srs) {
    const ParameterLayout* layout = layoutForListName(kPerspectiveEntry);
    if (!layout)
        return;
    // The correction has to come first, because writeRows reads its numbers from these same texts:
    // a latitude row of 95 must already be 90 when it is stored.
    correctRows(*layout, rows);
    writeRows(*layout, rows, [&perspective](const char* key, double value) { perspective.setParameter(key, value); });
    // The parameters only live in the perspective object until this call; without it srs would
    // keep its old values.
    perspective.store(srs);
}

// Corrects a text that is no angle or lies beyond the limit; the paired
// angle of the reader is "0.0".
bool correctAngleText(wxString& text, bool latitude, double limit) {
    const std::string folded = guikit::foldFullWidth(text).utf8_string();
    double longitude = 0;
    double latitudeValue = 0;
    // The reader takes a longitude text and a latitude text together. Giving "0.0" for the other
    // one means that a failure can only come from the text being checked.
    const bool read = latitude ? geokit::parseAngle("0.0", folded.c_str(), longitude, latitudeValue, true)
                               : geokit::parseAngle(folded.c_str(), "0.0", longitude, latitudeValue, true);
    const double value = latitude ? latitudeValue : longitude;
    // With a limit of 90, a text of 95 is replaced by 90 and -120 by -90, while an unreadable one
    // becomes "-0.0". The limits themselves are accepted. A text in range is not touched and gives
    // false, so a caller can tell whether the field needs rewriting.
    wxString corrected;
    if (!read)
        corrected = "-0.0";
    else if (value < -limit)
        corrected = wxString::FromUTF8(geokit::formatNumber(0, false, -limit).c_str());
    else if (value > limit)
        corrected = wxString::FromUTF8(geokit::formatNumber(0, false, limit).c_str());
    else
        return false;
    text = corrected;
    return true;
}

// The cases must keep the order of the unit list whose position unitRule receives. Another
// position, such as -1 for no selection, gives no unit, and the system then keeps the one it has.
const toolkit::Unit* unitAt(int position) {
    switch (position) {
    case 0:
        return &toolkit::Unit::foot();
    case 1:
        return &toolkit::Unit::kilometer();
    case 2:
        return &toolkit::Unit::meter();
    case 3:
        return &toolkit::Unit::mile();
    case 4:
        return &toolkit::Unit::nauticalMile();
    case 5:
        return &toolkit::Unit::usSurveyFoot();
    default:
        return nullptr;
    }
}

// Entries whose system is a text of its own.
struct PseudoEntry {
    const char* entry;
    const char* text;
};
// Texts that end in a colon are only prefixes, to be followed by a system's WKT. The British grid,
// PDF and model texts are complete as they stand.
const PseudoEntry kPseudoEntries[] = {
    {kEntryModel, kModelSystemText},
    {kEntryPdf, kPdfSystemText},
    {kEntryBritishGrid, "BNG:EPSG:4277"},
    {kEntryGeoref, "GEOREF:"},
    {kEntryMgrs, "MGRS:"},
    {kEntryUsng, "USNG:"},
    {kEntryUtmDynamicZone, "Dynamic Zone UTM:"},
};

// The projections, each with GDAL's setter and the entry's defaults.
using Setter = OGRErr (*)(OGRSpatialReference&);
// The lambdas in the table capture nothing, so they convert to this plain function pointer.
struct ProjectionSetter {
    const char* entry;
    Setter set;
};
// Standard parallels come first in GDAL's argument lists, then the centre, the scale where there
// is one, and the false easting and northing last: Albers gets parallels 29.5 and 45.5 and zeros
// for the rest. Scales start at 1, since 0 would shrink the map to a point. An entry must match
// the list's untranslated name letter for letter, or buildCustomSystem answers Unknown.
const ProjectionSetter kSetters[] = {
    {"Albers Equal Area Conic", [](OGRSpatialReference& s) { return s.SetACEA(29.5, 45.5, 0, 0, 0, 0); }},
    {"Azimuthal Equidistant", [](OGRSpatialReference& s) { return s.SetAE(0, 0, 0, 0); }},
    {"Bonne", [](OGRSpatialReference& s) { return s.SetBonne(60, 0, 0, 0); }},
    {"Cylindrical Equal Area", [](OGRSpatialReference& s) { return s.SetCEA(0, 0, 0, 0); }},
    {"Cassini Soldner", [](OGRSpatialReference& s) { return s.SetCS(0, 0, 0, 0); }},
    {"Equidistant Conic", [](OGRSpatialReference& s) { return s.SetEC(29.5, 45.5, 0, 0, 0, 0); }},
    {"Eckert IV", [](OGRSpatialReference& s) { return s.SetEckertIV(0, 0, 0); }},
    {"Eckert VI", [](OGRSpatialReference& s) { return s.SetEckertVI(0, 0, 0); }},
    {"Equidistant Cylindrical", [](OGRSpatialReference& s) { return s.SetEquirectangular(0, 0, 0, 0); }},
    {"Gall Stereographic", [](OGRSpatialReference& s) { return s.SetGS(0, 0, 0); }},
    {"Geostationary Satellite", [](OGRSpatialReference& s) { return s.SetGEOS(0, 0, 0, 0); }},
    {"Gnomonic", [](OGRSpatialReference& s) { return s.SetGnomonic(0, 0, 0, 0); }},
    {"Goode Homolosine", [](OGRSpatialReference& s) { return s.SetGH(0, 0, 0); }},
    {"Hotine Oblique Mercator", [](OGRSpatialReference& s) { return s.SetHOM(0, 0, 0, 0, 1, 0, 0); }},
    {"Hotine Oblique Mercator 2 Point",
     [](OGRSpatialReference& s) { return s.SetHOM2PNO(0, 30, 90, -30, -90, 1, 0, 0); }},
    {"Krovak", [](OGRSpatialReference& s) { return s.SetKrovak(0, 0, 0, 0, 1, 0, 0); }},
    {"Lambert Azimuthal Equal Area", [](OGRSpatialReference& s) { return s.SetLAEA(0, 0, 0, 0); }},
    {"Lambert Conformal Conic", [](OGRSpatialReference& s) { return s.SetLCC(30, 45, 0, 0, 0, 0); }},
    {"Lambert Conformal Conic 1 Standard Parallel", [](OGRSpatialReference& s) { return s.SetLCC1SP(10, 0, 1, 0, 0); }},
    {"Lambert Conformal Conic (Belgium)", [](OGRSpatialReference& s) { return s.SetLCCB(30, 45, 0, 0, 0, 0); }},
    {"Miller Cylindrical", [](OGRSpatialReference& s) { return s.SetMC(0, 0, 0, 0); }},
    {"Mercator 1SP", [](OGRSpatialReference& s) { return s.SetMercator(0, 0, 1, 0, 0); }},
    {"Mercator 2SP", [](OGRSpatialReference& s) { return s.SetMercator2SP(0, 0, 0, 0, 0); }},
    {"Mollweide", [](OGRSpatialReference& s) { return s.SetMollweide(0, 0, 0); }},
    {"Oblique Stereographic", [](OGRSpatialReference& s) { return s.SetOS(0, 0, 1, 0, 0); }},
    {"Orthographic", [](OGRSpatialReference& s) { return s.SetOrthographic(0, 0, 0, 0); }},
    {"Polyconic", [](OGRSpatialReference& s) { return s.SetPolyconic(0, 0, 0, 0); }},
    {"Polar Stereographic", [](OGRSpatialReference& s) { return s.SetPS(0, 0, 1, 0, 0); }},
    {"Robinson", [](OGRSpatialReference& s) { return s.SetRobinson(0, 0, 0); }},
    {"Sinusoidal", [](OGRSpatialReference& s) { return s.SetSinusoidal(0, 0, 0); }},
    {"Stereographic", [](OGRSpatialReference& s) { return s.SetStereographic(0, 0, 1, 0, 0); }},
    {"Swiss Oblique Cylindrical", [](OGRSpatialReference& s) { return s.SetSOC(0, 0, 0, 0); }},
    {"Transverse Mercator", [](OGRSpatialReference& s) { return s.SetTM(0, 0, 1, 0, 0); }},
    {"Two Point Equidistant", [](OGRSpatialReference& s) { return s.SetTPED(0, 0, 0, 0, 0, 0); }},
    {"Universal Polar Stereographic", [](OGRSpatialReference& s) { return setUniversalPolarStereographic(s, true); }},
    {"Universal Transverse Mercator (Fixed Zone)", [](OGRSpatialReference& s) { return s.SetUTM(1, TRUE); }},
    {"VanderGrinten", [](OGRSpatialReference& s) { return s.SetVDG(0, 0, 0); }},
    // Centre 0, 0, viewpoint 1 metre up (GDAL's height of the topocentric
    // origin is always 0 here), no false origin.
    {kPerspectiveEntry, [](OGRSpatialReference& s) { return s.SetVerticalPerspective(0, 0, 0, 1, 0, 0); }},
};

} // namespace

// The outcome tells the caller what has become of `system`. It is untouched for NoProjection,
// PseudoSystem and Unknown, replaced outright for LocalSystem and NewZealand, and given a
// projection over its existing geographic part for Projection. Only a pseudo-system comes with a
// text.
BuiltSystem buildCustomSystem(const std::string& entry, OGRSpatialReference& system) {
    const geokit::QuietGdal quiet;
    if (entry == "None")
        return {BuildOutcome::NoProjection, wxString()};
    for (const PseudoEntry& pseudo : kPseudoEntries)
        if (entry == pseudo.entry)
            return {BuildOutcome::PseudoSystem, wxString::FromUTF8(pseudo.text)};
    if (entry == "Local Cartesian") {
        // A local system has no datum, so the geographic part the caller prepared is dropped.
        system.Clear();
        system.SetLocalCS("Local Coordinate System");
        return {BuildOutcome::LocalSystem, wxString()};
    }
    // This grid is read whole from the EPSG catalogue and brings its own datum, which replaces the
    // one the caller had chosen.
    if (entry == "New Zealand Map Grid") {
        system.Clear();
        system.importFromEPSG(27200);
        return {BuildOutcome::NewZealand, wxString()};
    }
    for (const ProjectionSetter& setter : kSetters)
        if (entry == setter.entry) {
            // A setter that refuses its values leaves the system as GDAL
            // leaves it; the shift check judges the result.
            setter.set(system);
            return {BuildOutcome::Projection, wxString()};
        }
    return {BuildOutcome::Unknown, wxString()};
}

// The name is built from the WKT's own spellings: projection "Transverse_Mercator" on datum
// "WGS_1984" becomes "Transverse_Mercator / WGS_1984". Without a datum the projection stands
// alone. Geographic and local systems keep their names.
void renameProjectedSystem(OGRSpatialReference& system) {
    const geokit::QuietGdal quiet;
    if (!system.IsProjected())
        return;
    // The perspective is tried first because GDAL holds no WKT 1 projection name for it that the
    // general way below could read.
    PerspectiveSystem perspective;
    if (perspective.read(system)) {
        // Named as its WKT 1 names projection and datum.
        const char* datum = perspective.geographicPart().GetAttrValue("DATUM");
        perspective.setName(kPerspectiveWktProjection + (datum ? std::string(" / ") + datum : ""));
        perspective.store(system);
        return;
    }
    const char* projection = system.GetAttrValue("PROJECTION");
    const char* datum = system.GetAttrValue("DATUM");
    std::string name = projection ? projection : "";
    if (datum)
        name += std::string(" / ") + datum;
    setProjectedName(system, name.c_str());
}

// The result is GDAL's error code, 0 on success. The false origin is given in metres.
int setUniversalPolarStereographic(OGRSpatialReference& system, bool north) {
    return system.SetPS(north ? 90 : -90, 0, kUpsScale, kUpsFalseOrigin, kUpsFalseOrigin);
}

bool isUniversalPolarStereographic(const OGRSpatialReference& system) {
    // The units are converted on a copy, so the caller's system keeps its own. In metres the false
    // origin can be compared with 2000000 whatever unit the system uses. The comparisons are
    // exact: a scale of 0.9941 is already another projection.
    const std::unique_ptr<OGRSpatialReference> metric(system.Clone());
    metric->SetLinearUnitsAndUpdateParameters(SRS_UL_METER, 1);
    const double latitude = metric->GetProjParm(SRS_PP_LATITUDE_OF_ORIGIN);
    return (latitude == 90 || latitude == -90) && metric->GetProjParm(SRS_PP_CENTRAL_MERIDIAN) == 0 &&
           metric->GetProjParm(SRS_PP_SCALE_FACTOR) == kUpsScale &&
           metric->GetProjParm(SRS_PP_FALSE_EASTING) == kUpsFalseOrigin &&
           metric->GetProjParm(SRS_PP_FALSE_NORTHING) == kUpsFalseOrigin;
}

void setProjectedName(OGRSpatialReference& system, const char* name) {
    const geokit::QuietGdal quiet;
    // GDAL renames a system with a TOWGS84 into one without projection or
    // datum: the shift comes off for the renaming and goes back on after.
    std::array<double, 7> shift{};
    // Only a system that had a shift gets one back. Restoring it unconditionally would write seven
    // zeros into a system that never had a TOWGS84.
    const bool shifted = system.GetTOWGS84(shift.data(), 7) == OGRERR_NONE;
    if (shifted)
        geokit::dropTowgs84(system);
    system.SetProjCS(name);
    if (shifted)
        system.SetTOWGS84(shift[0], shift[1], shift[2], shift[3], shift[4], shift[5], shift[6]);
}

// The rows are matched to the projection found in the text, not to the list's selection, so the
// text must already hold the chosen projection. If no layout fits, the rows stay as they are and
// the system only loses its root code.
RuleResult projectionToWkt(const wxString& systemText, RowTexts& rows) {
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    readRuleSystem(systemText, srs);
    PerspectiveSystem perspective;
    if (perspective.read(srs)) {
        writePerspectiveRows(perspective, rows, srs);
    } else if (const ParameterLayout* layout = layoutForWktName(projectionName(srs))) {
        correctRows(*layout, rows);
        writeRows(*layout, rows, [&srs](const char* key, double value) { srs.SetProjParm(key, value); });
    }
    removeRootAuthority(srs);
    return ruleResultOf(srs);
}

RuleResult utmRule(const wxString& systemText, wxString& zoneText, bool north) {
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    readRuleSystem(systemText, srs);
    long zone = 0;
    // A text that is no whole number is treated as zone 0, which the range check below turns into
    // 1.
    if (!guikit::parseLongFolded(zoneText, &zone))
        zone = 0;
    // UTM has zones 1 to 60: "75" becomes 60, "0" and "-3" become 1. The text is rewritten only
    // when the zone was out of range, so a valid entry is left as typed.
    if (zone >= 61) {
        zone = 60;
        zoneText = "60";
    } else if (zone <= 0) {
        zone = 1;
        zoneText = "1";
    }
    srs.SetUTM(static_cast<int>(zone), north ? TRUE : FALSE);
    return ruleResultOf(srs);
}

RuleResult upsRule(const wxString& systemText, bool north) {
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    // With no system yet, WGS 84 supplies the geographic part that the projection needs.
    if (systemText.empty())
        srs.importFromEPSG(4326);
    else
        readRuleSystem(systemText, srs);
    setUniversalPolarStereographic(srs, north);
    return ruleResultOf(srs);
}

RuleResult unitRule(const wxString& systemText, int unitPosition) {
    if (systemText.empty())
        return {systemText, systemText};
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    readRuleSystem(systemText, srs);
    // This call changes the unit but converts no parameter: a false easting of 500000 metres
    // becomes 500000 feet. The numbers in the rows therefore stay as typed and are read in the new
    // unit.
    if (const toolkit::Unit* unit = unitAt(unitPosition))
        srs.SetLinearUnits(unit->name().c_str(), unit->factor());
    removeRootAuthority(srs);
    const wxString text = toWkt(srs);
    return {text, text};
}

// The values come in TOWGS84 order: three translations, three rotations, then the scale
// difference. Both returned texts are the same indented WKT behind its grid prefix, so the
// system's text itself gains line breaks here.
RuleResult applyTransformationFields(const wxString& systemText, const std::array<double, 7>& values) {
    const std::string selectorText = systemText.utf8_string();
    const wxString prefix = wxString::FromUTF8(gridPrefixOf(selectorText));
    const std::string system = systemTextOf(selectorText);
    geokit::CoordSys coordSys(system.c_str());
    // When there is no readable system behind the prefix, the prefix alone is returned: "MGRS:"
    // stays "MGRS:", and an unreadable text without a prefix becomes empty.
    wxString text = prefix;
    if (!system.empty() && !coordSys.error()) {
        geokit::DatumShift shift;
        shift.dx = values[0];
        shift.dy = values[1];
        shift.dz = values[2];
        shift.rx = values[3];
        shift.ry = values[4];
        shift.rz = values[5];
        shift.scale = values[6];
        shift.count = 7;
        if (shift.applyTo(coordSys, 7))
            text += selectorPrettyWkt(coordSys);
        else
            text = systemText; // GDAL refused the shift: the system stays as it was
    }
    return {text, text};
}

RuleResult removeWgs84Shift(const wxString& systemText, bool displayMode) {
    // This text is no WKT; reading it as a system would fail and its name would be lost.
    if (displayMode && systemText == kPdfSystemText)
        return {systemText, systemText};
    wxString prefix;
    if (displayMode)
        for (const GridPrefix& grid : kGridPrefixes)
            if (systemText.StartsWith(grid.prefix)) {
                prefix = grid.prefix;
                break;
            }
    const geokit::QuietGdal quiet;
    OGRSpatialReference srs;
    // The prefix is cut off before reading, since GDAL knows only the WKT behind it. Without a
    // prefix its length is 0 and the whole text is read.
    if (!readSystemText(srs, systemText.Mid(prefix.length()).utf8_string()))
        srs.Clear();
    // The shift belongs to the datum, so it is dropped from the geographic part, which also
    // reaches the datum of a perspective system.
    changeGeographicPart(srs, [](OGRSpatialReference& part) {
        geokit::dropTowgs84(part);
        return true;
    });
    // The grid prefix goes back in front of the system's text; the indented text is returned
    // without it.
    return {prefix + toWkt(srs), toPrettyWkt(srs)};
}

bool correctLatitudeText(wxString& text) {
    return correctAngleText(text, true, 90);
}

bool correctLongitudeText(wxString& text) {
    // The wide limit admits both ways of counting longitude, -180 to 180 and 0 to 360: 270 is kept
    // as typed, 400 becomes 360.
    return correctAngleText(text, false, 360);
}

namespace {

// A number with an exponent ("-6.0e-05"), as the catalogue writes its
// small values: only digits, signs, a point, an exponent mark and blanks,
// read whole and finite.
bool readExponentNumber(const std::string& text, double& value) {
    // The C number reader also takes words such as "inf" and "nan" and hexadecimal numbers; this
    // check of the characters turns them away beforehand.
    if (text.find_first_not_of("0123456789+-.eE ") != std::string::npos)
        return false;
    char* end = nullptr;
    value = toolkit::strtodSafe(text.c_str(), end);
    if (end == text.c_str())
        return false;
    while (*end == ' ')
        ++end;
    // Anything left after the trailing blanks, as in "1.5 2", makes the text no number, and so
    // does a value too large for a double.
    return *end == '\0' && std::isfinite(value);
}

} // namespace

bool readParameter(const wxString& text, double& value) {
    const std::string folded = guikit::foldFullWidth(text).utf8_string();
    // The exponent form is tried only after the ordinary reader has refused the text. The value is
    // meaningful only when the result is true.
    return geokit::parseNumber(folded.c_str(), value) || readExponentNumber(folded, value);
}

double parseParameter(const wxString& text) {
    double value = 0;
    return readParameter(text, value) ? value : 0;
}

wxString formatParameter(double value) {
    constexpr int kDecimals = 14;
    return wxString::FromUTF8(geokit::formatNumber(kDecimals, true, value).c_str());
}

} // namespace vantorel::coordsel
