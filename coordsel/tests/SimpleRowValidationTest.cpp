// The simple dialog's row checks: which rows each panel's kinds read, the
// limits of the angle rows, the scale factor and the UTM zone, and the
// messages of several failures in row order.
#include "coordsel/SimpleRowValidation.h"

#include "plugin/tests/WxCatalog.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vantorel::coordsel;

namespace {

// Messages are compared character for character, so spacing counts: the False Northing text has
// one space after its full stop where the others have two. The closing newline lets several
// messages be joined without a separator.
constexpr const char* kMeridian = "Invalid Central Meridian.  Value must be between -180 and 360.\n";
constexpr const char* kOrigin = "Invalid Latitude of Origin.  Value must be between -90 and 90.\n";
constexpr const char* kEasting = "Invalid False Easting.  Value must be numeric.\n";
constexpr const char* kNorthing = "Invalid False Northing. Value must be numeric.\n";
constexpr const char* kParallelOne = "Invalid Standard Parallel One.  Value must be between -90 and 90.\n";
constexpr const char* kParallelTwo = "Invalid Standard Parallel Two.  Value must be between -90 and 90.\n";
// An unreadable scale factor and an unacceptable one get different messages: "abc" or an empty row
// gives this one, while "0" and "-0.5" parse and give the range message.
constexpr const char* kScaleText = "Invalid Scale Factor.  Value must be numeric.\n";
constexpr const char* kScaleRange = "Invalid Scale Factor.  Value must be greater than 0.\n";
// The zone splits the same way. "1.5", "x18" and an empty row are malformed, while "0" and "61"
// are whole numbers outside 1 to 60.
constexpr const char* kZoneText = "Malformed Zone. Zones must be between 1 and 60.\n";
constexpr const char* kZoneRange = "Invalid Zone. Zones must be between 1 and 60.\n";

// Rows are given by position and their meaning depends on the kind, so the same text can be an
// angle for one kind and a number for another. An empty errors string means the rows pass.
struct ValidationCase {
    const char* what;
    SimpleKind kind;
    SimpleRowTexts rows;
    wxString errors;
};

TEST(SimpleRowValidation, ReportsEachFailedCheckInRowOrder) {
    using K = SimpleKind;
    // The first operand must be a wxString, because + cannot join two plain character pointers.
    const wxString all = wxString(kMeridian) + kOrigin + kEasting + kNorthing;
    // Limits are inclusive: 360, 90 and -90 pass, while 180.0001W reads as -180.0001 and 90 0 1N
    // as 90 degrees and one second, both just outside. Empty rows differ by type: an angle counts
    // as 0, but an easting, northing or scale factor fails. In the case with both ends of the
    // ranges, "-1e" is rejected as a number while "+." is accepted.
    const std::vector<ValidationCase> cases = {
        {"defaults of the two-parallel panel",
         K::LambertConformalConic,
         {"0 0 0.0E", "0.0", "0.0", "0.0", "33 0 0.0N", "45 0 0.0N"},
         ""},
        {"both ends of the ranges", K::AlbersConic, {"360", "-90", "-1e", "+.", "90", "-90 0 0"}, kEasting},
        {"longitude beyond 360", K::Mercator, {"360.0001", "0", "0", "0"}, kMeridian},
        {"longitude below -180", K::Mercator, {"180.0001W", "0", "0", "0"}, kMeridian},
        {"latitude beyond 90", K::Mercator, {"0", "90 0 1N", "0", "0"}, kOrigin},
        {"every origin row fails", K::Bonne, {"abc", "x", "1,5", ""}, all},
        {"every two-parallel row fails",
         K::LambertConformalConic,
         {"", "", "e", "", "91", "-91"},
         // An empty angle reads as 0.
         wxString(kEasting) + kNorthing + kParallelOne + kParallelTwo},
        // The meridian panel has no latitude: its second and third rows are
        // the false easting and northing.
        {"meridian panel",
         K::MillerCylindrical,
         {"400", "0 0 0.0N", "N 1", "12.5"},
         wxString(kMeridian) + kEasting + kNorthing},
        {"meridian panel valid", K::Sinusoidal, {"-180", "-5", "7.25", "0", "x", "x"}, ""},
        {"scale factor 0", K::TransverseMercator, {"0", "0", "0", "0", "0"}, kScaleRange},
        {"scale factor negative", K::PolarStereographic, {"0", "0", "0", "0", "-0.5"}, kScaleRange},
        {"scale factor of letters", K::TransverseCylindricalEqualArea, {"0", "0", "0", "0", "abc"}, kScaleText},
        {"scale factor and row 3", K::TransverseMercator, {"361", "0", "0", "0", ""}, wxString(kMeridian) + kScaleText},
        {"zone 1.5", K::Utm, {"1.5"}, kZoneText},
        {"zone of letters", K::Utm, {"x18"}, kZoneText},
        {"empty zone", K::Utm, {""}, kZoneText},
        {"zone 61", K::Utm, {"61"}, kZoneRange},
        {"zone 0", K::Utm, {"0"}, kZoneRange},
        {"zones 1 and 60", K::Utm, {"60"}, ""},
        {"zone 1", K::Utm, {"1", "anything"}, ""},
        // Kinds without text rows have nothing to check.
        {"UPS", K::Ups, {"x", "x", "x", "x", "x", "x"}, ""},
        {"State Plane", K::StatePlane1983, {"x", "x", "x", "x", "x", "x"}, ""},
        {"geographic", K::Geographic, {"x", "x", "x", "x", "x", "x"}, ""},
    };
    // Comparing the whole string catches a missing, extra or misplaced message. EXPECT lets the
    // remaining cases run after a failure.
    for (const ValidationCase& c : cases)
        EXPECT_EQ(simpleRowErrors(c.kind, c.rows), c.errors) << c.what;
}

TEST(SimpleRowValidation, MessagesAreTranslated) {
    // The key is the complete English message, newline included, since a lookup finds only
    // identical text. The catalogue has to exist before the check below builds its message.
    WxCatalog catalog("simple-rows-test", {{kZoneRange, "Zone ausserhalb 1 bis 60.\n"}});
    // Stopping here keeps a catalogue that did not load from looking like an untranslated message.
    ASSERT_EQ(catalog.failure(), "");
    // "0" parses but is out of range, so it selects the one message the catalogue holds.
    EXPECT_EQ(simpleRowErrors(SimpleKind::Utm, {"0"}), "Zone ausserhalb 1 bis 60.\n");
}

} // namespace
