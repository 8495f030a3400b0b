// The WGS 84 shift check over texts from GDAL's tools and the catalogue: in
// normal mode a geographic part (or a local system) is enough; in display
// mode the system also needs a shift to WGS 84, and a catalogue datum
// without one warns once.

#include "coordsel/Wgs84ShiftCheck.h"
#include "coordsel/WktText.h"
#include "host/AVTools.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "testsupport/CatalogueOracle.h"
#include "testsupport/GdalFixtures.h"

#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <string>

namespace vantorel::coordsel {
namespace {

std::string wktOf(const OGRSpatialReference& srs) {
    return toWkt(srs).utf8_string();
}

// Replaces the first match only. A missing match fails the test, so that a change in GDAL's
// spelling cannot leave a case running on the unchanged text unnoticed.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::string::size_type at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The check finds the datum of this system and no shift for it.
int systemOnDatumWithoutShift() {
    const testing::CatalogueAnswer answer = testing::geographicSystemWithoutWgs84Shift();
    EXPECT_TRUE(answer.ok()) << answer.failure;
    EXPECT_EQ(answer.lines.size(), 1u);
    // 0 stands for no usable answer. Callers must check for it before they build an "EPSG:"
    // definition from the code.
    return answer.ok() && answer.lines.size() == 1 ? std::stoi(answer.lines[0]) : 0;
}

// The prefix ends at the first colon and includes it, and later colons stay in the system's text.
// In these cases prefix and text together give back the input; a prefix alone leaves an empty
// text.
TEST(Wgs84ShiftCheck, SystemTextIsWhatFollowsTheGridPrefix) {
    EXPECT_EQ(systemTextOf("USNG:GEOGCS[\"a:b\"]"), "GEOGCS[\"a:b\"]");
    EXPECT_EQ(systemTextOf("BNG:EPSG:4277"), "EPSG:4277");
    EXPECT_EQ(systemTextOf("MGRS:"), "");
    EXPECT_EQ(systemTextOf("PDF"), "PDF");
    // A colon inside a WKT name is no prefix.
    EXPECT_EQ(systemTextOf("GEOGCS[\"a:b\"]"), "GEOGCS[\"a:b\"]");
    EXPECT_EQ(gridPrefixOf("USNG:GEOGCS[\"a:b\"]"), "USNG:");
    EXPECT_EQ(gridPrefixOf("GEOGCS[\"a:b\"]"), "");
}

TEST(Wgs84ShiftCheck, NormalAndDisplayModeTable) {
    const std::string wgs84 = testing::gdalWkt1("EPSG:4326", true);
    const int noShiftCode = systemOnDatumWithoutShift();
    ASSERT_NE(noShiftCode, 0);
    const std::string noShift = testing::gdalWkt1("EPSG:" + std::to_string(noShiftCode), true);

    // This starts from the datum that has no shift in the catalogue, so when it passes in display
    // mode only the added TOWGS84 can be the reason.
    OGRSpatialReference withShift;
    ASSERT_EQ(withShift.importFromWkt(noShift.c_str()), OGRERR_NONE);
    ASSERT_EQ(withShift.SetTOWGS84(100, -50, 20), OGRERR_NONE);
    OGRSpatialReference local;
    local.SetLocalCS("Local Coordinate System");

    // A failure in display mode warns only when the catalogue knows the datum but has no operation
    // for it. A GEOGCS name the catalogue lacks fails without a warning, and so does text that is
    // no system, which fails in normal mode too.
    struct Case {
        const char* what;
        std::string text;
        bool passesNormal;
        bool passesDisplay;
        bool warns;
    } cases[] = {
        {"PDF", "PDF", true, true, false},
        {"3D MODEL", "3D MODEL", true, true, false},
        {"3D Model, as the display list writes it", "3D Model", true, true, false},
        {"LOCAL_CS", wktOf(local), true, true, false},
        {"PROJCS without GEOGCS", "PROJCS[\"odd\",PROJECTION[\"Transverse_Mercator\"],UNIT[\"metre\",1]]", false, false,
         false},
        {"WGS 84 without TOWGS84", wgs84, true, true, false},
        {"projected on WGS 84", testing::gdalWkt1("EPSG:32633", true), true, true, false},
        {"GEOGCS named wgs 84 in lower case", replaced(wgs84, "GEOGCS[\"WGS 84\"", "GEOGCS[\"wgs 84\""), true, true,
         false},
        {"datum with TOWGS84", wktOf(withShift), true, true, false},
        {"EPSG:27700, OSGB36 has operations", testing::gdalWkt1("EPSG:27700", true), true, true, false},
        {"catalogue datum without operation", noShift, true, false, true},
        {"GEOGCS name the catalogue lacks", replaced(wgs84, "GEOGCS[\"WGS 84\"", "GEOGCS[\"No Such Datum 1900\""), true,
         false, false},
        {"USNG: and WGS 84", "USNG:" + wgs84, true, true, false},
        {"grid prefix and no shift", "MGRS:" + noShift, true, false, true},
        {"garbage", "not a coordinate system", false, false, false},
        {"empty", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int warnings = 0;
        const auto warn = [&warnings] { ++warnings; };
        // Set anew for each case, as the check sets it once it has warned and stays quiet from
        // then on.
        bool shown = false;
        EXPECT_EQ(checkWgs84Shift(c.text, false, shown, warn), c.passesNormal);
        EXPECT_EQ(warnings, 0);
        // Normal mode must leave the flag alone, even for a system without a shift; otherwise the
        // display-mode call below would find its warning already used up.
        EXPECT_FALSE(shown);

        // Display mode: the warning comes once, then the check fails silently.
        EXPECT_EQ(checkWgs84Shift(c.text, true, shown, warn), c.passesDisplay);
        EXPECT_EQ(warnings, c.warns ? 1 : 0);
        EXPECT_EQ(shown, c.warns);
        // The same flag goes in again. For the system without a shift it is now true, so the
        // result is still false while the count stays at 1.
        EXPECT_EQ(checkWgs84Shift(c.text, true, shown, warn), c.passesDisplay);
        EXPECT_EQ(warnings, c.warns ? 1 : 0);
    }
}

TEST(Wgs84ShiftCheck, TheWarningIsTheErrorBoxAskedWhileTheHostIsModal) {
    const int noShiftCode = systemOnDatumWithoutShift();
    ASSERT_NE(noShiftCode, 0);
    const std::string noShift = testing::gdalWkt1("EPSG:" + std::to_string(noShiftCode), true);
    platform::RecordingAnswerer answerer;
    // Declared after the recorder, so it is destroyed first and never outlives the object it
    // refers to.
    const platform::ScopedAnswerer scoped(answerer);
    bool shown = false;
    EXPECT_FALSE(checkWgs84Shift(noShift, true, shown, showMissingShiftBox));
    // The second call fails like the first but asks nothing, because shown is now true. That
    // leaves exactly one recorded box.
    EXPECT_FALSE(checkWgs84Shift(noShift, true, shown, showMissingShiftBox));
    ASSERT_EQ(answerer.boxes().size(), 1u);
    const platform::MessageBoxRequest& box = answerer.boxes()[0];
    EXPECT_EQ(box.caption, "Error");
    // The two spaces after the full stop are part of the text compared.
    EXPECT_EQ(box.text, "The specified coordinate system does not have a defined shift to WGS84.  "
                        "You must define one to proceed.");
    EXPECT_EQ(box.buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(box.icon, platform::BoxIcon::Warning);
    EXPECT_EQ(box.parent, nullptr);
    // The depth is back at 0 once the box is answered, so whatever raised it for the box has also
    // lowered it.
    EXPECT_EQ(host::avAppModalDepth(), 0);
}

} // namespace
} // namespace vantorel::coordsel
