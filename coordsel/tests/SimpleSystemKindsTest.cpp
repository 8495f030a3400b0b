// The simple dialog's lists as data: both projection lists in order, what
// each entry's kind shows and does to the datum and units lists, and the
// datum list against sqlite3's answer on the catalogue.
#include "coordsel/SimpleSystemKinds.h"

#include "plugin/tests/WxCatalog.h"
#include "testsupport/CatalogueOracle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantorel::coordsel;

namespace {

// Copies the names into std::string, so that comparing two lists compares their text and not the
// addresses of their characters.
std::vector<std::string> namesOf(bool userMode) {
    std::vector<std::string> names;
    for (const char* name : simpleProjectionNames(userMode))
        names.emplace_back(name);
    return names;
}

// Every entry both lists share, after their first entries.
const std::vector<std::string> kSharedTail = {
    "Universal Transverse Mercator (UTM)",
    "Universal Polar Stereographic (UPS)",
    "Albers Equal Area Conic",
    "Azimuthal Equidistant",
    "British National Grid",
    "Bonne",
    "Cassini Soldner",
    "Cylindrical Equal Area",
    "Eckert IV",
    "Eckert VI",
    "Equidistant Cylindrical",
    "Gnomonic",
    "Lambert Conformal Conic",
    "Mercator",
    "Miller Cylindrical",
    "Mollweide",
    "New Zealand Map Grid",
    "Orthographic",
    "Polar Stereographic",
    "Polyconic",
    "Sinusoidal",
    "Stereographic",
    "Transverse Cylindrical Equal Area",
    "Transverse Mercator",
    "VanDerGrinten",
};

// Takes the head by value and appends the 25 shared entries to that copy, so kSharedTail stays
// unchanged for the next call.
std::vector<std::string> withTail(std::vector<std::string> head) {
    head.insert(head.end(), kSharedTail.begin(), kSharedTail.end());
    return head;
}

// Whole vectors are compared, so a missing, extra or swapped entry fails as surely as a misspelt
// one.
TEST(SimpleSystemKinds, ListsHoldTheirEntriesInOrder) {
    EXPECT_EQ(namesOf(false), withTail({"Local Cartesian", "State Plane Coordinate System of 1927",
                                        "State Plane Coordinate System of 1983", "None (Geographic)"}));
    // User mode has "PDF" where the other list has "Local Cartesian", and three grid entries after
    // "None (Geographic)": 7 + 25 = 32 entries against 4 + 25 = 29.
    EXPECT_EQ(namesOf(true), withTail({"PDF", "State Plane Coordinate System of 1927",
                                       "State Plane Coordinate System of 1983", "None (Geographic)", "GEOREF",
                                       "Military Grid Reference System", "United States National Grid"}));
}

// One group of entries that share the same panel, datum state and units state; every name in it is
// checked against the same values.
struct KindCase {
    std::vector<const char*> names;
    SimplePanel panel;
    SimpleDatumState datum;
    // Index into kSimpleFixedDatums, compared only when datum is Fixed; the -1 of the other groups
    // is never checked.
    int fixedDatum;
    bool unitsEnabled;
};

// Each entry's text, in any case, finds its kind, and the kind the panel
// and list states of its group; a text the table does not know counts as
// "None (Geographic)".
TEST(SimpleSystemKinds, EveryEntryHasItsGroupsPanelAndListStates) {
    using P = SimplePanel;
    using D = SimpleDatumState;
    const std::vector<KindCase> groups = {
        {{"None (Geographic)", "GEOREF", "Military Grid Reference System", "United States National Grid"},
         P::None,
         D::Enabled,
         -1,
         false},
        {{"Albers Equal Area Conic", "Lambert Conformal Conic"}, P::TwoParallel, D::Enabled, -1, true},
        {{"Azimuthal Equidistant", "Bonne", "Cassini Soldner", "Cylindrical Equal Area", "Equidistant Cylindrical",
          "Gnomonic", "Mercator", "Orthographic", "Polyconic", "Stereographic"},
         P::Origin,
         D::Enabled,
         -1,
         true},
        {{"Eckert IV", "Eckert VI", "Miller Cylindrical", "Mollweide", "Sinusoidal", "VanDerGrinten"},
         P::Meridian,
         D::Enabled,
         -1,
         true},
        {{"Polar Stereographic", "Transverse Cylindrical Equal Area", "Transverse Mercator"},
         P::ScaleFactor,
         D::Enabled,
         -1,
         true},
        {{"British National Grid"}, P::None, D::Fixed, kDatumOrdnanceSurvey1936, false},
        {{"New Zealand Map Grid"}, P::None, D::Fixed, kDatumNewZealand1949, false},
        {{"PDF"}, P::None, D::Disabled, -1, false},
        {{"Local Cartesian"}, P::None, D::Disabled, -1, true},
        {{"State Plane Coordinate System of 1927"}, P::StatePlane, D::Fixed, kDatumNad27, true},
        {{"State Plane Coordinate System of 1983"}, P::StatePlane, D::Fixed, kDatumNad83, true},
        {{"Universal Polar Stereographic (UPS)"}, P::Ups, D::Enabled, -1, true},
        {{"Universal Transverse Mercator (UTM)"}, P::Utm, D::Enabled, -1, true},
    };
    // Lookups go by the names stored at the last fill, so the table is filled here, with no test
    // catalogue alive, before the first one.
    fillSimpleKindTable();
    std::size_t covered = 0;
    for (const KindCase& group : groups) {
        for (const char* name : group.names) {
            SCOPED_TRACE(name);
            // The lookup gets the lower-case text while the entry's name must come back in its
            // listed spelling: "pdf" has to lead to the entry named "PDF".
            const SimpleKind kind = simpleKindOf(wxString(name).Lower());
            const SimpleKindEntry& entry = simpleKindEntry(kind);
            EXPECT_STREQ(entry.name, name);
            EXPECT_EQ(entry.panel, group.panel);
            EXPECT_EQ(entry.datum, group.datum);
            if (group.datum == D::Fixed) {
                EXPECT_EQ(entry.fixedDatum, group.fixedDatum);
            }
            EXPECT_EQ(entry.unitsEnabled, group.unitsEnabled);
            ++covered;
        }
    }
    // The groups hold 4 + 2 + 10 + 6 + 3 names and eight single ones, 33 in all. A new kind
    // without a group makes the two counts differ. Names are counted, not distinct kinds, so list
    // each name just once.
    EXPECT_EQ(covered, kSimpleKindCount);
    // Case is ignored but spaces are not: "Local Cartesian " with its trailing space is an unknown
    // text.
    for (const char* unknown : {"", "Robinson", "Local Cartesian "})
        EXPECT_EQ(simpleKindOf(unknown), SimpleKind::Geographic) << '"' << unknown << '"';
    // Ties each datum constant to the array position it indexes. Reordering the fixed datums
    // without changing the constants would make a kind with a fixed datum point at another one.
    // The names are compared character by character, spelling included.
    EXPECT_STREQ(kSimpleFixedDatums[kDatumNad27].name, "North American Datum of 1927 (NAD27)");
    EXPECT_STREQ(kSimpleFixedDatums[kDatumNad83].name, "North American Datum of 1983 (NAD83)");
    EXPECT_STREQ(kSimpleFixedDatums[kDatumOrdnanceSurvey1936].name, "Ordnance Survey Great Britian 1936");
    EXPECT_STREQ(kSimpleFixedDatums[kDatumNewZealand1949].name, "Geodetic Datum 1949 (New Zealand)");
}

// The table is filled with the names as translated when it is filled.
TEST(SimpleSystemKinds, TableKnowsTheTranslatedNames) {
    {
        // The catalogue lives only to the end of this block, so the fill below sees its two
        // translations and the fill after the block does not.
        WxCatalog catalog("simple-kinds-test", {{"Bonne", "Bonne-Entwurf"}, {"PDF", "PDF-Seite"}});
        ASSERT_EQ(catalog.failure(), "");
        fillSimpleKindTable();
        EXPECT_EQ(simpleKindOf("bonne-entwurf"), SimpleKind::Bonne);
        EXPECT_EQ(simpleKindOf("PDF-Seite"), SimpleKind::Pdf);
        // A translated entry is found by its translation alone, so the English text falls back to
        // Geographic; "Mercator" has no translation in this catalogue and keeps its name.
        EXPECT_EQ(simpleKindOf("Bonne"), SimpleKind::Geographic);
        EXPECT_EQ(simpleKindOf("Mercator"), SimpleKind::Mercator);
    }
    // The table keeps the names of its last fill even after the catalogue is gone. Without this
    // refill, "Bonne" would still be unknown here and in later tests that don't fill the table
    // themselves.
    fillSimpleKindTable();
    EXPECT_EQ(simpleKindOf("Bonne"), SimpleKind::Bonne);
}

// The 19 fixed entries, then the catalogue's datum-shift rows in table
// order, leaving out the "NAR" codes other than "NAR-H" and "NAR-E".
TEST(SimpleSystemKinds, DatumListIsTheFixedEntriesThenTheCataloguesShifts) {
    const std::vector<std::string> fixed = {
        "World Geodetic System of 1984 (WGS84)",
        "World Geodetic System of 1972 (WGS72)",
        "North American Datum of 1927 (NAD27)",
        "North American Datum of 1983 (NAD83)",
        "Ordnance Survey Great Britian 1936",
        "European 1950",
        "Geodetic Datum 1949 (New Zealand)",
        "Australian Geodetic Datum 1966",
        "Australian Geodetic Datum 1984",
        "Geocentric Datum of Australia 1994",
        "South American Geocentric Reference System (SIRGAS)",
        "Arc of the 30th Meridian 1950 (Sub Saharan Africa)",
        "Adindan (North Africa)",
        "Indian (India and Nepal)",
        "Tokyo (Japan and Korea)",
        "Herat North (Afghanistan)",
        "Pulkovo 1942 (Russia)",
        "WGE: World Geodetic System 1984",
        "WGC: World Geodetic System 1972",
    };
    // Builds lines of the form "code: description", as the list shows them. "NAS-C" passes the
    // first condition, "NAR-H" only the second, and "NAR-C" neither. There is no ORDER BY, because
    // the list is expected in the order the table yields its rows.
    const vantorel::testing::CatalogueAnswer shifts =
        vantorel::testing::queryCatalogue("SELECT gt_code || ': ' || gt_desc FROM gt_datums "
                                          "WHERE substr(gt_code, 1, 3) <> 'NAR' "
                                          "OR substr(gt_code, 1, 5) IN ('NAR-H', 'NAR-E');");
    ASSERT_TRUE(shifts.ok()) << shifts.failure;
    std::vector<std::string> expected = fixed;
    expected.insert(expected.end(), shifts.lines.begin(), shifts.lines.end());

    // Converted to UTF-8 strings so that they can be compared with the text the query returned.
    std::vector<std::string> entries;
    for (const wxString& entry : simpleDatumEntries())
        entries.push_back(entry.utf8_string());
    EXPECT_EQ(entries, expected);

    // The rule matters on this catalogue: it keeps NAR-H and NAR-E and
    // drops the other NAR codes, which read as the fixed NAD83 entry.
    const auto startsWith = [&](const char* code) {
        // rfind with position 0 can match only at the start of the entry, so a code inside a
        // description doesn't count.
        for (const std::string& entry : entries)
            if (entry.rfind(code, 0) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(startsWith("NAR-H:"));
    EXPECT_TRUE(startsWith("NAR-E:"));
    EXPECT_FALSE(startsWith("NAR-C:"));
    // The function takes the bare code, without the colon and description of a list entry.
    for (const char* code : {"NAR-A", "NAR-C", "NAR-D"})
        EXPECT_TRUE(readsAsFixedNad83(code)) << code;
    // "NAR-H" and "NAR-E" have list entries of their own; "NAS-C" shows that sharing just the
    // first two letters is not enough.
    for (const char* code : {"NAR-H", "NAR-E", "NAS-C", "WGE"})
        EXPECT_FALSE(readsAsFixedNad83(code)) << code;
}

} // namespace
