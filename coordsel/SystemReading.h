#pragma once
// The rules of reading a system back into the selector's Custom page, as
// plain functions: the datum name the datum list shows for a WKT DATUM, the
// units entry for a WKT UNIT, a projection parameter's row text, and how a
// TOWGS84 shift read in is matched against the catalogue's operations and
// shown when none matches. Numbers are written with '.' whatever the
// locale. Any thread (GDAL reads only).

#include "toolkit/StringVec.h"

#include <wx/string.h>

#include <array>
#include <functional>
#include <string>

class OGRSpatialReference;

namespace vantorel::coordsel {

// A TOWGS84 shift: dx, dy, dz (metres), rx, ry, rz (arc-seconds), ds (ppm).
using Wgs84Shift = std::array<double, 7>;

// Rotations and scale within this of zero make a three-parameter shift;
// catalogue values within this of the shift's make a match.
inline constexpr double kShiftTolerance = 1e-6;

// A WKT name with its underscores read as blanks, as the catalogue and the
// projection tables spell names.
std::string blanksForUnderscores(std::string wktName);

// The datum list's name of a WKT DATUM value: underscores read as blanks,
// and the catalogue's names for GDAL's "WGS 1984", "WGS 1972" and
// "Kertau RSO".
std::string catalogueDatumName(const std::string& wktDatumName);

// The untranslated units entry ("Survey Feet", "Meter", "Kilometer",
// "Feet") that a WKT UNIT name selects; any other name comes back as it
// stands (the entry of exactly that text, if there is one).
std::string unitEntryForWktUnit(const std::string& wktUnitName);

// A projection parameter's row text: its value (0 when the system lacks
// it) with 14 decimals, trailing zeros trimmed.
wxString projParmText(const OGRSpatialReference& srs, const char* key);

// A projected system as the Custom page reads it in, as its WKT 1 has it:
// the PROJECTION name (blanks for underscores), the parameters by the
// keys of the parameter rows and the name of the root's linear UNIT. A
// vertical near-side perspective system, which GDAL holds as WKT 2 only,
// is read from its parts (coordsel/PerspectiveSystem.h).
struct ProjectionRead {
    std::string wktName;  // empty without a PROJECTION
    std::string unitName; // empty without a UNIT
    // A parameter's value; 0 when the system lacks it. Reads the system
    // given to readProjection, which must outlive this.
    std::function<double(const char* key)> parameter;

    // The value as projParmText writes it.
    wxString parameterText(const char* key) const;
};
ProjectionRead readProjection(const OGRSpatialReference& srs);

// 3 when rotations and scale are all within kShiftTolerance of zero, else 7.
int shiftParameterCount(const Wgs84Shift& shift);

// Whether a catalogue operation's stored values (as texts, in TOWGS84
// order) are the shift: as many values as the shift has parameters, each
// within kShiftTolerance of the shift's.
bool operationMatchesShift(const toolkit::StringVec& operationValues, const Wgs84Shift& shift);

// A shift value as the transformation fields show one read in: "%.8f".
wxString shiftFieldText(double value);

} // namespace vantorel::coordsel
