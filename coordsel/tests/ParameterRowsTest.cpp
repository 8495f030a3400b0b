// The parameter-row table: every list entry finds its rows, and the names
// GDAL and older texts give a projection lead back to the right entry.

#include "coordsel/ParameterRows.h"
#include "coordsel/ProjectionList.h"

#include <gtest/gtest.h>

#include <string>

namespace vantorel::coordsel {
namespace {

// The loop goes through the names from projectionEntryNames and looks up the layout of each by its
// list name. That list must not hold "Local Cartesian": its lookup gives null, which the assertion
// in the loop would reject, so it is checked separately below.
TEST(ParameterRows, EveryListEntryButTheModelAndTheLocalSystemHasALayout) {
    for (const char* name : projectionEntryNames(true, true)) {
        // The copy into a std::string makes the comparison with "3D Model" compare text; two char
        // pointers would compare addresses.
        const std::string entry = name;
        const ParameterLayout* layout = layoutForListName(entry);
        if (entry == "3D Model") {
            EXPECT_EQ(layout, nullptr);
            continue;
        }
        // An assertion, since the lines below dereference the layout. It ends the whole test at
        // the first entry without one, and the message names that entry.
        ASSERT_NE(layout, nullptr) << entry;
        EXPECT_LE(layout->rowCount, kMaximumParameterRows) << entry;
        // A layout with no rows passes without entering the loop. The messages count rows from 1.
        for (int i = 0; i < layout->rowCount; ++i)
            EXPECT_TRUE(layout->rows[i].label && *layout->rows[i].label) << entry << " row " << i + 1;
    }
    EXPECT_EQ(layoutForListName("Local Cartesian"), nullptr);
    // This compares pointers: both entries must share one layout object, so a change to its rows
    // reaches both.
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
    // The start value belongs to the entry, not to the position: the first row starts at 60 here,
    // and at 0 and 10 for the two entries below.
    EXPECT_EQ(bonne->rows[0].start, 60);
    EXPECT_EQ(layoutForListName("Mercator 2SP")->rows[0].start, 0);
    EXPECT_EQ(layoutForListName("Lambert Conformal Conic 1 Standard Parallel")->rows[0].start, 10);

    ASSERT_EQ(nz->rowCount, 4);
    EXPECT_TRUE(nz->selectsNzDatum);
    // These starts are compared as text, so "2510000.0" would fail although the number is the
    // same.
    const char* const nzStarts[] = {"-41", "173", "2510000", "6023150"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(nz->rows[i].startLiteral, nzStarts[i]);

    EXPECT_TRUE(utm->hemisphere);
    EXPECT_FALSE(utm->unitChoiceEnabled);
    EXPECT_STREQ(utm->rows[0].label, "Zone");
    EXPECT_STREQ(utm->rows[0].startLiteral, "1");
    EXPECT_TRUE(ups->hemisphere && ups->firstRowHidden);
    EXPECT_FALSE(ups->unitChoiceEnabled);
    // "None" has a layout with zero rows, while "Local Cartesian" gives a null pointer. Callers
    // have to tell the two apart.
    EXPECT_EQ(none->rowCount, 0);
    EXPECT_FALSE(none->unitChoiceEnabled);
    EXPECT_TRUE(layoutForListName("Krovak")->unitChoiceEnabled);
}

// Layout C with the centre and the viewpoint's height: the rows, their
// start values and the keys the selector writes the system's WKT 1 under.
TEST(ParameterRows, PerspectiveHasTheCentreAndHeightRows) {
    const ParameterLayout* layout = layoutForListName("Vertical Near Side Perspective");
    ASSERT_NE(layout, nullptr);
    struct Row {
        const char* label;
        double start;
        const char* key;
        RowCheck check;
    };
    // The order counts, because row i of the layout is compared with element i here.
    const Row rows[] = {
        {"Latitude of Center", 0, "latitude_of_center", RowCheck::Latitude},
        {"Longitude of Center", 0, "longitude_of_center", RowCheck::Longitude},
        {"Height", 1, "Height", RowCheck::None},
        {"False Easting", 0, "false_easting", RowCheck::None},
        {"False Northing", 0, "false_northing", RowCheck::None},
    };
    // The loop runs to the layout's own count but indexes the five expected rows, so a different
    // count has to stop the test first.
    ASSERT_EQ(layout->rowCount, 5);
    for (int i = 0; i < layout->rowCount; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_STREQ(layout->rows[i].label, rows[i].label);
        EXPECT_EQ(layout->rows[i].start, rows[i].start);
        // Without a literal, the numeric start is the only start value these rows carry, unlike
        // the New Zealand rows.
        EXPECT_EQ(layout->rows[i].startLiteral, nullptr);
        // The comparison is case-sensitive: "Height" has a capital, the other four keys are lower
        // case.
        EXPECT_STREQ(layout->rows[i].key, rows[i].key);
        EXPECT_EQ(layout->rows[i].check, rows[i].check);
    }
    EXPECT_TRUE(layout->unitChoiceEnabled);
    EXPECT_FALSE(layout->hemisphere || layout->firstRowHidden || layout->selectsNzDatum);

    EXPECT_EQ(wktNameForListName("Vertical Near Side Perspective"), "Vertical Near Side Perspective");
    EXPECT_EQ(listNameForWktName("Vertical Near Side Perspective"), "Vertical Near Side Perspective");
    EXPECT_EQ(layoutForWktName("Vertical Near Side Perspective"), layout);
}

TEST(ParameterRows, WktNamesLeadToTheirEntries) {
    struct Case {
        const char* wktName;
        const char* listName;
    };
    // Several WKT names may lead to one entry, as the two oblique Mercator names do. A name with
    // no entry of its own, such as "Something Else", comes back unchanged.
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
    // This direction cannot be undone: the table above reads the same WKT name back as "Hotine
    // Oblique Mercator", so the Swiss entry is lost on a round trip.
    EXPECT_EQ(wktNameForListName("Swiss Oblique Cylindrical"), "Hotine Oblique Mercator Azimuth Center");
    EXPECT_EQ(wktNameForListName("Robinson"), "Robinson");
    EXPECT_EQ(wktNameForListName("MGRS"), "MGRS");

    // Both spellings of the Albers projection are edited with its rows; the
    // rule-written systems and unknown names have none.
    EXPECT_EQ(layoutForWktName("Albers Equal Area Conic"), layoutForListName("Albers Equal Area Conic"));
    EXPECT_EQ(layoutForWktName("Albers Conic Equal Area"), layoutForListName("Albers Equal Area Conic"));
    // The same string does find a layout through layoutForListName, so the two lookups are not
    // interchangeable.
    EXPECT_EQ(layoutForWktName("Universal Transverse Mercator (Fixed Zone)"), nullptr);
    EXPECT_EQ(layoutForWktName("None"), nullptr);
    EXPECT_EQ(layoutForWktName(""), nullptr);
    EXPECT_EQ(layoutForWktName("Something Else"), nullptr);
}

} // namespace
} // namespace vantorel::coordsel
