/*
 * Checks the conversion of numbers and angles to text and back, mostly with tables of input and
 * expected result that a loop feeds to the function under test. The fixture resets the number
 * separators around each test, since they are state that outlives a call and changes how
 * user-typed angles are read. Several tests run their checks twice, the second time under a
 * decimal-comma locale, to show that the thread locale has no say in the texts. Formatting is
 * compared with fixed texts and with the GeoConvert tool, and a round trip then ties formatting to
 * parsing.
 */
#include "geokit/CoordText.h"

#include "geokit/tests/TranslatedTexts.h"
#include "testsupport/CommaLocale.h"
#include "testsupport/Command.h"
#include "toolkit/Translate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace vantorel::geokit;

namespace {

// Every test starts and ends with the separators of a process that never
// set them.
class CoordTextTest : public ::testing::Test {
protected:
    void SetUp() override { setNumberSeparators(""); }
    // Runs even when an ASSERT leaves a test early, so separators such as those of "N'NNN.N" do
    // not reach the next test.
    void TearDown() override { setNumberSeparators(""); }
};

// Comparing as std::string compares bytes, so a degree sign must come out as the two UTF-8 bytes
// C2 B0.
std::string str(const String& s) { return s.toStdString(); }

struct LatLonTexts {
    std::string longitude, latitude, elevation;
};

// Calls formatLatLon with three texts preset to "unset". A text that still reads "unset"
// afterwards was not written, which is how the test of unknown patterns tells "left alone" from
// "made empty". The pattern may be null.
LatLonTexts formatted(double longitude, double latitude, double elevation, const char* pattern) {
    String t1("unset"), t2("unset"), t3("unset");
    formatLatLon(t1, t2, t3, longitude, latitude, elevation, pattern);
    return {str(t1), str(t2), str(t3)};
}

// Runs the checks as the process starts, then again with a thread locale
// whose decimal separator is a comma: angle texts must not change with it.
template <class Checks>
void inPlainAndCommaLocale(const Checks& checks) {
    checks();
    vantorel::testing::CommaLocale comma;
    // ASSERT only returns from this function: the test is marked failed and the second run is
    // skipped, but code after the call in the test would still run. It also needs the function to
    // return void.
    ASSERT_TRUE(comma.active());
    // Marks failures of the second run only, as the first has ended by now; the same table row can
    // fail in either.
    SCOPED_TRACE("under a decimal-comma locale");
    checks();
}

} // namespace

// Trimming drops trailing zeros but keeps one decimal, so 2 with three decimals gives "2.0", while
// zero decimals give plain "2". A negative count acts as zero, and a count of 20 falls back to six
// decimals, which trimming can still shorten.
TEST_F(CoordTextTest, FormatNumberDecimalsAndTrim) {
    struct Case {
        int decimals;
        bool trim;
        double value;
        const char* text;
    } cases[] = {
        {3, true, 2.5, "2.5"},
        {3, true, 2, "2.0"},
        {3, false, 2.5, "2.500"},
        {0, true, 2, "2"},
        {-3, false, 2.4, "2"},
        {2, false, -1.25, "-1.25"},
        {14, true, 0.1, "0.1"},
        {16, true, 1234567.125, "1234567.125"},
        {20, false, 1.5, "1.500000"},
        {20, true, 1.5, "1.5"},
        {2, false, 1e20, "100000000000000000000.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(formatNumber(c.decimals, c.trim, c.value)), c.text) << c.decimals << " " << c.value;
}

// The whole text must be one number, with spaces allowed around it but no tab, exponent or comma.
// A lone sign or point counts as zero and succeeds, while an empty or blank text fails.
TEST_F(CoordTextTest, ParseNumberAcceptsOnlyPlainNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"-", true, 0},        {".", true, 0},       {"-.", true, 0},       {"", false, 0},
        {"   ", false, 0},     {" 12 ", true, 12},   {"+1.5", true, 1.5},   {"-.5", true, -0.5},
        {"0012.250", true, 12.25},
        // On failure the value is what the leading number reads as.
        {"1 2", false, 1},     {"1-", false, 1},     {"1.2.3", false, 1.2}, {"--1", false, 0},
        {"1e5", false, 1e5},   {"12a", false, 12},   {". 5", false, 0},     {"- 5", false, 0},
        {"1,5", false, 1},     {"\t1", false, 1},
    };
    for (const Case& c : cases) {
        // No row expects -99, so a call that left the value alone would show, on failure as well
        // as on success.
        double value = -99;
        EXPECT_EQ(parseNumber(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    // Left unset because the two calls below are judged by their result alone.
    double value;
    EXPECT_FALSE(parseNumber(nullptr, value));
    // 400 nines are far above the largest double, about 1.8e308: well-formed digits still fail
    // when the value is not finite.
    EXPECT_FALSE(parseNumber(std::string(400, '9').c_str(), value)) << "overflows to infinity";
}

TEST_F(CoordTextTest, NumbersIgnoreTheThreadLocale) {
    // Stays in scope to the end of the test, so formatting and parsing below both run under the
    // comma locale.
    vantorel::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    EXPECT_EQ(str(formatNumber(2, false, 2.5)), "2.50");
    double value = 0;
    EXPECT_TRUE(parseNumber("2.5", value));
    EXPECT_EQ(value, 2.5);
    const LatLonTexts t = formatted(-12.5, 45.25, 10.5, "DDD.DDDDD");
    EXPECT_EQ(t.longitude, "-12.50000");
    EXPECT_EQ(t.elevation, "10.50");
    double lon, lat;
    EXPECT_TRUE(parseAngle("12.5 W", "45 15.5", lon, lat, true));
    EXPECT_DOUBLE_EQ(lon, -12.5);
    EXPECT_DOUBLE_EQ(lat, 45 + 15.5 / 60);
}

TEST_F(CoordTextTest, SeparatorsComeFromTheNumberPattern) {
    struct Case {
        const char* pattern;
        // Code points rather than bytes, so the no-break space is 0xA0 whether the pattern gives
        // it in UTF-8 or Latin-1. A thousands value of 0 means no grouping.
        uint32_t thousands, decimal;
    } cases[] = {
        {"N,NNN.N", ',', '.'},
        {"N.NNN,N", '.', ','},
        {"NNNN.N", 0, '.'},
        {"NNNN,N", 0, ','},
        {"N NNN,N", ' ', ','},
        {"N\xC2\xA0NNN,N", 0xA0, ','},   // no-break space, UTF-8
        {"N\xA0NNN,N", 0xA0, ','},       // the same as a Latin-1 byte
        {"NNNNNN", 0, '.'},
        {"N,NN.", 0, '.'},               // too short
        {"X,NNN.N", 0, '.'},             // not a pattern
    };
    for (const Case& c : cases) {
        // Without this, a rejected pattern that changed nothing would pass unnoticed: "N,NN."
        // follows "NNNNNN", which already leaves 0 and '.'.
        setNumberSeparators("N'NNN;N");   // something to reset
        setNumberSeparators(c.pattern);
        EXPECT_EQ(thousandsSeparator(), c.thousands) << c.pattern;
        EXPECT_EQ(decimalSeparator(), c.decimal) << c.pattern;
    }
}

// The fraction of a degree is split by sixties: 45.5125 is 45 degrees and 30.75 minutes, thus 30
// minutes 45 seconds. "SS.S" writes two decimals, so 45.51251, with 45.036 seconds, ends in
// "45.04". DDD pads degrees to three digits and DD to two, without cutting longer ones. The minus
// sign stays in front of zero degrees, as in "-00 30 00".
TEST_F(CoordTextTest, FormatLatLonPatterns) {
    inPlainAndCommaLocale([] {
        const std::string deg = "\xC2\xB0";
        struct Case {
            const char* pattern;
            double angle;
            std::string text;
        } cases[] = {
            {"DDD.DDDDD", -12.3456789, "-12.34568"},
            {"DDD,DDDDD", -12.3456789, "-12,34568"},
            {"DDD.DDDDD\xC2\xB0", 12.5, "12.50000" + deg},
            {"DDD MM SS", 7.5125, "007 30 45"},
            {"DDD MM SS", -120.25, "-120 15 00"},
            {"DD MM SS", -0.5, "-00 30 00"},
            {"DD MM SS", 45.5125, "45 30 45"},
            {"DD MM SS", 145.5125, "145 30 45"},
            {"DD MM SS.S", 45.51251, "45 30 45.04"},
            {"DD MM SS,S", -45.51251, "-45 30 45,04"},
            {"DD MM.MMM", 45.5125, "45 30.750"},
            {"DD MM,MMM", -5.0001, "-05 00,006"},
            {"DD\xC2\xB0 MM' SS\"", 45.5125, "45" + deg + " 30' 45\""},
            {"DD\xC2\xB0 MM' SS.S\"", 45.5125, "45" + deg + " 30' 45.00\""},
            {"DD\xC2\xB0 MM.MMM'", -0.5125, "-00" + deg + " 30.750'"},
            {"DDD\xC2\xB0 MM' SS\"", 7.5125, "007" + deg + " 30' 45\""},
            // Latin-1 patterns are read as such.
            {"DD\xB0 MM' SS\"", 45.5125, "45" + deg + " 30' 45\""},
            {"DD\xB0 MM,MMM'", 45.5125, "45" + deg + " 30,750'"},
        };
        for (const Case& c : cases) {
            const LatLonTexts t = formatted(c.angle, -c.angle, 1234.567, c.pattern);
            EXPECT_EQ(t.longitude, c.text) << c.pattern;
            // The elevation has two decimals and takes its decimal separator from the angle
            // pattern: a comma anywhere in the pattern gives "1234,57".
            EXPECT_EQ(t.elevation, std::string(c.pattern).find(',') == std::string::npos ? "1234.57" : "1234,57")
                << c.pattern;
        }
    });
}

// A pattern must match in full: a known start with a wrong mark, such as "DD MMxSS", is refused
// like an empty or null one, and none of the three texts is touched.
TEST_F(CoordTextTest, FormatLatLonLeavesTextsForUnknownPatterns) {
    const char* patterns[] = {"", "D", "DDD", "DD-MM-SS", "DDDxDDDDD", "DD MMxSS", "DD\xC2\xB0 MMxSS", nullptr};
    for (const char* pattern : patterns) {
        const LatLonTexts t = formatted(1, 2, 3, pattern);
        EXPECT_EQ(t.longitude, "unset") << (pattern ? pattern : "null");
        EXPECT_EQ(t.latitude, "unset");
        EXPECT_EQ(t.elevation, "unset");
    }
}

// A text must never show 60 seconds or 60 minutes. For 10.9999999 the seconds are 59.99964, which
// round to 60.00; that carries into minute 59, which becomes 60 and carries into the degrees,
// giving "11 00 00.00". Negative angles carry away from zero, so -0.99999 becomes "-01 00 00".
TEST_F(CoordTextTest, RoundingThatReachesSixtyCarries) {
    inPlainAndCommaLocale([] {
        struct Case {
            const char* pattern;
            double angle;
            const char* text;
        } cases[] = {
            {"DD MM SS.S", 10.9999999, "11 00 00.00"},    // 59.99964 seconds
            {"DD MM SS.S", -20.9999999, "-21 00 00.00"},
            {"DD MM SS.S", 0.0166666665, "00 01 00.00"},  // 59.999999 seconds into minute 1
            {"DD MM SS", 59.99999, "60 00 00"},
            {"DD MM SS", -0.99999, "-01 00 00"},
            {"DD MM SS", 1.0166665, "01 01 00"},
            {"DD MM.MMM", 45.9999999, "46 00.000"},
            {"DD MM.MMM", -0.9999999, "-01 00.000"},
            {"DDD MM SS", 179.99999, "180 00 00"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(formatted(c.angle, 0, 0, c.pattern).longitude, c.text) << c.pattern << " " << c.angle;
    });
}

// GeographicLib's GeoConvert writes the same degrees, minutes and seconds
// (with ':' between them and a hemisphere letter) and carries its rounding.
TEST_F(CoordTextTest, SecondsAgreeWithGeoConvert) {
    // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
    // unnoticed.
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    // Latitude first, as GeoConvert reads them. Several points lie just below a full minute or
    // degree, where the rounding has to carry.
    const std::vector<std::pair<double, double>> points = {
        {45.5125, 7.25},         {-33.8688197, 151.2092955}, {10.9999999, -20.9999999},
        {89.9999999, 179.9999999}, {-0.5, -0.0083333},      {0.01666666, 0.9999},
        {51.4778, -0.0014},      {-89.9999, -179.9999},     {38.8976763, -77.0365298},
        {-12.3456789, 123.4567891}, {59.99999, 59.999999},  {1.0166665, -1.0166665},
    };
    std::ostringstream input;
    // 17 significant digits bring a double through text unchanged, so the tool rounds the same
    // values as formatLatLon.
    input.precision(17);
    for (const auto& [lat, lon] : points)
        input << lat << ' ' << lon << '\n';
    // GeoConvert text "DD:MM:SS[.ss]H" as this system writes it.
    auto fromOracle = [](std::string t) {
        // The text is not empty here, since it comes from a stream extraction that succeeded.
        const char hemisphere = t.back();
        t.pop_back();
        for (char& c : t)
            if (c == ':')
                c = ' ';
        // South and west become a leading minus: "33:52:08S" turns into "-33 52 08".
        return (hemisphere == 'S' || hemisphere == 'W') ? "-" + t : t;
    };
    // Precision -1 gives whole seconds and 1 gives two decimals, matching what the pattern beside
    // it writes.
    struct Run {
        int precision;
        const char* pattern;
    } runs[] = {{-1, "DD MM SS"}, {1, "DD MM SS.S"}};
    for (const Run& run : runs) {
        const vantorel::testing::CommandResult geoConvert =
            vantorel::testing::runCommand("GeoConvert -: -p " + std::to_string(run.precision), input.str());
        ASSERT_TRUE(geoConvert.ok());
        const std::string& out = geoConvert.output;
        // With colons between the parts each angle is one word, so two extractions read one point,
        // in the order of the input.
        std::istringstream lines(out);
        for (const auto& [lat, lon] : points) {
            std::string oracleLat, oracleLon;
            ASSERT_TRUE(lines >> oracleLat >> oracleLon);
            // The arguments swap here: points hold latitude first, formatted takes longitude
            // first.
            const LatLonTexts t = formatted(lon, lat, 0, run.pattern);
            EXPECT_EQ(t.latitude, fromOracle(oracleLat)) << run.pattern << " " << lat;
            // Longitudes come with three-digit degrees, as "DDD MM SS" writes them.
            if (run.precision == -1) {
                EXPECT_EQ(formatted(lon, lat, 0, "DDD MM SS").longitude, fromOracle(oracleLon)) << lon;
            }
        }
    }
}

// Pieces are folded by sixties from the last one: "1 2 3 36" is 3 + 36/60 = 3.6, then 2 + 3.6/60 =
// 2.06, then 1 + 2.06/60. S and W negate what the sign already gave, so "-45 30 W" is +45.5. The
// letter may stand at either end and in either case, and an empty text or a lone letter reads as
// zero and succeeds.
TEST_F(CoordTextTest, ParseAngleReadsHemispheresAndMarks) {
    inPlainAndCommaLocale([] {
        struct Case {
            const char* longitude;
            const char* latitude;
            double lon, lat;
        } cases[] = {
            {"45 30 W", "45 30 36 N", -45.5, 45.51},
            {"-45 30 W", "45 30 36 S", 45.5, -45.51},
            {"w45.5", "s 10", -45.5, -10},
            {"W 45 30", "S  45 30 36", -45.5, -45.51},
            {"45 30 E", "N45", 45.5, 45},
            {"45.25", "-10.5", 45.25, -10.5},
            {"-45 30", "-0 30", -45.5, -0.5},
            // The leading zero keeps its sign: "00 30 00" is half a degree north.
            {"0 30", "00 30 00", 0.5, 0.5},
            {"-00 30 00", "00 00 36", -0.5, 0.01},
            {"45\xC2\xB0 30' 36\" W", "45\xC2\xB0" "30'36\"N", -45.51, 45.51},  // UTF-8 degree sign
            {"45\xB0 30' 36\"W", "45\xB0" "30.6'", -45.51, 45.51},             // Latin-1 degree sign
            {"  45   30  ", "", 45.5, 0},
            {"W", "", 0, 0},
            {"1 2 3 36", "0", 1 + (2 + (3 + 0.6) / 60) / 60, 0},
        };
        for (const Case& c : cases) {
            double lon = 99, lat = 99;
            EXPECT_TRUE(parseAngle(c.longitude, c.latitude, lon, lat, true)) << c.longitude << " | " << c.latitude;
            // Folding by sixties and the decimal literals can differ in the last bits, hence a
            // tolerance and not equality.
            EXPECT_NEAR(lon, c.lon, 1e-12) << c.longitude;
            EXPECT_NEAR(lat, c.lat, 1e-12) << c.latitude;
        }
    });
}

// With the hemisphere letters translated (here as in Dutch: Oost, West,
// Noord, Zuid), a text holding a translated letter is read with the
// translated letters, any other text with E, W, N and S.
TEST_F(CoordTextTest, ParseAngleReadsTranslatedHemisphereLetters) {
    // Only E and S get new letters; W and N are the same in both sets, so "45 30 W" reads alike
    // whichever set applies.
    TranslatedTexts dutch(vantorel::toolkit::kTextDomain, {{"E", "O"}, {"S", "Z"}});
    ASSERT_TRUE(dutch.active());
    struct Case {
        const char* longitude;
        const char* latitude;
        double lon, lat;
    } cases[] = {
        {"45 30 o", "10 Z", 45.5, -10},
        {"-45 30 W", "z 10 30", 45.5, -10.5},
        {"45 30 W", "10 N", -45.5, 10},
        // No translated letter: the untranslated ones apply.
        {"E 45 30", "10 S", 45.5, -10},
    };
    // Longitude and latitude choose their letters separately: a row may pair a translated letter
    // in one with an untranslated one in the other.
    for (const Case& c : cases) {
        double lon = 99, lat = 99;
        EXPECT_TRUE(parseAngle(c.longitude, c.latitude, lon, lat, true)) << c.longitude << " | " << c.latitude;
        EXPECT_DOUBLE_EQ(lon, c.lon) << c.longitude;
        EXPECT_DOUBLE_EQ(lat, c.lat) << c.latitude;
    }
    // "E" is no letter of this language's texts once a translated one is there.
    double lon, lat;
    EXPECT_FALSE(parseAngle("45 E O", "0", lon, lat, true));
}

TEST_F(CoordTextTest, ParseAngleFailuresLeaveBothZero) {
    // Three pieces near the largest double: each reads, their sum overflows.
    const std::string huge = "17976931348623157" + std::string(292, '0');
    // The text reads as 1.797...e308 three times. Adding a sixtieth of one such piece to the next
    // already exceeds the range, so the check has to be on the folded sum and not only on the
    // pieces.
    const std::string overflowing = huge + " " + huge + " " + huge;
    // One good text does not survive a bad partner: "45 30" beside "1-2" must come back as 0, not
    // 45.5. The c_str() pointers need the string above to stay alive and unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "0"},     {"0", "abc"},      {"45 30 X", "0"}, {"45 3O", "0"},
        {"45 30", "1-2"}, {"45.5.5", "0"},   {"45,5", "0"},    
        {"45\t30", "0"},  {overflowing.c_str(), "0"}, {"0", overflowing.c_str()},
    };
    for (const auto& [longitude, latitude] : cases) {
        // Starting from 99 shows that failure writes the zeros itself.
        double lon = 99, lat = 99;
        EXPECT_FALSE(parseAngle(longitude, latitude, lon, lat, true)) << longitude << " | " << latitude;
        EXPECT_EQ(lon, 0);
        EXPECT_EQ(lat, 0);
    }
}

TEST_F(CoordTextTest, ParseAngleReadsTheUserSeparators) {
    inPlainAndCommaLocale([] {
        double lon, lat;
        // Set inside the checks because the second run starts with the separators the first one
        // left, those of "N'NNN.N".
        setNumberSeparators("N.NNN,N");
        // The last argument, false, asks for the user's separators: in "1.045,5" the point groups
        // and the comma is the decimal, giving 1045.5.
        EXPECT_TRUE(parseAngle("45 30,5 W", "1.045,5", lon, lat, false));
        EXPECT_DOUBLE_EQ(lon, -(45 + 30.5 / 60));
        EXPECT_DOUBLE_EQ(lat, 1045.5);
        // Already in "C" notation: the comma is no decimal separator.
        EXPECT_FALSE(parseAngle("45 30,5 W", "0", lon, lat, true));

        // A space or a mark used for grouping still separates the pieces.
        setNumberSeparators("N NNN,N");
        // Were the space taken as grouping, this would read as 453015.5 instead of three pieces.
        EXPECT_TRUE(parseAngle("45 30 15,5", "0", lon, lat, false));
        EXPECT_DOUBLE_EQ(lon, 45 + (30 + 15.5 / 60) / 60);
        setNumberSeparators("N'NNN.N");
        EXPECT_TRUE(parseAngle("45\xC2\xB0 30' 15.5\"", "0", lon, lat, false));
        EXPECT_DOUBLE_EQ(lon, 45 + (30 + 15.5 / 60) / 60);
    });
}

// What formatLatLon writes, parseAngle reads back (to the precision shown).
TEST_F(CoordTextTest, FormattedAnglesReadBack) {
    inPlainAndCommaLocale([] {
        const char* patterns[] = {"DDD.DDDDD",     "DDD MM SS",     "DD MM SS",      "DD MM SS.S",
                                  "DD MM.MMM",     "DD\xB0 MM' SS\"", "DD\xB0 MM' SS.S\"", "DD\xB0 MM.MMM'",
                                  "DD MM SS,S",    "DDD.DDDDD\xB0"};
        const double angles[] = {0, 0.5, -0.5, 45.5125, -45.5125, 179.9999999, -89.99999, 12.3456789, -0.0001};
        // Used only for patterns with a comma; the others are read back in "C" notation, where
        // these separators do not apply.
        setNumberSeparators("N.NNN,N");   // decimal commas, as the comma patterns write them
        for (const char* pattern : patterns) {
            for (double angle : angles) {
                const LatLonTexts t = formatted(angle, angle / 2, 0, pattern);
                double lon, lat;
                ASSERT_TRUE(parseAngle(t.longitude.c_str(), t.latitude.c_str(), lon, lat,
                                       std::string(pattern).find(',') == std::string::npos))
                    << pattern << " " << t.longitude << " | " << t.latitude;
                // Half a second is the most that rounding to whole seconds, the coarsest pattern
                // here, can move an angle. So -0.0001, which is -0.36 seconds, may read back as
                // zero.
                EXPECT_NEAR(lon, angle, 0.5 / 3600) << pattern << " " << t.longitude;
                EXPECT_NEAR(lat, angle / 2, 0.5 / 3600) << pattern << " " << t.latitude;
            }
        }
    });
}

// The first letter of the pair replaces a leading minus, the second is added when there is none.
// The text is changed in place and its digits are not parsed, so an empty text counts as not
// negative and becomes " E".
TEST_F(CoordTextTest, HemisphereLetterTakesThePlaceOfTheSign) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"-77.50000", "77.50000 W"}, {"15.00013", "15.00013 E"}, {"-12 30.000", "12 30.000 W"}, {"", " E"}};
    for (const auto& c : cases) {
        std::string text(c.text);
        applyHemisphereLetters(text, HemisphereLetters{"W", "E"});
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(CoordTextTest, DegreeSignIsUtf8) { EXPECT_EQ(str(degreeSign()), "\xC2\xB0"); }
