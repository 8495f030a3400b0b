/*
 * Turns the text and positions picked in the lists into fixed table rows, and supplies the texts
 * that fill those lists. Names are stored untranslated and translated when a list or the look-up
 * table is made, so they follow the language in force at that moment. A projection text goes
 * through the look-up table to a kind, and the kind to its row, which tells the panel, the datum
 * handling and the units state. The look-up table is the one piece of mutable state here: it
 * starts empty and has to be filled before texts are resolved, and filled again after a change of
 * language. Datum entries are found by position instead, so their row order matters.
 */
#include "coordsel/SimpleSystemKinds.h"

#include "geokit/CoordText.h"
#include "geokit/CtEngine.h"

#include <wx/intl.h>

#include <map>

namespace vantorel::coordsel {

namespace {

using K = SimpleKind;
using P = SimplePanel;
using D = SimpleDatumState;

// The table behind simpleKindOf: upper-cased translated name to kind.
std::map<wxString, SimpleKind>& kindTable() {
    // Created on the first call, which avoids any dependence on the order in which globals are
    // initialised. Until fillSimpleKindTable has run the map is empty, and simpleKindOf then
    // answers Geographic for every text.
    static std::map<wxString, SimpleKind> table;
    return table;
}

} // namespace

// clang-format off
const SimpleKindEntry kSimpleKinds[] = {
    // name                                     kind                      panel          datum       fixed datum     units  map    user
    {"PDF",                                     K::Pdf,                   P::None,       D::Disabled, -1,            false, false, true},
    {"Local Cartesian",                         K::LocalCartesian,        P::None,       D::Disabled, -1,            true,  true,  false},
    {"State Plane Coordinate System of 1927",   K::StatePlane1927,        P::StatePlane, D::Fixed,    kDatumNad27,   true,  true,  true},
    {"State Plane Coordinate System of 1983",   K::StatePlane1983,        P::StatePlane, D::Fixed,    kDatumNad83,   true,  true,  true},
    {"None (Geographic)",                       K::Geographic,            P::None,       D::Enabled,  -1,            false, true,  true},
    {"GEOREF",                                  K::Georef,                P::None,       D::Enabled,  -1,            false, false, true},
    {"Military Grid Reference System",          K::Mgrs,                  P::None,       D::Enabled,  -1,            false, false, true},
    {"United States National Grid",             K::Usng,                  P::None,       D::Enabled,  -1,            false, false, true},
    {"Universal Transverse Mercator (UTM)",     K::Utm,                   P::Utm,        D::Enabled,  -1,            true,  true,  true},
    {"Universal Polar Stereographic (UPS)",     K::Ups,                   P::Ups,        D::Enabled,  -1,            true,  true,  true},
    {"Albers Equal Area Conic",                 K::AlbersConic,           P::TwoParallel, D::Enabled, -1,            true,  true,  true},
    {"Azimuthal Equidistant",                   K::AzimuthalEquidistant,  P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"British National Grid",                   K::BritishGrid,           P::None,       D::Fixed,    kDatumOrdnanceSurvey1936, false, true, true},
    {"Bonne",                                   K::Bonne,                 P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Cassini Soldner",                         K::CassiniSoldner,        P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Cylindrical Equal Area",                  K::CylindricalEqualArea,  P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Eckert IV",                               K::EckertIV,              P::Meridian,   D::Enabled,  -1,            true,  true,  true},
    {"Eckert VI",                               K::EckertVI,              P::Meridian,   D::Enabled,  -1,            true,  true,  true},
    {"Equidistant Cylindrical",                 K::EquidistantCylindrical, P::Origin,    D::Enabled,  -1,            true,  true,  true},
    {"Gnomonic",                                K::Gnomonic,              P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Lambert Conformal Conic",                 K::LambertConformalConic, P::TwoParallel, D::Enabled, -1,            true,  true,  true},
    {"Mercator",                                K::Mercator,              P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Miller Cylindrical",                      K::MillerCylindrical,     P::Meridian,   D::Enabled,  -1,            true,  true,  true},
    {"Mollweide",                               K::Mollweide,             P::Meridian,   D::Enabled,  -1,            true,  true,  true},
    {"New Zealand Map Grid",                    K::NewZealandGrid,        P::None,       D::Fixed,    kDatumNewZealand1949, false, true, true},
    {"Orthographic",                            K::Orthographic,          P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Polar Stereographic",                     K::PolarStereographic,    P::ScaleFactor, D::Enabled, -1,            true,  true,  true},
    {"Polyconic",                               K::Polyconic,             P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Sinusoidal",                              K::Sinusoidal,            P::Meridian,   D::Enabled,  -1,            true,  true,  true},
    {"Stereographic",                           K::Stereographic,         P::Origin,     D::Enabled,  -1,            true,  true,  true},
    {"Transverse Cylindrical Equal Area",       K::TransverseCylindricalEqualArea, P::ScaleFactor, D::Enabled, -1,   true,  true,  true},
    {"Transverse Mercator",                     K::TransverseMercator,    P::ScaleFactor, D::Enabled, -1,            true,  true,  true},
    {"VanDerGrinten",                           K::VanDerGrinten,         P::Meridian,   D::Enabled,  -1,            true,  true,  true},
};
// The count has to be taken here, where the initialiser is visible: the header declares the array
// without a bound, so sizeof cannot be applied to it elsewhere. A row added above is counted
// without further change.
const std::size_t kSimpleKindCount = sizeof(kSimpleKinds) / sizeof(kSimpleKinds[0]);

// Row order is part of the contract: the kDatum constants and the fixedDatum column of
// kSimpleKinds are indexes into this array. British National Grid, for example, carries position
// 4, which is the Ordnance Survey row. A row inserted before the end shifts those positions, so
// the constants must move with it. The array size is given by kSimpleFixedDatumCount: a surplus
// row does not compile, but a missing one leaves a last element with a null name.
const std::array<SimpleFixedDatum, kSimpleFixedDatumCount> kSimpleFixedDatums = {{
    // name                                                  EPSG   well-known  user input     shift    count zero shift
    {"World Geodetic System of 1984 (WGS84)",                4326,  nullptr,    nullptr,       nullptr, 0,    false},
    {"World Geodetic System of 1972 (WGS72)",                4322,  nullptr,    nullptr,       nullptr, 0,    false},
    {"North American Datum of 1927 (NAD27)",                 0,     "NAD27",    nullptr,       "NAS-C", 3,    false},
    {"North American Datum of 1983 (NAD83)",                 0,     "NAD83",    nullptr,       "NAR-C", 3,    false},
    {"Ordnance Survey Great Britian 1936",                   4277,  nullptr,    nullptr,       "OGB-7", 7,    false},
    {"European 1950",                                        4230,  nullptr,    nullptr,       "EUR-7", 7,    false},
    {"Geodetic Datum 1949 (New Zealand)",                    4272,  nullptr,    nullptr,       "GEO",   3,    false},
    {"Australian Geodetic Datum 1966",                       4202,  nullptr,    nullptr,       "AUA",   3,    false},
    {"Australian Geodetic Datum 1984",                       4203,  nullptr,    nullptr,       "AUG",   3,    false},
    // GDA94 coincides with WGS 84 to within a metre.
    {"Geocentric Datum of Australia 1994",                   4283,  nullptr,    nullptr,       nullptr, 3,    true},
    {"South American Geocentric Reference System (SIRGAS)",  4170,  nullptr,    nullptr,       "SIR",   3,    false},
    {"Arc of the 30th Meridian 1950 (Sub Saharan Africa)",   4209,  nullptr,    nullptr,       "ARF-M", 3,    false},
    {"Adindan (North Africa)",                               4201,  nullptr,    nullptr,       "ADI-M", 3,    false},
    // The catalogue's EPSG namespace has no Everest India-Nepal system; it is an ESRI code.
    {"Indian (India and Nepal)",                             0,     nullptr,    "ESRI:37203",  "IND-I", 3,    false},
    {"Tokyo (Japan and Korea)",                              4301,  nullptr,    nullptr,       "TOY-M", 3,    false},
    {"Herat North (Afghanistan)",                            4255,  nullptr,    nullptr,       "HEN",   3,    false},
    {"Pulkovo 1942 (Russia)",                                4284,  nullptr,    nullptr,       "PUK",   3,    false},
    {"WGE: World Geodetic System 1984",                      4326,  nullptr,    nullptr,       nullptr, 0,    false},
    {"WGC: World Geodetic System 1972",                      4322,  nullptr,    nullptr,       nullptr, 0,    false},
}};
// clang-format on

std::vector<const char*> simpleProjectionNames(bool userMode) {
    // The pointers refer to the string literals of kSimpleKinds, so they stay valid for the whole
    // run and the caller frees nothing. The names must be translated before they are shown,
    // because simpleKindOf matches translated text.
    std::vector<const char*> names;
    // Each row carries one flag per list, and table order becomes list order. User mode drops only
    // Local Cartesian; map mode drops PDF, GEOREF and the two military-style grids, MGRS and USNG.
    for (std::size_t i = 0; i < kSimpleKindCount; ++i)
        if (userMode ? kSimpleKinds[i].inUserList : kSimpleKinds[i].inMapList)
            names.push_back(kSimpleKinds[i].name);
    return names;
}

void fillSimpleKindTable() {
    std::map<wxString, SimpleKind>& table = kindTable();
    // Without this, names from the previous language would stay in the map and still resolve after
    // a switch.
    table.clear();
    // All rows go in, whichever list shows them, so one table serves both modes. Should two names
    // translate to the same upper-cased text, the later row wins.
    for (std::size_t i = 0; i < kSimpleKindCount; ++i)
        table[wxGetTranslation(kSimpleKinds[i].name).Upper()] = kSimpleKinds[i].kind;
}

// Upper-cases the text just as the table's keys were, so with untranslated names "mercator" and
// "Mercator" both find the key "MERCATOR".
SimpleKind simpleKindOf(const wxString& entryText) {
    const std::map<wxString, SimpleKind>& table = kindTable();
    // Uses find because operator[] would add an entry for each unknown text.
    const auto found = table.find(entryText.Upper());
    return found == table.end() ? SimpleKind::Geographic : found->second;
}

// Searches by kind rather than using the enum value as an index, so rows may be reordered without
// breaking it. The reference points into the constant table and never expires.
const SimpleKindEntry& simpleKindEntry(SimpleKind kind) {
    for (std::size_t i = 0; i < kSimpleKindCount; ++i)
        if (kSimpleKinds[i].kind == kind)
            return kSimpleKinds[i];
    // This call ends only because the table has a Geographic row; without that row it would
    // recurse without end.
    return simpleKindEntry(SimpleKind::Geographic); // every kind has an entry
}

// A case-sensitive prefix test: "NAR-C" gives true, while "NAR-H", "NAR-E" and "NAS-C" give false.
bool readsAsFixedNad83(const wxString& shiftCode) {
    return shiftCode.StartsWith("NAR") && !shiftCode.StartsWith("NAR-H") && !shiftCode.StartsWith("NAR-E");
}

// The fixed entries go first, so a list position from 0 to 18 is also an index into
// kSimpleFixedDatums. Catalogue entries start at 19.
std::vector<wxString> simpleDatumEntries() {
    std::vector<wxString> entries;
    for (const SimpleFixedDatum& datum : kSimpleFixedDatums)
        entries.push_back(wxGetTranslation(datum.name));
    // An exception from this look-up leaves the function with no list returned, not even the fixed
    // entries.
    const toolkit::StringVec shifts = geokit::CtEngine::findDatumShifts("");
    for (uint32_t i = 0; i < shifts.count(); ++i) {
        const wxString entry = wxString::FromUTF8(shifts[i].c_str());
        // Only the code before the colon is tested, so a description cannot affect the result.
        // Skipped entries leave no gap, so a list position minus 19 is not a reliable index into
        // the catalogue table; a catalogue entry has to be identified by its text.
        if (!readsAsFixedNad83(entry.BeforeFirst(':')))
            entries.push_back(entry);
    }
    return entries;
}

wxString formatParameterValue(double value) {
    // This limits places after the point, not significant digits, so a value such as 1e-20 has no
    // digits left to show.
    constexpr int kDecimals = 16;
    return wxString::FromUTF8(geokit::formatNumber(kDecimals, true, value).c_str());
}

} // namespace vantorel::coordsel
