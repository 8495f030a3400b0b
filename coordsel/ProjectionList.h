#pragma once
// The two projection lists of the selector's "Custom" page as data: the map
// list (map projections and a local system) of normal mode, and the display
// list (projections, grid reference systems, the page's own coordinates and,
// when allowed, a 3-D model's) of display mode. An entry's position in its
// list is its index there. User-interface thread for fillProjectionList.

#include <cstddef>
#include <vector>

class wxChoice;

namespace vantorel::coordsel {

// Where an entry is offered in display mode.
enum class DisplayListUse { No, Yes, OnlyWith3dModel };

struct ProjectionEntry {
    const char* name; // untranslated label, also how a choice is recognised
    bool inMapList;
    DisplayListUse inDisplayList;
};

// The entries the Custom page's handlers act on by name.
inline constexpr const char* kEntryNone = "None";
inline constexpr const char* kEntryUtm = "Universal Transverse Mercator";
inline constexpr const char* kEntryUtmFixedZone = "Universal Transverse Mercator (Fixed Zone)";
inline constexpr const char* kEntryUtmDynamicZone = "Universal Transverse Mercator (Dynamic Zone)";
inline constexpr const char* kEntryUps = "Universal Polar Stereographic";
inline constexpr const char* kEntryNewZealandGrid = "New Zealand Map Grid";
inline constexpr const char* kEntryPdf = "PDF";
inline constexpr const char* kEntryModel = "3D Model";
inline constexpr const char* kEntryGeoref = "GEOREF";
inline constexpr const char* kEntryMgrs = "MGRS";
inline constexpr const char* kEntryUsng = "USNG";
inline constexpr const char* kEntryBritishGrid = "British National Grid (Alphanumeric)";
// The one datum the New Zealand Map Grid stands on, as the catalogue names it.
inline constexpr const char* kNewZealandGridDatum = "New Zealand Geodetic Datum 1949";

// The prefixes a display-mode system text may start with, in the order they
// are looked for, and the display-list entries they stand for.
struct GridPrefix {
    const char* prefix;
    const char* entry;
};
inline constexpr GridPrefix kGridPrefixes[] = {
    {"BNG:", kEntryBritishGrid},
    {"GEOREF:", kEntryGeoref},
    {"MGRS:", kEntryMgrs},
    {"USNG:", kEntryUsng},
    {"Dynamic Zone UTM:", kEntryUtmDynamicZone},
};

// Every entry, in list order.
extern const ProjectionEntry kProjectionEntries[];
extern const std::size_t kProjectionEntryCount;

// The untranslated names of one list in order: the display list when
// `includeGrids`, else the map list; "3D Model" only with `include3dModel`.
std::vector<const char*> projectionEntryNames(bool includeGrids, bool include3dModel);

// Appends that list's names, translated, to the choice and selects "None".
void fillProjectionList(wxChoice& choice, bool includeGrids, bool include3dModel);

} // namespace vantorel::coordsel
