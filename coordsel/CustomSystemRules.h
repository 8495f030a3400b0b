#pragma once
// The rules that compose and edit the selector's custom system, as plain
// functions over the system text (the dialog's current text) and the texts
// of its fields, so that every rule runs without a window. The dialog
// (CoordinateSelectorCustomPage.cpp) reads its fields, runs a rule and
// writes back what the rule answers, without text events.
//
// System texts are one-line OGC WKT 1, optionally after a grid prefix
// ("BNG:", "GEOREF:", "MGRS:", "USNG:", "Dynamic Zone UTM:"), or the
// pseudo-systems "PDF" and "3D Model". A text GDAL cannot read counts as an
// empty system; no rule throws for bad input. Numbers are written with '.'
// whatever the locale. User-interface thread (GDAL's error handler is
// silenced while a rule runs).

#include "coordsel/ParameterRows.h"

#include <wx/string.h>

#include <array>

class OGRSpatialReference;

namespace vantorel::coordsel {

// The system text a rule leaves and what the preview shows for it.
struct RuleResult {
    wxString systemText;
    wxString preview;
};

// What choosing a list entry made of the working system.
enum class BuildOutcome {
    Projection,   // a projection now stands on the system's geographic part
    NewZealand,   // the system was replaced by the New Zealand Map Grid
    NoProjection, // "None": the system keeps its geographic part only
    PseudoSystem, // the entry is a text: "PDF", "3D Model", "BNG:EPSG:4277" or a grid prefix
    LocalSystem,  // "Local Cartesian": the local system "Local Coordinate System"
    Unknown,      // no entry of that name: the system is unchanged
};

struct BuiltSystem {
    BuildOutcome outcome = BuildOutcome::Unknown;
    wxString pseudoText; // for PseudoSystem: the text the current system becomes
};

// Puts the entry (untranslated list name) on `system`, which holds at most
// a geographic part, with the entry's default parameters.
BuiltSystem buildCustomSystem(const std::string& entry, OGRSpatialReference& system);

// A projected system's name becomes its PROJECTION value, then " / " and
// its DATUM value when it has one ("Transverse_Mercator / WGS_1984").
// Other systems are left alone; a TOWGS84 is kept.
void renameProjectedSystem(OGRSpatialReference& system);
// Sets a projected system's name (SetProjCS), keeping its TOWGS84.
void setProjectedName(OGRSpatialReference& system, const char* name);

// Universal Polar Stereographic: polar stereographic at the chosen pole,
// central meridian 0, scale 0.994, false easting and northing 2000000
// metres, on the system's geographic part. GDAL's result.
int setUniversalPolarStereographic(OGRSpatialReference& system, bool north);
// Whether a system is that definition at either pole, its parameters
// compared in metres whatever its unit.
bool isUniversalPolarStereographic(const OGRSpatialReference& system);

// The texts of the eight parameter rows, row 1 first.
using RowTexts = std::array<wxString, kMaximumParameterRows>;

// Writes the rows into the system's projection parameters under the keys
// of its PROJECTION's layout, after correcting the latitude and longitude
// rows in `rows` (a corrected row's text is replaced there; "Bonne"'s first
// standard parallel of 0 becomes 60 in the system and in row 1). A
// projection without a layout keeps its parameters; either way the root's
// AUTHORITY goes and the result is one-line WKT with its indented preview.
RuleResult projectionToWkt(const wxString& systemText, RowTexts& rows);

// Universal Transverse Mercator: the zone read from `zoneText` (full-width
// digits folded), kept within 1 to 60; `zoneText` is replaced by "1" or
// "60" when it had to be corrected (a text that is no number gives 1).
RuleResult utmRule(const wxString& systemText, wxString& zoneText, bool north);

// Universal Polar Stereographic at the chosen pole, on the system's
// geographic part (WGS 84 when the text is empty).
RuleResult upsRule(const wxString& systemText, bool north);

// The linear unit by its position in the units choice (0 feet, 1 kilometre,
// 2 metre, 3 mile, 4 nautical mile, 5 US survey foot); another position
// keeps the unit. The preview is the one-line text itself. An empty text
// stays empty.
RuleResult unitRule(const wxString& systemText, int unitPosition);

// The seven values dx, dy, dz, rx, ry, rz, ds as the system's TOWGS84,
// keeping a prefix before the first colon; the new text is the prefix and
// the indented WKT, and the preview shows that same text.
RuleResult applyTransformationFields(const wxString& systemText, const std::array<double, 7>& values);

// The system without its TOWGS84. In display mode "PDF" stays as it is and
// a grid prefix is kept in the text (not in the preview).
RuleResult removeWgs84Shift(const wxString& systemText, bool displayMode);

// Range corrections of a row's text: a text that is no angle becomes
// "-0.0", a latitude beyond ±90 becomes "-90" or "90", a longitude beyond
// ±360 becomes "-360" or "360". True when the text was replaced.
bool correctLatitudeText(wxString& text);
bool correctLongitudeText(wxString& text);

// A field's number: full-width characters folded, then read as a plain
// number or as one with an exponent (the catalogue's texts of small values,
// "-6.0e-05"). readParameter says whether the text is a number (value is
// then set); parseParameter gives 0 for a text that is none.
bool readParameter(const wxString& text, double& value);
double parseParameter(const wxString& text);

// A number as the page's fields show the values they compute: 14 decimals,
// trailing zeros trimmed down to one ("0.0"), '.' as the decimal point, no
// thousands separators.
wxString formatParameter(double value);

} // namespace vantorel::coordsel
