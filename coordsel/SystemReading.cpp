/*
 * Turns a parsed spatial reference, or single names and numbers out of its WKT, into the names,
 * unit entries and number texts the Custom page works with. readProjection tries PerspectiveSystem
 * first and otherwise takes the name and unit from the WKT nodes; its result fetches parameters on
 * demand through a stored function, which parameterText formats in the same way as projParmText.
 * For shifts, operationMatchesShift asks shiftParameterCount how many values have to agree. No
 * state is kept between calls.
 */
#include "coordsel/SystemReading.h"

#include "coordsel/CustomSystemRules.h"
#include "coordsel/PerspectiveSystem.h"
#include "toolkit/NumberText.h"

#include <ogr_spatialref.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace vantorel::coordsel {

namespace {

std::string upperAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The limit itself is outside: 1e-6 does not count as zero, and neither does NaN, because the
// comparison is then false.
bool nearZero(double value) {
    return std::fabs(value) < kShiftTolerance;
}

// The name of the root's linear UNIT, or empty.
std::string rootUnitName(const OGRSpatialReference& srs) {
    const OGR_SRSNode* root = srs.GetRoot();
    // FindChild looks at direct children of the root, so the angular UNIT nested in a PROJCS's
    // GEOGCS is not picked up.
    const int unit = root ? root->FindChild("UNIT") : -1;
    if (unit < 0 || root->GetChild(unit)->GetChildCount() < 1)
        return std::string();
    return root->GetChild(unit)->GetChild(0)->GetValue();
}

} // namespace

std::string blanksForUnderscores(std::string wktName) {
    std::replace(wktName.begin(), wktName.end(), '_', ' ');
    return wktName;
}

std::string catalogueDatumName(const std::string& wktDatumName) {
    const std::string name = blanksForUnderscores(wktDatumName);
    // GDAL's short names of datums the catalogue lists under their long or
    // parenthesised names.
    static const struct {
        const char* gdal;
        const char* catalogue;
    } kRenamings[] = {
        {"WGS 1984", "World Geodetic System 1984"},
        {"WGS 1972", "World Geodetic System 1972"},
        {"Kertau RSO", "Kertau (RSO)"},
    };
    // The blanks are already in place here: "WGS_1984" arrives as "WGS 1984" and leaves as "World
    // Geodetic System 1984", while "European_Datum_1950" falls through as "European Datum 1950".
    for (const auto& renaming : kRenamings)
        if (name == renaming.gdal)
            return renaming.catalogue;
    return name;
}

std::string unitEntryForWktUnit(const std::string& wktUnitName) {
    // Compared exactly: the ESRI spelling.
    if (wktUnitName == "Foot_US")
        return "Survey Feet";
    // From here on case does not matter: "metre" and "METRE" both give "Meter". A name without a
    // row, such as "FOOT_US", is returned in its own spelling, not in capitals.
    const std::string upper = upperAscii(wktUnitName);
    static const struct {
        const char* wktUpper;
        const char* entry;
    } kUnits[] = {
        {"SURVEY FEET", "Survey Feet"},
        {"US FEET", "Survey Feet"},
        {"U.S. SURVEY FEET", "Survey Feet"},
        {"U.S. FOOT", "Survey Feet"},
        {"US SURVEY FOOT", "Survey Feet"},
        {"METRE", "Meter"},
        {"KILOMETRE", "Kilometer"},
        {"FOOT (INTERNATIONAL)", "Feet"},
        // GDAL 3's name of the international foot, and the name the
        // selector's own unit rule writes for it.
        {"FOOT", "Feet"},
    };
    for (const auto& unit : kUnits)
        if (upper == unit.wktUpper)
            return unit.entry;
    return wktUnitName;
}

wxString projParmText(const OGRSpatialReference& srs, const char* key) {
    return formatParameter(srs.GetProjParm(key, 0.0));
}

wxString ProjectionRead::parameterText(const char* key) const {
    return formatParameter(parameter ? parameter(key) : 0.0);
}

ProjectionRead readProjection(const OGRSpatialReference& srs) {
    ProjectionRead read;
    // Shared, because the function stored in the result must keep the object alive after this call
    // returns, also when the result is copied.
    auto perspective = std::make_shared<PerspectiveSystem>();
    if (perspective->read(srs)) {
        read.wktName = blanksForUnderscores(kPerspectiveWktProjection);
        read.unitName = perspective->unitName();
        read.parameter = [perspective](const char* key) { return perspective->parameter(key); };
        return read;
    }
    const char* projection = srs.GetAttrValue("PROJECTION");
    read.wktName = projection ? blanksForUnderscores(projection) : std::string();
    read.unitName = rootUnitName(srs);
    // Captures the caller's object by reference, so a temporary passed as srs would leave this
    // function dangling.
    read.parameter = [&srs](const char* key) { return srs.GetProjParm(key, 0.0); };
    return read;
}

int shiftParameterCount(const Wgs84Shift& shift) {
    // Skips the three translations: {-87, -98, -121, 0, 0, 0, 0} gives 3, and a single rotation of
    // 0.5 makes it 7.
    return std::all_of(shift.begin() + 3, shift.end(), nearZero) ? 3 : 7;
}

bool operationMatchesShift(const toolkit::StringVec& operationValues, const Wgs84Shift& shift) {
    const int count = shiftParameterCount(shift);
    // The counts must agree before values are compared, which also keeps the index below within
    // operationValues.
    if (static_cast<int>(operationValues.count()) != count)
        return false;
    for (int i = 0; i < count; ++i) {
        double value = 0;
        // Written as a negated "less than" so that a NaN on either side is a mismatch.
        if (!readParameter(wxString::FromUTF8(operationValues[i].c_str()), value) ||
            !(std::fabs(value - shift[i]) < kShiftTolerance))
            return false;
    }
    return true;
}

wxString shiftFieldText(double value) {
    // Large enough for any finite double: up to 309 digits before the point, plus sign, point,
    // eight decimals and the terminator.
    char text[512];
    toolkit::sprintfC(text, "%.8f", value);
    return wxString::FromUTF8(text);
}

} // namespace vantorel::coordsel
