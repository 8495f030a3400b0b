// The Predefined page's search against PROJ's own database (proj.db, the
// source the catalogue is generated from): the lists of the projected and
// geographic search equal what PROJ's systems give under the search's rules,
// written here over PROJ's tables (the excluded projection methods by name),
// and the State Plane search is held to a table of systems checked with
// projinfo.

#include "coordsel/PredefinedSearch.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/Command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

std::vector<std::string> namesOf(const toolkit::StringVec& list) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count(); ++i)
        out.push_back(list[i].c_str());
    return out;
}

std::string containing(const std::string& text) {
    return "'%' || " + testing::sqlQuoted(text) + " || '%'";
}

// The search's rules over PROJ's tables: EPSG's geographic 2D and projected
// systems still in use, whose names contain the text and the pattern and
// none of the left-out fragments, and whose projection is not one of the
// oriented, spherical or local methods the selector cannot show; sorted by
// name.
std::string projStatement(const std::string& text, const std::string& kind, const std::string& pattern) {
    return "SELECT name FROM ("
           "SELECT name, type AS kind, NULL AS method FROM geodetic_crs "
           "WHERE auth_name = 'EPSG' AND deprecated = 0 AND type = 'geographic 2D' "
           "UNION ALL SELECT p.name, 'projected', c.method_name FROM projected_crs p LEFT JOIN conversion c "
           "ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code "
           "WHERE p.auth_name = 'EPSG' AND p.deprecated = 0) "
           "WHERE name LIKE " +
           containing(text) + " AND name LIKE " + containing(pattern) + " AND kind LIKE " + containing(kind) +
           " AND name NOT LIKE '%(deg)%' AND name NOT LIKE '%3D%' AND name NOT LIKE '%(geocentric)%' "
           "AND name NOT LIKE '%example%' AND name NOT LIKE '%ITRF%' AND name NOT LIKE '%UTM Grid System%' "
           "AND (method IS NULL OR method NOT IN ('Lambert Conic Conformal (West Orientated)', "
           "'Bonne (South Orientated)', 'Polar Stereographic (variant C)', 'Guam Projection', "
           "'Modified Azimuthal Equidistant', 'Hyperbolic Cassini-Soldner', "
           "'Lambert Cylindrical Equal Area (Spherical)', 'Mercator (1SP) (Spherical)')) "
           "ORDER BY name;";
}

std::vector<std::string> projNames(const std::string& statement) {
    const testing::CatalogueAnswer oracle = testing::queryProjDatabase(statement);
    EXPECT_TRUE(oracle.ok()) << oracle.failure;
    return oracle.lines;
}

// State Plane systems at the ends of the code ranges the search covers
// (EPSG code, name), and systems just outside them, names as projinfo
// prints them.
struct KnownSystem {
    int code;
    const char* name;
};
const KnownSystem kStatePlaneSystems[] = {
    {26729, "NAD27 / Alabama East"},
    {32001, "NAD27 / Montana North"},
    {32039, "NAD27 / Texas Central"},
    {32058, "NAD27 / Wyoming West"},
    {26929, "NAD83 / Alabama East"},
    {26998, "NAD83 / Missouri West"},
    {32100, "NAD83 / Montana"},
    {32139, "NAD83 / Texas Central"},
    {32161, "NAD83 / Puerto Rico & Virgin Is."},
    {2759, "NAD83(HARN) / Alabama East"},
    {2920, "NAD83(HARN) / Texas South (ftUS)"},
    {2924, "NAD83(HARN) / Virginia North (ftUS)"},
    {3404, "NAD83(HARN) / North Carolina (ftUS)"},
    {3991, "Puerto Rico State Plane CS of 1927"},
};
const KnownSystem kOutsideStatePlane[] = {
    {26720, "NAD27 / UTM zone 20N"},
    {32099, "NAD27 / Louisiana Offshore"},
    {2758, "Pulkovo 1995 / 3-degree Gauss-Kruger CM 168W"},
    {2921, "NAD83(HARN) / Utah North (ft)"},
    {3403, "NAD83(CSRS) / Alberta 10-TM (Resource)"},
    {3992, "Puerto Rico / St. Croix"},
};

// The name projinfo gives the EPSG system: the first quoted text of its
// one-line WKT 2; empty (and a failure) when projinfo fails.
std::string projinfoName(int code) {
    const testing::CommandResult shown =
        testing::runCommand("projinfo -q --single-line -o WKT2_2019 EPSG:" + std::to_string(code));
    const size_t open = shown.output.find('"');
    const size_t close = open == std::string::npos ? open : shown.output.find('"', open + 1);
    EXPECT_TRUE(shown.ok() && close != std::string::npos) << code << ": " << shown.output
                                                         << testing::missingTool("projinfo");
    return close == std::string::npos ? std::string() : shown.output.substr(open + 1, close - open - 1);
}

bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(PredefinedSearch, TermsOfTheFilterPositions) {
    struct Case {
        int type;
        int projection;
        const char* kind;
        const char* pattern;
        bool statePlane;
    } cases[] = {
        {kTypeAll, kProjectionAll, "", "", false},
        {kTypeGeographic, kProjectionAll, "geographic 2D", "", false},
        {kTypeProjected, kProjectionAll, "projected", "", false},
        {kTypeAll, kProjectionGaussKruger, "", "Gauss%Kruger", false},
        {kTypeAll, kProjectionPolar, "", "Polar", false},
        {kTypeAll, kProjectionUtm, "", "UTM", false},
        {kTypeAll, kProjectionWgs84Scar, "", "SCAR", false},
        // State Plane is its own search: the type plays no part.
        {kTypeAll, kProjectionStatePlane, "", "", true},
        {kTypeProjected, kProjectionStatePlane, "", "", true},
        // Positions outside their lists count as "All".
        {-1, -1, "", "", false},
        {kSystemTypeFilterCount, kProjectionTypeFilterCount, "", "", false},
        {kTypeProjected, 99, "projected", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << ", projection " << c.projection);
        const SearchTerms terms = searchTermsFor(c.type, c.projection);
        EXPECT_EQ(terms.kind, c.kind);
        EXPECT_EQ(terms.namePattern, c.pattern);
        EXPECT_EQ(terms.statePlane, c.statePlane);
    }
}

TEST(PredefinedSearch, EachFilterFindsWhatTheCatalogueGivesForItsStatement) {
    struct Case {
        const char* filter;
        const char* text;
        int type;
        int projection;
        std::string statement;
    } cases[] = {
        {"All/All", "", kTypeAll, kProjectionAll, projStatement("", "", "")},
        {"Geographic", "", kTypeGeographic, kProjectionAll, projStatement("", "geographic 2D", "")},
        {"Projected", "", kTypeProjected, kProjectionAll, projStatement("", "projected", "")},
        {"Gauss Kruger", "", kTypeAll, kProjectionGaussKruger, projStatement("", "", "Gauss%Kruger")},
        {"UTM", "", kTypeAll, kProjectionUtm, projStatement("", "", "UTM")},
        {"WGS 84 SCAR", "", kTypeAll, kProjectionWgs84Scar, projStatement("", "", "SCAR")},
        {"UTM and a text", "ED50", kTypeAll, kProjectionUtm, projStatement("ED50", "", "UTM")},
        {"Geographic and a text", "WGS 84", kTypeGeographic, kProjectionAll,
         projStatement("WGS 84", "geographic 2D", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::vector<std::string> expected = projNames(c.statement);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(namesOf(findPredefinedSystems(wxString::FromUTF8(c.text), c.type, c.projection)), expected);
    }

    // State Plane: the systems at the ends of its code ranges, none just
    // outside them, in name order; a text keeps the names containing it.
    const std::vector<std::string> statePlane = namesOf(findPredefinedSystems("", kTypeAll, kProjectionStatePlane));
    for (const KnownSystem& known : kStatePlaneSystems)
        EXPECT_TRUE(lists(statePlane, known.name)) << known.code << " " << known.name;
    for (const KnownSystem& outside : kOutsideStatePlane)
        EXPECT_FALSE(lists(statePlane, outside.name)) << outside.code << " " << outside.name;
    EXPECT_TRUE(std::is_sorted(statePlane.begin(), statePlane.end()));
    // The type plays no part.
    EXPECT_EQ(namesOf(findPredefinedSystems("", kTypeGeographic, kProjectionStatePlane)), statePlane);
    const std::vector<std::string> texas = namesOf(findPredefinedSystems("Texas", kTypeAll, kProjectionStatePlane));
    EXPECT_EQ(texas, testing::namesContaining(statePlane, "texas"));
    EXPECT_TRUE(lists(texas, "NAD83 / Texas Central"));
}

TEST(PredefinedSearch, TypedTextMatchesAsLikeDoes) {
    const std::vector<std::string> utm = namesOf(findPredefinedSystems("UTM", kTypeAll, kProjectionAll));
    ASSERT_FALSE(utm.empty());
    // ASCII case is ignored, and full-width letters are their ASCII forms.
    EXPECT_EQ(namesOf(findPredefinedSystems("utm", kTypeAll, kProjectionAll)), utm);
    EXPECT_EQ(namesOf(findPredefinedSystems(wxString::FromUTF8("ＵＴＭ"), kTypeAll, kProjectionAll)), utm);
    EXPECT_EQ(namesOf(findPredefinedSystems(wxString::FromUTF8("ｕｔｍ"), kTypeAll, kProjectionAll)), utm);

    // A quote is just a character of the name, in both searches.
    for (const int projection : {kProjectionAll, kProjectionStatePlane}) {
        SCOPED_TRACE(projection);
        const std::vector<std::string> all = namesOf(findPredefinedSystems("", kTypeAll, projection));
        EXPECT_EQ(namesOf(findPredefinedSystems("'", kTypeAll, projection)), testing::namesContaining(all, "'"));
    }
    const std::vector<std::string> withQuote = namesOf(findPredefinedSystems("'", kTypeAll, kProjectionAll));
    EXPECT_EQ(withQuote, projNames(projStatement("'", "", "")));
    // M'poraloko (EPSG 4266) and its UTM zones, as projinfo names them.
    EXPECT_TRUE(lists(withQuote, "M'poraloko"));
    EXPECT_TRUE(lists(withQuote, "M'poraloko / UTM zone 32N"));
    for (const std::string& name : withQuote)
        EXPECT_NE(name.find('\''), std::string::npos) << name;

    // "%" and "_" typed by the user act as wildcards.
    const std::vector<std::string> wildcards =
        namesOf(findPredefinedSystems("Gauss_Kr%zone 3", kTypeAll, kProjectionAll));
    EXPECT_EQ(wildcards, projNames(projStatement("Gauss_Kr%zone 3", "", "")));
    EXPECT_TRUE(lists(wildcards, "DHDN / 3-degree Gauss-Kruger zone 3"));         // EPSG 31467
    EXPECT_TRUE(lists(wildcards, "Xian 1980 / 3-degree Gauss-Kruger zone 36"));  // EPSG 2360

    EXPECT_TRUE(findPredefinedSystems("no system has this name", kTypeAll, kProjectionAll).count() == 0);
}

TEST(PredefinedSearch, ATypedEpsgCodeFindsItsSystem) {
    struct Code {
        const char* text;
        int code;
    } codes[] = {
        {"3031", 3031},       {"EPSG:3031", 3031}, {"epsg:3031", 3031}, {" EPSG : 3031 ", 3031},
        {"EPSG 3031", 3031},  {"EPSG:4326", 4326}, {"0012154", 12154},  {"3031a", 0},
        {"EPSG:", 0},         {"ESRI:3031", 0},    {"30 31", 0},        {"-3031", 0},
        {"1234567890", 0},    {"", 0},
    };
    for (const Code& c : codes)
        EXPECT_EQ(typedEpsgCode(c.text), c.code) << '"' << c.text << '"';

    // A code finds its system (named as projinfo names it) under the
    // filters that admit it, besides the names that hold the typed text.
    struct Case {
        const char* text;
        int type;
        int projection;
        int code;   // the system expected in the list
        bool found;
    } cases[] = {
        {"3031", kTypeAll, kProjectionAll, 3031, true},
        {"EPSG:3031", kTypeAll, kProjectionAll, 3031, true},
        {"ＥＰＳＧ：３０３１", kTypeAll, kProjectionAll, 3031, true},
        {"EPSG:3031", kTypeProjected, kProjectionPolar, 3031, true},
        {"EPSG:3031", kTypeGeographic, kProjectionAll, 3031, false},
        {"EPSG:3031", kTypeAll, kProjectionUtm, 3031, false},
        {"EPSG:4326", kTypeGeographic, kProjectionAll, 4326, true},
        {"2154", kTypeAll, kProjectionAll, 2154, true},
        {"EPSG:26929", kTypeAll, kProjectionStatePlane, 26929, true},
        {"EPSG:32633", kTypeAll, kProjectionStatePlane, 32633, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << ", type " << c.type << ", projection " << c.projection);
        const std::string name = projinfoName(c.code);
        const std::vector<std::string> found =
            namesOf(findPredefinedSystems(wxString::FromUTF8(c.text), c.type, c.projection));
        EXPECT_EQ(lists(found, name), c.found) << name;
    }
    // The names holding the digits are listed as well.
    const std::vector<std::string> byDigits = namesOf(findPredefinedSystems("2154", kTypeAll, kProjectionAll));
    for (const std::string& name : projNames(projStatement("2154", "", "")))
        EXPECT_TRUE(lists(byDigits, name)) << name;
    // A geocentric system's code finds nothing: the search never shows one.
    EXPECT_EQ(findPredefinedSystems("EPSG:4978", kTypeAll, kProjectionAll).count(), 0u);
}

} // namespace
} // namespace vantorel::coordsel
