#include "coordsel/ParameterRows.h"

#include <initializer_list>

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

// A projection's rows, top to bottom, with the units choice enabled.
constexpr ParameterLayout projectionRows(const char* listName, const char* wktName,
                                         std::initializer_list<ParameterRowSpec> rows) {
    ParameterLayout layout{listName, wktName, 0, {}, false, false, true, false};
    for (const ParameterRowSpec& row : rows)
        layout.rows[layout.rowCount++] = row;
    return layout;
}

constexpr ParameterRowSpec latitudeRow(const char* label, double start, const char* key) {
    return rowSpec(label, start, key, kLatitudeCheck);
}
constexpr ParameterRowSpec longitudeRow(const char* label, const char* key) {
    return rowSpec(label, 0, key, kLongitudeCheck);
}
constexpr ParameterRowSpec kLatitudeOfOrigin = latitudeRow("Latitude of Origin", 0, "latitude_of_origin");
constexpr ParameterRowSpec kCentralMeridian = longitudeRow("Central Meridian", "central_meridian");
constexpr ParameterRowSpec kScaleFactor = rowSpec("Scale Factor", 1, "scale_factor", kNoCheck);

// Layout A: the central meridian under `key` (GDAL writes some of these
// projections with "longitude_of_center").
constexpr ParameterLayout layoutA(const char* listName, const char* wktName, const char* key) {
    return projectionRows(listName, wktName, {longitudeRow("Central Meridian", key), kFalseEasting, kFalseNorthing});
}

// Layout B: a latitude and a longitude row under their labels and keys.
constexpr ParameterLayout layoutB(const char* listName, const char* wktName, ParameterRowSpec latitude,
                                  ParameterRowSpec longitude) {
    return projectionRows(listName, wktName, {latitude, longitude, kFalseEasting, kFalseNorthing});
}
constexpr ParameterLayout originB(const char* listName) {
    return layoutB(listName, listName, kLatitudeOfOrigin, kCentralMeridian);
}
constexpr ParameterLayout centerB(const char* listName) {
    return layoutB(listName, listName, latitudeRow("Latitude of Center", 0, "latitude_of_center"),
                   longitudeRow("Longitude of Center", "longitude_of_center"));
}
constexpr ParameterLayout parallelB(const char* listName, double parallel) {
    return layoutB(listName, listName, latitudeRow("Standard Parallel 1", parallel, "standard_parallel_1"),
                   kCentralMeridian);
}

// Layout C: latitude of origin, central meridian, scale factor.
constexpr ParameterLayout layoutC(const char* listName, const char* wktName, double latitude) {
    return projectionRows(listName, wktName,
                          {latitudeRow("Latitude of Origin", latitude, "latitude_of_origin"), kCentralMeridian,
                           kScaleFactor, kFalseEasting, kFalseNorthing});
}

// Layouts D and G: two standard parallels, then the latitude and longitude
// of the cone's origin under the keys GDAL gives them.
struct Parallels {
    double first;
    double second;
    const char* latitudeKey;
    const char* longitudeKey;
};
constexpr Parallels kLayoutD{29.5, 45.5, "latitude_of_center", "longitude_of_center"};
constexpr Parallels kLayoutG{30, 45, "latitude_of_origin", "central_meridian"};
constexpr ParameterLayout twoParallels(const char* listName, const char* wktName, const Parallels& parallels) {
    return projectionRows(listName, wktName,
                          {latitudeRow("Standard Parallel 1", parallels.first, "standard_parallel_1"),
                           latitudeRow("Standard Parallel 2", parallels.second, "standard_parallel_2"),
                           latitudeRow("Latitude of Origin", 0, parallels.latitudeKey),
                           longitudeRow("Central Meridian", parallels.longitudeKey), kFalseEasting, kFalseNorthing});
}

// Layout E: an oblique cylinder given by its centre, azimuth and a fourth
// angle.
constexpr ParameterLayout layoutE(const char* listName, const char* wktName, double azimuth, ParameterRowSpec fourth) {
    return projectionRows(listName, wktName,
                          {latitudeRow("Latitude of Center", 0, "latitude_of_center"),
                           longitudeRow("Longitude of Center", "longitude_of_center"),
                           rowSpec("Azimuth", azimuth, "azimuth", kNoCheck), fourth,
                           rowSpec("Scale", 1, "scale_factor", kNoCheck), kFalseEasting, kFalseNorthing});
}

// Entries without rows: none of the eight rows shows, units disabled.
constexpr ParameterLayout noRows(const char* listName) {
    return {listName, nullptr, 0, {}, false, false, false, false};
}

// The zone (hidden for the polar system) and the hemisphere, both written
// by their own rules.
constexpr ParameterLayout hemisphereRows(const char* listName, bool zoneHidden) {
    return {listName, nullptr,
            2,        {literalRowSpec("Zone", "1", nullptr, kNoCheck), rowSpec("Hemisphere", 0, nullptr, kNoCheck)},
            true,     zoneHidden,
            false,    false};
}

constexpr ParameterLayout newZealandRows() {
    ParameterLayout layout =
        projectionRows("New Zealand Map Grid", "New Zealand Map Grid",
                       {literalRowSpec("Latitude of Origin", "-41", "latitude_of_origin", kLatitudeCheck),
                        literalRowSpec("Central Meridian", "173", "central_meridian", kLongitudeCheck),
                        literalRowSpec("False Easting", "2510000", "false_easting", kNoCheck),
                        literalRowSpec("False Northing", "6023150", "false_northing", kNoCheck)});
    layout.selectsNzDatum = true;
    return layout;
}

// Every entry of both projection lists that has rows or hides them, in list
// order. Keys are those GDAL writes for the entry's system, so that an
// edited row lands in the parameter the system carries.
constexpr ParameterLayout kLayouts[] = {
    noRows("None"),
    twoParallels("Albers Equal Area Conic", "Albers Conic Equal Area", kLayoutD),
    centerB("Azimuthal Equidistant"),
    noRows("British National Grid (Alphanumeric)"),
    parallelB("Bonne", 60),
    parallelB("Cylindrical Equal Area", 0),
    originB("Cassini Soldner"),
    twoParallels("Equidistant Conic", "Equidistant Conic", kLayoutD),
    layoutA("Eckert IV", "Eckert IV", "central_meridian"),
    layoutA("Eckert VI", "Eckert VI", "central_meridian"),
    // GDAL writes the row "Latitude of Origin" as the standard parallel,
    // which is what PROJ reads as the true-scale latitude.
    layoutB("Equidistant Cylindrical", "Equirectangular", latitudeRow("Latitude of Origin", 0, "standard_parallel_1"),
            kCentralMeridian),
    layoutA("Gall Stereographic", "Gall Stereographic", "central_meridian"),
    noRows("GEOREF"),
    projectionRows(
        "Geostationary Satellite", "Geostationary Satellite",
        {kCentralMeridian, rowSpec("Height", 0, "satellite_height", kNoCheck), kFalseEasting, kFalseNorthing}),
    originB("Gnomonic"),
    layoutA("Goode Homolosine", "Goode Homolosine", "central_meridian"),
    layoutE("Hotine Oblique Mercator", "Hotine Oblique Mercator", 0,
            rowSpec("Grid Angle", 0, "rectified_grid_angle", kNoCheck)),
    projectionRows("Hotine Oblique Mercator 2 Point", "Hotine Oblique Mercator Two Point Natural Origin",
                   {latitudeRow("Latitude of Origin", 0, "latitude_of_center"),
                    latitudeRow("First Point Latitude", 30, "latitude_of_point_1"),
                    rowSpec("First Point Longitude", 90, "longitude_of_point_1", kLongitudeCheck),
                    latitudeRow("Second Point Latitude", -30, "latitude_of_point_2"),
                    rowSpec("Second Point Longitude", -90, "longitude_of_point_2", kLongitudeCheck), kScaleFactor,
                    kFalseEasting, kFalseNorthing}),
    layoutE("Krovak", "Krovak", 0, latitudeRow("Pseudo Standard Parallel", 0, "pseudo_standard_parallel_1")),
    centerB("Lambert Azimuthal Equal Area"),
    twoParallels("Lambert Conformal Conic", "Lambert Conformal Conic 2SP", kLayoutG),
    layoutC("Lambert Conformal Conic 1 Standard Parallel", "Lambert Conformal Conic 1SP", 10),
    twoParallels("Lambert Conformal Conic (Belgium)", "Lambert Conformal Conic 2SP Belgium", kLayoutG),
    // The Miller projection has no latitude: its row is shown but not
    // written, since GDAL takes a system with that parameter for one it
    // cannot convert, and the plug-in's systems refuse it.
    layoutB("Miller Cylindrical", "Miller Cylindrical", latitudeRow("Latitude of Center", 0, nullptr),
            longitudeRow("Longitude of Center", "longitude_of_center")),
    projectionRows("Mercator 1SP", "Mercator 1SP", {kCentralMeridian, kScaleFactor, kFalseEasting, kFalseNorthing}),
    parallelB("Mercator 2SP", 0),
    noRows("MGRS"),
    layoutA("Mollweide", "Mollweide", "central_meridian"),
    newZealandRows(),
    layoutC("Oblique Stereographic", "Oblique Stereographic", 0),
    originB("Orthographic"),
    noRows("PDF"),
    originB("Polyconic"),
    layoutC("Polar Stereographic", "Polar Stereographic", 0),
    layoutA("Robinson", "Robinson", "longitude_of_center"),
    projectionRows("Sinusoidal", "Sinusoidal",
                   {longitudeRow("Longitude of Center", "longitude_of_center"), kFalseEasting, kFalseNorthing}),
    layoutC("Stereographic", "Stereographic", 0),
    // GDAL writes the Swiss system as the azimuth-centred Hotine form with
    // azimuth and grid angle 90, so it is edited in that projection's rows.
    layoutE("Swiss Oblique Cylindrical", "Hotine Oblique Mercator Azimuth Center", 90,
            rowSpec("Grid Angle", 90, "rectified_grid_angle", kNoCheck)),
    layoutC("Transverse Mercator", "Transverse Mercator", 0),
    projectionRows("Two Point Equidistant", "Two Point Equidistant",
                   {latitudeRow("Latitude of 1st Point", 0, "Latitude_Of_1st_Point"),
                    longitudeRow("Longitude of 1st Point", "Longitude_Of_1st_Point"),
                    latitudeRow("Latitude of 2nd Point", 0, "Latitude_Of_2nd_Point"),
                    longitudeRow("Longitude of 2nd Point", "Longitude_Of_2nd_Point"), kFalseEasting, kFalseNorthing}),
    // The polar system has no zone: its first row stays hidden.
    hemisphereRows("Universal Polar Stereographic", true),
    hemisphereRows("Universal Transverse Mercator (Fixed Zone)", false),
    noRows("Universal Transverse Mercator (Dynamic Zone)"),
    noRows("USNG"),
    layoutA("VanderGrinten", "VanDerGrinten", "central_meridian"),
    // Layout C with the centre and the viewpoint's height in its first
    // rows. GDAL writes this projection as WKT 2 only; the selector writes
    // its WKT 1 itself (coordsel/PerspectiveSystem.h), under these keys.
    projectionRows("Vertical Near Side Perspective", "Vertical Near Side Perspective",
                   {latitudeRow("Latitude of Center", 0, "latitude_of_center"),
                    longitudeRow("Longitude of Center", "longitude_of_center"),
                    rowSpec("Height", 1, "Height", kNoCheck), kFalseEasting, kFalseNorthing}),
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

bool namesMatch(const char* a, const std::string& b) {
    return a && b == a;
}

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
