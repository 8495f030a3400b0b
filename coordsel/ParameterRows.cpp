#include "coordsel/ParameterRows.h"

#include <cstring>

namespace vantorel::coordsel {

namespace {

constexpr RowCheck kLatitudeCheck = RowCheck::Latitude;
constexpr RowCheck kLongitudeCheck = RowCheck::Longitude;
constexpr RowCheck kNoCheck = RowCheck::None;

constexpr ParameterRowSpec rowSpec(const char* label, double start, const char* key, RowCheck check) {
    return {label, start, nullptr, key, check};
}
constexpr ParameterRowSpec literalRowSpec(const char* label, const char* start, const char* key, RowCheck check) {
    return {label, 0, start, key, check};
}

// Rows every layout ends with.
constexpr ParameterRowSpec kFalseEasting = rowSpec("False Easting", 0, "false_easting", kNoCheck);
constexpr ParameterRowSpec kFalseNorthing = rowSpec("False Northing", 0, "false_northing", kNoCheck);

// Layout A: the central meridian under `key` (GDAL writes some of these
// projections with "longitude_of_center").
constexpr ParameterLayout layoutA(const char* listName, const char* wktName, const char* key) {
    return {listName, wktName, 3, {rowSpec("Central Meridian", 0, key, kLongitudeCheck), kFalseEasting, kFalseNorthing},
            false,    false,   true,  false};
}

// Layout B: a latitude and a longitude row under their labels and keys.
constexpr ParameterLayout layoutB(const char* listName, const char* wktName, ParameterRowSpec latitude,
                                  ParameterRowSpec longitude) {
    return {listName, wktName, 4, {latitude, longitude, kFalseEasting, kFalseNorthing}, false, false, true, false};
}
constexpr ParameterLayout originB(const char* listName, const char* wktName) {
    return layoutB(listName, wktName, rowSpec("Latitude of Origin", 0, "latitude_of_origin", kLatitudeCheck),
                   rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck));
}
constexpr ParameterLayout centerB(const char* listName) {
    return layoutB(listName, listName, rowSpec("Latitude of Center", 0, "latitude_of_center", kLatitudeCheck),
                   rowSpec("Longitude of Center", 0, "longitude_of_center", kLongitudeCheck));
}
constexpr ParameterLayout parallelB(const char* listName, double parallel) {
    return layoutB(listName, listName, rowSpec("Standard Parallel 1", parallel, "standard_parallel_1", kLatitudeCheck),
                   rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck));
}

// Layout C: latitude of origin, central meridian, scale factor.
constexpr ParameterLayout layoutC(const char* listName, const char* wktName, double latitude) {
    return {listName,
            wktName,
            5,
            {rowSpec("Latitude of Origin", latitude, "latitude_of_origin", kLatitudeCheck),
             rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck), rowSpec("Scale Factor", 1, "scale_factor", kNoCheck),
             kFalseEasting, kFalseNorthing},
            false,
            false,
            true,
            false};
}

// Layout D (two standard parallels and a centre, 29.5 and 45.5) and G (two
// standard parallels and an origin, 30 and 45).
constexpr ParameterLayout layoutD(const char* listName, const char* wktName) {
    return {listName,
            wktName,
            6,
            {rowSpec("Standard Parallel 1", 29.5, "standard_parallel_1", kLatitudeCheck),
             rowSpec("Standard Parallel 2", 45.5, "standard_parallel_2", kLatitudeCheck),
             rowSpec("Latitude of Origin", 0, "latitude_of_center", kLatitudeCheck),
             rowSpec("Central Meridian", 0, "longitude_of_center", kLongitudeCheck), kFalseEasting, kFalseNorthing},
            false,
            false,
            true,
            false};
}
constexpr ParameterLayout layoutG(const char* listName, const char* wktName) {
    return {listName,
            wktName,
            6,
            {rowSpec("Standard Parallel 1", 30, "standard_parallel_1", kLatitudeCheck),
             rowSpec("Standard Parallel 2", 45, "standard_parallel_2", kLatitudeCheck),
             rowSpec("Latitude of Origin", 0, "latitude_of_origin", kLatitudeCheck),
             rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck), kFalseEasting, kFalseNorthing},
            false,
            false,
            true,
            false};
}

// Layout E: an oblique cylinder given by its centre, azimuth and grid angle.
constexpr ParameterLayout layoutE(const char* listName, const char* wktName, ParameterRowSpec fourth,
                                  double azimuth) {
    return {listName,
            wktName,
            7,
            {rowSpec("Latitude of Center", 0, "latitude_of_center", kLatitudeCheck),
             rowSpec("Longitude of Center", 0, "longitude_of_center", kLongitudeCheck), rowSpec("Azimuth", azimuth, "azimuth", kNoCheck),
             fourth, rowSpec("Scale", 1, "scale_factor", kNoCheck), kFalseEasting, kFalseNorthing},
            false,
            false,
            true,
            false};
}

// Entries without rows: none of the eight rows shows, units disabled.
constexpr ParameterLayout noRows(const char* listName) {
    return {listName, nullptr, 0, {}, false, false, false, false};
}

// Every entry of both projection lists that has rows or hides them, in list
// order. Keys are those GDAL writes for the entry's system, so that an
// edited row lands in the parameter the system carries.
constexpr ParameterLayout kLayouts[] = {
    noRows("None"),
    layoutD("Albers Equal Area Conic", "Albers Conic Equal Area"),
    centerB("Azimuthal Equidistant"),
    noRows("British National Grid (Alphanumeric)"),
    parallelB("Bonne", 60),
    parallelB("Cylindrical Equal Area", 0),
    originB("Cassini Soldner", "Cassini Soldner"),
    layoutD("Equidistant Conic", "Equidistant Conic"),
    layoutA("Eckert IV", "Eckert IV", "central_meridian"),
    layoutA("Eckert VI", "Eckert VI", "central_meridian"),
    // GDAL writes the row "Latitude of Origin" as the standard parallel,
    // which is what PROJ reads as the true-scale latitude.
    layoutB("Equidistant Cylindrical", "Equirectangular",
            rowSpec("Latitude of Origin", 0, "standard_parallel_1", kLatitudeCheck),
            rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck)),
    layoutA("Gall Stereographic", "Gall Stereographic", "central_meridian"),
    noRows("GEOREF"),
    {"Geostationary Satellite",
     "Geostationary Satellite",
     4,
     {rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck), rowSpec("Height", 0, "satellite_height", kNoCheck),
      kFalseEasting, kFalseNorthing},
     false,
     false,
     true,
     false},
    originB("Gnomonic", "Gnomonic"),
    layoutA("Goode Homolosine", "Goode Homolosine", "central_meridian"),
    layoutE("Hotine Oblique Mercator", "Hotine Oblique Mercator",
            rowSpec("Grid Angle", 0, "rectified_grid_angle", kNoCheck), 0),
    {"Hotine Oblique Mercator 2 Point",
     "Hotine Oblique Mercator Two Point Natural Origin",
     8,
     {rowSpec("Latitude of Origin", 0, "latitude_of_center", kLatitudeCheck),
      rowSpec("First Point Latitude", 30, "latitude_of_point_1", kLatitudeCheck),
      rowSpec("First Point Longitude", 90, "longitude_of_point_1", kLongitudeCheck),
      rowSpec("Second Point Latitude", -30, "latitude_of_point_2", kLatitudeCheck),
      rowSpec("Second Point Longitude", -90, "longitude_of_point_2", kLongitudeCheck), rowSpec("Scale Factor", 1, "scale_factor", kNoCheck),
      kFalseEasting, kFalseNorthing},
     false,
     false,
     true,
     false},
    layoutE("Krovak", "Krovak", rowSpec("Pseudo Standard Parallel", 0, "pseudo_standard_parallel_1", kLatitudeCheck), 0),
    centerB("Lambert Azimuthal Equal Area"),
    layoutG("Lambert Conformal Conic", "Lambert Conformal Conic 2SP"),
    layoutC("Lambert Conformal Conic 1 Standard Parallel", "Lambert Conformal Conic 1SP", 10),
    layoutG("Lambert Conformal Conic (Belgium)", "Lambert Conformal Conic 2SP Belgium"),
    // GDAL's Miller system carries no latitude; the row is written as a
    // parameter of its own all the same, which PROJ leaves unused.
    centerB("Miller Cylindrical"),
    {"Mercator 1SP",
     "Mercator 1SP",
     4,
     {rowSpec("Central Meridian", 0, "central_meridian", kLongitudeCheck), rowSpec("Scale Factor", 1, "scale_factor", kNoCheck),
      kFalseEasting, kFalseNorthing},
     false,
     false,
     true,
     false},
    parallelB("Mercator 2SP", 0),
    noRows("MGRS"),
    layoutA("Mollweide", "Mollweide", "central_meridian"),
    {"New Zealand Map Grid",
     "New Zealand Map Grid",
     4,
     {literalRowSpec("Latitude of Origin", "-41", "latitude_of_origin", kLatitudeCheck),
      literalRowSpec("Central Meridian", "173", "central_meridian", kLongitudeCheck),
      literalRowSpec("False Easting", "2510000", "false_easting", kNoCheck),
      literalRowSpec("False Northing", "6023150", "false_northing", kNoCheck)},
     false,
     false,
     true,
     true},
    layoutC("Oblique Stereographic", "Oblique Stereographic", 0),
    originB("Orthographic", "Orthographic"),
    noRows("PDF"),
    originB("Polyconic", "Polyconic"),
    layoutC("Polar Stereographic", "Polar Stereographic", 0),
    layoutA("Robinson", "Robinson", "longitude_of_center"),
    {"Sinusoidal",
     "Sinusoidal",
     3,
     {rowSpec("Longitude of Center", 0, "longitude_of_center", kLongitudeCheck), kFalseEasting, kFalseNorthing},
     false,
     false,
     true,
     false},
    layoutC("Stereographic", "Stereographic", 0),
    // GDAL writes the Swiss system as the azimuth-centred Hotine form with
    // azimuth and grid angle 90, so it is edited in that projection's rows.
    layoutE("Swiss Oblique Cylindrical", "Hotine Oblique Mercator Azimuth Center",
            rowSpec("Grid Angle", 90, "rectified_grid_angle", kNoCheck), 90),
    layoutC("Transverse Mercator", "Transverse Mercator", 0),
    {"Two Point Equidistant",
     "Two Point Equidistant",
     6,
     {rowSpec("Latitude of 1st Point", 0, "Latitude_Of_1st_Point", kLatitudeCheck),
      rowSpec("Longitude of 1st Point", 0, "Longitude_Of_1st_Point", kLongitudeCheck),
      rowSpec("Latitude of 2nd Point", 0, "Latitude_Of_2nd_Point", kLatitudeCheck),
      rowSpec("Longitude of 2nd Point", 0, "Longitude_Of_2nd_Point", kLongitudeCheck), kFalseEasting, kFalseNorthing},
     false,
     false,
     true,
     false},
    // The polar system has no zone row: its first row stays hidden.
    {"Universal Polar Stereographic",
     nullptr,
     2,
     {literalRowSpec("Zone", "1", nullptr, kNoCheck), rowSpec("Hemisphere", 0, nullptr, kNoCheck)},
     true,
     true,
     false,
     false},
    {"Universal Transverse Mercator (Fixed Zone)",
     nullptr,
     2,
     {literalRowSpec("Zone", "1", nullptr, kNoCheck), rowSpec("Hemisphere", 0, nullptr, kNoCheck)},
     true,
     false,
     false,
     false},
    noRows("Universal Transverse Mercator (Dynamic Zone)"),
    noRows("USNG"),
    layoutA("VanderGrinten", "VanDerGrinten", "central_meridian"),
};

// List names that stand for another entry's rows.
struct ListAlias {
    const char* alias;
    const char* listName;
};
constexpr ListAlias kListAliases[] = {
    {"Universal Transverse Mercator", "Universal Transverse Mercator (Fixed Zone)"},
};

// PROJECTION names (blanks for underscores) and the entry a system carrying
// one is shown as: older spellings and the names GDAL writes for entries
// whose systems it names otherwise.
constexpr ListAlias kWktAliases[] = {
    {"Lambert Conformal Conic 2SP", "Lambert Conformal Conic"},
    {"Albers Conic Equal Area", "Albers Equal Area Conic"},
    {"Equirectangular", "Equidistant Cylindrical"},
    {"Hotine Oblique Mercator Two Point Natural Origin", "Hotine Oblique Mercator 2 Point"},
    {"Lambert Conformal Conic 1SP", "Lambert Conformal Conic 1 Standard Parallel"},
    {"Lambert Conformal Conic 2SP Belgium", "Lambert Conformal Conic (Belgium)"},
    {"VanDerGrinten", "VanderGrinten"},
    {"Oblique Mercator", "Hotine Oblique Mercator"},
    // GDAL's name of the Swiss oblique system and of every other
    // azimuth-centred Hotine system.
    {"Hotine Oblique Mercator Azimuth Center", "Hotine Oblique Mercator"},
};

bool namesMatch(const char* a, const std::string& b) { return a && b == a; }

} // namespace

const ParameterLayout* layoutForListName(const std::string& listName) {
    std::string name = listName;
    for (const ListAlias& alias : kListAliases)
        if (namesMatch(alias.alias, name))
            name = alias.listName;
    for (const ParameterLayout& layout : kLayouts)
        if (namesMatch(layout.listName, name))
            return &layout;
    return nullptr;
}

const ParameterLayout* layoutForWktName(const std::string& wktName) {
    if (wktName.empty())
        return nullptr;
    const ParameterLayout* layout = layoutForListName(listNameForWktName(wktName));
    // Only layouts whose rows are written as parameters of that projection.
    return layout && layout->wktName ? layout : nullptr;
}

std::string wktNameForListName(const std::string& listName) {
    const ParameterLayout* layout = layoutForListName(listName);
    return layout && layout->wktName ? std::string(layout->wktName) : listName;
}

std::string listNameForWktName(const std::string& wktName) {
    for (const ListAlias& alias : kWktAliases)
        if (namesMatch(alias.alias, wktName))
            return alias.listName;
    for (const ParameterLayout& layout : kLayouts)
        if (namesMatch(layout.wktName, wktName))
            return layout.listName;
    return wktName;
}

} // namespace vantorel::coordsel
