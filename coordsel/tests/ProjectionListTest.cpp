// Which projection entries each list of the Custom page offers.

#include "coordsel/ProjectionList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantorel::coordsel {
namespace {

// Comparing against a std::string makes == compare characters rather than pointer addresses, so
// equal names stored in different places still match. The match is exact, including case and
// brackets.
bool holds(const std::vector<const char*>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&name](const char* n) { return name == n; });
}

TEST(ProjectionList, MapAndDisplayListsOfferTheirEntries) {
    // "3D Model" is left out because its presence depends on the flag. "Local Cartesian" goes the
    // other way, offered by the map list alone.
    const char* const displayOnly[] = {"MGRS",
                                       "USNG",
                                       "GEOREF",
                                       "British National Grid (Alphanumeric)",
                                       "Universal Transverse Mercator (Dynamic Zone)",
                                       "PDF"};
    // Both flag values run through the same checks, so the flag may add "3D Model" to the display
    // list but must not disturb the other entries checked here.
    for (const bool include3dModel : {false, true}) {
        SCOPED_TRACE(include3dModel);
        const std::vector<const char*> map = projectionEntryNames(false, include3dModel);
        const std::vector<const char*> display = projectionEntryNames(true, include3dModel);
        // These must be ASSERT, since front() on an empty vector is undefined behaviour.
        ASSERT_FALSE(map.empty());
        ASSERT_FALSE(display.empty());
        EXPECT_STREQ(map.front(), "None");
        EXPECT_STREQ(display.front(), "None");

        EXPECT_TRUE(holds(map, "Local Cartesian"));
        EXPECT_FALSE(holds(display, "Local Cartesian"));
        EXPECT_FALSE(holds(map, "3D Model"));
        EXPECT_EQ(holds(display, "3D Model"), include3dModel);
        for (const char* name : displayOnly) {
            EXPECT_FALSE(holds(map, name)) << name;
            EXPECT_TRUE(holds(display, name)) << name;
        }
        for (const char* name :
             {"Transverse Mercator", "Universal Transverse Mercator (Fixed Zone)", "Lambert Conformal Conic"}) {
            EXPECT_TRUE(holds(map, name)) << name;
            EXPECT_TRUE(holds(display, name)) << name;
        }
        // The perspective ends both lists, after "VanderGrinten".
        for (const std::vector<const char*>* list : {&map, &display}) {
            // With fewer than two entries the unsigned size() - 2 would wrap to a huge index, so
            // the test stops here first.
            ASSERT_GE(list->size(), 2u);
            EXPECT_STREQ(list->back(), "Vertical Near Side Perspective");
            EXPECT_STREQ((*list)[list->size() - 2], "VanderGrinten");
        }
    }
}

} // namespace
} // namespace vantorel::coordsel
