// The parameter-row table: every list entry finds its rows, and the names
// GDAL and older texts give a projection lead back to the right entry.

#include "coordsel/ParameterRows.h"
#include "coordsel/ProjectionList.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::coordsel {
namespace {

TEST(ParameterRows, EveryListEntryButTheModelAndTheLocalSystemHasALayout) {
    for (const char* name : projectionEntryNames(true, true)) {
        const std::string entry = name;
        const ParameterLayout* layout = layoutForListName(entry);
        if (entry == "3D Model") {
            EXPECT_EQ(layout, nullptr);
            continue;
        }
        ASSERT_NE(layout, nullptr) << entry;
        EXPECT_LE(layout->rowCount, kMaximumParameterRows) << entry;
        for (int i = 0; i < layout->rowCount; ++i)
            EXPECT_TRUE(layout->rows[i].label && *layout->rows[i].label) << entry << " row " << i + 1;
    }
    EXPECT_EQ(layoutForListName("Local Cartesian"), nullptr);
    EXPECT_EQ(layoutForListName("Vertical Near Side Perspective"), nullptr);
    EXPECT_EQ(layoutForListName("Universal Transverse Mercator"),
              layoutForListName("Universal Transverse Mercator (Fixed Zone)"));
}

TEST(ParameterRows, StartValuesAndSpecialRows) {
    const ParameterLayout* bonne = layoutForListName("Bonne");
    const ParameterLayout* nz = layoutForListName("New Zealand Map Grid");
    const ParameterLayout* utm = layoutForListName("Universal Transverse Mercator (Fixed Zone)");
    const ParameterLayout* ups = layoutForListName("Universal Polar Stereographic");
    const ParameterLayout* none = layoutForListName("None");
    ASSERT_TRUE(bonne && nz && utm && ups && none);

    EXPECT_STREQ(bonne->rows[0].label, "Standard Parallel 1");
    EXPECT_EQ(bonne->rows[0].start, 60);
    EXPECT_EQ(layoutForListName("Mercator 2SP")->rows[0].start, 0);
    EXPECT_EQ(layoutForListName("Lambert Conformal Conic 1 Standard Parallel")->rows[0].start, 10);

    ASSERT_EQ(nz->rowCount, 4);
    EXPECT_TRUE(nz->selectsNzDatum);
    const char* const nzStarts[] = {"-41", "173", "2510000", "6023150"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(nz->rows[i].startLiteral, nzStarts[i]);

    EXPECT_TRUE(utm->hemisphere);
    EXPECT_FALSE(utm->unitChoiceEnabled);
    EXPECT_STREQ(utm->rows[0].label, "Zone");
    EXPECT_STREQ(utm->rows[0].startLiteral, "1");
    EXPECT_TRUE(ups->hemisphere && ups->firstRowHidden);
    EXPECT_FALSE(ups->unitChoiceEnabled);
    EXPECT_EQ(none->rowCount, 0);
    EXPECT_FALSE(none->unitChoiceEnabled);
    EXPECT_TRUE(layoutForListName("Krovak")->unitChoiceEnabled);
}

TEST(ParameterRows, WktNamesLeadToTheirEntries) {
    struct Case {
        const char* wktName;
        const char* listName;
    };
    const Case cases[] = {
        {"Lambert Conformal Conic 2SP", "Lambert Conformal Conic"},
        {"Albers Conic Equal Area", "Albers Equal Area Conic"},
        {"Equirectangular", "Equidistant Cylindrical"},
        {"Hotine Oblique Mercator Two Point Natural Origin", "Hotine Oblique Mercator 2 Point"},
        {"Lambert Conformal Conic 1SP", "Lambert Conformal Conic 1 Standard Parallel"},
        {"Lambert Conformal Conic 2SP Belgium", "Lambert Conformal Conic (Belgium)"},
        {"VanDerGrinten", "VanderGrinten"},
        {"Oblique Mercator", "Hotine Oblique Mercator"},
        {"Hotine Oblique Mercator Azimuth Center", "Hotine Oblique Mercator"},
        {"Transverse Mercator", "Transverse Mercator"},
        {"Something Else", "Something Else"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listNameForWktName(c.wktName), c.listName) << c.wktName;

    EXPECT_EQ(wktNameForListName("Equidistant Cylindrical"), "Equirectangular");
    EXPECT_EQ(wktNameForListName("Swiss Oblique Cylindrical"), "Hotine Oblique Mercator Azimuth Center");
    EXPECT_EQ(wktNameForListName("Robinson"), "Robinson");
    EXPECT_EQ(wktNameForListName("MGRS"), "MGRS");

    // Both spellings of the Albers projection are edited with its rows; the
    // rule-written systems and unknown names have none.
    EXPECT_EQ(layoutForWktName("Albers Equal Area Conic"), layoutForListName("Albers Equal Area Conic"));
    EXPECT_EQ(layoutForWktName("Albers Conic Equal Area"), layoutForListName("Albers Equal Area Conic"));
    EXPECT_EQ(layoutForWktName("Universal Transverse Mercator (Fixed Zone)"), nullptr);
    EXPECT_EQ(layoutForWktName("None"), nullptr);
    EXPECT_EQ(layoutForWktName(""), nullptr);
    EXPECT_EQ(layoutForWktName("Something Else"), nullptr);
}

} // namespace
} // namespace vantorel::coordsel
