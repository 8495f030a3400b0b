/*
 * Checks how choice labels are looked up and how angles are turned into text by them. A label such
 * as "DD MM.MMM" is itself the format: the formatter recognises it by its text, so translating a
 * label changes both the name and the decimal separator. Expected texts are fixed strings for the
 * plain formats and come from the GeoConvert tool for degrees, minutes and seconds. Azimuths take
 * the longer way, in which the preferences give a unit and an index that selects the label.
 */
#include "plugin/ChoiceTable.h"

#include "plugin/UserPreferences.h"
#include "plugin/tests/WxCatalog.h"
#include "testsupport/Command.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using vantorel::plugin::formatAngleValue;
using vantorel::plugin::formatAzimuth;

// Indices start at 0, so the nine port labels end at 8 with "COM9". An index just past either end
// gives an empty text.
TEST(ChoiceTable, LabelsByIndex) {
    EXPECT_EQ(vantorel::plugin::initComPortLabels().count(), 9);
    EXPECT_EQ(vantorel::plugin::initComPortLabels().label(8), "COM9");
    EXPECT_EQ(vantorel::plugin::initComPortLabels().label(9), "");
    EXPECT_EQ(vantorel::plugin::initComPortLabels().label(-1), "");
    EXPECT_EQ(vantorel::plugin::initDegreeFormatLabels().count(), 14);
    EXPECT_EQ(vantorel::plugin::initDegreeFormatLabels().label(9), "DDD");
    EXPECT_EQ(vantorel::plugin::initCoordinateFormatLabels().label(7).utf8_string(), "DD\u00b0 MM' SS.S\"");
    EXPECT_EQ(vantorel::plugin::initMapframeSelectionLabels().label(4), "Selected");
    // The preferences' accessors index the same tables.
    using vantorel::plugin::UserPreferences;
    // Stored preferences hold these indices, so reordering a table would change the meaning of
    // settings already saved.
    EXPECT_EQ(UserPreferences::coordinateFormatName(1), "DD MM.MMM");
    EXPECT_EQ(UserPreferences::degreeFormatName(13), "DDD.DDDD");
    EXPECT_EQ(UserPreferences::milFormatName(5), "DDDD.DDDDD");
    EXPECT_EQ(UserPreferences::comPortName(0), "COM1");
    EXPECT_EQ(UserPreferences::measureUnitName(6), "Statute Miles (smi)");
    EXPECT_EQ(UserPreferences::areaUnitName(2), "Hectares");
    EXPECT_EQ(UserPreferences::areaUnitName(3), "");
}

TEST(FormatAngleValue, PlainFormats) {
    // 0.5 degrees times 60 gives the 30 minutes. The next line shows that this format drops the
    // sign, while the decimal format "DDD.DD" further down keeps it.
    EXPECT_EQ(formatAngleValue(12.5, "DD MM.MMM"), "12 30.000");
    EXPECT_EQ(formatAngleValue(-12.5, "DD MM.MMM"), "12 30.000");
    // Rounding to one decimal gives 360.0, and the result is not wrapped back to 0.
    EXPECT_EQ(formatAngleValue(359.99, "DDD.D"), "360.0");
    EXPECT_EQ(formatAngleValue(-3.14159, "DDD.DD"), "-3.14");
    EXPECT_EQ(formatAngleValue(12.3456, wxString::FromUTF8("DDD.DD\u00b0")).utf8_string(), "12.35\u00b0");
    // 7.25 is exact in binary, and the tie goes to the even digit, 7.2. The text is then padded
    // with a zero to four characters.
    EXPECT_EQ(formatAngleValue(7.25, "DDDD.D"), "07.2");
    EXPECT_EQ(formatAngleValue(1600, "DDDD"), "1600");
    // Labels are matched with their case, and one that names no format gives an empty text.
    EXPECT_EQ(formatAngleValue(1.0, "ddd.d"), "");
}

// The DMS formats round and carry as GeoConvert does: whole seconds as with
// "-p -1", tenths as with "-p 0" (GeoConvert writes 13d00'00.0"N).
TEST(FormatAngleValue, DmsAgainstGeoConvert) {
    ASSERT_TRUE(vantorel::testing::toolAvailable("GeoConvert")) << vantorel::testing::missingTool("GeoConvert");
    struct Format {
        const char* label;
        int precision; // GeoConvert's -p
        const char* expected; // printf of degrees, minutes, seconds
    };
    const Format formats[] = {
        {"DD MM SS", -1, "%.0f %02.0f %02.0f"},
        {"DDD MM SS", -1, "%03.0f %02.0f %02.0f"},
        {"DD\u00b0 MM' SS\"", -1, "%.0f\u00b0 %02.0f' %02.0f\""},
        {"DD MM SS.S", 0, "%.0f %02.0f %04.1f"},
        {"DD\u00b0 MM' SS.S\"", 0, "%.0f\u00b0 %02.0f' %04.1f\""},
    };
    // Most values sit just below a carry. 12.999999 is 12 degrees, 59 minutes and 59.9964 seconds,
    // which rounds to 60 and must carry through to 13 00 00. 0.000138 is 0.4968 seconds, so it
    // gives 0 in whole seconds but 0.5 in tenths.
    const double values[] = {12.999999, -12.999999, 12.99999, 0.000138, 45.5125, 89.999999, 33.333333, 7.01666, 0};
    for (const Format& format : formats) {
        for (double value : values) {
            char input[64];
            // GeoConvert wants a pair, so the value goes in as the latitude, with 0 as the
            // longitude.
            std::snprintf(input, sizeof input, "%.9f 0\n", value);
            const auto result = vantorel::testing::runCommand(
                "GeoConvert -d -p " + std::to_string(format.precision), input);
            ASSERT_TRUE(result.ok()) << result.output;
            // "DDdMM'SS[.S]\"H ...": the latitude's degrees, minutes, seconds.
            double d = 0, m = 0, s = 0;
            // Reading stops at the seconds mark, before the hemisphere letter. A southern latitude
            // thus loses its sign, just as the formatter drops it in these formats.
            ASSERT_EQ(std::sscanf(result.output.c_str(), "%lfd%lf'%lf\"", &d, &m, &s), 3) << result.output;
            char expected[64];
            std::snprintf(expected, sizeof expected, format.expected, d, m, s);
            EXPECT_EQ(formatAngleValue(value, wxString::FromUTF8(format.label)).utf8_string(), expected)
                << format.label << " of " << input << " GeoConvert: " << result.output;
        }
    }
}

// A translation that writes "DDD.D" with a comma gives decimal commas.
TEST(FormatAngleValue, TranslatedLabelChoosesTheSeparator) {
    // The translation is in force while this object lives, so the checks that depend on it stay
    // within its scope.
    WxCatalog catalog("choice-table-test", {{"DDD.D", "DDD,D"}});
    ASSERT_EQ(catalog.failure(), "");
    EXPECT_EQ(wxGetTranslation("DDD.D"), "DDD,D");
    EXPECT_EQ(formatAngleValue(359.99, "DDD,D"), "360,0");
    // The untranslated label names no format any more.
    EXPECT_EQ(formatAngleValue(359.99, "DDD.D"), "");
    // The catalog has no entry for "DDD.DD", so this label still matches and keeps its point.
    EXPECT_EQ(formatAngleValue(359.99, "DDD.DD"), "359.99");
}

// Degrees always carry their marks, as the system's other angle texts do;
// mils their unit.
TEST(FormatAzimuth, DegreesAndMils) {
    // The registry folder is redirected before the preferences object exists, which keeps the
    // user's own settings out of the test. Destruction runs in reverse, so the folder outlives
    // both the preferences and the changed environment.
    vantorel::testing::TempFolder registry("azimuth-registry");
    vantorel::testing::ScopedEnv environment;
    environment.set("VANTOREL_REGISTRY_DIR", registry.path());
    vantorel::plugin::UserPreferences preferences;
    // Bearings are brought into one turn first: 725 - 720 = 5 and -90 + 360 = 270. Rounding comes
    // later, so 359.99 may still show as 360.0. For 63.46, 0.46 * 60 = 27.6 minutes and 0.6 * 60 =
    // 36 seconds. A turn has 6400 mils, so 1.5 degrees is 1.5 * 6400 / 360 = 26.67. An unknown
    // unit gives an empty text.
    struct Case {
        const char* type;
        int format;  // display_formatD for "DEGS", display_formatM for "MILS"
        double bearing;
        const char* expected;
    } cases[] = {
        {"DEGS", 9, 725, "5\u00b0"},                        // "DDD", brought into range
        {"DEGS", 9, -90, "270\u00b0"},
        {"DEGS", 10, 359.99, "360.0\u00b0"},                // "DDD.D"
        {"DEGS", 0, 63.456, "63.45600\u00b0"},              // "DDD.DDDDD"
        {"DEGS", 1, 63.46, "63\u00b0 27.600'"},             // "DD MM.MMM"
        {"DEGS", 3, 63.46, "63\u00b0 27' 36\""},            // "DD MM SS"
        {"DEGS", 8, 5.5, "005\u00b0 30' 00\""},             // "DDD MM SS"
        {"DEGS", 4, 63.46, "63.46000\u00b0"},               // "DDD.DDDDD°": one sign
        {"DEGS", 7, 63.46, "63\u00b0 27' 36\""},            // "DD° MM' SS\""
        {"MILS", 0, 90, "1600 mils"},                       // "DDDD"
        {"MILS", 2, 1.5, "26.67 mils"},                     // "DDDD.DD"
        {"GRADS", 0, 90, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " " << c.format << " " << c.bearing);
        preferences.displayType = c.type;
        // Both format fields get the index, since the display type decides which of them is read.
        preferences.displayFormatD = c.format;
        preferences.displayFormatM = c.format;
        EXPECT_EQ(formatAzimuth(preferences, c.bearing).utf8_string(), c.expected);
    }
}
