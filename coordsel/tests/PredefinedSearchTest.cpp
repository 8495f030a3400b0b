// The Predefined page's search against the generated catalogue: every list
// equals what sqlite3 prints for the same statement on geodb.db3.

#include "coordsel/PredefinedSearch.h"
#include "testsupport/CatalogueOracle.h"

#include <gtest/gtest.h>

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

// The catalogue's statement of the projected and geographic search, the
// values written in as SQL literals.
std::string projectedStatement(const std::string& text, const std::string& kind, const std::string& pattern) {
    return "SELECT COORD_REF_SYS_NAME FROM [Coordinate Reference System] LEFT JOIN [Coordinate_operation] "
           "ON [Coordinate Reference System].PROJECTION_CONV_CODE = [Coordinate_operation].COORD_OP_CODE "
           "WHERE (COORD_REF_SYS_NAME LIKE " +
           containing(text) + ") AND (COORD_REF_SYS_NAME LIKE " + containing(pattern) +
           ") AND (COORD_REF_SYS_KIND LIKE " + containing(kind) +
           ") AND (COORD_REF_SYS_NAME NOT LIKE '%(deg)%') AND (COORD_REF_SYS_NAME NOT LIKE '%3D%') "
           "AND (COORD_REF_SYS_NAME NOT LIKE '%(geocentric)%') AND (COORD_REF_SYS_NAME NOT LIKE '%example%') "
           "AND (COORD_REF_SYS_NAME NOT LIKE '%ITRF%') AND (COORD_REF_SYS_NAME NOT LIKE '%UTM Grid System%') "
           "AND (COORD_REF_SYS_KIND = 'projected' OR COORD_REF_SYS_KIND = 'geographic 2D') "
           "AND SHOW_CRS = 1 "
           "AND (COORD_OP_METHOD_CODE IS NULL "
           "OR COORD_OP_METHOD_CODE NOT IN (9826, 9828, 9830, 9831, 9832, 9833, 9834, 9841)) "
           "ORDER BY COORD_REF_SYS_NAME;";
}

std::string statePlaneStatement(const std::string& text) {
    return "SELECT COORD_REF_SYS_NAME FROM [Coordinate Reference System] WHERE (COORD_REF_SYS_NAME LIKE " +
           containing(text) +
           ") AND (COORD_REF_SYS_CODE BETWEEN 26721 AND 26813 OR COORD_REF_SYS_CODE BETWEEN 32001 AND 32058 OR "
           "COORD_REF_SYS_CODE BETWEEN 26929 AND 26998 OR COORD_REF_SYS_CODE BETWEEN 32100 AND 32161 OR "
           "COORD_REF_SYS_CODE BETWEEN 2759 AND 2920 OR COORD_REF_SYS_CODE BETWEEN 2924 AND 2930 OR "
           "COORD_REF_SYS_CODE BETWEEN 2967 AND 2968 OR COORD_REF_SYS_CODE BETWEEN 2993 AND 2994 OR "
           "COORD_REF_SYS_CODE BETWEEN 3069 AND 3091 OR COORD_REF_SYS_CODE BETWEEN 3309 AND 3311 OR "
           "COORD_REF_SYS_CODE BETWEEN 3358 AND 3365 OR COORD_REF_SYS_CODE = 3404 OR "
           "COORD_REF_SYS_CODE BETWEEN 3417 AND 3438 OR COORD_REF_SYS_CODE BETWEEN 3441 AND 3446 OR "
           "COORD_REF_SYS_CODE BETWEEN 3452 AND 3459 OR COORD_REF_SYS_CODE BETWEEN 3463 AND 3560 OR "
           "COORD_REF_SYS_CODE BETWEEN 3566 AND 3570 OR COORD_REF_SYS_CODE BETWEEN 3582 AND 3705 OR "
           "COORD_REF_SYS_CODE BETWEEN 3728 AND 3738 OR COORD_REF_SYS_CODE BETWEEN 3753 AND 3760 OR "
           "COORD_REF_SYS_CODE = 3991) AND SHOW_CRS = 1 ORDER BY COORD_REF_SYS_NAME;";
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
        {"All/All", "", kTypeAll, kProjectionAll, projectedStatement("", "", "")},
        {"Geographic", "", kTypeGeographic, kProjectionAll, projectedStatement("", "geographic 2D", "")},
        {"Projected", "", kTypeProjected, kProjectionAll, projectedStatement("", "projected", "")},
        {"Gauss Kruger", "", kTypeAll, kProjectionGaussKruger, projectedStatement("", "", "Gauss%Kruger")},
        {"UTM", "", kTypeAll, kProjectionUtm, projectedStatement("", "", "UTM")},
        {"WGS 84 SCAR", "", kTypeAll, kProjectionWgs84Scar, projectedStatement("", "", "SCAR")},
        {"State Plane", "", kTypeAll, kProjectionStatePlane, statePlaneStatement("")},
        {"State Plane and a text", "Texas", kTypeAll, kProjectionStatePlane, statePlaneStatement("Texas")},
        {"UTM and a text", "ED50", kTypeAll, kProjectionUtm, projectedStatement("ED50", "", "UTM")},
        {"Geographic and a text", "WGS 84", kTypeGeographic, kProjectionAll,
         projectedStatement("WGS 84", "geographic 2D", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const testing::CatalogueAnswer oracle = testing::queryCatalogue(c.statement);
        ASSERT_TRUE(oracle.ok()) << oracle.failure;
        ASSERT_FALSE(oracle.lines.empty());
        EXPECT_EQ(namesOf(findPredefinedSystems(wxString::FromUTF8(c.text), c.type, c.projection)), oracle.lines);
    }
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
        const testing::CatalogueAnswer quoted = testing::queryCatalogue(
            projection == kProjectionAll ? projectedStatement("'", "", "") : statePlaneStatement("'"));
        ASSERT_TRUE(quoted.ok()) << quoted.failure;
        EXPECT_EQ(namesOf(findPredefinedSystems("'", kTypeAll, projection)), quoted.lines);
    }
    const testing::CatalogueAnswer withQuote = testing::queryCatalogue(projectedStatement("'", "", ""));
    ASSERT_TRUE(withQuote.ok()) << withQuote.failure;
    ASSERT_FALSE(withQuote.lines.empty());
    for (const std::string& name : withQuote.lines)
        EXPECT_NE(name.find('\''), std::string::npos) << name;

    // "%" and "_" typed by the user act as wildcards.
    const testing::CatalogueAnswer wildcards = testing::queryCatalogue(projectedStatement("Gauss_Kr%zone 3", "", ""));
    ASSERT_TRUE(wildcards.ok()) << wildcards.failure;
    ASSERT_FALSE(wildcards.lines.empty());
    EXPECT_EQ(namesOf(findPredefinedSystems("Gauss_Kr%zone 3", kTypeAll, kProjectionAll)), wildcards.lines);

    EXPECT_TRUE(findPredefinedSystems("no system has this name", kTypeAll, kProjectionAll).count() == 0);
}

} // namespace
} // namespace vantorel::coordsel
