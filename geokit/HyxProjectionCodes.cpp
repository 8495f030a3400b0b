#include "geokit/HyxProjectionCodes.h"

namespace vantorel::geokit {

namespace {

struct HyxProjection {
    const char* name;
    const char* code;
};

// Tried in this order. The one-parallel Lambert form is listed without a
// code: only the two-parallel form is a HYX projection.
const HyxProjection kHyxProjections[] = {
    {"Albers_Conic_Equal_Area", "AC"},
    {"Azimuthal_Equidistant", "AL"},
    {"Bonne", "BF"},
    {"British_National_Grid", "BN"},
    {"Cassini_Soldner", "CS"},
    {"Cylindrical_Equal_Area", "LI"},
    {"Eckert_IV", "EF"},
    {"Eckert_VI", "ED"},
    {"Equirectangular", "CP"},
    {"Gnomonic", "GN"},
    {"Lambert_Conformal_Conic_1SP", ""},
    {"Lambert_Conformal_Conic_2SP", "LE"},
    {"Mercator_2SP", "MC"},
    {"Miller_Cylindrical", "MH"},
    {"Mollweide", "MP"},
    {"New_Zealand_Map_Grid", "NT"},
    {"Hotine_Oblique_Mercator_Two_Point_Natural_Origin", "OC"},
    {"Orthographic", "OD"},
    {"Polar_Stereographic", "PG"},
    {"Polyconic", "PH"},
    {"Sinusoidal", "SA"},
    {"Stereographic", "SD"},
    {"Transverse_Mercator", "TC"},
    {"Transverse_Cylindrical_Equal_Area", "TX"},
    {"VanDerGrinten", "VA"},
};

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (asciiLower(*a) != asciiLower(*b))
            return false;
    }
    return *a == *b;
}

} // namespace

String HyxProjectionCodes::codeOf(const String& projectionName) {
    for (const HyxProjection& projection : kHyxProjections) {
        if (equalsIgnoringAsciiCase(projection.name, projectionName.c_str()))
            return String(projection.code);
    }
    return String();
}

} // namespace vantorel::geokit
