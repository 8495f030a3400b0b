#pragma once
// What the simple "GeoRegister" dialog selects when it opens on a system
// text: the grid prefix it keeps aside, the projection entry, the datum
// entry, the State Plane zone, the hemisphere, the parameter rows and the
// units, worked out without a window so that the dialog
// (SimpleCoordSelectorRead.cpp) only writes the answer into its controls.
//
// The text is "PDF", WKT, a grid prefix and WKT ("USNG:GEOGCS[...]"), an
// "EPSG:" or "ESRI::" code, or anything else GDAL reads as user input with
// its input limitations: a text that names a file or a URL is never read,
// and counts as a text GDAL cannot read. Such a text selects no projection
// and no datum, and the rows of the current kind are filled as from an
// empty system (with 0). Nothing here throws for a bad text; the catalogue
// look-ups throw what they throw when the catalogue is missing.
// User-interface thread (the kind table is the dialog's); GDAL's error
// output is silenced while a text is read.

#include "coordsel/SimpleSystemKinds.h"

#include <wx/string.h>

#include <array>
#include <optional>
#include <vector>

namespace vantorel::coordsel {

// What the dialog holds before it reads a text.
struct SimpleReadOpts {
    bool userMode = false;
    // The kind of the projection entry selected now.
    SimpleKind currentKind = SimpleKind::LocalCartesian;
    // The datum list's entries in list order (simpleDatumEntries()).
    std::vector<wxString> datumEntries;
};

// The grid prefix of a system text and the text after it. A text with a
// ':' but neither "EPSG:" nor "ESRI::" in it has the part before its first
// ':' as prefix, unless that part holds a '[' (the colon is then inside a
// WKT name); any other text has none and stays whole.
struct SimpleGridSplit {
    wxString prefix; // "USNG", "MGRS", "XY", ...; empty without one
    wxString system; // what the dialog keeps and reads
};
SimpleGridSplit splitSimpleGridPrefix(const wxString& text);

// The translated projection entry a system text selects in the mode's
// list: by its grid prefix, else as "PDF", a geographic system, or a
// projected system (UPS and UTM recognised by their parameters in metres,
// the British grid and State Plane zones by their EPSG code, or by their
// EPSG name where GDAL dropped the code; other projections by name). Empty
// when the text selects no entry of the list (a local system, an unknown
// prefix or projection, a text GDAL cannot read): the current entry stays.
wxString simpleProjectionEntry(const SimpleGridSplit& split, bool userMode);

// What a text fills in for the selected kind.
struct SimpleParameterReading {
    // State Plane: the zone list's entry to select; empty keeps the panel's.
    wxString zoneDescription;
    // UPS and UTM: whether the hemisphere list shows "North".
    std::optional<bool> north;
    // The rows to overwrite (row 3 of the grid first) and their texts.
    std::array<bool, kSimpleRowCount> rowFilled{};
    SimpleRowTexts rows;
    // The units entry to select (kUnitsFeet, ...); -1 keeps the selection
    // (geographic systems, units the list lacks, texts GDAL cannot read).
    int unitsPosition = -1;
};
// A projected system without a scale factor (GDAL writes polar
// stereographic systems given by a latitude of true scale so) reads 1 in
// the scale row.
SimpleParameterReading readSimpleParameters(SimpleKind kind, const wxString& systemText);

// Whether the dialog reads the datum for a kind: the kinds whose datum
// list is enabled (not the State Plane kinds, "Local Cartesian", "PDF" and
// the two national grids, whose panel fixes or disables the list).
bool simpleKindReadsDatum(SimpleKind kind);

// Everything a text selects, in the order the dialog applies it: select
// projectionEntry and update the panel for `kind`; with readsDatum enable
// the datum list and select datumPosition; then the parameters.
struct SimpleSystemReading {
    SimpleGridSplit split;
    wxString projectionEntry;                     // empty: the current entry stays
    SimpleKind kind = SimpleKind::LocalCartesian; // the selected entry's kind afterwards
    bool readsDatum = false;
    int datumPosition = -1; // in SimpleReadOpts::datumEntries; -1 keeps the selection
    SimpleParameterReading parameters;
};
SimpleSystemReading readSimpleSystem(const wxString& text, const SimpleReadOpts& opts);

// The datum entry a system text selects among `entries` (the datum list in
// order): the WGS 84 and WGS 72 entries by their DATUM names, else by the
// catalogue's datum code of the text (the fixed NAD83 entry for the NAD83
// codes it stands for, else the last entry that begins with the code,
// ignoring case). -1 when the text has no datum, no code is found or no
// entry matches.
int simpleDatumPosition(const wxString& systemText, const std::vector<wxString>& entries);

} // namespace vantorel::coordsel
