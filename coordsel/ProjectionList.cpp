/*
 * Keeps both projection lists in one table and fills a choice control from it.
 * projectionEntryNames walks the table in order and picks the entries whose flags fit the mode;
 * fillProjectionList translates those names and appends them. Because entries drop out on the way,
 * a list position is not a table index.
 */
#include "coordsel/ProjectionList.h"

#include <wx/choice.h>
#include <wx/intl.h>

#include <iterator>

namespace vantorel::coordsel {

namespace {
constexpr DisplayListUse kNo = DisplayListUse::No;
constexpr DisplayListUse kYes = DisplayListUse::Yes;
} // namespace

// Row order is the order shown. "None" must stay first and in both lists, because
// fillProjectionList selects position 0. Inserting a row shifts later positions: "Albers Equal
// Area Conic" is at 1 in the map list but at 2 in the display list with "3D Model". Names that the
// header repeats as kEntry constants must match them exactly.
const ProjectionEntry kProjectionEntries[] = {
    {"None", true, kYes},
    {"3D Model", false, DisplayListUse::OnlyWith3dModel},
    {"Albers Equal Area Conic", true, kYes},
    {"Azimuthal Equidistant", true, kYes},
    {"British National Grid (Alphanumeric)", false, kYes},
    {"Bonne", true, kYes},
    {"Cylindrical Equal Area", true, kYes},
    {"Cassini Soldner", true, kYes},
    {"Equidistant Conic", true, kYes},
    {"Eckert IV", true, kYes},
    {"Eckert VI", true, kYes},
    {"Equidistant Cylindrical", true, kYes},
    {"Gall Stereographic", true, kYes},
    {"GEOREF", false, kYes},
    {"Geostationary Satellite", true, kYes},
    {"Gnomonic", true, kYes},
    {"Goode Homolosine", true, kYes},
    {"Hotine Oblique Mercator", true, kYes},
    {"Hotine Oblique Mercator 2 Point", true, kYes},
    {"Krovak", true, kYes},
    {"Lambert Azimuthal Equal Area", true, kYes},
    {"Lambert Conformal Conic", true, kYes},
    {"Lambert Conformal Conic 1 Standard Parallel", true, kYes},
    {"Lambert Conformal Conic (Belgium)", true, kYes},
    {"Local Cartesian", true, kNo},
    {"Miller Cylindrical", true, kYes},
    {"Mercator 1SP", true, kYes},
    {"Mercator 2SP", true, kYes},
    {"MGRS", false, kYes},
    {"Mollweide", true, kYes},
    {"New Zealand Map Grid", true, kYes},
    {"Oblique Stereographic", true, kYes},
    {"Orthographic", true, kYes},
    {"PDF", false, kYes},
    {"Polyconic", true, kYes},
    {"Polar Stereographic", true, kYes},
    {"Robinson", true, kYes},
    {"Sinusoidal", true, kYes},
    {"Stereographic", true, kYes},
    {"Swiss Oblique Cylindrical", true, kYes},
    {"Transverse Mercator", true, kYes},
    {"Two Point Equidistant", true, kYes},
    {"Universal Polar Stereographic", true, kYes},
    {"Universal Transverse Mercator (Fixed Zone)", true, kYes},
    {"Universal Transverse Mercator (Dynamic Zone)", false, kYes},
    {"USNG", false, kYes},
    {"VanderGrinten", true, kYes},
    {"Vertical Near Side Perspective", true, kYes},
};
// Counted here, where the array's size is known; the header declares the array without a bound.
const std::size_t kProjectionEntryCount = std::size(kProjectionEntries);

// The pointers refer to the table's string literals, so they stay valid and must not be freed.
std::vector<const char*> projectionEntryNames(bool includeGrids, bool include3dModel) {
    std::vector<const char*> names;
    for (const ProjectionEntry& entry : kProjectionEntries) {
        // include3dModel matters only in the display list; the map list goes by inMapList alone,
        // which is why "Local Cartesian" shows up only there.
        const bool listed = includeGrids
                                ? entry.inDisplayList == DisplayListUse::Yes ||
                                      (include3dModel && entry.inDisplayList == DisplayListUse::OnlyWith3dModel)
                                : entry.inMapList;
        if (listed)
            names.push_back(entry.name);
    }
    return names;
}

void fillProjectionList(wxChoice& choice, bool includeGrids, bool include3dModel) {
    wxArrayString labels;
    for (const char* name : projectionEntryNames(includeGrids, include3dModel))
        labels.Add(wxGetTranslation(name));
    // Append keeps existing items, so the control must arrive empty for position 0 to be "None".
    choice.Append(labels);
    choice.SetSelection(0); // "None" heads both lists
}

} // namespace vantorel::coordsel
