#pragma once
// The simple "GeoRegister" dialog's choices as data: its projection lists
// (map mode and user mode), what each entry is (its kind, the parameter
// panel it shows, how it leaves the datum and units lists), the datum
// list's fixed entries with the geographic system and shift each stands
// for, and the units list. The dialog (coordsel/SimpleCoordSelectorDlg.h)
// shows these; building and reading a system work on SimpleChoices, what
// the dialog's controls hold, so that both run without a window.
//
// Entries are recognised by their translated text, compared without regard
// to case: the kind table maps each upper-cased translated name to its
// kind, and is refilled whenever a dialog is made (the translations may
// have changed). User-interface thread only (the table has no lock).

#include <wx/string.h>

#include <array>
#include <cstddef>
#include <vector>

namespace vantorel::coordsel {

enum class SimpleKind {
    Pdf,
    LocalCartesian,
    StatePlane1927,
    StatePlane1983,
    Geographic, // "None (Geographic)"; also any text the table does not know
    Georef,
    Mgrs,
    Usng,
    Utm,
    Ups,
    AlbersConic,
    AzimuthalEquidistant,
    BritishGrid,
    Bonne,
    CassiniSoldner,
    CylindricalEqualArea,
    EckertIV,
    EckertVI,
    EquidistantCylindrical,
    Gnomonic,
    LambertConformalConic,
    Mercator,
    MillerCylindrical,
    Mollweide,
    NewZealandGrid,
    Orthographic,
    PolarStereographic,
    Polyconic,
    Sinusoidal,
    Stereographic,
    TransverseCylindricalEqualArea,
    TransverseMercator,
    VanDerGrinten,
};

// The parameter rows an entry shows (rows 3 to 8 of the dialog's grid).
enum class SimplePanel {
    None,        // no rows
    Meridian,    // central meridian, false easting, false northing
    Origin,      // central meridian, origin latitude, false easting, false northing
    ScaleFactor, // the origin rows and the scale factor
    TwoParallel, // the origin rows and two standard parallels
    Ups,         // the hemisphere list
    Utm,         // the zone field and the hemisphere list
    StatePlane,  // the zone list
};

// How an entry leaves the datum list.
enum class SimpleDatumState { Enabled, Disabled, Fixed };

struct SimpleKindEntry {
    const char* name; // untranslated display name
    SimpleKind kind;
    SimplePanel panel;
    SimpleDatumState datum;
    int fixedDatum; // with SimpleDatumState::Fixed: the fixed datum entry's position
    bool unitsEnabled;
    bool inMapList;
    bool inUserList;
};

// Every entry, in list order (each list keeps the entries it has).
extern const SimpleKindEntry kSimpleKinds[];
extern const std::size_t kSimpleKindCount;

// The untranslated names of one projection list, in order.
std::vector<const char*> simpleProjectionNames(bool userMode);

// Refills the process-wide table of upper-cased translated names.
void fillSimpleKindTable();
// The kind of a list entry's (translated) text; a text that is not in the
// table counts as "None (Geographic)".
SimpleKind simpleKindOf(const wxString& entryText);
const SimpleKindEntry& simpleKindEntry(SimpleKind kind);

// The datum list's fixed entries: positions 0 to 18, before the catalogue's
// datum-shift entries. The geographic base is an EPSG code, or a name GDAL
// knows (SetWellKnownGeogCS) when the code is 0, or a user-input text
// (SetFromUserInput) when userInput is set. With a shift code the datum
// gets shiftCount (3 or 7) of the code's parameters, the others 0; with
// zeroShift it gets a shift of all zeros (a datum that coincides with
// WGS 84 to within a metre); otherwise no shift.
struct SimpleFixedDatum {
    const char* name; // untranslated display name
    int epsgCode;
    const char* wellKnownName;
    const char* userInput;
    const char* shiftCode;
    int shiftCount;
    bool zeroShift;
};
inline constexpr std::size_t kSimpleFixedDatumCount = 19;
extern const std::array<SimpleFixedDatum, kSimpleFixedDatumCount> kSimpleFixedDatums;
// Positions the dialog selects by itself.
inline constexpr int kDatumWgs84 = 0;
inline constexpr int kDatumNad27 = 2;
inline constexpr int kDatumNad83 = 3;
inline constexpr int kDatumOrdnanceSurvey1936 = 4;
inline constexpr int kDatumNewZealand1949 = 6;

// The whole datum list, translated: the fixed entries, then every entry of
// the catalogue's datum-shift table ("code: description", table order)
// except the "NAR" codes other than "NAR-H…" and "NAR-E…" (a system on one
// of those reads back as the fixed NAD83 entry). Throws what the catalogue
// look-up throws.
std::vector<wxString> simpleDatumEntries();
// Whether a datum-shift code stands for the fixed NAD83 entry.
bool readsAsFixedNad83(const wxString& shiftCode);

// The units list, by position.
inline constexpr int kUnitsFeet = 0;
inline constexpr int kUnitsMeters = 1;
inline constexpr int kUnitsSurveyFeet = 2;
inline constexpr const char* kSimpleUnitNames[] = {"Feet", "Meters", "Survey Feet"};

// The six parameter rows, row 3 of the grid first.
inline constexpr int kSimpleRowCount = 6;
using SimpleRowTexts = std::array<wxString, kSimpleRowCount>;

// What the dialog's controls hold: everything building a system needs.
struct SimpleChoices {
    SimpleKind kind = SimpleKind::LocalCartesian;
    bool userMode = false;
    SimpleRowTexts rows;
    bool north = true;                // the hemisphere list shows "North"
    wxString zoneDescription;         // the State Plane zone list's text
    int unitsPosition = kUnitsMeters; // -1: nothing selected
    int datumPosition = kDatumWgs84;  // -1: nothing selected
    wxString datumEntry;              // the datum list's text at datumPosition
};

// A parameter value as the rows show it: up to 16 decimals, trailing zeros
// dropped, '.' as the point; 0 gives "0.0".
wxString formatParameterValue(double value);

} // namespace vantorel::coordsel
